// SPDX-License-Identifier: GPL-3.0-or-later
// The burn worker against a scripted drive: its steps and log lines, every failure with what it
// undoes, stops at each stage, the progress bar, and the image it has the kit write.

#include <gtest/gtest.h>
#include <udfread/udfread.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "burn/BurnChecks.h"
#include "burn/BurnThread.h"
#include "burn/FileSetImage.h"
#include "burn/ScriptedKit.h"
#include "compilation/Compilation.h"
#include "dvda/AuthoringJob.h"
#include "dvda/WavFixture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using burn::test::ScriptedKit;

namespace {

// The page: records what the worker shows it; hooks play the user.
class RecordingPage : public base::WorkerView {
 public:
  // Appends the line under the lock, then calls the hook once the lock is released. By then the
  // line is already in `log`, so a hook that stops the burn or edits a file acts after the line
  // was recorded and before the worker goes on.
  void Log(const std::string& text) override {
    {
      std::lock_guard lock(mutex);
      log.push_back(text);
    }
    // Must stay outside the lock: the fixture's hook locks the same `mutex`, and a `std::mutex`
    // taken twice by one thread deadlocks.
    if (onLog) onLog(text);
  }
  // Keeps just the overall position, on a scale where 1000 is full; repeated positions are stored
  // too, so tests can check the order of the reports as well as the last one.
  void Progress(const base::WorkerProgress& snapshot) override {
    std::lock_guard lock(mutex);
    bar.push_back(snapshot.overall);
  }
  void Ask(const std::string& text) override {
    std::lock_guard lock(mutex);
    messages.push_back(text);
  }
  // Counts the calls as well as keeping the code, so a test can tell a single end report from a
  // doubled one. Both fields are atomic and need no lock.
  void Finished(int exitCode) override {
    ++ends;
    lastExitCode = exitCode;
  }

  // Counts lines equal to `line` as a whole, not by prefix: "Creating group 1" is found, but
  // "Processing " alone would count nothing because those lines go on with a path.
  int Count(const std::string& line) const {
    // Also called while the worker logs (a user thread waiting for a line).
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count(log.begin(), log.end(), line));
  }
  int BarAtLine(const std::string& line) const {
    // The bar's position when the line was logged.
    return barAt.count(line) ? barAt.at(line) : -1;
  }

  // Guards `log`, `bar` and `messages` while the worker runs; mutable so that the const `Count`
  // can take it. Tests read the vectors directly after `Run` has returned.
  mutable std::mutex mutex;
  std::vector<std::string> log;
  std::vector<int> bar;
  std::vector<std::string> messages;
  std::atomic<int> ends{0};
  std::atomic<int> lastExitCode{-1};
  std::map<std::string, int> barAt;
  std::function<void(const std::string&)> onLog;
};

// A compilation of WAV files in a working directory, and the worker's params over it.
class BurnFixture {
 public:
  explicit BurnFixture(std::vector<std::vector<std::uint32_t>> groups = {{4000, 2000}}) {
    int n = 0;
    for (const auto& sizes : groups) {
      std::vector<compilation::TrackFile> tracks;
      for (std::uint32_t bytes : sizes) {
        const std::string path = scratch / ("t" + std::to_string(++n) + ".wav");
        dvda::test::WriteWav(path, dvda::test::PatternAudio(bytes, static_cast<uint8_t>(n)));
        tracks.push_back({static_cast<std::uint32_t>(tracks.size() + 1), path, bytes});
      }
      EXPECT_TRUE(compilation.AppendGroup(tracks));
    }
    params.view = &page;
    params.compilation = &compilation;
    params.workingDirectory = scratch.path();
    params.drive.port = kit.drive.address.port;
    params.drive.drive = kit.drive.path;
    params.mediaPollInterval = std::chrono::milliseconds(20);
    kit.script.imageCopy = scratch / "written.iso";
    page.onLog = [this](const std::string& line) {
      std::lock_guard lock(page.mutex);
      page.barAt[line] = page.bar.empty() ? -1 : page.bar.back();
      if (stopAtLine && line.rfind(*stopAtLine, 0) == 0) Stop();
      if (atLine.count(line)) atLine[line]();
    };
  }
  // The page's Close handler.
  void Stop() { params.RequestStop(); }
  int Run() { return burn::RunBurn(&params); }

  // Declared first and so destroyed last: the directory outlives the kit, the compilation and the
  // params that hold paths into it.
  dvda::test::ScratchDir scratch;
  ScriptedKit kit;
  compilation::Compilation compilation;
  RecordingPage page;
  burn::BurnThreadParams params;
  std::optional<std::string> stopAtLine;
  std::map<std::string, std::function<void()>> atLine;  // what happens when a line is logged
};

// The disc image `merivox-cli author` and `merivox-cli image` make of the fixture's compilation.
std::vector<uint8_t> AuthoredImage(const BurnFixture& f, std::time_t recorded) {
  dvda::AuthoringJob job;
  for (std::uint32_t g = 0; g < f.compilation.groupCount(); ++g)
    for (const auto& track : f.compilation.tracks(g)) EXPECT_EQ(job.AddTrack(g + 1, track.path), 0);
  const std::string dir = f.scratch / "authored";
  fs::create_directory(dir);
  EXPECT_EQ(job.CreateDVDAudio(dir), 0) << job.FailureText();
  kit::ImageHandle image;
  EXPECT_TRUE(burn::BuildFileSetImage(job.WrittenFiles(), recorded, &image).ok());
  std::vector<uint8_t> bytes(image.image()->Size_bytes());
  std::string error;
  EXPECT_EQ(image.image()->Read(0, bytes, &error), static_cast<int64_t>(bytes.size())) << error;
  return bytes;
}

// The files of the written image's AUDIO_TS in directory order, with their first sectors.
std::vector<std::pair<std::string, uint32_t>> ImageFiles(const fs::path& iso) {
  // An image that cannot be opened, or one without the directory, gives an empty list, so callers
  // must check the names or the count before they index it.
  std::vector<std::pair<std::string, uint32_t>> files;
  udfread* udf = udfread_init();
  if (udfread_open(udf, iso.c_str()) != 0) {
    // The handle comes from `udfread_init`, not from the open, so it has to be closed even when
    // opening failed.
    udfread_close(udf);
    return files;
  }
  UDFDIR* dir = udfread_opendir(udf, "/AUDIO_TS");
  udfread_dirent entry{};
  while (dir != nullptr && udfread_readdir(dir, &entry) != nullptr) {
    const std::string name = entry.d_name;
    if (name == "." || name == "..") continue;
    UDFFILE* f = udfread_file_open(udf, ("/AUDIO_TS/" + name).c_str());
    // Sector 0 stands for a file that is listed but cannot be opened; it cannot pass for a real
    // position in tests that expect data from sector 281 on.
    files.emplace_back(name, f != nullptr ? udfread_file_lba(f, 0) : 0);
    if (f != nullptr) udfread_file_close(f);
  }
  if (dir != nullptr) udfread_closedir(dir);
  udfread_close(udf);
  return files;
}

// Compares the whole log, so a missing, extra or misplaced line fails. The group and track lines
// come after "Burning...": the audio is packed while the disc is being written, not before.
TEST(BurnThread, ASuccessfulBurnLogsEveryStepEjectsAndCloses) {
  BurnFixture f;
  EXPECT_EQ(f.Run(), burn::kBurnWritten);
  const std::string t1 = f.compilation.tracks(0)[0].path, t2 = f.compilation.tracks(0)[1].path;
  EXPECT_EQ(
      f.page.log,
      (std::vector<std::string>{
          "Start...", "Wait media present and door/tray closed... ",
          "Locking the media inside the DVD device", "Try to test unit ready",
          "Setting BUP (Buffer Underrun Protection) on DVD burner device",
          "Setting maximum speed on DVD burner device",
          "Getting disc information of the currently inserted disc on DVD burner device",
          "Creating structure DVD-Audio", "Creating UDF tree",
          "Sending OPC (Optimum Power Calibration) for current write speed on DVD burner device "
          "and current DVD media.",
          "Burning...", "Creating group 1", "Processing " + t1, "Processing " + t2}));
  EXPECT_TRUE(f.page.messages.empty());
  EXPECT_EQ(f.page.ends, 1);
  EXPECT_TRUE(f.params.Finished());
  EXPECT_TRUE(f.kit.script.ejected);
  EXPECT_FALSE(f.kit.script.locked);
  EXPECT_EQ(f.kit.script.burnSidesReleased, 1);
  // Ejecting has to be the last thing asked of the drive, after the medium has been unlocked and
  // the session closed.
  EXPECT_EQ(f.kit.script.calls.back(), "eject");
  EXPECT_EQ(f.page.bar.back(), 1000);
  EXPECT_EQ(f.params.device(), nullptr);
}

// One way for a burn to fail. `arrange` runs on a finished fixture just before the burn, so it can
// break the drive's script, the params or the track files.
struct FailureCase {
  const char* title;
  std::function<void(BurnFixture&)> arrange;
  // The exact first line of the box, except for two keywords, "addtrack" and "changed": those
  // texts contain a track's path, which is known only once the fixture exists, so the test builds
  // them.
  std::string message;
  bool locked;         // whether the medium was locked before the failure
  const char* advice;  // what the plain second line says
};

class BurnFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(BurnFailure, ShowsItsTextUndoesWhatExistsAndCloses) {
  BurnFixture f;
  GetParam().arrange(f);
  EXPECT_EQ(f.Run(), burn::kBurnFailed);
  std::string message = GetParam().message;
  ASSERT_EQ(f.page.messages.size(), 1u);
  // The failure's own text stays the first line; the second says in plain words what to do.
  const std::string& shown = f.page.messages[0];
  // Splits the box at its first newline. Together with the later check that the second part has no
  // newline, this fixes the box at exactly two lines.
  const std::size_t newline = shown.find('\n');
  ASSERT_NE(newline, std::string::npos) << shown;
  const std::string first = shown.substr(0, newline), second = shown.substr(newline + 1);
  if (message == "addtrack") {
    // Just the start is compared, since the reason for the refusal follows the path. `message` is
    // overwritten with the full text because the checks on the drive below use it again.
    message = std::string(burn::kErrorAddTrack) + "::" + f.compilation.tracks(0)[1].path + "::";
    EXPECT_EQ(first.rfind(message, 0), 0u) << first;
  } else if (message == "changed") {
    message = std::string(burn::kErrorWrite) + "::" + f.compilation.tracks(0)[1].path +
              " changed while it was burnt";
    EXPECT_EQ(first, message);
  } else {
    EXPECT_EQ(first, message);
  }
  EXPECT_NE(second.find(GetParam().advice), std::string::npos) << second;
  EXPECT_EQ(second.find('\n'), std::string::npos) << "one line";
  EXPECT_EQ(f.page.ends, 1);
  EXPECT_TRUE(f.params.Finished());
  EXPECT_FALSE(f.kit.script.locked) << "left locked";
  // `locked` alone cannot tell a medium that was never locked from one that was locked and
  // released again; `everLocked` can, and shows how far the burn got.
  EXPECT_EQ(f.kit.script.everLocked, GetParam().locked);
  EXPECT_FALSE(f.kit.script.ejected) << "a failed burn never ejects";
  // A failed burn may have written its data in one case, when the failure came afterwards while
  // closing the session.
  EXPECT_FALSE(f.kit.script.wrote && message != burn::kErrorCloseSession);
  // A refused track is found before the drive is opened.
  const bool driveOpened =
      message != burn::kErrorCreate && message.rfind(burn::kErrorAddTrack, 0) != 0;
  // The burning side is released once if it was made. A failed "create" made none and a refused
  // track comes before it, so both expect 0; the tray failure expects 1 although nothing was
  // locked yet.
  EXPECT_EQ(f.kit.script.burnSidesReleased, driveOpened ? 1 : 0);
  EXPECT_EQ(f.params.device(), nullptr);
  EXPECT_EQ(f.params.runningJob(), nullptr);
}

void Failing(BurnFixture& f, const char* op) { f.kit.script.failing.insert(op); }

INSTANTIATE_TEST_SUITE_P(
    Steps, BurnFailure,
    ::testing::Values(
        FailureCase{"Create", [](BurnFixture& f) { Failing(f, "create"); }, burn::kErrorCreate,
                    false, "refused a command"},
        FailureCase{"MediaTray", [](BurnFixture& f) { Failing(f, "tray"); }, burn::kErrorMediaTray,
                    false, "refused a command"},
        FailureCase{"TestUnitReady", [](BurnFixture& f) { Failing(f, "tur"); },
                    burn::kErrorTestUnitReady, true, "is not ready: check that a disc is in it"},
        FailureCase{"SetSpeeds", [](BurnFixture& f) { Failing(f, "speeds"); },
                    burn::kErrorSetSpeeds, true, "did not accept its writing speed"},
        FailureCase{"DiscInformation", [](BurnFixture& f) { Failing(f, "discinfo"); },
                    burn::kErrorDiscInformation, true, "could not tell what disc is in it"},
        FailureCase{"CdRRefused", [](BurnFixture& f) { f.kit.script.profile = 0x0009; },
                    burn::kErrorDiscType, true,
                    "is a CD-R: insert a blank or erasable DVD (DVD-R, DVD+R, DVD-RW or DVD+RW)."},
        FailureCase{"DvdRomRefused", [](BurnFixture& f) { f.kit.script.profile = 0x0010; },
                    burn::kErrorDiscType, true, "is a DVD-ROM: insert a blank or erasable DVD"},
        FailureCase{"TrackInformation", [](BurnFixture& f) { Failing(f, "trackinfo"); },
                    burn::kErrorTrackInformation, true,
                    "could not tell where the disc can be written"},
        FailureCase{
            "FinalizedDvdRNotErasable",
            [](BurnFixture& f) {
              // A nonzero next writable address is what marks the disc as holding data. With
              // `erasable` off the burn can neither write to it nor clear it, and has to refuse.
              f.kit.script.profile = 0x0011;
              f.kit.script.erasable = false;
              f.kit.script.nextWritableAddress = 2000;
            },
            burn::kErrorNotErasable,
            true,
            "The DVD-R in ",
        },
        FailureCase{"Blank",
                    [](BurnFixture& f) {
                      f.kit.script.profile = 0x0014;
                      // Needed for the failure to happen at all: with address 0 the disc counts as
                      // blank, no erase is sent, and the failing "blank" would go unnoticed.
                      f.kit.script.nextWritableAddress = 2000;
                      Failing(f, "blank");
                    },
                    burn::kErrorBlank, true, "could not be erased: try another disc."},
        // Refused before the drive is even opened: nothing locked.
        FailureCase{"MissingWavRefusedByTheJob",
                    [](BurnFixture& f) { fs::remove(f.compilation.tracks(0)[1].path); }, "addtrack",
                    false, "cannot go on the disc (cannot be opened)"},
        FailureCase{"WavChangedWhileBurnt",
                    [](BurnFixture& f) {
                      // The file is cut when "Burning..." is logged, which is after its size was
                      // planned and before its "Processing" line. Cutting it earlier would test
                      // the plan's own refusal instead. The 2000 audio bytes and their header no
                      // longer fit in 1000 bytes, so the read comes up short.
                      f.atLine[burn::kLogBurning] = [&f] {
                        fs::resize_file(f.compilation.tracks(0)[1].path, 1000);
                      };
                    },
                    "changed", true, "A track's WAV file could not be read as planned"},
        FailureCase{"Opc", [](BurnFixture& f) { Failing(f, "opc"); }, burn::kErrorOpc, true,
                    "could not calibrate its laser"},
        FailureCase{"Write", [](BurnFixture& f) { Failing(f, "write"); }, burn::kErrorWrite, true,
                    "failed: the disc may be unusable now"},
        FailureCase{"CloseSession", [](BurnFixture& f) { Failing(f, "close"); },
                    burn::kErrorCloseSession, true, "was written but could not be closed"}),
    [](const auto& info) { return std::string(info.param.title); });

// A stop followed by a failure of the step just announced. The stop is requested from inside the
// log call, so it is already pending when the step fails.
struct StopCase {
  const char* title;
  const char* atLine;   // the user stops when this line is logged
  const char* failing;  // the step that then fails
  bool messageShown;    // only the three exceptional failures show it after a stop
};

class StopThenFailure : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopThenFailure, OnlyTheExceptionalFailuresStillShowAndClose) {
  BurnFixture f;
  f.stopAtLine = GetParam().atLine;
  // A refused disc type is not a command that fails, so it is arranged through the profile. It has
  // no log line of its own either, which is why its case stops at the disc information line.
  if (std::string(GetParam().failing) == "disctype") {
    f.kit.script.profile = 0x000A;
  } else {
    f.kit.script.failing.insert(GetParam().failing);
  }
  EXPECT_EQ(f.Run(), burn::kBurnFailed);
  // The exit code is the same in all these cases; whether the box appears is what tells them
  // apart.
  EXPECT_EQ(f.page.messages.size(), GetParam().messageShown ? 1u : 0u);
  EXPECT_EQ(f.page.ends, 1);  // a stopped worker reports its end too
  EXPECT_FALSE(f.kit.script.locked);
  EXPECT_FALSE(f.kit.script.ejected);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopThenFailure,
    ::testing::Values(StopCase{"SetSpeeds", burn::kLogSpeed, "speeds", true},
                      StopCase{"DiscInformation", burn::kLogDiscInformation, "discinfo", true},
                      StopCase{"DiscType", burn::kLogDiscInformation, "disctype", true},
                      StopCase{"TestUnitReady", burn::kLogTestUnitReady, "tur", false},
                      StopCase{"Opc", burn::kLogOpc, "opc", false}),
    [](const auto& info) { return std::string(info.param.title); });

// What can be known before the disc is touched is checked first (the scripted drive is a DVD
// image drive, so its room is a file system's): a failing check leaves the
// disc as it was (not erased, not calibrated, not written) and the drive unlocked, or never
// even opened when the compilation alone tells.
struct CheckCase {
  // A compilation and drive that must be refused early. `advice` has to open the box's second line
  // here, while in `FailureCase` it may stand anywhere in it.
  const char* title;
  std::vector<std::vector<std::uint32_t>> groups;
  std::function<void(BurnFixture&)> arrange;
  const char* message;
  bool driveOpened;
  const char* advice;
};

class BurnCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(BurnCheck, FailsBeforeTheDiscIsTouched) {
  BurnFixture f(GetParam().groups);
  const std::string firstTrack = f.compilation.tracks(0)[0].path;
  // Read before the burn for the case where the drive's image file is this very track: equal bytes
  // afterwards show that the burn did not write over its own input.
  const auto before = dvda::test::ReadBytes(firstTrack);
  GetParam().arrange(f);
  EXPECT_EQ(f.Run(), burn::kBurnFailed);
  ASSERT_EQ(f.page.messages.size(), 1u);
  const std::string& shown = f.page.messages[0];
  EXPECT_EQ(shown.substr(0, shown.find('\n')), GetParam().message);
  EXPECT_NE(shown.find(std::string("\n") + GetParam().advice), std::string::npos) << shown;
  EXPECT_EQ(f.page.ends, 1);
  EXPECT_EQ(f.kit.script.burnSidesCreated, GetParam().driveOpened ? 1 : 0);
  // Looks at the commands sent as well as at `wrote`, because an erase or a calibration touches
  // the disc without writing anything.
  for (const std::string& call : f.kit.script.calls)
    EXPECT_TRUE(call != "blank" && call != "opc" && call != "write") << call;
  EXPECT_FALSE(f.kit.script.wrote);
  EXPECT_FALSE(f.kit.script.locked);
  EXPECT_EQ(dvda::test::ReadBytes(firstTrack), before) << "the tracks are untouched";
}

INSTANTIATE_TEST_SUITE_P(
    Checks, BurnCheck,
    ::testing::Values(
        CheckCase{"ThreeHundredFifteenTracks",
                  {std::vector<std::uint32_t>(99, 4), std::vector<std::uint32_t>(99, 4),
                   std::vector<std::uint32_t>(99, 4), std::vector<std::uint32_t>(18, 4)},
                  [](BurnFixture&) {},
                  burn::kErrorTooManyTracks,
                  false,
                  "The compilation has 315 tracks but a DVD-Audio disc lists at most 314"},
        CheckCase{"TheImageFileIsATrack",
                  {{4000, 2000}},
                  [](BurnFixture& f) { f.params.drive.drive = f.compilation.tracks(0)[0].path; },
                  burn::kErrorOutputIsInput,
                  false,
                  "The disc image "},
        CheckCase{"TooBigForTheBlankDisc",
                  {{400'000, 200'000}},
                  [](BurnFixture& f) {
                    f.kit.script.profile = 0x001B;  // DVD+R
                    f.kit.script.capacity_sectors = 500;
                  },
                  burn::kErrorTooBig,
                  true,
                  "The compilation needs 1.4 MB but the file system of "},
        CheckCase{"TooBigForTheDiscOnceErased",
                  {{400'000, 200'000}},
                  [](BurnFixture& f) {
                    f.kit.script.profile = 0x0014;  // DVD-RW holding data
                    f.kit.script.nextWritableAddress = 2000;
                    f.kit.script.capacity_sectors = 500;
                  },
                  burn::kErrorTooBig,
                  true,
                  "The compilation needs 1.4 MB but the file system of "}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(BurnThread, AnImageThatFitsIsWritten) {
  BurnFixture f({{400'000, 200'000}});
  f.kit.script.capacity_sectors = 700;  // the image takes 281 + 294 + 5 file entries + anchor
  EXPECT_EQ(f.Run(), burn::kBurnWritten);
  EXPECT_TRUE(f.page.messages.empty());
}

TEST(BurnThread, WaitsForADiscOnceAPollUntilOneIsInsertedAndTheTrayClosed) {
  BurnFixture f;
  // Each pair says whether a disc is present and whether the tray is open. The third poll finds a
  // disc but an open tray and has to wait on; the fourth is the first that may start the burn, so
  // four waiting lines are expected.
  f.kit.script.media = {{false, false}, {false, true}, {true, true}, {true, false}};
  EXPECT_EQ(f.Run(), burn::kBurnWritten);
  EXPECT_EQ(f.page.Count(burn::kLogWaitMedia), 4);
}

// The stop comes from a second thread because `Run` occupies this one. It has to cut the wait
// between two polls short, not be noticed at the next poll.
TEST(BurnThread, AStopDuringTheWaitEndsItWithinASecondWithoutAMessage) {
  BurnFixture f;
  f.params.mediaPollInterval = std::chrono::milliseconds(1000);
  f.kit.script.media = {{false, false}};
  std::chrono::steady_clock::time_point stoppedAt;
  // Stop shortly after the second poll has been logged, however late the worker started.
  std::thread user([&] {
    while (f.page.Count(burn::kLogWaitMedia) < 2)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // With a poll each 1000 ms, this puts the stop about 700 ms before a third poll would be due,
    // far enough from both for the count of two to be reliable.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stoppedAt = std::chrono::steady_clock::now();
    f.Stop();
  });
  EXPECT_EQ(f.Run(), burn::kBurnFailed);
  // Taken before the join, so the time measured is the worker's alone. `stoppedAt` is written by
  // the other thread and may be read only after the join.
  const auto ended = std::chrono::steady_clock::now();
  user.join();
  EXPECT_LT(ended - stoppedAt, std::chrono::milliseconds(1000));
  EXPECT_EQ(f.page.Count(burn::kLogWaitMedia), 2);  // no third poll after the stop
  EXPECT_TRUE(f.page.messages.empty());
  EXPECT_EQ(f.page.ends, 1);
  EXPECT_FALSE(f.kit.script.everLocked);
  // Polling the tray already needs the burning side, so it exists and must be released even though
  // no disc was found.
  EXPECT_EQ(f.kit.script.burnSidesReleased, 1);
}

TEST(BurnThread, ErasesOnlyADiscThatHoldsData) {
  struct Case {
    std::uint16_t profile;
    std::uint32_t nextWritable;
    bool erased;
  };
  // The middle case shares its profile with the first and differs in the address, which shows that
  // the data on the disc decides, not its type.
  for (const Case& c : {Case{0x0014, 1520, true}, Case{0x0014, 0, false}, Case{0x001B, 0, false}}) {
    BurnFixture f;
    f.kit.script.profile = c.profile;
    f.kit.script.nextWritableAddress = c.nextWritable;
    EXPECT_EQ(f.Run(), burn::kBurnWritten) << c.profile;
    EXPECT_EQ(f.page.Count(burn::kLogErase), c.erased ? 1 : 0);
    const auto& calls = f.kit.script.calls;
    const bool blanked = std::find(calls.begin(), calls.end(), "blank") != calls.end();
    EXPECT_EQ(blanked, c.erased);
    if (c.erased) {
      EXPECT_TRUE(f.kit.script.blankedMinimal);
      // Erased before the authoring starts.
      const auto erase = std::find(f.page.log.begin(), f.page.log.end(), burn::kLogErase);
      const auto author =
          std::find(f.page.log.begin(), f.page.log.end(), burn::kLogCreateStructure);
      // Compares positions in the log. The order matters to the user: a disc that cannot be erased
      // is found out before any time goes into authoring.
      EXPECT_LT(erase, author);
    }
  }
}

TEST(BurnThread, AStopWhileTheAudioIsPackedEndsWithoutAMessageOrAWrite) {
  BurnFixture f({{40000, 40000}, {40000}});
  // Matches the first track's line, so the stop falls in group 1 with one more track of that group
  // and the whole of group 2 still to pack.
  f.stopAtLine = "Processing ";
  EXPECT_EQ(f.Run(), burn::kBurnFailed);
  EXPECT_TRUE(f.page.messages.empty());
  EXPECT_EQ(f.page.ends, 1);
  EXPECT_FALSE(f.kit.script.wrote);
  EXPECT_FALSE(f.kit.script.locked);
  EXPECT_FALSE(f.kit.script.ejected);
  EXPECT_EQ(f.page.Count("Creating group 2"), 0);  // the packing went no further
}

// Between the plan and the writing nothing long runs, and a stop there is not missed.
TEST(BurnThread, AStopAfterThePlanEndsBeforeAnyWrite) {
  for (const char* line : {burn::kLogCreateTree, burn::kLogOpc}) {
    BurnFixture f;
    f.stopAtLine = line;
    EXPECT_EQ(f.Run(), burn::kBurnFailed) << line;
    EXPECT_TRUE(f.page.messages.empty());
    EXPECT_FALSE(f.kit.script.wrote);
    const auto& calls = f.kit.script.calls;
    // Stronger than `wrote` being false, which also holds for a write that was begun and
    // cancelled: here the command must not have been sent at all.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "write"), calls.end()) << line;
  }
}

TEST(BurnThread, AStopDuringWritingCancelsTheWriteWithoutAMessage) {
  BurnFixture f;
  // The scripted drive calls this in the middle of its write, so the stop meets a command already
  // running, unlike the stops at log lines.
  f.kit.script.duringWrite = [&] { f.Stop(); };
  EXPECT_EQ(f.Run(), burn::kBurnFailed);
  EXPECT_TRUE(f.page.messages.empty());
  EXPECT_EQ(f.page.ends, 1);
  EXPECT_FALSE(f.kit.script.wrote);
  EXPECT_FALSE(f.kit.script.locked);
  EXPECT_FALSE(f.kit.script.ejected);
  const auto& calls = f.kit.script.calls;
  // A cancelled write must not be followed by closing the session, which would finish a disc with
  // an incomplete image on it.
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "close"), calls.end());
}

TEST(BurnThread, TwoGroupsOfTenAndFiveTracks) {
  BurnFixture f({std::vector<std::uint32_t>(10, 3000), std::vector<std::uint32_t>(5, 3000)});
  EXPECT_EQ(f.Run(), burn::kBurnWritten);
  // The returned bytes are dropped; the call is made for the files it leaves in "authored", whose
  // sizes the loop at the end reads.
  AuthoredImage(f, 0);  // for the files' sizes
  EXPECT_EQ(f.page.Count("Creating group 1"), 1);
  EXPECT_EQ(f.page.Count("Creating group 2"), 1);
  int processing = 0;
  for (const auto& line : f.page.log) processing += line.rfind("Processing ", 0) == 0;
  EXPECT_EQ(processing, 15);
  // Each group's lines come in order, naming the compilation's files.
  const auto group2 = std::find(f.page.log.begin(), f.page.log.end(), "Creating group 2");
  // The line before "Creating group 2" is group 1's tenth and last track, and the fifth line after
  // it is group 2's last, so the two groups' tracks do not mix.
  EXPECT_EQ(*(group2 - 1), "Processing " + f.compilation.tracks(0)[9].path);
  EXPECT_EQ(*(group2 + 5), "Processing " + f.compilation.tracks(1)[4].path);

  // The disc's files in the order of their nodes (identifiers 4 to 12), data from sector 281 on.
  const auto files = ImageFiles(f.kit.script.imageCopy);
  std::vector<std::string> names;
  for (const auto& [name, lba] : files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"AUDIO_PP.IFO", "AUDIO_TS.IFO", "AUDIO_TS.BUP",
                                             "ATS_01_0.IFO", "ATS_01_1.AOB", "ATS_01_0.BUP",
                                             "ATS_02_0.IFO", "ATS_02_1.AOB", "ATS_02_0.BUP"}));
  ASSERT_EQ(files.size(), 9u);
  EXPECT_EQ(files[0].second, 281u);
  // The first file takes 64 sectors, so the second starts at 345. The next two take 3 each, which
  // puts the fourth file at 351.
  EXPECT_EQ(files[1].second, 281u + 64);
  EXPECT_EQ(files[3].second, 281u + 64 + 3 + 3);
  for (size_t i = 1; i < files.size(); ++i) {
    const auto size = fs::file_size(f.scratch / ("authored/AUDIO_TS/" + files[i - 1].first));
    // Sizes are rounded up to whole sectors: 2048 bytes take one, 2049 take two. Equality means
    // the files follow one another with no gap and no overlap.
    EXPECT_EQ(files[i].second, files[i - 1].second + (size + 2047) / 2048) << files[i].first;
  }
}

// The disc is byte for byte what authoring the same WAV files and imaging the file set give,
// and the burn stored nothing on the way: neither in the working directory nor anywhere else
// under TMPDIR (both are the same folder for this run).
TEST(BurnThread, TheDiscEqualsTheImageOfTheAuthoredFileSet) {
  BurnFixture f({{123457, 4}, {0, 90001}});
  f.params.recordingTime = 1767225600;
  {
    const testing_support::ScratchTmp tmp;
    f.params.workingDirectory = tmp.path();
    EXPECT_EQ(f.Run(), burn::kBurnWritten);
    EXPECT_TRUE(fs::is_empty(tmp.path()));
  }
  const std::vector<uint8_t> authored = AuthoredImage(f, f.params.recordingTime);
  EXPECT_TRUE(dvda::test::ReadBytes(f.kit.script.imageCopy) == authored);
}

TEST(BurnThread, ADvdRTrackIsPaddedToWholeBlocksWithItsReportsInOrder) {
  BurnFixture f({{4000, 2000, 7000}});  // an image that does not end on a 32 KiB block
  f.kit.script.profile = 0x0011;        // blank DVD-R: written in 32 KiB blocks
  EXPECT_EQ(f.Run(), burn::kBurnWritten);
  const auto written = fs::file_size(f.kit.script.imageCopy);
  EXPECT_EQ(written % (16 * 2048), 0u);
  // The writing part of the bar: size known, padding announced, cache, start, progress, padding
  // begun and done, closing, closed.
  std::vector<int> marks;
  // Picks out the fixed positions and drops the moving ones between 57 and 957 that depend on how
  // often the drive reports.
  for (int p : f.page.bar) {
    if (p == 14 || p == 28 || p == 42 || p == 57 || p == 957 || p == 971 || p == 985 || p == 1000)
      marks.push_back(p);
  }
  const std::vector<int> expected{14, 28, 42, 57, 957, 971, 985, 1000};
  ASSERT_GE(marks.size(), expected.size())
      << ::testing::PrintToString(marks) << " " << written / 2048;
  // Just the last eight are compared, since reports from before the writing may have landed on one
  // of the same positions. The size check above keeps `end() - 8` inside the vector.
  EXPECT_EQ(std::vector<int>(marks.end() - 8, marks.end()), expected);
  EXPECT_TRUE(std::is_sorted(f.page.bar.begin(), f.page.bar.end()))
      << ::testing::PrintToString(f.page.bar);
}

TEST(BurnProgress, KitReasonsSetTheBar) {
  RecordingPage page;
  struct Case {
    std::uint32_t reason;
    std::int64_t total, written;
    int position;
  };
  // The expected positions match seventieths of 1000, cut to whole numbers: 1/70 gives 14 and 4/70
  // gives 57. Writing covers 4/70 to 66/70, so 1000 of 4000 gives 19.5/70, or 278, half gives
  // 35/70, or 500, and all of it 942. A total of 0 has to stay at 57 instead of dividing by it.
  for (const Case& c : {Case{5, 0, 0, 14}, Case{26, 0, 0, 28}, Case{6, 0, 0, 42}, Case{7, 0, 0, 57},
                        Case{12, 4000, 0, 57}, Case{12, 4000, 1000, 278}, Case{12, 4000, 2000, 500},
                        Case{12, 4000, 4000, 942}, Case{12, 0, 0, 57}, Case{27, 0, 0, 957},
                        Case{28, 0, 0, 971}, Case{8, 0, 0, 985}, Case{9, 0, 0, 1000}}) {
    // New params for each case, since the position reached is remembered with them: the case with
    // total 0 expects 57 right after one that reached 942, and would otherwise be ignored as a
    // step back.
    burn::BurnThreadParams params;
    params.view = &page;
    page.bar.clear();
    std::int64_t total = c.total, written = c.written;
    burn::OnBurnProgress(c.reason, &params, &total, &written);
    EXPECT_EQ(page.bar, std::vector<int>{c.position}) << c.reason << " " << c.written;
  }
  burn::BurnThreadParams params;
  params.view = &page;
  page.bar.clear();
  // Both counters are null here, so a reason that needs no amounts must not read them.
  burn::OnBurnProgress(13, &params, nullptr, nullptr);  // other reasons change nothing
  EXPECT_TRUE(page.bar.empty());

  // A late write report after the padding began leaves the bar where it is.
  std::int64_t total = 4000, written = 4000;
  burn::OnBurnProgress(27, &params, &total, &written);
  // On its own this report would set 942, below the 957 already shown.
  burn::OnBurnProgress(12, &params, &total, &written);
  EXPECT_EQ(page.bar, std::vector<int>{957});
}

}  // namespace

// Verify after burning: the written image read back and compared with the compilation, with
// the bar running again; a disc that differs, one that cannot be read, and a stop meanwhile.
TEST(BurnThread, VerifyAfterBurningComparesTheWrittenDiscWithTheCompilation) {
  struct Case {
    const char* what;
    std::function<void(BurnFixture&)> atVerifying;  // when "Verifying the disc..." is logged
    bool readable;
    int exitCode;
    // Empty when the comparison did not finish. That is not a failure: the stopped case still
    // returns `kBurnWritten`, because the disc was complete before the verification began, but it
    // is not ejected.
    std::optional<burn::WrittenDiscCheck::Result> verification;
    std::string message;  // the box shown, with %s for the second track's WAV
    bool ejected;
  };
  auto flipTrack2 = [](BurnFixture& f) {
    // The second track changes after it was written: its byte 1001 no longer matches the disc.
    const std::string path = f.compilation.tracks(0)[1].path;
    std::vector<uint8_t> wav = dvda::test::ReadBytes(path);
    // Skips the 44 header bytes and flips one bit of audio byte 1001, inside the track's 2000. The
    // file keeps its length, so the comparison itself has to find the difference, and the message
    // can name the exact byte.
    wav[44 + 1001] ^= 0x01;
    dvda::test::WriteBytes(path, wav);
  };
  const Case cases[] = {
      {"identical",
       {},
       true,
       burn::kBurnWritten,
       burn::WrittenDiscCheck::Result::kIdentical,
       "",
       true},
      {"a track differs", flipTrack2, true, burn::kBurnFailed,
       burn::WrittenDiscCheck::Result::kDiffers,
       "The written disc differs from the compilation\nGroup 1, track 2 (%s) differs at 00:00.00, "
       "byte 1001",
       false},
      {"the disc cannot be read",
       {},
       false,
       burn::kBurnFailed,
       burn::WrittenDiscCheck::Result::kUnreadable,
       "The written disc cannot be verified\n",
       false},
      {"stopped", [](BurnFixture& f) { f.Stop(); }, true, burn::kBurnWritten, std::nullopt, "",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BurnFixture f;
    f.params.verifyAfterBurning = true;
    // The verification reads the disc through this path, so it is pointed at the copy the scripted
    // drive writes during the burn, or at a file that does not exist to make the disc unreadable.
    f.params.drive.drive =
        c.readable ? f.kit.script.imageCopy.string() : (f.scratch / "no-such.iso");
    size_t barAtVerifying = 0;  // positions set before the verification began
    // Replaces the fixture's hook, so `stopAtLine` and `atLine` have no effect in this test.
    f.page.onLog = [&f, &c, &barAtVerifying](const std::string& line) {
      if (line != burn::kLogVerifying) return;
      {
        // Held just for reading the size and released before the case's action runs, so that
        // action is free to use the page.
        std::lock_guard lock(f.page.mutex);
        barAtVerifying = f.page.bar.size();
      }
      if (c.atVerifying) c.atVerifying(f);
    };
    EXPECT_EQ(f.Run(), c.exitCode);
    EXPECT_EQ(f.params.verification, c.verification);
    EXPECT_EQ(f.page.Count(burn::kLogVerifying), 1);
    // Expected in the identical case alone: a stopped verification also ends as written but has no
    // result, and the other two end as failed.
    EXPECT_EQ(f.page.Count("Disc verified: 2 tracks identical to the compilation"),
              c.exitCode == 0 && c.verification ? 1 : 0);
    std::string message = c.message;
    // The path is put in here because the cases are set up before any fixture, and so any scratch
    // directory, exists.
    if (const size_t at = message.find("%s"); at != std::string::npos)
      message.replace(at, 2, f.compilation.tracks(0)[1].path);
    if (message.empty()) {
      // The streamed text is evaluated only when the check fails, so `front()` is not called on an
      // empty vector.
      EXPECT_TRUE(f.page.messages.empty()) << f.page.messages.front();
    } else {
      ASSERT_EQ(f.page.messages.size(), 1u);
      // Compared as a prefix, since for an unreadable disc the case gives just the first line and
      // leaves the reason after it open.
      EXPECT_EQ(f.page.messages[0].rfind(message, 0), 0u) << f.page.messages[0];
    }
    EXPECT_EQ(f.kit.script.ejected, c.ejected);
    EXPECT_TRUE(f.params.Finished());
    EXPECT_FALSE(f.kit.script.locked);
    if (c.verification == burn::WrittenDiscCheck::Result::kIdentical) {
      // The bar starts again at the verification and runs up to full.
      const std::vector<int> verifying(f.page.bar.begin() + static_cast<long>(barAtVerifying),
                                       f.page.bar.end());
      ASSERT_GE(verifying.size(), 2u);
      EXPECT_EQ(verifying.front(), 0);
      EXPECT_EQ(verifying.back(), 1000);
      EXPECT_TRUE(std::is_sorted(verifying.begin(), verifying.end()));
    }
  }
}
