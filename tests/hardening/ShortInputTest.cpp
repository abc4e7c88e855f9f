// SPDX-License-Identifier: GPL-3.0-or-later
// WAV files that change after they were added to the job: gone, shrunk, or no longer readable
// when their group is packed. Each contributes what could be read, the run still succeeds, and
// merivox-cli author says which track came out short.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dvda/AuthoringJob.h"
#include "dvda/PackReader.h"
#include "dvda/WavFixture.h"
#include "hardening/FaultSupport.h"

namespace {

namespace fs = std::filesystem;
using dvda::test::PatternAudio;
using dvda::test::ScratchDir;

TEST(ShortInput, ATrackChangedAfterItWasAddedContributesWhatCanBeRead) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> change;
    size_t readable_bytes;  // of the middle track's 9000
  } cases[] = {
      {"vanished", [](const std::string& p) { fs::remove(p); }, 0},
      {"shrunk", [](const std::string& p) { fs::resize_file(p, 44 + 2500); }, 2500},
      // Opening a directory works, reading it fails: unreadable whoever runs the test.
      {"unreadable",
       [](const std::string& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const auto a = PatternAudio(3000, 1), b = PatternAudio(9000, 2), d = PatternAudio(5000, 3);
    dvda::test::WriteWav(dir / "a.wav", a);
    dvda::test::WriteWav(dir / "b.wav", b);
    dvda::test::WriteWav(dir / "c.wav", d);
    dvda::AuthoringJob job;
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) ASSERT_EQ(job.AddTrack(1, dir / name), 0);
    c.change(dir / "b.wav");
    ASSERT_EQ(job.CreateDVDAudio(dir.path()), 0) << job.FailureText();

    EXPECT_EQ(job.Source(1, 0)->AudioBytesRead(), a.size());
    EXPECT_EQ(job.Source(1, 1)->AudioBytesRead(), c.readable_bytes);
    EXPECT_EQ(job.Source(1, 2)->AudioBytesRead(), d.size());
    std::vector<uint8_t> expected = a;
    expected.insert(expected.end(), b.begin(), b.begin() + static_cast<long>(c.readable_bytes));
    expected.insert(expected.end(), d.begin(), d.end());
    auto packed =
        dvda::test::PayloadsInFileOrder(dvda::test::ReadBytes(dir / "AUDIO_TS/ATS_01_1.AOB"));
    ASSERT_GE(packed.size(), expected.size());
    packed.resize(expected.size());
    EXPECT_EQ(packed, expected);
    EXPECT_TRUE(fs::exists(dir / "AUDIO_TS/AUDIO_PP.IFO"));
  }
}

// A header that promises more audio than its file holds: the set is written, the short track
// is named, and the exit status tells a script that something is not as it should be.
// A header that promises more audio than its file holds is refused before anything is written,
// naming the file, with what to do under it.
TEST(ShortInput, AuthorCommandRefusesATrackWhoseHeaderPromisesMore) {
  ScratchDir dir;
  dvda::test::WriteWav(dir / "a.wav", PatternAudio(8000, 1));
  auto promised = dvda::test::CanonicalHeader(100'000);
  const auto audio = PatternAudio(30'000, 2);
  promised.insert(promised.end(), audio.begin(), audio.end());
  dvda::test::WriteBytes(dir / "b.wav", promised);

  const auto r = hardening::RunCli(
      dir.path(), {"author", "--output", dir / "out", "--group", dir / "a.wav", dir / "b.wav"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(hardening::Contains(
      r.err, dir / "b.wav" + ": its header claims more audio than the file holds"))
      << r.err;
  EXPECT_FALSE(hardening::Contains(r.err, "a.wav")) << r.err;
  EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
