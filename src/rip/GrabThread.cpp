// SPDX-License-Identifier: GPL-3.0-or-later
#include "rip/GrabThread.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/WavHeader.h"
#include "compilation/WorkingDirectory.h"
#include "kit/UserAdvice.h"

namespace rip {

namespace {

// Names tried for one track before the rip gives up on it.
constexpr int kReserveAttempts = 100000;

// The track's WAV path, reserved by creating it empty with O_EXCL: the grab later puts the
// finished file in its place. Tick and number run together without a separator, so two tracks
// can come out with the same digits (tick 12 of track 34 and tick 123 of track 4); a name that is
// already taken, on disk (by another rip too, even one running now) or by an earlier track of
// this rip, moves on to the next tick value so that no ripped track is ever overwritten. Empty
// with errno set when no name can be made.
std::string ReserveWavPath(const GrabSession& session, std::uint32_t position,
                           std::uint32_t trackNumber) {
  std::uint64_t tick = session.tick ? session.tick() : compilation::MillisecondTick();
  for (int attempt = 0; attempt < kReserveAttempts; ++attempt, ++tick) {
    std::string path = WavName(session.workingDirectory, tick, trackNumber);
    bool taken = false;
    for (std::uint32_t k = 0; k < position && !taken; ++k)
      taken = session.trackInfo[k].wavPath == path;
    if (taken) continue;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

// Free bytes for an unprivileged writer; unknown (as much as asked) when the file system cannot
// say.
std::uint64_t FileSystemFreeBytes(const std::string& directory) {
  struct statvfs st {};
  if (::statvfs(directory.c_str(), &st) != 0) return UINT64_MAX;
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

std::string Megabytes(std::uint64_t bytes) { return std::to_string((bytes + 999999) / 1000000); }

}  // namespace

std::uint64_t RipBytes(const TrackInfo* tracks, std::uint32_t count) {
  std::uint64_t bytes = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    bytes += base::wav::kCanonicalHeaderBytes + std::uint64_t{tracks[i].size};
  return bytes;
}

std::string RoomShortfall(const std::string& directory, std::uint64_t neededBytes,
                          std::uint64_t freeBytes) {
  if (freeBytes >= neededBytes) return {};
  return "The rip needs " + Megabytes(neededBytes) + " MB in " + directory +
         ", whose file system has " + std::to_string(freeBytes / 1000000) + " MB free.";
}

std::string WavName(const std::string& directory, std::uint64_t tick, std::uint32_t trackNumber) {
  return directory + "/" + std::to_string(tick) + std::to_string(trackNumber) + ".wav";
}

void OnGrabProgress(std::uint32_t reason, void* context, void* total, void* done) {
  if (reason != kit::kReasonGrabProgress || !context || !total || !done) return;
  auto* session = static_cast<GrabSession*>(context);
  GrabProgressState& state = session->progress;
  const std::int64_t t = *static_cast<const std::int64_t*>(total);
  const std::int64_t d = *static_cast<const std::int64_t*>(done);
  if (t <= 0 || state.count == 0) return;
  state.percent = d * 100 / t;
  const double count = state.count;
  base::WorkerProgress next = state.shown;
  next.current = static_cast<int>(state.percent * 10);
  next.overall = static_cast<int>(static_cast<double>(state.percent * 10) / count) +
                 static_cast<int>(static_cast<double>(state.index) * 1000.0 / count);
  session->Report(next);
}

int GrabThread(GrabSession* session) {
  base::WorkerView* view = session->view;
  auto finish = [&](int code) {
    view->Finished(code);
    return code;
  };
  if (!session->devInfo) {
    view->Ask(kNoDeviceError);
    return finish(kGrabFailedToStart);
  }
  if (session->trackCount == 0 || !session->trackInfo) {
    view->Ask(kNoTracksError);
    return finish(kGrabFailedToStart);
  }
  kit::Device* grabber = session->grabber.get();
  const std::string& drive = session->devInfo->drive;
  if (const kit::Status s = kit::Call(StarBurn_CdvdBurnerGrabber_TestUnitReady, grabber); !s) {
    view->Ask(kit::WithAdvice(kNotReadyError, kit::AdviceForFailure(s, drive)));
    return finish(kGrabFailedToStart);
  }
  if (const kit::Status s = kit::Call(StarBurn_CdvdBurnerGrabber_SetSpeeds, grabber,
                                      kit::kSpeedMaximum, kit::kSpeedMaximum);
      !s) {
    view->Ask(kit::WithAdvice(kSpeedError, kit::AdviceForFailure(s, drive)));
    return finish(kGrabFailedToStart);
  }

  // The tracks' sizes are known: a rip that cannot fit is refused before it fills the disk.
  const std::uint64_t needed = RipBytes(session->trackInfo, session->trackCount);
  const std::uint64_t free = session->freeBytes ? session->freeBytes(session->workingDirectory)
                                                : FileSystemFreeBytes(session->workingDirectory);
  if (const std::string shortfall = RoomShortfall(session->workingDirectory, needed, free);
      !shortfall.empty()) {
    view->Ask(std::string(kRoomError) + "\n" + shortfall);
    return finish(kGrabFailedToStart);
  }

  session->progress.count = session->trackCount;
  for (std::uint32_t i = 0; i < session->trackCount; ++i) {
    TrackInfo& record = session->trackInfo[i];
    session->progress.index = i;
    session->progress.percent = 0;

    char label[32];
    std::snprintf(label, sizeof label, "%s %02i", "Track", static_cast<int>(record.trackNumber));
    session->Report({label, session->progress.shown.overall, 0});
    record.wavPath = ReserveWavPath(*session, i, record.trackNumber);
    if (record.wavPath.empty()) {
      record.grabSystemError = static_cast<std::uint32_t>(errno);
      const kit::Status reserved =
          kit::Status::Fail(kit::kErrorFile, "cannot create a WAV file", record.grabSystemError);
      view->Ask(kit::WithAdvice(
          kGrabError, kit::AdviceForRipFailure(record.trackNumber, session->workingDirectory,
                                               reserved, drive)));
      continue;
    }

    const kit::Status grabbed = kit::Call(StarBurn_CdvdBurnerGrabber_GrabTrack, grabber,
                                          static_cast<std::uint8_t>(record.trackNumber),
                                          record.wavPath.c_str(), 6, true, false, 1);
    // A track that was not grabbed leaves its empty reservation, which goes: it has no file.
    if (!grabbed) ::unlink(record.wavPath.c_str());
    if (session->Cancelled()) return finish(kGrabCancelled);
    record.grabSystemError = grabbed.ok() ? 0 : grabbed.systemError;
    if (!grabbed) {
      // Which track, its file and why: the rip goes on with the next one.
      view->Ask(kit::WithAdvice(
          kGrabError,
          kit::AdviceForRipFailure(record.trackNumber, record.wavPath, grabbed, drive)));
      continue;
    }
    session->Report({label, static_cast<int>((i + 1) * 1000ull / session->trackCount), kBarRange});
  }
  return finish(kGrabAllAttempted);
}

GrabSession::GrabSession(base::WorkerView* v) : view(v) {}

GrabSession::~GrabSession() {
  if (!worker_.joinable()) return;
  if (!finished_.load()) Cancel();
  WaitForWorker();
}

void GrabSession::Report(const base::WorkerProgress& snapshot) {
  progress.shown = snapshot;
  view->Progress(snapshot);
}

bool GrabSession::Start() {
  auto fail = [&](const char* text, const std::string& advice) {
    view->Ask(kit::WithAdvice(text, advice));
    view->Finished(kGrabFailedToStart);
    return false;
  };
  // Without a drive record there is nothing to open; the worker then reports the missing record.
  if (devInfo) {
    const kit::Status opened =
        kit::OpenDrive({devInfo->port, devInfo->bus, devInfo->target, devInfo->lun}, &grabber,
                       OnGrabProgress, this);
    if (!opened) return fail(kCreateError, kit::AdviceForFailure(opened, devInfo->drive));
  }
  try {
    worker_ = std::thread([this] {
      exitCode_ = GrabThread(this);
      finished_.store(true);
    });
  } catch (const std::system_error&) {
    return fail(kCreateThreadError, kit::AdviceForNoThread());
  }
  return true;
}

int GrabSession::WaitForWorker() {
  if (worker_.joinable()) {
    worker_.join();
    waited_ = true;
  }
  return waited_ ? exitCode_ : -1;
}

void GrabSession::Cancel() {
  cancelled_.store(true, std::memory_order_release);
  if (kit::Device* device = grabber.get()) StarBurn_CdvdBurnerGrabber_Cancel(device);
}

int GrabSession::CancelAndWait() {
  Cancel();
  return WaitForWorker();
}

}  // namespace rip
