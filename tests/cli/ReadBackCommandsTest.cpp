// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli inspect, extract and verify, run as the user runs them, on file sets and disc
// images made by author and image.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/JsonAsText.h"
#include "dvda/WavFixture.h"
#include "support/CliRun.h"

namespace {

namespace fs = std::filesystem;
using dvda::test::ScratchDir;

using Outcome = testing_support::CliResult;

Outcome Cli(const ScratchDir& dir, const std::vector<std::string>& args) {
  return testing_support::RunCli(dir.path(), args);
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Two groups: tracks of odd frame counts, one shorter than a pack, one of 0 bytes; authored
// into dir/set and imaged into dir/disc.iso.
struct Disc {
  std::vector<std::string> group1, group2;
  explicit Disc(const ScratchDir& dir) {
    const std::vector<std::vector<size_t>> sizes{{4 * 11025 + 4, 4 * 3, 0}, {4 * 777}};
    for (size_t g = 0; g < sizes.size(); ++g) {
      for (size_t t = 0; t < sizes[g].size(); ++t) {
        const std::string path =
            dir / ("w" + std::to_string(g + 1) + std::to_string(t + 1) + ".wav");
        dvda::test::WriteWav(
            path, dvda::test::PatternAudio(sizes[g][t], static_cast<uint8_t>(g * 5 + t)));
        (g == 0 ? group1 : group2).push_back(path);
      }
    }
    std::vector<std::string> args{"author", "--output", dir / "set", "--group"};
    args.insert(args.end(), group1.begin(), group1.end());
    args.push_back("--group");
    args.insert(args.end(), group2.begin(), group2.end());
    EXPECT_EQ(Cli(dir, args).status, 0);
    EXPECT_EQ(Cli(dir, {"image", dir / "set", dir / "disc.iso"}).status, 0);
  }
  std::vector<std::string> VerifyArgs(const std::string& source) const {
    std::vector<std::string> args{"verify", source, "--group"};
    args.insert(args.end(), group1.begin(), group1.end());
    args.push_back("--group");
    args.insert(args.end(), group2.begin(), group2.end());
    return args;
  }
};

TEST(ReadBackCommands, InspectListsTracksAndChecksDirectoriesAndImages) {
  ScratchDir dir;
  Disc disc(dir);
  for (const std::string& source : {dir / "set", dir / "disc.iso"}) {
    SCOPED_TRACE(source);
    const Outcome o = Cli(dir, {"inspect", source});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_TRUE(Has(o.out, "Title set 1: 3 tracks")) << o.out;
    // 44104 bytes: 11026 samples, 18 whole frames of 1/75 s, from sector 354 (the first pack).
    EXPECT_TRUE(Has(o.out, "  1\t00:00:18\t354\t376\t44104\n")) << o.out;
    EXPECT_TRUE(Has(o.out, "  3\t00:00:00\t376\t376\t0\n")) << o.out;
    EXPECT_TRUE(Has(o.out, "Title set 2: 1 track,")) << o.out;
    EXPECT_TRUE(Has(o.out, "Consistent:")) << o.out;
  }
  // A byte changed in the image's copy of the manager.
  {
    std::fstream f(dir / "disc.iso", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(345 * 2048 + 0x0C4);
    f.put(7);
  }
  const Outcome o = Cli(dir, {"inspect", dir / "disc.iso"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.out, "Problem: AUDIO_TS.IFO, sector 0, title set table sector")) << o.out;
  EXPECT_TRUE(Has(o.out, "Not consistent")) << o.out;
}

// The WAV files come back byte for byte, header and audio, from an image as from a directory.
TEST(ReadBackCommands, ExtractGivesBackTheWavFilesTheDiscWasMadeFrom) {
  ScratchDir dir;
  Disc disc(dir);
  Outcome o = Cli(dir, {"extract", dir / "disc.iso", "--output", dir / "out"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::pair<std::string, std::string>> pairs{{"1-01.wav", disc.group1[0]},
                                                               {"1-02.wav", disc.group1[1]},
                                                               {"1-03.wav", disc.group1[2]},
                                                               {"2-01.wav", disc.group2[0]}};
  for (const auto& [name, wav] : pairs) {
    EXPECT_TRUE(dvda::test::ReadBytes(dir / "out/" + name) == dvda::test::ReadBytes(wav)) << name;
    EXPECT_TRUE(Has(o.out, dir / "out/" + name)) << o.out;
  }
  // One group; an existing file is never overwritten, and the run leaves nothing behind.
  o = Cli(dir, {"extract", dir / "set", "--output", dir / "two", "--group", "2"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(dir / "two/2-01.wav"));
  EXPECT_FALSE(fs::exists(dir / "two/1-01.wav"));
  fs::create_directory(dir / "mine");
  dvda::test::WriteBytes(dir / "mine/1-02.wav", {'m', 'i', 'n', 'e'});
  o = Cli(dir, {"extract", dir / "set", "--output", dir / "mine"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.err, "1-02.wav exists; not overwritten")) << o.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "mine"), fs::directory_iterator()), 1);
  EXPECT_EQ(dvda::test::ReadBytes(dir / "mine/1-02.wav").size(), 4u);
}

// Above 90 kHz the disc's 90 kHz times may leave a track's end open by a frame or two: extract
// says so on standard error for that group alone (not with -q), and still writes every track.
TEST(ReadBackCommands, ExtractNamesTheGroupsWhoseTrackEndsTheDiscLeavesOpen) {
  ScratchDir dir;
  std::vector<std::string> args{"author", "--output", dir / "set", "--group"};
  const uint64_t frames[] = {19201, 27431, 1, 3, 21335};
  for (size_t t = 0; t < std::size(frames); ++t) {
    const std::string path = dir / ("hi" + std::to_string(t + 1) + ".wav");
    dvda::test::WriteWav(path, dvda::test::PatternAudio(frames[t] * 6, static_cast<uint8_t>(t + 1)),
                         {2, 192000, 24});
    args.push_back(path);
  }
  const std::string cd = dir / "cd.wav";
  dvda::test::WriteWav(cd, dvda::test::PatternAudio(4 * 4411));
  args.insert(args.end(), {"--group", cd});
  ASSERT_EQ(Cli(dir, args).status, 0);
  Outcome o = Cli(dir, {"extract", dir / "set", "--output", dir / "out"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(Has(o.err,
                  "merivox-cli extract: group 1 (192000 Hz): the disc times its tracks "
                  "in 90 kHz ticks, longer than a frame at this rate, so the end"))
      << o.err;
  EXPECT_FALSE(Has(o.err, "group 2 (")) << o.err;
  EXPECT_TRUE(fs::exists(dir / "out/1-05.wav"));
  EXPECT_TRUE(dvda::test::ReadBytes(dir / "out/2-01.wav") == dvda::test::ReadBytes(cd));
  o = Cli(dir, {"-q", "extract", dir / "set", "--output", dir / "quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
}

// A group that ends in a silent frame reads as one a frame shorter, completed with a zero frame:
// the tables cannot tell the two apart above 90 kHz. Its files' lengths settle it for verify.
TEST(ReadBackCommands, VerifySettlesAGroupThatEndsInASilentFrame) {
  ScratchDir dir;
  std::vector<std::string> tracks;
  for (int t = 1; t <= 2; ++t) {
    std::vector<uint8_t> audio = dvda::test::PatternAudio(9601 * 6, static_cast<uint8_t>(t));
    std::fill(audio.end() - 6, audio.end(), 0);
    tracks.push_back(dir / ("t" + std::to_string(t) + ".wav"));
    dvda::test::WriteWav(tracks.back(), audio, {2, 96000, 24});
  }
  ASSERT_EQ(Cli(dir, {"author", "--output", dir / "set", "--group", tracks[0], tracks[1]}).status,
            0);
  const Outcome o = Cli(dir, {"verify", dir / "set", "--group", tracks[0], tracks[1]});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_TRUE(Has(o.out, "All 2 tracks identical")) << o.out;
}

// --json gives one document with the text's figures, for a whole disc and a damaged one.
TEST(ReadBackCommands, JsonDocumentsHoldTheFiguresOfTheText) {
  ScratchDir dir;
  Disc disc(dir);
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "whole");
    if (damaged) {
      // One audio byte of track 1 of group 2 (see VerifySaysWhereTheDiscDiffers).
      std::fstream f(dir / "disc.iso", std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(383 * 2048 + 64 + 1000);
      f.put('\x55');
    }
    const Outcome text = Cli(dir, {"inspect", dir / "disc.iso"});
    const Outcome json = Cli(dir, {"inspect", "--json", dir / "disc.iso"});
    EXPECT_EQ(json.status, text.status) << json.err;
    cli_test::ExpectSameFigures(dir.path(), "inspect", json.out, text.out, false);

    std::vector<std::string> args = disc.VerifyArgs(dir / "disc.iso");
    const Outcome verifyText = Cli(dir, args);
    args.insert(args.begin() + 2, "--json");
    const Outcome verifyJson = Cli(dir, args);
    EXPECT_EQ(verifyJson.status, damaged ? 1 : 0) << verifyJson.err;
    EXPECT_EQ(verifyJson.status, verifyText.status);
    cli_test::ExpectSameFigures(dir.path(), "verify", verifyJson.out, verifyText.out, false);
    EXPECT_EQ(Has(verifyJson.out, "\"all_identical\": true"), !damaged) << verifyJson.out;
  }
}

TEST(ReadBackCommands, VerifySaysWhereTheDiscDiffers) {
  ScratchDir dir;
  Disc disc(dir);
  Outcome o = Cli(dir, disc.VerifyArgs(dir / "disc.iso"));
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_TRUE(Has(o.out, "1-01\tidentical\n1-02\tidentical\n1-03\tidentical\n2-01\tidentical\n"))
      << o.out;

  // One audio byte of track 1 of group 2 in the image: its first pack is disc sector 383,
  // after 48 bytes of headers; byte 1001 of the track is stored as byte 1000 of the payload.
  {
    std::fstream f(dir / "disc.iso", std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(383 * 2048 + 64 + 1000);
    const char c = static_cast<char>(f.get() ^ 0x20);
    f.seekp(383 * 2048 + 64 + 1000);
    f.put(c);
  }
  o = Cli(dir, disc.VerifyArgs(dir / "disc.iso"));
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.out, "2-01\tdiffers at byte 1001 (00:00.00)")) << o.out;
  EXPECT_TRUE(Has(o.out, "1 of 4 tracks differs")) << o.out;

  // Other WAV files than the disc's: another track, the start of the track, and usage errors.
  dvda::test::WriteWav(dir / "start.wav", dvda::test::PatternAudio(8, 1));
  o = Cli(dir, {"verify", dir / "set", "--group", disc.group1[1], dir / "start.wav", disc.group1[2],
                "--group", disc.group2[0]});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.out, "1-01\tdiffers at byte 0 (00:00.00)\t" + disc.group1[1])) << o.out;
  EXPECT_TRUE(Has(o.out, "1-02\tdiffers at byte 8 (00:00.00): the disc's track holds 4 more bytes"))
      << o.out;
  EXPECT_EQ(Cli(dir, {"verify", dir / "set"}).status, 2);

  // The place of a difference is timed at the disc's own rate: 1.2 s into a 24-bit 96 kHz
  // stereo track is byte 691200.
  const std::vector<uint8_t> hires = dvda::test::PatternAudio(6 * 96000 * 2, 3);
  dvda::test::WriteWav(dir / "hires.wav", hires, {2, 96000, 24});
  std::vector<uint8_t> changed = hires;
  changed[691200] ^= 1;
  dvda::test::WriteWav(dir / "changed.wav", changed, {2, 96000, 24});
  ASSERT_EQ(Cli(dir, {"author", "--output", dir / "hires", "--group", dir / "hires.wav"}).status,
            0);
  o = Cli(dir, {"verify", dir / "hires", "--group", dir / "changed.wav"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.out, "1-01\tdiffers at byte 691200 (00:01.20)")) << o.out;
  EXPECT_EQ(Cli(dir, {"inspect"}).status, 2);
  EXPECT_EQ(Cli(dir, {"extract", dir / "set"}).status, 2);
}

}  // namespace
