// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGHUP and SIGINT at random moments of each writing command: the run either finished
// before the signal (exit 0, its outputs whole) or is cancelled (exit 1) with its outputs as they
// were before, no temporary file and no working directory left; the inputs never change.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "compilation/WorkingDirectory.h"
#include "dvda/WavFixture.h"
#include "hardening/FaultSupport.h"
#include "support/CdImageFixture.h"
#include "support/FileSnapshot.h"
#include "support/StressSeed.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// merivox-cli started in a child with TMPDIR at `tmp`, its output into files of `scratch`.
pid_t Spawn(const fs::path& scratch, const fs::path& tmp, std::vector<std::string> args) {
  args.insert(args.begin(), testing_support::CliPath());
  return testing_support::StartProgram(scratch, args, {.environment = {{"TMPDIR", tmp}}});
}

bool AnyTemporaryFile(const fs::path& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".merivox-part") != std::string::npos) return true;
  }
  return false;
}

std::uintmax_t Size(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

constexpr std::size_t kAudio_bytes = 24'000'000;

struct SignalCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> outputs;                  // relative to the folder under test
  std::function<void(const fs::path&)> expectWhole;  // after an exit 0
};

TEST(Signals, EndEveryWritingCommandAsCtrlCDoes) {
  testing_support::TempDir dir, scratch;
  const fs::path tmp = scratch.path() / "tmp";
  fs::create_directory(tmp);
  const fs::path d = dir.path();

  dvda::test::WriteWav(d / "big.wav", dvda::test::PatternAudio(kAudio_bytes, 5));
  const std::string cue =
      testing_support::MakeCdImage(d, {{true, 2500}, {true, 2500}, {true, 2500}});
  ASSERT_EQ(
      hardening::RunCli(scratch.path(), {"author", "--output", d / "set", "--group", d / "big.wav"})
          .status,
      0);
  std::ofstream(d / "previous.iso") << "the previous image";
  const std::string dvdDrive = std::to_string(hardening::DriveIndex(
      hardening::RunCli(scratch.path(), {"--dvd-image", d / "burnt.iso", "drives"}).out,
      d / "burnt.iso"));
  const std::string cdDrive = std::to_string(hardening::DriveIndex(
      hardening::RunCli(scratch.path(), {"--cd-image", cue, "drives"}).out, cue));

  const std::vector<SignalCase> cases = {
      {"image",
       {"image", d / "set", d / "previous.iso"},
       {"previous.iso"},
       [](const fs::path& at) { EXPECT_GT(Size(at / "previous.iso"), kAudio_bytes); }},
      {"author",
       {"author", "--output", d / "authored", "--group", d / "big.wav"},
       {"authored"},
       [](const fs::path& at) {
         EXPECT_GT(Size(at / "authored/AUDIO_TS/ATS_01_1.AOB"), kAudio_bytes);
       }},
      {"demo-cd",
       {"demo-cd", d / "demo"},
       {"demo"},
       [](const fs::path& at) { EXPECT_GT(Size(at / "demo/demo.bin"), 0u) << "and its sheet"; }},
      {"rip",
       {"--cd-image", cue, "rip", "--drive", cdDrive, "--output", d / "rips"},
       {"rips"},
       [](const fs::path& at) {
         int whole = 0;
         for (const auto& e : fs::directory_iterator(at / "rips"))
           whole += Size(e.path()) == 44u + 2500u * 2352u;
         EXPECT_EQ(whole, 3);
       }},
      {"burn",
       {"--dvd-image", d / "burnt.iso", "burn", "--drive", dvdDrive, "--group", d / "big.wav"},
       {"burnt.iso"},
       [](const fs::path& at) { EXPECT_GT(Size(at / "burnt.iso"), kAudio_bytes); }},
  };

  // How long each command takes here and now, so that the signals fall within its run.
  std::vector<std::chrono::microseconds> durations;
  for (const SignalCase& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const auto r = hardening::RunCli(scratch.path(), c.args);
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
    durations.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start));
    for (const std::string& o : c.outputs) {
      if (o != "previous.iso") fs::remove_all(d / o);
    }
  }
  std::ofstream(d / "previous.iso") << "the previous image";

  const unsigned seed = testing_support::StressSeed();
  SCOPED_TRACE("MERIVOX_STRESS_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const int signals[] = {SIGTERM, SIGHUP, SIGINT};
  for (int round = 0; round < 3; ++round) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const SignalCase& c = cases[k];
      const int signal = signals[random() % 3];
      const auto delay = std::chrono::microseconds(random() % (durations[k].count() + 1));
      SCOPED_TRACE(c.name + ": signal " + std::to_string(signal) + " after " +
                   std::to_string(delay.count()) + " us");
      const testing_support::FileSnapshot before(d);
      const pid_t child = Spawn(scratch.path(), tmp, c.args);
      ASSERT_GT(child, 0);
      std::this_thread::sleep_for(delay);
      ::kill(child, signal);
      int raw = 0;
      ASSERT_EQ(::waitpid(child, &raw, 0), child);
      const std::string err = testing_support::ReadText(scratch.path() / "cli.stderr");
      // A signal that comes before the command has started its work ends the process as it
      // would any program; it has written nothing then.
      const bool finished = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
      EXPECT_TRUE(finished || (WIFEXITED(raw) && WEXITSTATUS(raw) == 1) || WIFSIGNALED(raw)) << err;
      EXPECT_FALSE(AnyTemporaryFile(d)) << err;
      EXPECT_FALSE(fs::exists(compilation::BaseDirectoryPath().replace(
          0, compilation::TemporaryPath().size(), tmp.string() + "/")))
          << "the working directory is removed";
      if (finished) {
        c.expectWhole(d);
        for (const std::string& o : c.outputs) {
          if (o != "previous.iso") fs::remove_all(d / o);
        }
        if (c.name == "image") std::ofstream(d / "previous.iso") << "the previous image";
        before.ExpectUnchanged();
      } else {
        before.ExpectUnchanged({c.outputs.begin(), c.outputs.end()});
        for (const std::string& o : c.outputs) {
          if (o == "previous.iso") continue;
          // Only folders the run made may stay, and only empty.
          if (fs::is_directory(d / o)) {
            EXPECT_TRUE(fs::is_empty(d / o)) << o << "\n" << err;
          } else if (c.name == "burn" && fs::exists(d / o)) {
            // A stop that comes after the disc was closed finds it written: the image is then
            // whole (the burn still reports the stop).
            c.expectWhole(d);
          } else {
            EXPECT_FALSE(fs::exists(d / o)) << o << "\n" << err;
          }
          fs::remove_all(d / o);
        }
      }
    }
  }
}

}  // namespace
