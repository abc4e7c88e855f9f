// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The burn worker: waits for a disc, prepares drive and disc (erasing one that holds data),
// plans the compilation's DVD-Audio file set from its WAV files, has the kit build the UDF image
// of it, writes the image as one track (the audio is packed from the WAV files as the writer
// reads it: nothing is stored on the way), closes the session and ejects the disc. It reaches
// the user only through a base::WorkerView, which the desktop burn page and the command-line
// tool implement: the event log's lines, snapshots whose `overall` is the progress bar, its
// failure boxes, and its end once everything it held is given back.
//
// Use (the page's side):
//   auto params = std::make_shared<burn::BurnThreadParams>();
//   params->view = this;
//   params->compilation = &frame.compilation; params->workingDirectory = wd.dirPath();
//   params->drive = devices::GetSelectedDrive(list, index);
//   base::WorkerThread worker; burn::StartBurn(worker, params);
//   ... Close: worker.Cancel(); ... on view.Finished(code): the page closes

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/WorkerThread.h"
#include "base/WorkerView.h"
#include "burn/WrittenDiscCheck.h"
#include "compilation/Compilation.h"
#include "devices/DeviceEntry.h"
#include "dvdv/VideoZoneJob.h"
#include "dvdv/VideoZoneOptions.h"

namespace dvda {
class AuthoringJob;
}
namespace kit {
class Device;
}

namespace burn {

inline constexpr int kBarRange = base::kProgressRange;

// Event log lines.
inline constexpr const char* kLogStart = "Start...";
inline constexpr const char* kLogWaitMedia = "Wait media present and door/tray closed... ";
inline constexpr const char* kLogLock = "Locking the media inside the DVD device";
inline constexpr const char* kLogTestUnitReady = "Try to test unit ready";
inline constexpr const char* kLogUnderrun =
    "Setting BUP (Buffer Underrun Protection) on DVD burner device";
inline constexpr const char* kLogSpeed = "Setting maximum speed on DVD burner device";
inline constexpr const char* kLogDiscInformation =
    "Getting disc information of the currently inserted disc on DVD burner device";
inline constexpr const char* kLogErase = "Erase media, please wait...";
inline constexpr const char* kLogCreateStructure = "Creating structure DVD-Audio";
inline constexpr const char* kLogCreateGroup = "Creating group %d";
inline constexpr const char* kLogProcessing = "Processing %s";
inline constexpr const char* kLogCreateTree = "Creating UDF tree";
inline constexpr const char* kLogCreateVideoZone = "Creating the DVD-Video zone";
// Followed by its size and where the time went: "DVD-Video zone made: 212 MB (encoding 12.3 s,
// dvdauthor 1.1 s)".
inline constexpr const char* kLogVideoZoneMade = "DVD-Video zone made: ";
inline constexpr const char* kLogOpc =
    "Sending OPC (Optimum Power Calibration) for current write speed on DVD burner device and "
    "current DVD media.";
inline constexpr const char* kLogBurning = "Burning...";
inline constexpr const char* kLogVerifying = "Verifying the disc...";
// Followed by the count and its noun: "Disc verified: 2 tracks identical to the compilation".
inline constexpr const char* kLogVerified = "Disc verified: %s identical to the compilation";

// Failure texts.
inline constexpr const char* kErrorCreate = "ERROR::BurnThread::StarBurn_CdvdBurnerGrabber_Create";
inline constexpr const char* kErrorMediaTray =
    "ERROR::BurnThread::StarBurn_CdvdBurnerGrabber_GetMediaTrayStatus";
inline constexpr const char* kErrorTestUnitReady =
    "ERROR::BurnThread::StarBurn_CdvdBurnerGrabber_TestUnitReady";
inline constexpr const char* kErrorSetSpeeds =
    "ERROR::BurnThread::StarBurn_CdvdBurnerGrabber_SetSpeeds";
inline constexpr const char* kErrorDiscInformation =
    "ERROR::BurnThread::StarBurn_CdvdBurnerGrabber_GetDiscInformation";
inline constexpr const char* kErrorDiscType =
    "ERROR::BurnThread::StarBurn_CdvdBurnerGrabber_GetInsertedDiscType::Media not writable";
inline constexpr const char* kErrorTrackInformation =
    "ERROR::BurnThread::StarBurn_CdvdBurnerGrabber_GetTrackInformation";
inline constexpr const char* kErrorNotErasable = "ERROR::BurnThread::Media is not erasable";
inline constexpr const char* kErrorBlank = "ERROR::BurnThread::StarBurn_CdvdBurnerGrabber_Blank";
inline constexpr const char* kErrorAuthoring = "ERROR::BurnThread::CreateDVDAudio";
inline constexpr const char* kErrorOpc = "ERROR::BurnThread::StarBurn_CdvdBurnerGrabber_SendOPC";
inline constexpr const char* kErrorWrite =
    "ERROR::BurnThread::StarBurn_CdvdBurnerGrabber_TrackAtOnceFromFile";
inline constexpr const char* kErrorCloseSession =
    "::BurnThread::StarBurn_CdvdBurnerGrabber_CloseSession";
// The verification after the write: the first line, then on a second one the first track that
// differs, or why the disc cannot be read back.
inline constexpr const char* kErrorVerifyDiffers = "The written disc differs from the compilation";
inline constexpr const char* kErrorVerifyUnreadable = "The written disc cannot be verified";
// Beyond the classic steps: a track the job refuses (the text goes on with "::", the file and
// why), an image that cannot be built. A write that failed because a WAV file changed under it
// goes on with "::" and "FILE changed while it was burnt".
inline constexpr const char* kErrorAddTrack = "ERROR::BurnThread::AddTrack";
inline constexpr const char* kErrorImage = "ERROR::BurnThread::StarBurn_UdfImage_Build";

enum BurnExitCode : int {
  kBurnWritten = 0,
  kBurnFailed = 1,  // failed or stopped
};

// What the page hands the worker, and what both share while it runs.
// Calls to the view come from the worker's thread, and while the disc is written log lines and
// progress also from the thread that feeds the writer.
struct BurnThreadParams {
  base::WorkerView* view = nullptr;
  // Frozen by the frame while the burn page is shown.
  const compilation::Compilation* compilation = nullptr;
  // The WorkingDirectory's dirPath: the burn stores nothing there but a DVD-Video zone's files.
  std::string workingDirectory;
  devices::DeviceEntry drive;  // the selected drive (GetSelectedDrive's copy)
  // The time the disc's descriptors carry; 0: when the image is built.
  std::time_t recordingTime = 0;
  // How often the worker asks for a disc while it waits for one.
  std::chrono::milliseconds mediaPollInterval{1000};
  // After a successful write, read the disc back and compare every track with the
  // compilation before the burn counts as done. A stop during the comparison ends it without
  // calling the disc bad.
  bool verifyAfterBurning = false;
  // A DVD-Video zone beside the DVD-Audio one (none unless asked for). It is made before the disc
  // is touched, in a temporary folder in workingDirectory (or $TMPDIR, else /var/tmp), which it
  // leaves again.
  dvdv::ZoneOptions videoZone;
  // What the comparison found, for the caller once the worker has ended; empty when none ran
  // to an end.
  std::optional<WrittenDiscCheck::Result> verification;
  // What the worker waits for while it waits for a disc, for the page's plain line; kNone
  // otherwise. Any thread.
  enum class DiscWait { kNone, kDisc, kTrayClosed };
  std::atomic<DiscWait> waitingFor{DiscWait::kNone};
  // What a burn that succeeded wrote, in one line ("DVD-Audio disc written: 3 groups, 41 tracks,
  // 2:31:07 on /dev/sr0"); set by the worker before it reports its end, empty otherwise.
  std::string summary;

  // The page's stop: sets the finished flag, cancels the running kit operation and stops the
  // packing of the audio. Safe from any thread at any time.
  void RequestStop();
  // The finished flag: set by RequestStop() and by the worker when it ends on its own (after its
  // failure box, or once the disc is out). Only ever goes from clear to set; once set, the worker
  // logs nothing more and the page's Close asks nothing.
  bool Finished() const { return finished_.load(); }
  void MarkFinished() { finished_.store(true); }
  const std::atomic<bool>* finishedFlag() const { return &finished_; }

  // The progress bar during the writing and the verification: ResetProgress puts it at 0,
  // AdvanceProgress moves it forward only (a late report of an earlier stage never moves it
  // back). Any thread.
  void ResetProgress();
  void AdvanceProgress(int position);

  // Published by the worker while they exist.
  void PublishDevice(kit::Device* device);
  void PublishJob(dvda::AuthoringJob* job);
  kit::Device* device() const;
  dvda::AuthoringJob* runningJob() const;

 private:
  // Guards publishing against a stop that arrives meanwhile, so that the page never reaches a
  // device object or job the worker is withdrawing.
  mutable std::mutex mutex_;
  std::atomic<bool> finished_{false};
  kit::Device* device_ = nullptr;
  dvda::AuthoringJob* runningJob_ = nullptr;
  std::mutex progressMutex_;
  int progressShown_ = 0;
};

// The groups of the compilation's DVD-Video zone: the names its CDs or CUE sheets give (the
// album's title, the tracks' titles), where they have them.
std::vector<dvdv::ZoneGroup> ZoneGroupsOf(const compilation::Compilation& compilation);

// The line that tells what a burn wrote: groups, tracks, playing time (H:MM:SS) and where.
std::string BurnSummary(std::uint32_t groups, std::uint32_t tracks, std::uint64_t seconds,
                        const std::string& where, bool imageFile);

// The burn: the worker's body, run on a base::WorkerThread (StartBurn) or directly. Reports its
// end to the view once everything it held is given back, and returns its exit code (a
// BurnExitCode).
int RunBurn(BurnThreadParams* params);

// Starts RunBurn on `worker`, sharing the params with it (a page that stops waiting leaves it
// to finish on its own); the worker's Cancel() is the params' RequestStop(). False when no
// thread could be started.
bool StartBurn(base::WorkerThread& worker, std::shared_ptr<BurnThreadParams> params);

// The kit's progress callback (context: the BurnThreadParams): moves the progress bar forward
// with the bytes written. The job's notification function (context: the worker's
// AuthoringProgressContext): logs each group and track as the packing reaches it.
void OnBurnProgress(std::uint32_t reason, void* context, void* data1, void* data2);

struct AuthoringProgressContext {
  std::uint32_t groupsStarted = 0;
  std::uint32_t trackInGroup = 0;
  BurnThreadParams* params = nullptr;
};
void OnAuthoringNotify(std::int32_t code, void* context, const void* data);

}  // namespace burn
