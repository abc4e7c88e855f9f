#pragma once
// The rip worker: extracts a list of audio tracks of one CD into WAV files through the drive
// kit, one after the other, on a thread of its own. It reaches its progress dialog only through
// GrabProgressView, which the desktop dialog and the command-line tool implement.
//
// Use (the dialog's side):
//   GrabSession session(&view);
//   session.devInfo = &entry; session.trackCount = n; session.trackInfo = records;
//   session.workingDirectory = dirPath;
//   session.Start();                      // dialog start; false: failed, already reported
//   ... on the close request, or when the user confirms a cancel:
//   if (session.Done()) code = session.WaitForWorker();   // 0 means all tracks were attempted
//   else { session.CancelAndWait(); }                       // after "Are you sure ...?" Yes

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "devices/DeviceEntry.h"
#include "kit/DriveHandle.h"
#include "kit/StarBurn.h"
#include "rip/TrackInfo.h"

namespace rip {

// Controls of the progress dialog the worker moves.
inline constexpr int kTotalBar = 1039;
inline constexpr int kTrackBar = 1040;
inline constexpr int kNameLabel = 1041;
inline constexpr int kBarRange = 1000;  // both bars run 0..1000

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

// What the worker needs of its dialog. Calls come from the worker's thread.
class GrabProgressView {
 public:
  virtual ~GrabProgressView() = default;
  // Sets label kNameLabel's text. Must not wait for the dialog's thread.
  virtual void SetLabel(int control, const std::string& text) = 0;
  // Sets bar kTotalBar or kTrackBar to a position in 0..kBarRange. Must not wait for the
  // dialog's thread.
  virtual void SetBar(int control, int position) = 0;
  // Shows an error box owned by the dialog (caption the application title, OK only) and
  // returns when the user has dismissed it.
  virtual void ShowMessage(const std::string& text) = 0;
  // The worker's close request: posted to the dialog, whose close handling then runs.
  virtual void RequestClose() = 0;
};

class GrabSession;

// The context of the kit's progress callback.
struct GrabProgressState {
  std::int64_t percent = 0;      // progress of the current track, 0..100
  GrabSession* dialog = nullptr; // whose bars to move
  std::uint32_t count = 0;       // tracks of this rip
  std::uint32_t index = 0;       // zero-based position of the current track
};

// One rip: the dialog's state that the worker reads and writes, and the dialog's start, wait
// and cancel logic without any window.
class GrabSession {
 public:
  explicit GrabSession(GrabProgressView* view);
  // Cancels a worker that still runs and waits for it; destroys the grabber exactly once.
  ~GrabSession();
  GrabSession(const GrabSession&) = delete;
  GrabSession& operator=(const GrabSession&) = delete;

  // Filled by the caller before Start().
  const devices::DeviceEntry* devInfo = nullptr;
  std::uint32_t trackCount = 0;
  TrackInfo* trackInfo = nullptr;  // trackCount records; the worker writes their WAV paths
  std::string workingDirectory;
  std::function<std::uint64_t()> tick;  // millisecond tick of the WAV names (tests replace it)
  // Free bytes of the file system holding a directory (tests replace it).
  std::function<std::uint64_t(const std::string&)> freeBytes;

  // Dialog start: creates the kit's drive object for devInfo with the progress callback and
  // starts the worker. On failure shows kCreateError or kCreateThreadError, sets the done flag,
  // requests the close and returns false.
  bool Start();

  // The done flag: set by the worker just before its close request, by a confirmed cancel and by
  // a failed start.
  bool Done() const { return done.load(std::memory_order_acquire) != 0; }
  // True once the worker has returned (or none was started).
  bool WorkerFinished() const { return !worker_.joinable() || finished_.load(); }
  // Waits for the worker and returns its exit code; -1 when no worker ran.
  int WaitForWorker();
  // A confirmed cancel: sets the done flag, asks the kit to cancel the running grab and waits
  // for the worker.
  void CancelAndWait();

  // Shared with the worker and the progress callback.
  GrabProgressView* const view;
  kit::DriveHandle grabber;
  GrabProgressState progress;
  std::atomic<std::int32_t> done{0};

 private:
  std::thread worker_;
  std::atomic<bool> finished_{false};
  int exitCode_ = -1;
  bool waited_ = false;

  friend int GrabThread(GrabSession* session);
};

// The worker, given the session; returns its exit code (a GrabExitCode).
int GrabThread(GrabSession* session);

// The kit's progress callback (context: the session's GrabProgressState); reacts to the grab
// progress reason only.
void OnGrabProgress(std::uint32_t reason, void* context, void* total, void* done);

// The bytes the WAV files of the tracks take (header and audio as the table of contents gives
// it), and the text of kRoomError's second line when `freeBytes` is less.
std::uint64_t RipBytes(const TrackInfo* tracks, std::uint32_t count);
std::string RoomShortfall(const std::string& directory, std::uint64_t neededBytes,
                          std::uint64_t freeBytes);

// The WAV file name of a track: directory, '/', tick, track number, ".wav" ("%s/%Iu%i.wav").
std::string WavName(const std::string& directory, std::uint64_t tick, std::uint32_t trackNumber);

}  // namespace rip
