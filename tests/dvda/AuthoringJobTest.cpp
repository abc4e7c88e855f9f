// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "dvda/AuthoringJob.h"
#include "dvda/PackReader.h"
#include "dvda/WavFixture.h"

namespace dvda {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// Writes a WAV file with audio_bytes bytes of pattern audio and returns its path. The default spec
// suits a default AuthoringJob (44.1 kHz, 16 bits, stereo); the refusal cases pass other specs.
std::string Wav(const ScratchDir& dir, const std::string& name, size_t audio_bytes,
                test::WavSpec spec = {}) {
  const std::string path = dir / name;
  test::WriteWav(path, test::PatternAudio(audio_bytes), spec);
  return path;
}

// Rate and bit depth fall back separately: 176400/32 keeps its rate and only the depth becomes 16,
// while 22050/8 loses both. The sizes are for stereo, with 20-bit samples taking three bytes like
// 24-bit ones: 48000 × 2 × 3 = 288000 bytes per second. A frame holds 40 sample pairs at 44.1 and
// 48 kHz, 80 at 96 kHz and 160 at 176.4 and 192 kHz, so 96000/24 gives 80 × 6 = 480 bytes.
TEST(AuthoringJob, ConstructionFallsBackToSupportedFormats) {
  struct Case {
    uint32_t rate, bits, wantRate, want_bits, frameBytes, bytesPerSecond;
  };
  for (Case c :
       {Case{44100, 16, 44100, 16, 160, 176400}, Case{48000, 20, 48000, 20, 240, 288000},
        Case{96000, 24, 96000, 24, 480, 576000}, Case{192000, 16, 192000, 16, 640, 768000},
        Case{22050, 8, 44100, 16, 160, 176400}, Case{176400, 32, 176400, 16, 640, 705600}}) {
    AuthoringJob job(c.rate, c.bits);
    EXPECT_EQ(job.SampleRate(), c.wantRate);
    EXPECT_EQ(job.BitsPerSample(), c.want_bits);
    EXPECT_EQ(job.Frame_bytes(), c.frameBytes);
    EXPECT_EQ(job.BytesPerSecond(), c.bytesPerSecond);
    EXPECT_EQ(job.GroupCount(), 0u);
    EXPECT_FALSE(job.abortRequested.load());
  }
}

TEST(AuthoringJob, AddTrackRefusals) {
  ScratchDir dir;
  const std::string good = Wav(dir, "good.wav", 100);
  AuthoringJob job;
  // Groups 1 and 2 exist before the cases run, so a track may go into group 2, the latest, or open
  // group 3.
  ASSERT_EQ(job.AddTrack(1, good), 0);
  ASSERT_EQ(job.AddTrack(2, good), 0);
  test::WriteBytes(dir / "text.wav", std::vector<uint8_t>(100, 'x'));
  struct Case {
    uint32_t group;
    std::string path;
    TrackRefusal refusal;
    const char* text;
  };
  // Group 4 would skip group 3, and group 1 is closed because group 2 has begun. The file cases
  // all use group 2, so the group check passes and the file itself causes the refusal. The 24-bit
  // file has 120 bytes because a stereo sample pair takes 6 there, and 100 is not a multiple of 6.
  const Case cases[] = {
      {0, good, TrackRefusal::kBadGroup, nullptr},
      {10, good, TrackRefusal::kBadGroup, nullptr},
      {4, good, TrackRefusal::kGroupNotNext, nullptr},
      {1, good, TrackRefusal::kGroupNotNext, nullptr},
      {2, Wav(dir, "48k.wav", 100, {2, 48000, 16, 1}), TrackRefusal::kWrongSampleRate,
       "not 44.1 kHz"},
      {2, Wav(dir, "24bit.wav", 120, {2, 44100, 24, 1}), TrackRefusal::kWrongBitsPerSample,
       "not 16-bit"},
      {2, Wav(dir, "mono.wav", 100, {1, 44100, 16, 1}), TrackRefusal::kNotStereo, "not stereo"},
      {2, dir / "text.wav", TrackRefusal::kNotWav, "not a WAV file"},
      {2, dir / "missing.wav", TrackRefusal::kCannotOpen, "cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " in group " + std::to_string(c.group));
    // AddTrack returns only 0 or 1 here; the reason for a refusal has to be fetched with
    // LastRefusal.
    EXPECT_EQ(job.AddTrack(c.group, c.path), 1);
    EXPECT_EQ(job.LastRefusal(), c.refusal);
    if (c.text) {
      EXPECT_EQ(DescribeRefusal(c.refusal, 44100, 16), c.text);
    }
  }
  // Refused calls must leave no trace: no empty group 4 and no extra track in group 1 or 2.
  EXPECT_EQ(job.GroupCount(), 2u);
  EXPECT_EQ(job.TrackCount(1), 1u);
  EXPECT_EQ(job.TrackCount(2), 1u);

  // A group holds 99 tracks; the 100th is refused, the next group takes more.
  for (int i = 1; i < 99; ++i) ASSERT_EQ(job.AddTrack(2, good), 0);
  // Group 2 already held one track, so the 98 added by the loop bring it to 99.
  EXPECT_EQ(job.AddTrack(2, good), 1);
  EXPECT_EQ(job.LastRefusal(), TrackRefusal::kGroupFull);
  EXPECT_EQ(DescribeRefusal(TrackRefusal::kGroupFull, 44100, 16), "group full (99 tracks)");
  EXPECT_EQ(job.AddTrack(3, good), 0);
  EXPECT_EQ(job.TrackCount(2), 99u);
}

TEST(AuthoringJob, CreateFailsAtOnceWithoutWriting) {
  ScratchDir dir;
  {
    AuthoringJob empty;
    EXPECT_EQ(empty.CreateDVDAudio(dir.path()), 1);
    EXPECT_EQ(empty.Failure(), AuthoringFailure::kNoTracks);
  }
  AuthoringJob job;
  ASSERT_EQ(job.AddTrack(1, Wav(dir, "a.wav", 100)), 0);
  fs::create_directory(dir / "out");
  // The directory "out" exists, so the trailing slash alone makes the first path unacceptable; the
  // second is empty.
  for (const std::string& bad : {dir / "out/", std::string()}) {
    EXPECT_EQ(job.CreateDVDAudio(bad), 1);
    EXPECT_EQ(job.Failure(), AuthoringFailure::kBadOutputDirectory);
  }
  EXPECT_TRUE(fs::is_empty(dir / "out"));

  // 315 tracks do not fit into the play pointer file: refused before anything is written.
  AuthoringJob many;
  const std::string tiny = Wav(dir, "tiny.wav", 4);
  // Fills groups of 99 in order: indexes 0 to 98 go to group 1, 99 to 197 to group 2, 198 to 296
  // to group 3, and the last 18 to group 4. No group is overfull, so only the total of 315 can
  // cause the failure.
  for (uint32_t i = 0; i < 315; ++i) ASSERT_EQ(many.AddTrack(1 + i / 99, tiny), 0);
  EXPECT_EQ(many.CreateDVDAudio(dir / "out"), 1);
  EXPECT_EQ(many.Failure(), AuthoringFailure::kTooManyTracks);
  EXPECT_NE(many.FailureText().find("315 tracks"), std::string::npos) << many.FailureText();
  EXPECT_NE(many.FailureText().find("314"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST(AuthoringJob, ExistingDirectoriesAreReused) {
  ScratchDir dir;
  fs::create_directories(dir / "AUDIO_TS");
  fs::create_directories(dir / "VIDEO_TS");
  // The old file is much longer than the single pack that 100 bytes of audio need. Overwriting it
  // without truncating would leave 50000 bytes instead of 2048.
  test::WriteBytes(dir / "AUDIO_TS/ATS_01_1.AOB", std::vector<uint8_t>(50000, 1));
  AuthoringJob job;
  ASSERT_EQ(job.AddTrack(1, Wav(dir, "a.wav", 100)), 0);
  ASSERT_EQ(job.CreateDVDAudio(dir.path()), 0) << job.FailureText();
  EXPECT_EQ(fs::file_size(dir / "AUDIO_TS/ATS_01_1.AOB"), 2048u);  // replaced

  // A plain file where a directory belongs fails the run.
  ScratchDir other;
  test::WriteBytes(other / "VIDEO_TS", {1});
  // The same job runs a second time into another directory, so a job that has finished can be used
  // again and then reports the outcome of the latest run.
  EXPECT_EQ(job.CreateDVDAudio(other.path()), 1);
  EXPECT_EQ(job.Failure(), AuthoringFailure::kCreateDirectory);
}

// Every write that fails fails the run: the packs, an information file, its backup, the play
// pointer file (each made to write into a full device).
TEST(AuthoringJob, WriteFailuresFailTheRun) {
  // On Linux, /dev/full can be opened but every write to it fails with "no space left", which
  // reaches the write error path without filling a disk.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* name :
       {"ATS_01_1.AOB", "ATS_01_0.IFO", "ATS_01_0.BUP", "AUDIO_TS.BUP", "AUDIO_PP.IFO"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    fs::create_directories(dir / "AUDIO_TS");
    // The link carries the output file's name, so the job opens the device through it. The / binds
    // tighter than +, so the directory path is built first and the name is appended as text.
    fs::create_symlink("/dev/full", dir / "AUDIO_TS" + "/" + name);
    AuthoringJob job;
    ASSERT_EQ(job.AddTrack(1, Wav(dir, "a.wav", 3000)), 0);
    EXPECT_EQ(job.CreateDVDAudio(dir.path()), 1);
    EXPECT_EQ(job.Failure(), AuthoringFailure::kWriteFile);
    // The failure text has to name the file, which also proves that the intended write failed and
    // not an earlier one.
    EXPECT_NE(job.FailureText().find(name), std::string::npos) << job.FailureText();
  }
}

// A title set is split into files of 524,272 packs; exactly that many make one file.
TEST(AuthoringJob, SplitsEvery524272Packs) {
  // Audio of 1984 + 2000 × (packs − 1) bytes fills packs 0 .. packs − 1, and the group ends there.
  struct Case {
    uint32_t packs;
    std::vector<uint64_t> file_bytes;
  };
  // The expected sizes are whole packs of 2048 bytes. One pack above the limit gives a full first
  // file and a second file of exactly 2048 bytes.
  const Case cases[] = {{524272, {524272ull * 2048}}, {524273, {524272ull * 2048, 2048}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packs);
    ScratchDir dir;
    // Pack 0 carries 1984 audio bytes and each later pack 2000. For 524272 packs that makes 1984 +
    // 2000 × 524271 = 1,048,543,984 bytes, which fills the last pack completely.
    test::WriteSparseWav(dir / "big.wav", 1984 + 2000ull * (c.packs - 1));
    AuthoringJob job;
    ASSERT_EQ(job.AddTrack(1, dir / "big.wav"), 0);
    ASSERT_EQ(job.CreateDVDAudio(dir.path()), 0) << job.FailureText();
    // lastPack is an index counted from 0, hence one less than the number of packs.
    EXPECT_EQ(job.WrittenPlan().titleSets[0].tracks[0].lastPack, c.packs - 1);
    for (size_t k = 0; k < c.file_bytes.size(); ++k)
      EXPECT_EQ(fs::file_size(dir / "AUDIO_TS/ATS_01_" + std::to_string(k + 1) + ".AOB"),
                c.file_bytes[k]);
    // Ending exactly on the limit must not leave an empty file with the next number behind.
    EXPECT_FALSE(
        fs::exists(dir / "AUDIO_TS/ATS_01_" + std::to_string(c.file_bytes.size() + 1) + ".AOB"));
    if (c.file_bytes.size() == 2) {
      // The pack numbering runs on into the second file.
      const std::vector<uint8_t> second = test::ReadBytes(dir / "AUDIO_TS/ATS_01_2.AOB");
      test::PackView pack = test::Pack(second, 0);
      EXPECT_FALSE(pack.HasSystemHeader());
      // The counter wraps at 32 and is not restarted for a new file: 524272 = 16383 × 32 + 16, so
      // 16 is expected here and not 0.
      EXPECT_EQ(pack.ContinuityCounter(), 524272 % 32);
      // The smaller payload of 1984 bytes belongs to the first pack of the title set, not to the
      // first pack of each file.
      EXPECT_EQ(pack.Payload_bytes(), 2000u);
      EXPECT_EQ(pack.Fields().padding_bytes, 0u);
    }
    const std::vector<uint8_t> ifo = test::ReadBytes(dir / "AUDIO_TS/ATS_01_0.IFO");
    // A big-endian field that covers the title set across its split files. The value equals the
    // last sector index when the information file and its backup take three sectors each: 3 +
    // packs + 3 − 1, or 524277 for 524272 packs.
    EXPECT_EQ(base::GetBE32(ifo.data() + 0x00C), c.packs - 1 + 6);
  }
}

// One recorded notification. Only the field that belongs to the code is filled; the others keep
// their defaults.
struct Event {
  int32_t code = 0;
  uint32_t group = 0;
  std::string path;
  TrackProgressInfo progress;
};

// Stores the notifications of a run and can request an abort from inside one. Notify receives the
// recorder as its context pointer and dereferences job every time, so job must be set before the
// run starts.
struct Recorder {
  std::vector<Event> events;
  AuthoringJob* job = nullptr;
  // Sets abortRequested at the n-th progress notification of this group (0: never).
  uint32_t abortInGroup = 0;
  // Counts down with each progress notification of abortInGroup; the abort is requested when it
  // reaches 0, so 1500 means at the 1500th.
  int progressBeforeAbort = 0;
  bool notifiedAfterAbort = false;

  static void Notify(int32_t code, void* context, const void* data) {
    auto* self = static_cast<Recorder*>(context);
    // Checked before this call can set the flag itself, so the notification that requests the
    // abort is not counted, but any later one is.
    if (self->job->abortRequested.load()) self->notifiedAfterAbort = true;
    Event e;
    e.code = code;
    // The type behind data depends on the code: a group number, a C string with the path, or a
    // TrackProgressInfo. The values are copied so that the events do not depend on the job's
    // memory after the callback returns.
    if (code == GroupStarted) e.group = *static_cast<const uint32_t*>(data);
    if (code == TrackStarted) e.path = static_cast<const char*>(data);
    if (code == TrackProgress) e.progress = *static_cast<const TrackProgressInfo*>(data);
    self->events.push_back(e);
    // The event is already stored at this point, so CurrentGroup sees it. The order of the
    // conditions matters: the countdown comes last and therefore moves only for progress in the
    // chosen group.
    if (self->abortInGroup != 0 && code == TrackProgress &&
        CurrentGroup(*self) == self->abortInGroup && --self->progressBeforeAbort == 0)
      self->job->abortRequested.store(true);
  }
  // Searches backwards for the latest GroupStarted, since progress events carry no group number;
  // gives 0 before the first group.
  static uint32_t CurrentGroup(const Recorder& r) {
    for (auto it = r.events.rbegin(); it != r.events.rend(); ++it)
      if (it->code == GroupStarted) return it->group;
    return 0;
  }
  // The events with runs of progress notifications folded: "G1 S:a P+ S:b P+ G2 ...".
  std::string Summary() const {
    std::string s;
    for (size_t i = 0; i < events.size(); ++i) {
      const Event& e = events[i];
      if (e.code == GroupStarted) s += "G" + std::to_string(e.group) + " ";
      if (e.code == TrackStarted) s += "S:" + fs::path(e.path).stem().string() + " ";
      // Writes "P+" only where a run of progress events begins. The test for i == 0 keeps the
      // lookup of the previous event inside the vector.
      if (e.code == TrackProgress && (i == 0 || events[i - 1].code != TrackProgress)) s += "P+ ";
    }
    return s;
  }
};

TEST(AuthoringJob, NotificationOrderForTwoGroupsOfTwoTracks) {
  ScratchDir dir;
  // Track c needs about 1250 packs, more than the 1024 written at once, so the order is also
  // checked across a write in the middle of a track.
  const uint32_t sizes[] = {5000, 7000, 2500000, 3000};
  AuthoringJob job;
  Recorder recorder;
  recorder.job = &job;
  job.SetNotify(&Recorder::Notify, &recorder);
  const char* names[] = {"a", "b", "c", "d"};
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(job.AddTrack(1 + i / 2, Wav(dir, std::string(names[i]) + ".wav", sizes[i])), 0);
  ASSERT_EQ(job.CreateDVDAudio(dir.path()), 0) << job.FailureText();
  EXPECT_EQ(recorder.Summary(), "G1 S:a P+ S:b P+ G2 S:c P+ S:d P+ ");

  // Progress: one per pack, the finished track reported complete before the next starts, the
  // last track of a group ending complete.
  size_t packs = 0;
  for (size_t i = 0; i < recorder.events.size(); ++i) {
    const Event& e = recorder.events[i];
    if (e.code != TrackProgress) continue;
    EXPECT_LE(e.progress.trackDone, e.progress.trackSize);
    // Progress directly followed by a track start is the additional report that completes the
    // finished track. It does not stand for a pack of its own, so it is left out of the count
    // below.
    const bool beforeStart =
        i + 1 < recorder.events.size() && recorder.events[i + 1].code == TrackStarted;
    const bool lastOfGroup =
        i + 1 == recorder.events.size() || recorder.events[i + 1].code == GroupStarted;
    if (beforeStart || lastOfGroup) {
      EXPECT_EQ(e.progress.trackDone, e.progress.trackSize) << i;
    }
    if (!beforeStart) ++packs;
  }
  // Every pack is 2048 bytes, so the file sizes give the number of packs independently of the
  // notifications.
  const uint64_t expected_packs = fs::file_size(dir / "AUDIO_TS/ATS_01_1.AOB") / 2048 +
                                  fs::file_size(dir / "AUDIO_TS/ATS_02_1.AOB") / 2048;
  EXPECT_EQ(packs, expected_packs);
  EXPECT_FALSE(recorder.notifiedAfterAbort);
}

// Stopping during group 2 keeps group 1 complete, closes group 2's partial file, and writes no
// information file for group 2 and no manager files.
TEST(AuthoringJob, AbortDuringGroup2) {
  ScratchDir dir;
  AuthoringJob job;
  Recorder recorder;
  recorder.job = &job;
  recorder.abortInGroup = 2;
  recorder.progressBeforeAbort = 1500;  // past the first 1024-pack write
  job.SetNotify(&Recorder::Notify, &recorder);
  ASSERT_EQ(job.AddTrack(1, Wav(dir, "a.wav", 10000)), 0);
  // 4,000,000 bytes fill about 2000 packs, so the abort at the 1500th falls inside this track.
  ASSERT_EQ(job.AddTrack(2, Wav(dir, "b.wav", 4000000)), 0);
  // Counts the open descriptors of this process. The iterator's own descriptor is included in both
  // counts, so comparing them still works.
  const auto fds = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); };
  const auto fdsBefore = fds();
  EXPECT_EQ(job.CreateDVDAudio(dir.path()), 1);
  EXPECT_EQ(job.Failure(), AuthoringFailure::kAborted);
  EXPECT_EQ(fds(), fdsBefore);  // every file closed
  EXPECT_FALSE(recorder.notifiedAfterAbort);
  // The last event is the progress that requested the abort; nothing is sent to report the stop.
  EXPECT_EQ(recorder.events.back().code, TrackProgress);

  const std::string ts = dir / "AUDIO_TS/";
  // 10000 bytes are 1984 + 4 × 2000 + 16, so the last 16 bytes need a sixth pack.
  EXPECT_EQ(fs::file_size(ts + "ATS_01_1.AOB"), 6 * 2048u);
  EXPECT_EQ(fs::file_size(ts + "ATS_01_0.IFO"), 6144u);
  EXPECT_EQ(fs::file_size(ts + "ATS_01_0.BUP"), 6144u);
  // Only the first block of 1024 packs reached the file; the 476 packs prepared after it are
  // dropped, not flushed.
  EXPECT_EQ(fs::file_size(ts + "ATS_02_1.AOB"), 1024 * 2048u);
  for (const char* name :
       {"ATS_02_0.IFO", "ATS_02_0.BUP", "AUDIO_TS.IFO", "AUDIO_TS.BUP", "AUDIO_PP.IFO"})
    EXPECT_FALSE(fs::exists(ts + name)) << name;
}

// Set before the run: no notification at all, and the first .AOB file is the only one made.
TEST(AuthoringJob, AbortBeforeTheRun) {
  ScratchDir dir;
  AuthoringJob job;
  Recorder recorder;
  recorder.job = &job;
  job.SetNotify(&Recorder::Notify, &recorder);
  ASSERT_EQ(job.AddTrack(1, Wav(dir, "a.wav", 10000)), 0);
  // The run must not clear a flag that was set before it began, or this request would be lost.
  job.abortRequested.store(true);
  EXPECT_EQ(job.CreateDVDAudio(dir.path()), 1);
  EXPECT_TRUE(recorder.events.empty());
  // The file is created before the flag is acted on, but no pack is written to it.
  EXPECT_EQ(fs::file_size(dir / "AUDIO_TS/ATS_01_1.AOB"), 0u);
  EXPECT_FALSE(fs::exists(dir / "AUDIO_TS/ATS_01_0.IFO"));
}

}  // namespace
}  // namespace dvda
