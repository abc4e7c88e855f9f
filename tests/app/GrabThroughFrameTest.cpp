// SPDX-License-Identifier: GPL-3.0-or-later
// The grab page through the real frame: a CD image drive, Grab, GO, and the compilation page
// with the new disc, whose WAV files carry exactly the CD's audio; then Burn onto a DVD image
// drive, whose audio objects, read back through the image's UDF file system and decoded pack by
// pack here, carry exactly the CD's audio again.

#include <gtest/gtest.h>
#include <udfread/udfread.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/CMainFrame.h"
#include "app/Commands.h"
#include "controls/ControlLookup.h"
#include "dvda/AtsIfoFormat.h"
#include "dvda/PackFormat.h"
#include "pages/CompilationPage.h"
#include "rip/ui/CGrabAudio.h"
#include "support/CueImage.h"
#include "support/ScriptedMessageBoxes.h"
#include "tests/app/FrameFixture.h"

namespace fs = std::filesystem;

namespace {

uint32_t BE16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
uint32_t BE32(const uint8_t* p) { return BE16(p) << 16 | BE16(p + 2); }

// A file of a UDF image, whole; nullopt when the image or the file cannot be read.
std::optional<std::vector<uint8_t>> ReadUdfFile(const std::string& image, const std::string& path) {
  udfread* udf = udfread_init();
  std::optional<std::vector<uint8_t>> bytes;
  if (udf != nullptr && udfread_open(udf, image.c_str()) == 0) {
    if (UDFFILE* f = udfread_file_open(udf, path.c_str())) {
      std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(udfread_file_size(f), 0)));
      size_t got = 0;
      while (got < data.size()) {
        const ssize_t n = udfread_file_read(f, data.data() + got, data.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      if (got == data.size()) bytes = std::move(data);
      udfread_file_close(f);
    }
  }
  if (udf != nullptr) udfread_close(udf);
  return bytes;
}

// What a player takes out of an audio object's packs: the payload bytes of every private stream
// 1 packet after its linear PCM header (big-endian samples, and the filler after the group's
// last audio), and after each pack how many payload bytes the packs so far carried.
struct AobPayload {
  std::vector<uint8_t> bytes;
  std::vector<size_t> endOfPack;
};

// Decodes the pack stream of an .AOB file: every pack is an MPEG-2 program stream pack of 2048
// bytes (pack header with its stuffing, then whole packets: a system header, private stream 1
// packets of 16-bit 44.1 kHz LPCM, padding). Returns why it is not, or "".
std::string DecodeAob(const std::vector<uint8_t>& aob, AobPayload* out) {
  namespace pk = dvda::pack;
  if (aob.empty() || aob.size() % pk::kPack_bytes != 0) return "size " + std::to_string(aob.size());
  for (size_t start = 0; start < aob.size(); start += pk::kPack_bytes) {
    const uint8_t* d = aob.data() + start;
    const std::string where = "pack " + std::to_string(start / pk::kPack_bytes) + ": ";
    if (!std::equal(d, d + 4, pk::kPackStartCode) || (d[4] & 0xC0) != 0x40)
      return where + "no MPEG-2 pack header";
    size_t at = pk::kPackHeader_bytes + (d[13] & 0x07);
    int audioPackets = 0;
    while (at < pk::kPack_bytes) {
      if (at + 6 > pk::kPack_bytes || d[at] != 0 || d[at + 1] != 0 || d[at + 2] != 1)
        return where + "no packet start at byte " + std::to_string(at);
      const uint8_t stream = d[at + 3];
      const size_t end = at + 6 + BE16(d + at + 4);
      if (end > pk::kPack_bytes) return where + "a packet runs past the pack";
      if (stream == pk::kStreamPrivate1) {
        if ((d[at + 6] & 0xC0) != 0x80) return where + "no MPEG-2 PES header";
        const uint8_t* lpcm = d + at + 9 + d[at + 8];
        if (lpcm + 12 > d + end || lpcm[0] != pk::kLpcmSubStream) return where + "no LPCM stream";
        if (lpcm[7] != pk::WordLengthCode(16) || lpcm[8] != pk::SamplingFrequencyCode(44100))
          return where + "not 16-bit 44.1 kHz";
        const uint8_t* audio = lpcm + 4 + BE16(lpcm + 2);
        if (audio > d + end) return where + "the LPCM header runs past its packet";
        out->bytes.insert(out->bytes.end(), audio, d + end);
        ++audioPackets;
      } else if (stream != 0xBB && stream != pk::kStreamPadding) {
        return where + "unexpected stream " + std::to_string(stream);
      }
      at = end;
    }
    if (audioPackets != 1) return where + std::to_string(audioPackets) + " audio packets";
    out->endOfPack.push_back(out->bytes.size());
  }
  return "";
}

// The pack that carries payload byte `offset`.
uint32_t PackOf(const AobPayload& p, size_t offset) {
  return static_cast<uint32_t>(std::upper_bound(p.endOfPack.begin(), p.endOfPack.end(), offset) -
                               p.endOfPack.begin());
}

TEST(GrabThroughFrame, GrabGoAndBurnPutTheCdsAudioOnTheDisc) {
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
    // A ripped track shows the format its WAV file gives.
    EXPECT_EQ(tracks->topLevelItem(0)->child(2)->text(0).toStdString(),
              "Track 03  [16-bit 44.1 kHz stereo, WAV]");

    // Every WAV holds its track's sectors after the 44-byte header.
    auto group = frame.GetCompilation().tracks(0);
    ASSERT_EQ(group.size(), 3u);
    uint32_t first = 0;
    for (size_t t = 0; t < disc.size(); ++t) {
      std::ifstream in(group[t].path, std::ios::binary);
      std::vector<uint8_t> wav{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
      ASSERT_EQ(wav.size(), 44u + disc[t].sectors * cue_image::kSector_bytes) << t;
      std::vector<uint8_t> expected;
      for (uint32_t s = 0; s < disc[t].sectors; ++s) {
        auto bytes = cue_image::SectorBytes(first + s);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
      }
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), wav.begin() + 44)) << t;
      first += disc[t].sectors;
    }

    // Burn onto the DVD image drive; the burn page closes by itself once the disc is made.
    QComboBox* selector = frame.driveSelector();
    const QString dvdDrive = QString::fromStdString(options.dvdImages[0]);
    int dvdIndex = -1;
    for (int i = 0; i < selector->count(); ++i)
      if (selector->itemText(i).startsWith(dvdDrive)) dvdIndex = i;
    ASSERT_GE(dvdIndex, 0);
    selector->setCurrentIndex(dvdIndex);
    controls::FindControl<QPushButton>(frame.dialogBar(), app::ID_BURN)->click();
    // A small disc is written at once: the page may have come and gone between two looks.
    const std::string image = options.dvdImages[0];
    ASSERT_TRUE(frame_fixture::WaitFor(
        [&] {
          std::error_code ec;
          const auto size = std::filesystem::file_size(image, ec);
          return frame.burnPage() != nullptr || (!ec && size > 0);
        },
        5000));
    ASSERT_TRUE(frame_fixture::WaitFor([&] { return frame.burnPage() == nullptr; }, 60000));
    // The status bar says what was written until the next command.
    // 325 sectors of 1/75 s: 4.3 s.
    EXPECT_EQ(
        frame.StatusText().toStdString(),
        "DVD-Audio disc image of 1 group, 3 tracks, 0:00:04 written to " + options.dvdImages[0]);
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];

    // Burnt again with "Verify after burning": the status bar says the disc was verified.
    QAction* verify = frame.action(app::ID_VERIFY_AFTER_BURNING);
    ASSERT_NE(verify, nullptr);
    if (!verify->isChecked()) verify->trigger();
    controls::FindControl<QPushButton>(frame.dialogBar(), app::ID_BURN)->click();
    frame_fixture::WaitFor([&] { return frame.burnPage() != nullptr; }, 5000);
    ASSERT_TRUE(frame_fixture::WaitFor([&] { return frame.burnPage() == nullptr; }, 60000));
    EXPECT_EQ(frame.StatusText().toStdString(),
              "DVD-Audio disc image of 1 group, 3 tracks, 0:00:04 written to " +
                  options.dvdImages[0] + " and verified");
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
    verify->trigger();  // the setting is kept: left as it was
    frame.close();
  }

  // The disc's one title set holds the group: its packs carry the CD's samples, big-endian,
  // track after track without a gap, then nothing but the filler to the end of the last pack.
  const std::string iso = options.dvdImages[0];
  const auto aob = ReadUdfFile(iso, "/AUDIO_TS/ATS_01_1.AOB");
  const auto ifo = ReadUdfFile(iso, "/AUDIO_TS/ATS_01_0.IFO");
  ASSERT_TRUE(aob && ifo) << "the image has no title set";
  EXPECT_FALSE(ReadUdfFile(iso, "/AUDIO_TS/ATS_02_1.AOB")) << "one group, one title set";
  AobPayload payload;
  const std::string fault = DecodeAob(*aob, &payload);
  ASSERT_EQ(fault, "");

  std::ifstream binFile(dir / "disc.bin", std::ios::binary);
  const std::vector<uint8_t> bin{std::istreambuf_iterator<char>(binFile),
                                 std::istreambuf_iterator<char>()};
  uint32_t disc_sectors = 0;
  for (const auto& track : disc) disc_sectors += track.sectors;
  ASSERT_EQ(bin.size(), size_t{disc_sectors} * cue_image::kSector_bytes);
  ASSERT_GE(payload.bytes.size(), bin.size());
  ASSERT_EQ(ifo->size(), dvda::ats::kFile_bytes);
  const uint8_t* sectorTable =
      ifo->data() + dvda::ats::kTitleRecord + BE16(ifo->data() + dvda::ats::kSectorTableOffset);
  ASSERT_EQ((*ifo)[dvda::ats::kTrackCountA], disc.size());
  size_t at = 0;
  for (size_t t = 0; t < disc.size(); ++t) {
    const size_t bytes = size_t{disc[t].sectors} * cue_image::kSector_bytes;
    size_t wrong = 0, firstWrong = 0;
    for (size_t i = at; i < at + bytes; i += 2) {
      const bool same = payload.bytes[i] == bin[i + 1] && payload.bytes[i + 1] == bin[i];
      if (!same && wrong++ == 0) firstWrong = i;
    }
    EXPECT_EQ(wrong, 0u) << "track " << t + 1 << ": first wrong sample at byte " << firstWrong - at;
    // The information file places the track in the packs that carry its first and last byte.
    const uint8_t* entry = sectorTable + t * dvda::ats::kSectorEntry_bytes;
    EXPECT_EQ(BE32(entry + 4), PackOf(payload, at)) << "first pack of track " << t + 1;
    EXPECT_EQ(BE32(entry + 8), PackOf(payload, at + bytes - 1)) << "last pack of track " << t + 1;
    at += bytes;
  }
  std::vector<uint8_t> filler(payload.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              payload.bytes.end());
  std::vector<uint8_t> expectedFiller(filler.size(), 0x00);
  if (filler.size() >= 7) {
    std::fill(expectedFiller.begin() + 6, expectedFiller.end(), 0xFF);
    expectedFiller[2] = 0x01;
    expectedFiller[3] = dvda::pack::kStreamPadding;
    expectedFiller[4] = static_cast<uint8_t>((filler.size() - 6) >> 8);
    expectedFiller[5] = static_cast<uint8_t>(filler.size() - 6);
  }
  EXPECT_TRUE(filler == expectedFiller) << filler.size() << " bytes after the audio";
  fs::remove_all(dir);
}

}  // namespace
