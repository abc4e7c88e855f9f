// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk under the burn worker (the file-size limit of the test process, with SIGXFSZ
// ignored): the burn stores nothing on the way to the disc, so it is written all the same.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "burn/BurnThread.h"
#include "burn/ScriptedKit.h"
#include "compilation/Compilation.h"
#include "dvda/WavFixture.h"
#include "hardening/FaultSupport.h"

namespace {

class Page : public base::WorkerView {
 public:
  void Log(const std::string&) override {}
  void Progress(const base::WorkerProgress&) override {}
  void Ask(const std::string& text) override {
    std::lock_guard lock(mutex);
    messages.push_back(text);
  }
  void Finished(int) override { ++ends; }
  std::mutex mutex;
  std::vector<std::string> messages;
  std::atomic<int> ends{0};
};

TEST(BurnDiskFull, TheBurnNeedsNoRoomOnDisk) {
  dvda::test::ScratchDir scratch;
  burn::test::ScriptedKit kit;
  compilation::Compilation compilation;
  const std::string wav = scratch / "t1.wav";
  dvda::test::WriteWav(wav, dvda::test::PatternAudio(3'000'000));
  const std::vector<compilation::TrackFile> tracks = {{1, wav, 3'000'000}};
  ASSERT_TRUE(compilation.AppendGroup(tracks));
  Page page;
  burn::BurnThreadParams params;
  params.view = &page;
  params.compilation = &compilation;
  params.workingDirectory = scratch.path();
  params.drive.port = kit.drive.address.port;
  params.mediaPollInterval = std::chrono::milliseconds(10);

  int exitCode = -1;
  {
    hardening::FileSizeLimit limit(1'000'000);
    ASSERT_TRUE(limit.ok());
    exitCode = burn::RunBurn(&params);
  }
  EXPECT_EQ(exitCode, burn::kBurnWritten);
  EXPECT_TRUE(page.messages.empty());
  EXPECT_EQ(page.ends, 1);
  EXPECT_FALSE(kit.script.locked);
  EXPECT_EQ(kit.script.burnSidesReleased, kit.script.burnSidesCreated);
  EXPECT_TRUE(kit.script.wrote);
  EXPECT_TRUE(kit.script.ejected);
  EXPECT_TRUE(std::filesystem::exists(wav));  // the compilation's WAV file stays
}

}  // namespace
