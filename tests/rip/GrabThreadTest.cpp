// SPDX-License-Identifier: GPL-3.0-or-later
// The rip worker against CD image drives, with a recording view in place of the dialog and,
// where a drive must misbehave, a scripted layer over the real image backend.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "devices/DeviceList.h"
#include "kit/Kit.h"
#include "rip/GrabThread.h"
#include "support/CdImageFixture.h"
#include "support/ScriptedMessageBoxes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BinBytes;
using testing_support::FixtureTrack;
using testing_support::MakeCdImage;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

class RecordingView : public base::WorkerView {
 public:
  void Log(const std::string& line) override {
    std::lock_guard lock(mutex);
    logs.push_back(line);
  }
  void Progress(const base::WorkerProgress& snapshot) override {
    std::lock_guard lock(mutex);
    if (labels.empty() || labels.back() != snapshot.item) labels.push_back(snapshot.item);
    snapshots.push_back(snapshot);
  }
  void Ask(const std::string& text) override {
    std::lock_guard lock(mutex);
    messages.push_back(text);
  }
  void Finished(int exitCode) override {
    ++ends;
    lastExitCode = exitCode;
  }

  base::WorkerProgress Last() {
    std::lock_guard lock(mutex);
    return snapshots.empty() ? base::WorkerProgress{"none", -1, -1} : snapshots.back();
  }

  std::mutex mutex;
  std::vector<std::string> logs;
  std::vector<std::string> labels;  // the track names in the order the snapshots named them
  std::vector<base::WorkerProgress> snapshots;
  std::vector<std::string> messages;
  std::atomic<int> ends{0};
  std::atomic<int> lastExitCode{-1};
};

// The real image backend, with scripted answers where a test asks for them.
struct Script {
  kit::Status testUnitReady;
  kit::Status setSpeeds;
  // Called before each chunk read of a grab, with the track's first sector and the chunk's index.
  std::function<void(std::uint32_t firstSector, int chunk)> onRead;
};

class ScriptedReader final : public kit::AudioReader {
 public:
  ScriptedReader(std::unique_ptr<kit::AudioReader> real, std::uint32_t first, Script* script)
      : real_(std::move(real)), first_(first), script_(script) {}
  kit::Status Read(std::uint8_t* out, std::uint32_t n) override {
    if (script_->onRead) script_->onRead(first_, chunk_++);
    return real_->Read(out, n);
  }

 private:
  std::unique_ptr<kit::AudioReader> real_;
  std::uint32_t first_;
  Script* script_;
  int chunk_ = 0;
};

class ScriptedBackend final : public kit::DriveBackend {
 public:
  ScriptedBackend(std::unique_ptr<kit::DriveBackend> real, Script* script)
      : real_(std::move(real)), script_(script) {}
  kit::Status TestUnitReady() override { return script_->testUnitReady; }
  kit::Status SetSpeeds(std::uint32_t, std::uint32_t) override { return script_->setSpeeds; }
  kit::Status ReadToc(bool fast, kit::TocInformation* toc) override {
    return real_->ReadToc(fast, toc);
  }
  kit::Status OpenAudioReader(std::uint32_t first, std::uint32_t last,
                              const kit::AudioReadOptions& options,
                              std::unique_ptr<kit::AudioReader>* reader) override {
    std::unique_ptr<kit::AudioReader> real;
    kit::Status s = real_->OpenAudioReader(first, last, options, &real);
    if (s) *reader = std::make_unique<ScriptedReader>(std::move(real), first, script_);
    return s;
  }

 private:
  std::unique_ptr<kit::DriveBackend> real_;
  Script* script_;
};

class GrabThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::SetBackendFactory(
        [this](const kit::DriveDescriptor& d, std::unique_ptr<kit::DriveBackend>* backend) {
          std::unique_ptr<kit::DriveBackend> real;
          kit::Status s = kit::CreateDefaultBackend(d, &real);
          if (s) *backend = std::make_unique<ScriptedBackend>(std::move(real), &script);
          return s;
        });
    fs::create_directories(work);
  }
  void TearDown() override {
    devices::ShutDownKit();
    kit::SetBackendFactory(nullptr);
  }

  // Starts the kit on a CD image of these tracks and selects its drive.
  void Insert(const std::vector<FixtureTrack>& tracks) {
    layout = tracks;
    cue = MakeCdImage(dir.path(), tracks);
    kit::StartOptions options;
    options.sysfsRoot = "";
    options.cdImages = {cue};
    ASSERT_EQ(devices::DiscoverDrives(options, &list), devices::Discovery::Ok);
    entry = list.at(0);
  }

  std::vector<rip::TrackInfo> Records(std::initializer_list<std::uint32_t> numbers) {
    std::vector<rip::TrackInfo> records;
    for (std::uint32_t n : numbers) {
      rip::TrackInfo t;
      t.trackNumber = n;
      records.push_back(t);
    }
    return records;
  }

  // A rip of `records` from the fixture's drive into the working folder.
  rip::GrabRequest Request(std::vector<rip::TrackInfo>& records) {
    return {.drive = &entry, .tracks = records, .workingDirectory = work.string()};
  }
  // Runs the worker to its end, as the dialog does once the end is reported.
  int Rip(rip::GrabJob& job) {
    if (!job.Start()) return -1;
    return job.Wait();
  }

  std::uint32_t StartSector(std::uint32_t track) const {
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i + 1 < track; ++i) at += layout[i].sectors;
    return at;
  }

  void ExpectRipped(const rip::TrackInfo& record) {
    const auto bytes = ReadFileBytes(record.wavPath);
    const std::uint32_t sectors = layout[record.trackNumber - 1].sectors;
    ASSERT_EQ(bytes.size(), 44u + sectors * 2352u) << record.wavPath;
    const auto expected = BinBytes(cue, StartSector(record.trackNumber), sectors);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 44));
  }

  TempDir dir;
  fs::path work = dir.path() / "work";
  std::string cue;
  std::vector<FixtureTrack> layout;
  devices::DeviceList list;
  devices::DeviceEntry entry;
  Script script;
  RecordingView view;
  ScriptedMessageBoxes boxes;  // the kit's own start-up boxes, if any
};

TEST_F(GrabThreadTest, RipsEveryTrackIntoItsOwnWavAndEndsWithTheBarsFull) {
  // Data tracks first and last: rows number from the table of contents, so audio is 2 to 13.
  std::vector<FixtureTrack> tracks = {{false, 40}};
  for (int i = 0; i < 12; ++i) tracks.push_back({true, 20u + 7u * i});
  tracks.push_back({false, 40});
  Insert(tracks);
  auto records = Records({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  std::uint64_t next = 5000;
  rip::GrabRequest request = Request(records);
  request.tick = [&] { return next += 17; };
  rip::GrabJob job(&view, request);

  EXPECT_EQ(Rip(job), rip::kGrabAllAttempted);
  EXPECT_EQ(view.ends, 1);
  EXPECT_EQ(view.lastExitCode, rip::kGrabAllAttempted);
  EXPECT_TRUE(view.messages.empty());
  EXPECT_TRUE(view.logs.empty());
  std::set<std::string> paths;
  std::uint64_t tick = 5000;
  for (const auto& r : records) {
    SCOPED_TRACE(r.trackNumber);
    tick += 17;
    EXPECT_EQ(r.wavPath,
              (work / (std::to_string(tick) + std::to_string(r.trackNumber) + ".wav")).string());
    ExpectRipped(r);
    paths.insert(r.wavPath);
  }
  EXPECT_EQ(paths.size(), records.size());
  ASSERT_EQ(view.labels.size(), 12u);
  EXPECT_EQ(view.labels[0], "Track 02");
  EXPECT_EQ(view.labels[11], "Track 13");
  // Each track starts with its own bar empty and the whole rip's where the last track left it.
  ASSERT_GE(view.snapshots.size(), 2u);
  EXPECT_EQ(view.snapshots[0], (base::WorkerProgress{"Track 02", 0, 0}));
  const auto second = std::find_if(view.snapshots.begin(), view.snapshots.end(),
                                   [](const auto& s) { return s.item == "Track 03"; });
  ASSERT_NE(second, view.snapshots.end());
  EXPECT_EQ(*second, (base::WorkerProgress{"Track 03", 83, 0}));  // 1 of 12 tracks
  EXPECT_EQ(view.Last(), (base::WorkerProgress{"Track 13", 1000, 1000}));
}

TEST_F(GrabThreadTest, AOneSecondTrackRipsToItsFullLength) {
  Insert({{true, 75}, {true, 10}});
  auto records = Records({1});
  rip::GrabJob job(&view, Request(records));
  EXPECT_EQ(Rip(job), rip::kGrabAllAttempted);
  ExpectRipped(records[0]);
  EXPECT_EQ(fs::file_size(records[0].wavPath), 44u + 75u * 2352u);
}

TEST_F(GrabThreadTest, ProgressBarsFollowTheCurrentTrackAndTheTrackCount) {
  rip::GrabJob job(&view, {});
  struct Case {
    std::uint32_t count, index;
    std::int64_t total, done;
    int trackBar, totalBar;
  } cases[] = {
      {1, 0, 1000, 370, 370, 370},  // one track: the total bar follows the current one
      {1, 0, 1000, 1000, 1000, 1000}, {3, 1, 1000, 500, 500, 499},  // 166 + 333
      {3, 2, 300, 299, 990, 996},                                   // 99 % -> 330 + 666
      {7, 6, 10, 0, 0, 857},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.totalBar);
    view.snapshots.clear();
    job.progress() = {0, c.count, c.index, {"Track 05", 0, 0}};
    std::int64_t total = c.total, done = c.done;
    rip::OnGrabProgress(kit::kReasonGrabProgress, &job, &total, &done);
    EXPECT_EQ(view.Last(), (base::WorkerProgress{"Track 05", c.totalBar, c.trackBar}));
  }
  view.snapshots.clear();
  std::int64_t total = 10, done = 5;
  rip::OnGrabProgress(kit::kReasonBurnWriteProgress, &job, &total, &done);
  total = 0;
  rip::OnGrabProgress(kit::kReasonGrabProgress, &job, &total, &done);
  EXPECT_TRUE(view.snapshots.empty());
}

TEST_F(GrabThreadTest, CancelDuringTheSecondOfThreeTracksKeepsOnlyTheFirstFile) {
  Insert({{true, 200}, {true, 200}, {true, 200}});
  auto records = Records({1, 2, 3});
  rip::GrabJob job(&view, Request(records));
  // What the dialog does on a confirmed cancel, while track 2's second chunk is read.
  script.onRead = [&](std::uint32_t first, int chunk) {
    if (first == StartSector(2) && chunk == 1) job.Cancel();
  };
  EXPECT_EQ(Rip(job), rip::kGrabCancelled);
  ExpectRipped(records[0]);
  EXPECT_FALSE(records[1].wavPath.empty());
  EXPECT_FALSE(fs::exists(records[1].wavPath));
  EXPECT_TRUE(records[2].wavPath.empty());  // never started
  EXPECT_TRUE(view.messages.empty());       // a cancel is not an error
  EXPECT_EQ(view.lastExitCode, rip::kGrabCancelled);
}

TEST_F(GrabThreadTest, CancelAndWaitFromTheDialogThreadEndsTheRip) {
  Insert({{true, 300}, {true, 300}});
  auto records = Records({1, 2});
  rip::GrabJob job(&view, Request(records));
  std::atomic<bool> reading{false};
  // The first track's second chunk waits until the dialog thread has cancelled.
  script.onRead = [&](std::uint32_t, int chunk) {
    reading = true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (chunk == 1 && !job.Cancelled() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  ASSERT_TRUE(job.Start());
  while (!reading) std::this_thread::yield();
  EXPECT_EQ(job.CancelAndWait(), rip::kGrabCancelled);
  EXPECT_EQ(view.ends, 1);
  EXPECT_EQ(job.Wait(), rip::kGrabCancelled);
  EXPECT_FALSE(fs::exists(records[0].wavPath));
}

TEST_F(GrabThreadTest, AFailedTrackIsReportedAndTheRipGoesOn) {
  Insert({{true, 30}, {false, 30}, {true, 30}});
  auto records = Records({1, 2, 3});  // 2 is a data track: its grab fails
  rip::GrabJob job(&view, Request(records));
  EXPECT_EQ(Rip(job), rip::kGrabAllAttempted);
  // The box names the track, its file and why, under its own first line.
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0], "ERROR::StarBurn_CdvdBurnerGrabber_GrabTrack\nTrack 2 (" +
                                  records[1].wavPath + ") could not be ripped: the disc in " +
                                  entry.drive +
                                  " holds no audio: insert an "
                                  "audio CD.");
  ExpectRipped(records[0]);
  ExpectRipped(records[2]);
  EXPECT_FALSE(records[1].wavPath.empty());      // the record keeps its path ...
  EXPECT_FALSE(fs::exists(records[1].wavPath));  // ... although no file is there
}

TEST_F(GrabThreadTest, StartFailuresEndWithExitCodeOneAndTheirMessage) {
  Insert({{true, 20}});
  struct Case {
    const char* name;
    bool noDevice, noTracks, notReady, noSpeed;
    const char* message;
  } cases[] = {
      {"no drive record", true, false, false, false, "ERROR::GrabThread::devInfo::NULL"},
      {"no tracks", false, true, false, false, "ERROR::GrabThread::trackInfo::NULL"},
      {"no disc", false, false, true, false,
       "ERROR::GrabThread::StarBurn_CdvdBurnerGrabber_TestUnitReady\nThere is no disc in {drive}, "
       "or its tray is "
       "open: insert the disc and close the tray."},
      {"speed refused", false, false, false, true,
       "ERROR::GrabThread::StarBurn_CdvdBurnerGrabber_SetSpeeds\nThe drive {drive} refused a "
       "command: try another "
       "disc, or restart the drive."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingView v;
    script.testUnitReady =
        c.notReady ? kit::Status::Fail(kit::kErrorNotReady, "no disc") : kit::Status::Ok();
    script.setSpeeds = c.noSpeed ? kit::Status::Fail(kit::kErrorCommand, "no") : kit::Status::Ok();
    auto records = Records({1});
    rip::GrabRequest request = Request(records);
    if (c.noDevice) request.drive = nullptr;
    if (c.noTracks) request.tracks = {};
    rip::GrabJob job(&v, request);
    ASSERT_TRUE(job.Start());
    EXPECT_EQ(job.Wait(), rip::kGrabFailedToStart);
    std::string message = c.message;
    if (const auto at = message.find("{drive}"); at != std::string::npos)
      message.replace(at, 7, entry.drive);
    EXPECT_EQ(v.messages, std::vector<std::string>{message});
    EXPECT_EQ(v.ends, 1);
    EXPECT_EQ(v.lastExitCode, rip::kGrabFailedToStart);
    EXPECT_TRUE(fs::is_empty(work));
  }
}

// The tracks' sizes come from the table of contents: a rip that does not fit is refused before
// its first track, saying how much it needs and where; one that just fits goes ahead.
TEST_F(GrabThreadTest, ARipThatDoesNotFitIsRefusedBeforeItStarts) {
  Insert({{true, 20}, {true, 30}});
  for (const std::uint64_t free : {std::uint64_t{2'999'999}, std::uint64_t{3'000'088}}) {
    SCOPED_TRACE(free);
    RecordingView v;
    auto records = Records({1, 2});
    records[0].size = 1'000'000;
    records[1].size = 2'000'000;
    std::string asked;
    rip::GrabRequest request = Request(records);
    request.free_bytes = [&](const std::string& dir) {
      asked = dir;
      return free;
    };
    rip::GrabJob job(&v, request);
    ASSERT_TRUE(job.Start());
    const int code = job.Wait();
    EXPECT_EQ(asked, work.string());
    if (free < 3'000'088) {
      EXPECT_EQ(code, rip::kGrabFailedToStart);
      EXPECT_EQ(v.messages,
                std::vector<std::string>{std::string(rip::kRoomError) + "\nThe rip needs 4 MB in " +
                                         work.string() + ", whose file system has 2 MB free."});
      EXPECT_TRUE(fs::is_empty(work));
    } else {
      EXPECT_EQ(code, rip::kGrabAllAttempted);
      EXPECT_TRUE(v.messages.empty());
    }
  }
}

TEST_F(GrabThreadTest, ADriveThatCannotBeOpenedFailsTheStart) {
  Insert({{true, 20}});
  devices::DeviceEntry gone = entry;
  gone.target = 200;  // no drive there
  auto records = Records({1});
  rip::GrabRequest request = Request(records);
  request.drive = &gone;
  rip::GrabJob job(&view, request);
  EXPECT_FALSE(job.Start());
  EXPECT_EQ(view.messages, std::vector<std::string>{
                               "ERROR::StarBurn_CdvdBurnerGrabber_Create\nThe drive " + gone.drive +
                               " cannot be opened: check that it is connected and that no other "
                               "program uses it."});
  EXPECT_EQ(view.ends, 1);
  EXPECT_EQ(view.lastExitCode, rip::kGrabFailedToStart);
  EXPECT_EQ(job.Wait(), -1);  // no worker: the dialog ends with IDCANCEL
}

TEST_F(GrabThreadTest, WavNamesRunTickAndNumberTogetherButNeverReuseAName) {
  EXPECT_EQ(rip::WavName("/w", 123456, 7), "/w/1234567.wav");

  // Tick 12 with track 34 and tick 123 with track 4 both spell 1234.wav.
  EXPECT_EQ(rip::WavName("/w", 12, 34), rip::WavName("/w", 123, 4));

  // A name taken by an earlier track of the rip moves on to the next tick; so does one taken by
  // a file already there (9998.wav, say from another rip).
  Insert(std::vector<FixtureTrack>(8, {true, 10}));
  std::ofstream(work / "9998.wav") << "earlier rip";
  // Names are taken by creating the file exclusively: whatever holds a name (a FIFO planted
  // there, a link to nowhere) is passed by, never opened or written through.
  ASSERT_EQ(::mkfifo((work / "10008.wav").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("nowhere.wav", (work / "10018.wav").c_str()), 0);
  std::vector<rip::TrackInfo> records = Records({4, 4, 8});
  std::vector<std::uint64_t> ticks = {123, 123, 999};
  std::size_t call = 0;
  rip::GrabRequest request = Request(records);
  request.tick = [&] { return ticks[call++]; };
  rip::GrabJob job(&view, request);
  ASSERT_EQ(Rip(job), rip::kGrabAllAttempted);
  EXPECT_EQ(records[0].wavPath, (work / "1234.wav").string());
  EXPECT_EQ(records[1].wavPath, (work / "1244.wav").string());   // next tick, 124
  EXPECT_EQ(records[2].wavPath, (work / "10028.wav").string());  // 9998, 10008, 10018 were taken
  for (const auto& r : records) ExpectRipped(r);
  EXPECT_EQ(ReadFileBytes(work / "9998.wav").size(), 11u);  // the earlier file is untouched
  EXPECT_EQ(fs::symlink_status(work / "10008.wav").type(), fs::file_type::fifo);
  EXPECT_FALSE(fs::exists(work / "nowhere.wav"));
}

}  // namespace
