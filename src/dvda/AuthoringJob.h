// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of the DVD-Audio authoring engine: groups of WAV files in, a file set out.
//
//   AuthoringJob job(44100, 16);
//   job.SetNotify(&OnNotify, this);
//   job.AddTrack(1, "/tmp/a.wav");  ...  job.AddTrack(2, "/tmp/b.wav");
//   if (job.CreateDVDAudio(dir) != 0) ... job.FailureText() ...
//
// CreateDVDAudio writes DIR/AUDIO_TS (per group ATS_nn_k.AOB, ATS_nn_0.IFO and .BUP, then
// AUDIO_TS.IFO and .BUP and AUDIO_PP.IFO) and an empty DIR/VIDEO_TS. It runs on the caller's
// thread and calls the notification function there; another thread may set abortRequested
// at any time to stop it (it then fails, and no notification follows).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dvda/AobPacker.h"
#include "dvda/File.h"
#include "dvda/FileSet.h"
#include "dvda/FileSetPlan.h"
#include "dvda/TrackPlacement.h"
#include "dvda/WavSource.h"

namespace dvda {

// Notification codes.
inline constexpr int32_t GroupStarted = 1;   // data: const uint32_t* (the group, 1..9)
inline constexpr int32_t TrackStarted = 2;   // data: const char* (the track's path)
inline constexpr int32_t TrackProgress = 3;  // data: const TrackProgressInfo*

struct TrackProgressInfo {
  uint64_t trackSize = 0;  // the track's audio bytes as its header gives them
  uint64_t trackDone = 0;  // bytes of the track placed into packs so far
};

using NotifyFunction = void (*)(int32_t code, void* context, const void* data);

// Why AddTrack refused a track.
enum class TrackRefusal {
  kNone,
  kBadGroup,           // not 1..9
  kGroupNotNext,       // neither the last group nor the one right after it
  kGroupFull,          // already 99 tracks
  kCannotOpen,         // the file cannot be opened
  kNotRegularFile,     // a FIFO, a device or a directory
  kNotWav,             // not a RIFF WAVE file
  kBadFormat,          // a format whose fields contradict each other
  kNotPcm,             // floating-point or compressed samples
  kUnsupportedWidth,   // not 16, 20 or 24 bits
  kUnsupportedRate,    // not one of the six rates
  kTooManyChannels,    // more than two
  kDataBeyondFile,     // the header claims more audio than the file holds
  kOversizedPlainWav,  // a plain WAV over 4 GiB
  kUnknownLength,      // a stream that does not say how long it is
  kDamaged,            // the audio cannot be decoded
  kOutsideFile,        // a range of frames beyond the file's audio
  kWrongSampleRate,    // differs from the job's
  kWrongBitsPerSample,
  kNotStereo,
  kUnpackableFormat,  // a rate, width or channel count the packs cannot carry
  kFormatDiffers,     // differs from the format of the group's first track
};
// A short text for the user ("not 44.1 kHz"), given the job's format.
std::string DescribeRefusal(TrackRefusal refusal, uint32_t jobSampleRate, uint32_t job_bits);

// Why CreateDVDAudio failed.
enum class AuthoringFailure {
  kNone,
  kNoTracks,            // no group, or group 1 empty
  kBadOutputDirectory,  // empty, or ending in '/'
  kTooManyTracks,       // more than the play pointer file can list
  kCreateDirectory,
  kCreateFile,
  kWriteFile,
  kAborted,
  kTrackAudio,  // a track's audio is not what its file promised (FailureText says how)
  kInternal,
};

class AuthoringJob {
 public:
  static constexpr uint32_t kMaxGroups = 9;
  static constexpr uint32_t kMaxTracksPerGroup = 99;

  // A job of one format for every group, whose tracks must be stereo. A rate other than 44100,
  // 48000, 88200, 96000, 176400 or 192000 falls back to 44100, a width other than 20 or 24 to
  // 16.
  explicit AuthoringJob(uint32_t sampleRate = 44100, uint32_t bitsPerSample = 16);
  // A job whose groups each take the format of their first track: any format the packs carry
  // (IsPackableFormat), one format per group.
  struct FormatPerGroup {};
  explicit AuthoringJob(FormatPerGroup);
  virtual ~AuthoringJob();
  AuthoringJob(const AuthoringJob&) = delete;
  AuthoringJob& operator=(const AuthoringJob&) = delete;

  void SetNotify(NotifyFunction function, void* context);

  // Appends a WAV file to group g (1..9): 0 = added, 1 = refused (see LastRefusal).
  int AddTrack(uint32_t g, const std::string& path);
  // The same for `range`'s frames of the file: a track of an album's CUE sheet.
  int AddTrack(uint32_t g, const std::string& path, const FrameRange& range);
  TrackRefusal LastRefusal() const { return lastRefusal_; }
  // The last refusal in words, naming the file's format and the group's where they differ
  // ("16-bit 44.1 kHz stereo, but group 2 is 24-bit 96 kHz stereo; put it in a new group").
  std::string LastRefusalText() const;

  // Writes the whole file set into `outputDirectory`: 0 = success, 1 = failure (see Failure,
  // FailureText). Files written before a failure are left in place.
  int CreateDVDAudio(const std::string& outputDirectory);
  // After a successful CreateDVDAudio: the files it wrote, in disc order, with their paths.
  const FileSet& WrittenFiles() const { return writtenFiles_; }
  // The plan CreateDVDAudio wrote from (each title set's format and tracks' placements).
  const FileSetPlan& WrittenPlan() const { return plan_; }

  // Everything CreateDVDAudio would write, computed from the tracks' headers and file sizes
  // alone, without reading any audio: 0 = success, 1 = failure (as CreateDVDAudio's checks).
  // For the same files, the plan's information files and sizes equal what CreateDVDAudio
  // writes (see FileSetPlan.h).
  int PlanDVDAudio(FileSetPlan* plan);

  // A packer of group g's packs (see AobPacker.h) that reports through the job's notification
  // function, which hears GroupStarted first; `unchanged` as there. Null for a group without
  // tracks.
  std::unique_ptr<AobPacker> NewPacker(uint32_t g, bool unchanged);
  AuthoringFailure Failure() const { return failure_; }
  std::string FailureText() const;

  // Set by another thread to stop CreateDVDAudio at its next check.
  std::atomic<bool> abortRequested{false};

  uint32_t SampleRate() const { return sampleRate; }
  uint32_t BitsPerSample() const { return bitsPerSample; }
  uint32_t Frame_bytes() const { return frameBytes; }
  uint32_t BytesPerSecond() const { return bytesPerSecond; }
  AudioFormat Format() const { return MakeAudioFormat(sampleRate, bitsPerSample, 2); }
  // The format of group g's title set (its first track's in a job of a format per group).
  AudioFormat GroupFormat(uint32_t g) const;
  uint32_t GroupCount() const { return groupCount; }
  uint32_t TrackCount(uint32_t g) const {
    return g >= 1 && g <= kMaxGroups ? trackCount[g - 1] : 0;
  }
  // Track `index` (from 0) of group g, or null.
  const WavSource* Source(uint32_t g, uint32_t index) const;
  // Audio bytes of all tracks as their headers give them (for progress over the whole job).
  uint64_t TotalData_bytes() const;

 private:
  int Fail(AuthoringFailure failure, const std::string& path = {}, int error = 0);
  int CheckJob();
  void Notify(int32_t code, const void* data);
  int WriteAudioObjects(const std::string& outputDirectory, uint32_t g, bool* replanned);
  int WriteAtsIfo(const std::string& outputDirectory, uint32_t g);
  int WriteAmgIfo(const std::string& outputDirectory);
  int WriteSappFile(const std::string& outputDirectory);
  int WriteInfoFile(const std::string& path, const uint8_t* bytes, size_t size, int copies);
  std::vector<FormatCodes> TitleSetCodes() const;

  NotifyFunction notify = nullptr;
  void* notifyContext = nullptr;
  uint32_t sampleRate = 44100;
  uint32_t bitsPerSample = 16;
  uint32_t frameBytes = 160;  // bytes of one two-channel LPCM audio frame
  uint32_t bytesPerSecond = 176400;
  bool formatPerGroup_ = false;
  std::array<AudioFormat, kMaxGroups> groupFormats_{};  // in a job of a format per group
  uint32_t groupCount = 0;
  std::array<uint32_t, kMaxGroups> trackCount{};
  // The tracks of each group in order; the job owns them.
  std::array<std::vector<std::unique_ptr<WavSource>>, kMaxGroups> sources;

  std::unique_ptr<uint8_t[]> packBuffer;  // finished packs, not yet written (each whole)
  FileSetPlan plan_;                      // what CreateDVDAudio writes
  FileSet writtenFiles_;

  TrackRefusal lastRefusal_ = TrackRefusal::kNone;
  std::string refusedFormat_;  // the refused file's format and the group's, for the text
  std::string refusalGroupFormat_;
  uint32_t refusalGroup_ = 0;
  AuthoringFailure failure_ = AuthoringFailure::kNone;
  std::string failurePath_;
  int failureErrno_ = 0;
};

}  // namespace dvda
