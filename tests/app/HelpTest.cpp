// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "app/HelpContents.h"
#include "platform/ChmArchive.h"
#include "platform/FileVersionInfo.h"
#include "platform/ui/HtmlHelpQt.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempDir.h"

namespace {

std::string BuiltHelpFile() { return std::string(std::getenv("MERIVOX_BIN_DIR")) + "/Merivox.chm"; }

TEST(Sitemap, NestedListsBecomeNestedTopics) {
  // The sample mixes what the parser has to accept: a list opened inside an HTML comment, an
  // entity in a name, tags and attributes in either case, and values in double, single or no
  // quotes.
  const char* html = R"(<HTML><BODY><!-- <UL><LI>not this -->
    <UL>
      <LI><OBJECT type="text/sitemap"><param name="Name" value="One &amp; only"><param name="Local" value="a.html"></OBJECT>
      <UL>
        <LI><object TYPE='text/sitemap'><PARAM NAME=Name VALUE="Inner"><param name="Local" value="b.html"></object>
      </UL>
      <LI><OBJECT type="text/sitemap"><param name="Name" value="Two"></OBJECT>
      <LI><OBJECT type="text/site properties"><param name="Name" value="ignored"></OBJECT>
    </UL></BODY></HTML>)";
  const std::vector<platform::HelpTopic> topics = platform::ParseSitemap(html);
  // Two topics, not three: the last object's type is "text/site properties", so it is no topic,
  // and "Inner" counts as a child of the first.
  ASSERT_EQ(topics.size(), 2u);
  EXPECT_EQ(topics[0].name, "One & only");
  EXPECT_EQ(topics[0].local, "a.html");
  ASSERT_EQ(topics[0].children.size(), 1u);
  EXPECT_EQ(topics[0].children[0].name, "Inner");
  EXPECT_EQ(topics[1].name, "Two");
  EXPECT_EQ(topics[1].local, "");
  // Input that stops in the middle of a param tag gives no topics at all, not one without a name.
  EXPECT_TRUE(platform::ParseSitemap("<UL><LI><OBJECT type=\"text/sitemap\"><param name=").empty());
}

TEST(HelpFile, TheBuiltFileHasItsContentsAndEveryPage) {
  auto archive = platform::ChmArchive::Open(BuiltHelpFile());
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->Title(), "Merivox Help");
  const std::vector<platform::HelpTopic> topics = archive->Contents();
  ASSERT_FALSE(topics.empty());
  EXPECT_EQ(topics[0].name, "Welcome to Merivox");
  int pages = 0;
  // A std::function because the lambda calls itself for the children. A failed ASSERT inside it
  // leaves only the current list, so the outer lists are still walked.
  std::function<void(const std::vector<platform::HelpTopic>&)> check = [&](const auto& list) {
    for (const auto& topic : list) {
      auto page = archive->Read(topic.local);
      ASSERT_TRUE(page) << topic.local;
      EXPECT_NE(page->find("<title>"), std::string::npos) << topic.local;
      ++pages;
      check(topic.children);
    }
  };
  check(topics);
  // A lower bound, so that help can grow without a change here. It counts topics, so a page listed
  // twice counts twice.
  EXPECT_GE(pages, 8);
}

TEST(HelpPath, BesideTheProgramFile) {
  struct Case {
    const char* program;
    const char* expected;
  } cases[] = {
      {"/opt/merivox/bin/merivox", "/opt/merivox/bin/Merivox.chm"},
      {"/merivox", "/Merivox.chm"},
      {"merivox", "Merivox.chm"},
      {"", "Merivox.chm"},
  };
  // With no help file in either place, the answer is the program's directory plus the file name:
  // the slash of a program in the root is kept, and a bare or empty name gives a relative path.
  for (const Case& c : cases) EXPECT_EQ(app::HelpFilePathFor(c.program), c.expected);
}

TEST(HelpPath, AnInstalledProgramFindsItUnderShare) {
  // An installed layout: PREFIX/bin/merivox and PREFIX/share/merivox/Merivox.chm.
  testing_support::TempDir prefix;
  const std::filesystem::path bin = prefix.path() / "bin";
  const std::filesystem::path share = prefix.path() / "share" / "merivox";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(share);
  const std::string program = (bin / "merivox").string();
  const std::string beside = (bin / "Merivox.chm").string();
  // Paths are compared as text, so the "/../" has to stay as it is: a normalised path would name
  // the same file but not match.
  const std::string installed = bin.string() + "/../share/merivox/Merivox.chm";

  // Neither file: the place beside the program, which the viewer names when it cannot open it.
  EXPECT_EQ(app::HelpFilePathFor(program), beside);
  // A directory of that name is not a help file.
  std::filesystem::create_directory(share / "Merivox.chm");
  EXPECT_EQ(app::HelpFilePathFor(program), beside);
  // The directory has to go before the real file can be copied to the same name.
  std::filesystem::remove(share / "Merivox.chm");

  std::filesystem::copy_file(BuiltHelpFile(), share / "Merivox.chm");
  EXPECT_EQ(app::HelpFilePathFor(program), installed);
  EXPECT_TRUE(platform::ChmArchive::Open(app::HelpFilePathFor(program)));
  // A file beside the program (a build tree) comes first.
  std::filesystem::copy_file(BuiltHelpFile(), beside);
  EXPECT_EQ(app::HelpFilePathFor(program), beside);
}

TEST(HelpCommand, FindsTheFileFromAnotherCurrentDirectory) {
  // The current directory belongs to the whole process, so it is saved here for the tests that
  // follow.
  const std::filesystem::path before = std::filesystem::current_path();
  const std::filesystem::path elsewhere =
      std::filesystem::temp_directory_path() / ("merivox-help-cwd-" + std::to_string(::getpid()));
  std::filesystem::create_directories(elsewhere);
  std::filesystem::current_path(elsewhere);
  ScriptedMessageBoxes boxes;
  QWidget* viewer = app::ShowHelpContents();
  // Restored before the first ASSERT, which would otherwise leave the test with the process still
  // in a directory about to be removed.
  std::filesystem::current_path(before);
  std::filesystem::remove_all(elsewhere);

  ASSERT_NE(viewer, nullptr) << (boxes.Texts().empty() ? "" : boxes.Texts()[0]);
  EXPECT_TRUE(boxes.Shown().empty());
  auto* help = static_cast<platform::HelpViewerQt*>(viewer);
  EXPECT_EQ(help->File().toStdString(), app::HelpFilePathFor(platform::ModuleFileName()));
  EXPECT_EQ(help->windowTitle(), "Merivox Help");
  EXPECT_EQ(help->parentWidget(), nullptr);  // the desktop's, not a window of the program
  QTreeWidget* contents = help->Contents();
  ASSERT_GE(contents->topLevelItemCount(), 3);
  EXPECT_EQ(contents->topLevelItem(0)->text(0), "Welcome to Merivox");
  EXPECT_TRUE(help->Page()->toPlainText().contains("The three steps"));

  // Choosing a topic shows its page; the same command again reuses the viewer.
  contents->setCurrentItem(contents->topLevelItem(0)->child(0));
  EXPECT_TRUE(help->Page()->toPlainText().contains("Listening first"));
  EXPECT_EQ(app::ShowHelpContents(), viewer);
  // The viewer has no parent widget to delete it, so the test does.
  delete viewer;
}

// The pages describe the program as it is: the player has no pause button, and the dialog
// bar's Grab is grey on an empty compilation, so a first rip starts from the page's button.
TEST(HelpFile, PagesDescribeOnlyControlsThatWorkAsSaid) {
  auto archive = platform::ChmArchive::Open(BuiltHelpFile());
  ASSERT_TRUE(archive);
  // The search is literal, in the page's source: a phrase split by a line break or a tag would not
  // be found.
  for (const char* page : {"rip.html", "index.html", "compilation.html"}) {
    auto text = archive->Read(page);
    ASSERT_TRUE(text) << page;
    EXPECT_EQ(text->find("play, pause"), std::string::npos) << page;
    EXPECT_EQ(text->find("pause button"), std::string::npos) << page;
  }
  auto rip = archive->Read("rip.html");
  // Used without a check of its own because the loop above has already asserted that rip.html can
  // be read.
  EXPECT_EQ(rip->find("or the Grab button"), std::string::npos);
  EXPECT_NE(rip->find("that button is grey"), std::string::npos);
}

TEST(HelpViewer, OpensWhollyOnTheScreen) {
  struct Case {
    const char* name;
    QRect available, nearWindow;
  } cases[] = {
      {"frame at the right edge of 1600x1000", {0, 0, 1600, 1000}, {1200, 500, 760, 620}},
      {"frame at the bottom left", {0, 0, 1600, 1000}, {-300, 800, 760, 620}},
      {"no frame", {0, 0, 1600, 1000}, {}},
      {"a small screen", {0, 0, 640, 480}, {0, 0, 640, 480}},
      {"a second screen with a panel", {1600, 40, 1280, 984}, {2500, 700, 760, 620}},
  };
  for (const Case& c : cases) {
    const QRect g = platform::HelpViewerGeometry(c.available, c.nearWindow);
    // Room for the window's frame: 8 pixels at the left, right and bottom, 32 at the top.
    const QRect withFrame = g.adjusted(-8, -32, 8, 8);
    EXPECT_TRUE(c.available.contains(withFrame)) << c.name;
    // The size is 800x560 unless the screen is too small for that plus the frame. On 640x480 it is
    // 624x440, which with the frame fills the screen exactly and leaves one possible position, (8,
    // 32).
    EXPECT_EQ(g.width(), std::min(800, c.available.width() - 16)) << c.name;
    EXPECT_EQ(g.height(), std::min(560, c.available.height() - 40)) << c.name;
  }
  // Near a frame that leaves room, it is centred on it.
  EXPECT_EQ(platform::HelpViewerGeometry({0, 0, 1600, 1000}, {400, 200, 760, 620}).center(),
            QRect(400, 200, 760, 620).center());

  ScriptedMessageBoxes boxes;
  QWidget* viewer = app::ShowHelpContents();
  ASSERT_NE(viewer, nullptr);
  // The same rule for the real window on the screen it opened on; geometry() leaves out the window
  // frame.
  EXPECT_TRUE(viewer->screen()->availableGeometry().contains(viewer->geometry()));
  delete viewer;
}

TEST(HelpCommand, AMissingFileIsReportedByTheViewer) {
  ScriptedMessageBoxes boxes;
  EXPECT_EQ(platform::HtmlHelp(nullptr, "/nonexistent/Merivox.chm", platform::kHelpDisplayToc, 0),
            nullptr);
  // Exactly one box, asserted before its text is read, since indexing an empty list would be
  // undefined.
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], "Cannot open the file: /nonexistent/Merivox.chm.");
}

}  // namespace
