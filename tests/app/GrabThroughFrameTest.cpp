// The grab page through the real frame: a CD image drive, Grab, GO, and the compilation page
// with the new disc, whose WAV files carry exactly the CD's audio.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "app/CMainFrame.h"
#include "pages/CRezAVuzURU.h"
#include "rip/CGrabAudio.h"
#include "support/CueImage.h"
#include "support/ScriptedMessageBoxes.h"
#include "tests/app/FrameFixture.h"

namespace fs = std::filesystem;

namespace {

TEST(GrabThroughFrame, GrabAndGoAddDiscOneWithTheCdsAudio) {
  ScriptedMessageBoxes boxes;
  fs::path dir = fs::temp_directory_path() / ("grab-frame-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::vector<cue_image::Track> disc = {{75}, {150}, {100}};
  kit::StartOptions options;
  options.sysfsRoot.clear();
  options.cdImages = {cue_image::Write(dir, "disc", disc).string()};
  options.dvdImages = {(dir / "out.iso").string()};
  {
    app::CMainFrame frame(options);
    ASSERT_TRUE(frame.LoadFrame());
    frame.resize(800, 600);
    frame.show();

    // The compilation page's "Grab CD-Audio " button opens the grab page on the CD image drive.
    QPushButton* grab = frame.compilationPage()->findChild<QPushButton*>("ctl1014");
    ASSERT_TRUE(grab);
    grab->click();
    ASSERT_TRUE(frame_fixture::WaitFor([&] { return frame.grabPage() != nullptr; }, 5000));
    auto* page = qobject_cast<rip::CGrabAudio*>(frame.grabPage());
    ASSERT_TRUE(page);
    EXPECT_FALSE(frame.compilationPage()->isVisible());
    ASSERT_EQ(page->tracks().size(), 3u);

    page->findChild<QPushButton*>("ctl1023")->click();  // GO
    ASSERT_TRUE(frame_fixture::WaitFor([&] { return frame.grabPage() == nullptr; }, 20000));
    EXPECT_TRUE(frame.compilationPage()->isVisible());
    EXPECT_TRUE(boxes.Texts().empty());

    QTreeWidget* groups = frame.compilationPage()->groupTree();
    QTreeWidget* tracks = frame.compilationPage()->trackTree();
    ASSERT_EQ(groups->topLevelItemCount(), 1);
    ASSERT_EQ(groups->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(groups->topLevelItem(0)->child(0)->text(0), "Disc 1");
    ASSERT_EQ(tracks->topLevelItemCount(), 1);
    ASSERT_EQ(tracks->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(tracks->topLevelItem(0)->child(2)->text(0), "Track 03");

    // Every WAV holds its track's sectors after the 44-byte header.
    auto group = frame.GetCompilation().tracks(0);
    ASSERT_EQ(group.size(), 3u);
    uint32_t first = 0;
    for (size_t t = 0; t < disc.size(); ++t) {
      std::ifstream in(group[t].path, std::ios::binary);
      std::vector<uint8_t> wav{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      ASSERT_EQ(wav.size(), 44u + disc[t].sectors * cue_image::kSectorBytes) << t;
      std::vector<uint8_t> expected;
      for (uint32_t s = 0; s < disc[t].sectors; ++s) {
        auto bytes = cue_image::SectorBytes(first + s);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
      }
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), wav.begin() + 44)) << t;
      first += disc[t].sectors;
    }
    frame.close();
  }
  fs::remove_all(dir);
}

}  // namespace
