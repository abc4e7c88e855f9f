// SPDX-License-Identifier: GPL-3.0-or-later
#include "rip/GrabThread.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "advice/UserAdvice.h"
#include "base/DiscTime.h"
#include "base/OutputFile.h"
#include "base/UniqueFd.h"
#include "base/WavHeader.h"
#include "compilation/WorkingDirectory.h"
#include "kit/FailureAdvice.h"

namespace rip {

namespace {

// Names tried for one track before the rip gives up on it.
constexpr int kReserveAttempts = 100000;

// Creates `path` new, empty and locked (the lock tells other runs that a live rip holds it):
// made unnamed and linked into place where the file system can, so that no other run ever sees
// it unlocked. The open file, or none with errno set.
base::UniqueFd CreateLockedEmpty(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  base::UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (fd) {
    (void)::flock(fd.get(), LOCK_EX);
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
    if (errno == EEXIST) return {};
  }
  fd.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd) (void)::flock(fd.get(), LOCK_EX);
  return fd;
}

// Removes what killed rips of this user left in `directory`: empty reservations no live rip
// holds, and the hidden temporary files of their tracks.
void RemoveDeadRipFiles(const std::string& directory) {
  base::OutputFile::RemoveDeadFiles(directory);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(directory, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".wav") != 0 ||
        name.find_first_not_of("0123456789") != name.size() - 4)
      continue;
    base::UniqueFd fd(::open(e.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0 ||
        st.st_uid != ::geteuid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
      continue;
    struct stat now {};
    if (::lstat(e.path().c_str(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev)
      ::unlink(e.path().c_str());
  }
}

}  // namespace

// The track's WAV path, reserved by creating it empty and locked: the grab later puts the
// finished file in its place, and `held` keeps the lock until then. Tick and number run together
// without a separator, so two tracks can come out with the same digits (tick 12 of track 34 and
// tick 123 of track 4); a name that is already taken, on disk (by another rip too, even one running
// now) or by an earlier track of this rip, moves on to the next tick value so that no ripped track
// is ever overwritten. Empty with errno set when no name can be made.
std::string GrabJob::ReserveWavPath(std::uint32_t position, std::uint32_t trackNumber,
                                    base::UniqueFd* held) const {
  std::uint64_t tick = request_.tick ? request_.tick() : compilation::MillisecondTick();
  for (int attempt = 0; attempt < kReserveAttempts; ++attempt, ++tick) {
    std::string path = WavName(request_.workingDirectory, tick, trackNumber);
    bool taken = false;
    for (std::uint32_t k = 0; k < position && !taken; ++k)
      taken = request_.tracks[k].wavPath == path;
    if (taken) continue;
    *held = CreateLockedEmpty(path);
    if (*held) return path;
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

namespace {

// Free bytes for an unprivileged writer; unknown (as much as asked) when the file system cannot
// say.
std::uint64_t FileSystemFree_bytes(const std::string& directory) {
  struct statvfs st {};
  if (::statvfs(directory.c_str(), &st) != 0) return UINT64_MAX;
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

std::string Megabytes(std::uint64_t bytes) { return std::to_string((bytes + 999999) / 1000000); }

}  // namespace

std::uint64_t Rip_bytes(std::span<const TrackInfo> tracks) {
  std::uint64_t bytes = 0;
  for (const TrackInfo& track : tracks)
    bytes += base::wav::kCanonicalHeader_bytes + std::uint64_t{track.size};
  return bytes;
}

std::string RoomShortfall(const std::string& directory, std::uint64_t needed_bytes,
                          std::uint64_t free_bytes) {
  if (free_bytes >= needed_bytes) return {};
  return "The rip needs " + Megabytes(needed_bytes) + " MB in " + directory +
         ", whose file system has " + std::to_string(free_bytes / 1000000) + " MB free.";
}

std::string WavName(const std::string& directory, std::uint64_t tick, std::uint32_t trackNumber) {
  return directory + "/" + std::to_string(tick) + std::to_string(trackNumber) + ".wav";
}

std::string RetryNote(std::uint32_t sector) {
  return "Retrying damaged sectors at " + base::MsfText(sector);
}

void OnGrabProgress(std::uint32_t reason, void* context, void* total, void* done) {
  if (reason == kit::kReasonGrabRetrying && context && total) {
    auto* job = static_cast<GrabJob*>(context);
    base::WorkerProgress next = job->progress_.shown;
    next.note = RetryNote(static_cast<std::uint32_t>(*static_cast<const std::int64_t*>(total)));
    job->progress_.retriedAt = std::chrono::steady_clock::now();
    job->Report(next);
    return;
  }
  if (reason != kit::kReasonGrabProgress || !context || !total || !done) return;
  auto* job = static_cast<GrabJob*>(context);
  GrabProgressState& state = job->progress_;
  const std::int64_t t = *static_cast<const std::int64_t*>(total);
  const std::int64_t d = *static_cast<const std::int64_t*>(done);
  if (t <= 0 || state.count == 0) return;
  state.percent = d * 100 / t;
  const double count = state.count;
  base::WorkerProgress next = state.shown;
  // The remark on re-reads goes once the reader has gone on without them for a while.
  if (!next.note.empty() && std::chrono::steady_clock::now() - state.retriedAt > kRetryNoteTime)
    next.note.clear();
  // The track's bar by whole percent; the whole rip's bar gives each track an equal share.
  const std::int64_t trackPosition = state.percent * (kBarRange / 100);
  next.current = static_cast<int>(trackPosition);
  next.overall = static_cast<int>(static_cast<double>(trackPosition) / count) +
                 static_cast<int>(static_cast<double>(state.index) * kBarRange / count);
  job->Report(next);
}

int GrabJob::Run() {
  base::WorkerView* view = view_;
  auto finish = [&](int code) {
    view->Finished(code);
    return code;
  };
  if (!request_.drive) {
    view->Ask(kNoDeviceError);
    return finish(kGrabFailedToStart);
  }
  if (request_.tracks.empty()) {
    view->Ask(kNoTracksError);
    return finish(kGrabFailedToStart);
  }
  kit::Device* grabber = grabber_.get();
  const std::string& drive = request_.drive->drive;
  if (const kit::Status s = kit::Call(StarBurn_CdvdBurnerGrabber_TestUnitReady, grabber); !s) {
    view->Ask(advice::WithAdvice(kNotReadyError, kit::AdviceForFailure(s, drive)));
    return finish(kGrabFailedToStart);
  }
  if (const kit::Status s = kit::Call(StarBurn_CdvdBurnerGrabber_SetSpeeds, grabber,
                                      kit::kSpeedMaximum, kit::kSpeedMaximum);
      !s) {
    view->Ask(advice::WithAdvice(kSpeedError, kit::AdviceForFailure(s, drive)));
    return finish(kGrabFailedToStart);
  }

  // The tracks' sizes are known: a rip that cannot fit is refused before it fills the disk.
  const std::uint64_t needed = Rip_bytes(request_.tracks);
  const std::uint64_t free = request_.free_bytes ? request_.free_bytes(request_.workingDirectory)
                                                 : FileSystemFree_bytes(request_.workingDirectory);
  if (const std::string shortfall = RoomShortfall(request_.workingDirectory, needed, free);
      !shortfall.empty()) {
    view->Ask(std::string(kRoomError) + "\n" + shortfall);
    return finish(kGrabFailedToStart);
  }

  RemoveDeadRipFiles(request_.workingDirectory);
  const auto count = static_cast<std::uint32_t>(request_.tracks.size());
  progress_.count = count;
  for (std::uint32_t i = 0; i < count; ++i) {
    TrackInfo& record = request_.tracks[i];
    progress_.index = i;
    progress_.percent = 0;

    char label[32];
    std::snprintf(label, sizeof label, "%s %02i", "Track", static_cast<int>(record.trackNumber));
    Report({label, progress_.shown.overall, 0});
    base::UniqueFd reservation;
    record.wavPath = ReserveWavPath(i, record.trackNumber, &reservation);
    if (record.wavPath.empty()) {
      record.grabSystemError = static_cast<std::uint32_t>(errno);
      const kit::Status reserved =
          kit::Status::Fail(kit::kErrorFile, "cannot create a WAV file", record.grabSystemError);
      view->Ask(advice::WithAdvice(
          kGrabError, kit::AdviceForRipFailure(record.trackNumber, request_.workingDirectory,
                                               reserved, drive)));
      continue;
    }

    const kit::Status grabbed = kit::Call(StarBurn_CdvdBurnerGrabber_GrabTrackEx, grabber,
                                          static_cast<std::uint8_t>(record.trackNumber),
                                          record.wavPath.c_str(), request_.read, &record.grab);
    // A track that was not grabbed leaves its empty reservation, which goes: it has no file.
    if (!grabbed) {
      ::unlink(record.wavPath.c_str());
      record.grab = {};
    }
    if (Cancelled()) return finish(kGrabCancelled);
    record.grabSystemError = grabbed.ok() ? 0 : grabbed.systemError;
    if (!grabbed) {
      // Which track, its file and why: the rip goes on with the next one.
      view->Ask(advice::WithAdvice(
          kGrabError,
          kit::AdviceForRipFailure(record.trackNumber, record.wavPath, grabbed, drive)));
      continue;
    }
    Report({label, static_cast<int>((i + 1) * std::uint64_t{kBarRange} / count), kBarRange});
  }
  return finish(kGrabAllAttempted);
}

GrabJob::GrabJob(base::WorkerView* view, GrabRequest request)
    : view_(view), request_(std::move(request)) {}

void GrabJob::Report(const base::WorkerProgress& snapshot) {
  progress_.shown = snapshot;
  view_->Progress(snapshot);
}

bool GrabJob::Start() {
  auto fail = [&](const char* text, const std::string& advice) {
    view_->Ask(advice::WithAdvice(text, advice));
    view_->Finished(kGrabFailedToStart);
    return false;
  };
  // Without a drive record there is nothing to open; the worker then reports the missing record.
  if (const devices::DeviceEntry* drive = request_.drive) {
    const kit::Status opened = kit::OpenDrive(drive->Address(), &grabber_, OnGrabProgress, this);
    if (!opened) return fail(kCreateError, kit::AdviceForFailure(opened, drive->drive));
  }
  const bool started = worker_.Start([this] { return Run(); },
                                     [this] {
                                       if (kit::Device* device = grabber_.get())
                                         StarBurn_CdvdBurnerGrabber_Cancel(device);
                                     });
  if (!started) return fail(kCreateThreadError, advice::AdviceForNoThread());
  return true;
}

}  // namespace rip
