// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdrive/MmcDrive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "simdrive/CdText.h"
#include "simdrive/MmcCommon.h"
#include "simdrive/PrivateDescriptor.h"

namespace simdrive {

using namespace mmc;

namespace {

// Milliseconds of the monotonic clock, which setting the wall clock does not move. ApplyTimers and
// DiscReadable compare this with start_ms, so the now_ms given to InitState must come from the
// same clock.
std::uint64_t Now_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

// Holds the state's mutex for one scope. It cannot be copied, since a second destructor would
// unlock the mutex twice.
class StateLock {
 public:
  explicit StateLock(DriveState* s) : s_(s) {
    // EOWNERDEAD means the last holder died with the mutex locked. This thread does own it now,
    // but without pthread_mutex_consistent the unlock would leave it unusable for everyone.
    if (::pthread_mutex_lock(&s_->mutex) == EOWNERDEAD) ::pthread_mutex_consistent(&s_->mutex);
  }
  ~StateLock() { ::pthread_mutex_unlock(&s_->mutex); }
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

 private:
  DriveState* s_;
};

}  // namespace

// The full 18 bytes are built first and then cut to `capacity`, so a short buffer gets a valid
// beginning of the sense data.
std::size_t ScsiReply::Sense(std::uint8_t* out, std::size_t capacity) const {
  std::uint8_t sense[18] = {};
  sense[0] = information ? 0xF0 : 0x70;  // current error, fixed format, VALID with information
  sense[2] = key;
  if (information) PutBE32(sense + 3, *information);
  // Counts the bytes after byte 7, 18 - 8 = 10, and stays 10 even when the copy is cut short.
  sense[7] = 10;  // additional sense length
  sense[12] = asc;
  sense[13] = ascq;
  const std::size_t n = std::min(capacity, sizeof sense);
  std::memcpy(out, sense, n);
  return n;
}

// A profile not listed yields 0, and InitState then refuses a Written medium, whose minimum of 16
// sectors is already too many.
std::uint32_t MediumCapacity(Profile profile) {
  switch (profile) {
    case Profile::DvdR:
    case Profile::DvdRwSequential:
    case Profile::DvdRwOverwrite:
      return 2298496;
    case Profile::DvdPlusR:
    case Profile::DvdPlusRw:
      return 2295104;
    case Profile::DvdRDl:
      return 4171712;
    case Profile::DvdRom:
      return 2298496;
    case Profile::CdR:
    case Profile::CdRw:
    case Profile::CdRom:
      // 79:59:74 is 79 * 4500 + 59 * 75 + 74 = 359999 frames of absolute time; less the 150 of
      // kCdLeadIn that is 359849.
      return 359849;  // 80 minutes: the ATIP lead-out start 79:59:74
  }
  return 0;
}

// Must run before anyone else uses the state, because it wipes the mutex too. On false the state
// is only partly filled in, so the result decides whether it may be used.
bool MmcDrive::InitState(const DriveSpec& spec, DriveState* s, std::uint64_t now_ms,
                         std::string* error) {
  // Fields not set below rely on this zero: no closed tracks, nothing recorded, no lock, no
  // pending attention.
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  // Process-shared because the state is used from several processes; robust so that StateLock gets
  // EOWNERDEAD instead of waiting forever for a dead holder.
  pthread_mutexattr_t attr;
  ::pthread_mutexattr_init(&attr);
  ::pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  ::pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  ::pthread_mutex_init(&s->mutex, &attr);
  ::pthread_mutexattr_destroy(&attr);
  s->magic = kStateMagic;
  s->start_ms = now_ms;
  s->profile = static_cast<std::uint16_t>(spec.profile);
  s->capacity = MediumCapacity(spec.profile);
  s->discPresent = spec.kind != MediumKind::Empty && spec.kind != MediumKind::Open;
  // With a CloseTrayAfter fault the tray starts open whatever the medium, and discPresent still
  // tells whether a disc lies in it.
  s->trayOpen =
      spec.kind == MediumKind::Open || spec.FindFault(Fault::Kind::CloseTrayAfter) != nullptr;
  s->closePending = spec.FindFault(Fault::Kind::CloseTrayAfter) != nullptr;
  // The disc is only hidden here. Its contents are still set up below, so ApplyTimers needs no
  // more than to turn discPresent on.
  if (spec.FindFault(Fault::Kind::InsertAfter)) {
    s->discPresent = 0;
    s->insertPending = 1;
  }
  // A write-parameters page as drives report it before any MODE SELECT: track at once, data
  // mode 1, no further session.
  s->writePage[0] = 0x05;
  s->writePage[1] = 0x32;
  s->writePage[2] = 0x01;
  s->writePage[4] = 0x08;
  const bool overwritable =
      spec.profile == Profile::DvdPlusRw || spec.profile == Profile::DvdRwOverwrite;
  switch (spec.kind) {
    case MediumKind::AudioCd:
    case MediumKind::AudioCdExtra: {
      // Read here to check the cue sheet and count sessions; the tracks are not kept in the shared
      // state, so each MmcDrive reads them again when constructed.
      auto disc = ReadCueDisc(spec.file, spec.kind == MediumKind::AudioCdExtra, error);
      if (!disc) return false;
      s->status = DiscStatus::Complete;
      s->closedSessions = disc->lastSessionStart ? 2 : 1;
      break;
    }
    case MediumKind::Blank: {
      s->status = DiscStatus::Blank;
      s->closedSessions = 0;
      // Among blank media only restricted-overwrite DVD-RW starts out formatted. A blank DVD+RW
      // does not, and until it is, Readable_sectors reaches no further than recordedEnd.
      s->formatted = spec.profile == Profile::DvdRwOverwrite;
      // O_TRUNC discards what an existing file held, as a blank medium has no data. The Written
      // case opens without it to keep the contents.
      const int fd = ::open(spec.file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) {
        *error = "cannot create " + spec.file + ": " + std::strerror(errno);
        return false;
      }
      ::close(fd);
      break;
    }
    case MediumKind::Written: {
      const int fd = ::open(spec.file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      struct stat st {};
      if (fd < 0 || ::fstat(fd, &st) != 0) {
        *error = "cannot open " + spec.file + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
      }
      // Whole ECC blocks of data, at least one; a missing file holds one block of zeros.
      std::uint64_t sectors =
          (static_cast<std::uint64_t>(st.st_size) + kUser_bytes - 1) / kUser_bytes;
      // For a file of 100000 bytes, 49 sectors round up to 64, which is four ECC blocks; an empty
      // file gives 0 and is raised to 16.
      sectors =
          std::max<std::uint64_t>(kDvdBlock_sectors, (sectors + kDvdBlock_sectors - 1) /
                                                         kDvdBlock_sectors * kDvdBlock_sectors);
      // Checked before the file is extended, so a refused file keeps its size. It also ensures
      // that the cast to 32 bits below loses nothing.
      if (sectors > s->capacity) {
        ::close(fd);
        *error =
            spec.file + " holds more than the medium's " + std::to_string(s->capacity) + " sectors";
        return false;
      }
      // Only ever lengthens the file, here filling the last block with zeros: 100000 bytes become
      // 64 * 2048 = 131072.
      if (static_cast<std::uint64_t>(st.st_size) < sectors * kUser_bytes)
        (void)!::ftruncate(fd, static_cast<off_t>(sectors * kUser_bytes));
      ::close(fd);
      const auto n = static_cast<std::uint32_t>(sectors);
      // Overwritable media keep their extent in recordedEnd and have no track entries; the others
      // use a closed track and nextWritable. Recorded_sectors relies on this split.
      if (overwritable) {
        s->formatted = 1;
        s->recordedEnd = n;
        s->status = DiscStatus::Complete;
      } else {
        s->status = DiscStatus::Complete;
        s->tracks[0] = {0, n, 1};
        s->closedTracks = 1;
        s->closedSessions = 1;
        s->nextWritable = n;
      }
      break;
    }
    case MediumKind::Empty:
    case MediumKind::Open:
      break;
  }
  // The next track to be written starts where writing continues: after the data of a Written
  // sequential disc, otherwise at 0.
  s->openTrackStart = s->nextWritable;
  return true;
}

// Works from the state alone, without a drive object, so it takes the largest of all the fields
// that can hold an extent, whichever kind of medium set them.
std::string MmcDrive::Summary(const DriveState& s) {
  std::uint32_t recorded = s.recordedEnd;
  for (std::uint32_t t = 0; t < s.closedTracks && t < kMaxTracks; ++t)
    recorded = std::max(recorded, s.tracks[t].start + s.tracks[t].sectors);
  recorded = std::max(recorded, s.nextWritable);
  // Indexed by the numeric value of DiscStatus, so the order must match that enum; the % 3 below
  // keeps a stray value inside the table.
  static const char* const kStatus[] = {"blank", "appendable", "complete"};
  const auto p = static_cast<Profile>(s.profile);
  const bool overwritable = p == Profile::DvdPlusRw || p == Profile::DvdRwOverwrite;
  char text[160];
  std::snprintf(text, sizeof text, "tray=%s disc=%s locked=%s status=%s recorded=%u profile=0x%04x",
                s.trayOpen ? "open" : "closed", s.discPresent ? "present" : "absent",
                s.prevent || s.keepLocked ? "yes" : "no",
                overwritable ? (s.formatted ? "formatted" : "unformatted")
                             : kStatus[static_cast<std::uint32_t>(s.status) % 3],
                recorded, s.profile);
  return text;
}

// The state and log are borrowed and must outlive the drive; the log may be null, the state may
// not. If the cue sheet cannot be read, cd_ stays empty and file_ stays -1.
MmcDrive::MmcDrive(int index, DriveSpec spec, DriveState* state, CommandLog* log)
    : index_(index), spec_(std::move(spec)), state_(state), log_(log) {
  if (spec_.kind == MediumKind::AudioCd || spec_.kind == MediumKind::AudioCdExtra) {
    std::string error;
    cd_ = ReadCueDisc(spec_.file, spec_.kind == MediumKind::AudioCdExtra, &error);
    if (cd_) {
      file_ = MakePrivateDescriptor(::open(cd_->binPath.c_str(), O_RDONLY | O_CLOEXEC));
      cdText_ = CdTextPacks(*cd_);
    }
  } else if (!spec_.file.empty()) {
    // Opened without O_CREAT, so the file has to exist by now; InitState creates it for Blank and
    // Written media. A pressed disc gets a read-only descriptor.
    file_ = MakePrivateDescriptor(
        ::open(spec_.file.c_str(), (IsPressed() ? O_RDONLY : O_RDWR) | O_CLOEXEC));
  }
}

MmcDrive::~MmcDrive() {
  if (file_ >= 0) ::close(file_);
}

bool MmcDrive::IsCd() const {
  const auto p = static_cast<Profile>(state_->profile);
  return p == Profile::CdRom || p == Profile::CdR || p == Profile::CdRw;
}

// Goes by the spec, not the shared state as IsCd does, so the constructor can ask it without
// holding the mutex.
bool MmcDrive::IsPressed() const {
  return spec_.profile == Profile::CdRom || spec_.profile == Profile::DvdRom;
}

bool MmcDrive::IsWriteOnce() const {
  const auto p = static_cast<Profile>(state_->profile);
  return p == Profile::CdR || p == Profile::DvdR || p == Profile::DvdRDl || p == Profile::DvdPlusR;
}

bool MmcDrive::IsOverwritable() const {
  const auto p = static_cast<Profile>(state_->profile);
  return p == Profile::DvdPlusRw || p == Profile::DvdRwOverwrite;
}

bool MmcDrive::IsErasable() const {
  const auto p = static_cast<Profile>(state_->profile);
  return p == Profile::CdRw || p == Profile::DvdRwSequential || p == Profile::DvdRwOverwrite ||
         p == Profile::DvdPlusRw;
}

// For sequential media nextWritable covers the track still open: with a closed track of sectors 0
// to 63 and nextWritable at 80, the result is 80.
std::uint32_t MmcDrive::Recorded_sectors() const {
  if (cd_) return cd_->leadOut;
  if (IsOverwritable()) return state_->recordedEnd;
  std::uint32_t end = 0;
  for (std::uint32_t t = 0; t < state_->closedTracks; ++t)
    end = std::max(end, state_->tracks[t].start + state_->tracks[t].sectors);
  return std::max(end, state_->nextWritable);
}

std::uint32_t MmcDrive::Readable_sectors() const {
  // A formatted overwritable disc reads anywhere; what was never written reads as zeros.
  return IsOverwritable() && state_->formatted ? state_->capacity : Recorded_sectors();
}

// A blank sequential disc counts 0 + 1 = 1 track, the one yet to be written; a Written one counts
// 1 + 0.
std::uint32_t MmcDrive::TrackCount() const {
  if (cd_) return static_cast<std::uint32_t>(cd_->tracks.size());
  if (IsOverwritable()) return 1;
  return state_->closedTracks + (state_->status == DiscStatus::Complete ? 0 : 1);
}

// Overwritable media offer their whole capacity even when Complete, the status InitState gives
// them when Written. The last comparison keeps the unsigned subtraction from wrapping.
std::uint32_t MmcDrive::Free_sectors() const {
  if (state_->status == DiscStatus::Complete && !IsOverwritable()) return 0;
  if (IsOverwritable()) return state_->capacity;
  return state_->capacity > state_->nextWritable ? state_->capacity - state_->nextWritable : 0;
}

// No timer runs: due events take effect when the next command arrives. With start_ms 5000 and a
// fault of 2000, that is the first command at 7000 or later. The pending flags are shared, so each
// event happens once for all processes.
void MmcDrive::ApplyTimers() {
  const std::uint64_t now = Now_ms();
  if (state_->insertPending) {
    const Fault* f = spec_.FindFault(Fault::Kind::InsertAfter);
    if (f && now >= state_->start_ms + f->first) {
      state_->insertPending = 0;
      state_->discPresent = 1;
      // Left for Execute, which reports it on a command that can carry an attention. A zero uaAsc
      // means none is pending.
      state_->uaAsc = sense::kMediumMayHaveChanged.asc;
      state_->uaAscq = sense::kMediumMayHaveChanged.ascq;
      state_->mediaEvent = 2;
    }
  }
  // Comes after the insertion, so that when both are due the closing tray already finds the disc
  // present.
  if (state_->closePending) {
    const Fault* f = spec_.FindFault(Fault::Kind::CloseTrayAfter);
    if (f && now >= state_->start_ms + f->first) {
      state_->closePending = 0;
      // If the tray is already closed, the timer just expires without raising another attention.
      if (state_->trayOpen) {
        state_->trayOpen = 0;
        if (state_->discPresent) {
          state_->uaAsc = sense::kMediumMayHaveChanged.asc;
          state_->uaAscq = sense::kMediumMayHaveChanged.ascq;
          state_->mediaEvent = 2;
        }
      }
    }
  }
}

// The NotReadyFor time counts from start_ms, not from when the disc went in or the tray closed.
bool MmcDrive::DiscReadable() const {
  if (state_->trayOpen || !state_->discPresent) return false;
  const Fault* f = spec_.FindFault(Fault::Kind::NotReadyFor);
  return !(f && Now_ms() < state_->start_ms + f->first);
}

// Meant for when DiscReadable has returned false, and tests in the same order; with the tray
// closed and a disc present, only the NotReadyFor delay is left as the reason.
ScsiReply MmcDrive::NotReady() const {
  if (state_->trayOpen) return Check(sense::kNoMediumTrayOpen);
  if (!state_->discPresent) return Check(sense::kNoMediumTrayClosed);
  return Check(sense::kBecomingReady);
}

// Decides the reply under the mutex, then waits and logs after releasing it. A command ended by an
// attention is not carried out, so the caller has to send it again.
ScsiReply MmcDrive::Execute(const std::uint8_t* cdb, std::size_t cdbLength, DataDirection direction,
                            std::uint8_t* data, std::uint32_t dataLength, const char* via) {
  // Must precede the read of cdb[0]; such a call is not logged either.
  if (cdbLength == 0) return Check(sense::kInvalidFieldInCdb);
  // Sleeps before taking the mutex, so a slow drive does not block other processes in the
  // meantime.
  if (const Fault* slow = spec_.FindFault(Fault::Kind::Slow))
    std::this_thread::sleep_for(std::chrono::milliseconds(slow->first));
  const Command* command = FindCommand(cdb[0]);
  ScsiReply reply;
  {
    StateLock lock(state_);
    ApplyTimers();
    // A pending unit attention ends the next command, except those that never report one.
    const bool attention = !command || command->reportsAttention;
    // The unit-attention fault ends the first command that can report one.
    if (!state_->powerOnDone && attention) {
      // Set whether or not the fault is configured, so only the first command that can report an
      // attention is ever considered.
      state_->powerOnDone = 1;
      if (spec_.FindFault(Fault::Kind::UnitAttention)) reply = Check(sense::kPowerOnReset);
    }
    // After a power-on attention the reply is no longer good, so a media change pending at the
    // same time waits for a later command.
    if (reply.Good() && state_->uaAsc && attention) {
      reply = Check({sense::kUnitAttention, state_->uaAsc, state_->uaAscq});
      state_->uaAsc = 0;
    } else if (reply.Good()) {
      reply = command ? Run(*command, {cdb, cdbLength, data, dataLength, direction})
                      : Check(sense::kInvalidOperationCode);
    }
  }
  if (reply.Good() && reply.settle_ms)
    std::this_thread::sleep_for(std::chrono::milliseconds(reply.settle_ms));
  if (log_ && log_->Enabled()) {
    std::string line = "sr" + std::to_string(index_) + " " + via + " " + HexBytes(cdb, cdbLength);
    line += " | " +
            std::string(direction == DataDirection::ToDevice     ? "out "
                        : direction == DataDirection::FromDevice ? "in "
                                                                 : "none ") +
            std::to_string(dataLength);
    if (reply.Good()) {
      line += " | GOOD";
    } else {
      char sense[32];
      std::snprintf(sense, sizeof sense, " | CHECK %X/%02X/%02X", reply.key, reply.asc, reply.ascq);
      line += sense;
      if (reply.Is(sense::kInvalidOperationCode)) line += " (not modelled)";
    }
    if (command) line += std::string(" | ") + command->name;
    log_->Line(line);
  }
  return reply;
}

// Readiness is checked before the CDB's length, so without a readable disc a short CDB still gets
// NOT READY. Handlers can count on having at least command.cdbLength bytes; extra ones are
// accepted.
ScsiReply MmcDrive::Run(const Command& command, const CommandIo& io) {
  if (command.needsDisc && !DiscReadable()) return NotReady();
  if (io.cdbLength < command.cdbLength) return Check(sense::kInvalidFieldInCdb);
  return (this->*command.handler)(io);
}

}  // namespace simdrive
