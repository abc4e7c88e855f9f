// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rip worker: extracts a list of audio tracks of one CD into WAV files through the drive
// kit, one after the other, on a thread of its own. It reaches the user only through a
// base::WorkerView, which the progress dialog and the command-line tool implement: a snapshot
// names the current track ("Track 02"), `overall` is the whole rip and `current` the track.
//
// Use (the dialog's side):
//   GrabJob rip(&view, {.drive = &entry, .tracks = records, .workingDirectory = dirPath});
//   rip.Start();       // false: failed, reported, and view.Finished(kGrabFailedToStart)
//   ... after "Are you sure ...?" Yes: rip.Cancel();
//   ... on view.Finished(code): rip.Wait();   // returns at once; the exit code

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/UniqueFd.h"
#include "base/WorkerThread.h"
#include "base/WorkerView.h"
#include "devices/DeviceEntry.h"
#include "kit/DriveHandle.h"
#include "kit/StarBurn.h"
#include "rip/TrackInfo.h"

namespace rip {

inline constexpr int kBarRange = base::kProgressRange;

inline constexpr const char* kCreateError = "ERROR::StarBurn_CdvdBurnerGrabber_Create";
inline constexpr const char* kCreateThreadError = "ERROR::CreateThread";
inline constexpr const char* kNoDeviceError = "ERROR::GrabThread::devInfo::NULL";
inline constexpr const char* kNoTracksError = "ERROR::GrabThread::trackInfo::NULL";
inline constexpr const char* kNotReadyError =
    "ERROR::GrabThread::StarBurn_CdvdBurnerGrabber_TestUnitReady";
inline constexpr const char* kSpeedError =
    "ERROR::GrabThread::StarBurn_CdvdBurnerGrabber_SetSpeeds";
inline constexpr const char* kGrabError = "ERROR::StarBurn_CdvdBurnerGrabber_GrabTrack";
// A rip whose tracks do not fit into the working directory's file system is refused before the
// first track; a second line says how much it needs, where, and how much is free.
inline constexpr const char* kRoomError = "ERROR::GrabThread::NotEnoughRoom";

enum GrabExitCode : int {
  kGrabAllAttempted = 0,  // every track was attempted (some may have failed, each reported)
  kGrabFailedToStart = 1,
  kGrabCancelled = 2,
};

// The worker's position, kept for the kit's progress callback.
struct GrabProgressState {
  std::int64_t percent = 0;                           // progress of the current track, 0..100
  std::uint32_t count = 0;                            // tracks of this rip
  std::uint32_t index = 0;                            // zero-based position of the current track
  base::WorkerProgress shown;                         // the snapshot last reported
  std::chrono::steady_clock::time_point retriedAt{};  // the last re-read told of
};

// How long the note on re-reads stays once they have stopped.
inline constexpr std::chrono::seconds kRetryNoteTime{2};

// What one rip is asked to do. The caller keeps the track records; the worker writes their WAV
// paths and errors, and the caller reads them once the rip has ended.
struct GrabRequest {
  const devices::DeviceEntry* drive = nullptr;
  std::span<TrackInfo> tracks;
  std::string workingDirectory{};
  kit::GrabOptions read{};                // how each track is read
  std::function<std::uint64_t()> tick{};  // millisecond tick of the WAV names (tests replace it)
  // Free bytes of the file system holding a directory (tests replace it).
  std::function<std::uint64_t(const std::string&)> free_bytes{};
};

// One rip: its request, the kit's drive object and where it stands, run on a worker thread. The
// dialog's start, wait and cancel logic without any window.
class GrabJob {
 public:
  GrabJob(base::WorkerView* view, GrabRequest request);
  // Cancels a worker that still runs and waits for it; destroys the grabber exactly once.
  ~GrabJob() = default;
  GrabJob(const GrabJob&) = delete;
  GrabJob& operator=(const GrabJob&) = delete;

  // Creates the kit's drive object for the request's drive with the progress callback and
  // starts the worker. On failure shows kCreateError or kCreateThreadError, reports the end
  // (kGrabFailedToStart) and returns false.
  bool Start();

  // A confirmed cancel: asks the kit to cancel the running grab; the worker then ends with
  // kGrabCancelled (or, had it just finished, with its own code). Does not wait. Any thread.
  void Cancel() { worker_.Cancel(); }
  bool Cancelled() const { return worker_.Cancelled(); }
  // Waits for the worker and returns its exit code; -1 when no worker ran. Returns at once once
  // the view has been told of the end.
  int Wait() { return worker_.Wait(); }
  // Cancel() and Wait() for callers that may block (the command line).
  int CancelAndWait() {
    Cancel();
    return Wait();
  }

  // Where the rip stands, for the kit's progress callback (tests set it).
  GrabProgressState& progress() { return progress_; }

 private:
  // The worker's body; returns its exit code (a GrabExitCode).
  int Run();
  // Reports the snapshot to the view; the kit's progress callback and the worker move the bars
  // through it.
  void Report(const base::WorkerProgress& snapshot);
  std::string ReserveWavPath(std::uint32_t position, std::uint32_t trackNumber,
                             base::UniqueFd* held) const;

  base::WorkerView* const view_;
  const GrabRequest request_;
  kit::DriveHandle grabber_;
  GrabProgressState progress_;
  base::WorkerThread worker_;  // last: it goes first, waiting for the worker

  friend void OnGrabProgress(std::uint32_t reason, void* context, void* total, void* done);
};

// The kit's progress callback (context: the GrabJob): the grab's progress moves the bars, its
// re-reads of a damaged sector put "Retrying damaged sectors at MM:SS:FF" in the snapshot's note
// until the next track.
void OnGrabProgress(std::uint32_t reason, void* context, void* total, void* done);

// The bytes the WAV files of the tracks take (header and audio as the table of contents gives
// it), and the text of kRoomError's second line when `free_bytes` is less.
std::uint64_t Rip_bytes(std::span<const TrackInfo> tracks);
std::string RoomShortfall(const std::string& directory, std::uint64_t needed_bytes,
                          std::uint64_t free_bytes);

// "Retrying damaged sectors at 00:14:02" for a re-read of sector 1052.
std::string RetryNote(std::uint32_t sector);

// The WAV file name of a track: directory, '/', tick, track number, ".wav" ("%s/%Iu%i.wav").
std::string WavName(const std::string& directory, std::uint64_t tick, std::uint32_t trackNumber);

}  // namespace rip
