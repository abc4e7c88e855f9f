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

#include "base/ByteOrder.h"

namespace simdrive {

namespace {

using base::GetBE16;
using base::GetBE32;
using base::PutBE16;
using base::PutBE32;

constexpr std::uint32_t kUserBytes = 2048;
constexpr std::uint32_t kRawBytes = 2352;
constexpr std::uint32_t kDvdBlockSectors = 16;  // the 32 KiB ECC block of DVD-R and DVD+R
constexpr std::uint32_t kCdLeadIn = 150;        // 00:02:00 is sector 0
constexpr int kTrayCloseMs = 1000;

std::uint64_t NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

ScsiReply Good(std::uint32_t transferred = 0) {
  ScsiReply r;
  r.transferred = transferred;
  return r;
}

ScsiReply Check(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
  ScsiReply r;
  r.status = 2;
  r.key = key;
  r.asc = asc;
  r.ascq = ascq;
  return r;
}

ScsiReply InvalidField() { return Check(5, 0x24, 0x00); }
ScsiReply OutOfRange() { return Check(5, 0x21, 0x00); }
ScsiReply InvalidWriteAddress() { return Check(5, 0x21, 0x02); }
ScsiReply CannotWrite() { return Check(5, 0x30, 0x05); }  // incompatible format

// Copies what fits of a reply built in `full` into the caller's buffer.
ScsiReply Deliver(const std::vector<std::uint8_t>& full, std::uint8_t* data, std::uint32_t length,
                  std::uint32_t allocation) {
  const std::uint32_t n =
      std::min<std::uint32_t>({static_cast<std::uint32_t>(full.size()), length, allocation});
  if (n) std::memcpy(data, full.data(), n);
  return Good(n);
}

void PutMsf(std::uint8_t* p, std::uint32_t lba) {  // 0, M, S, F of absolute time
  const std::uint32_t a = lba + kCdLeadIn;
  p[0] = 0;
  p[1] = static_cast<std::uint8_t>(a / 4500);
  p[2] = static_cast<std::uint8_t>(a / 75 % 60);
  p[3] = static_cast<std::uint8_t>(a % 75);
}

void PutAddress(std::uint8_t* p, std::uint32_t lba, bool msf) {
  if (msf) {
    PutMsf(p, lba);
  } else {
    PutBE32(p, lba);
  }
}

std::uint32_t Get24(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

class StateLock {
 public:
  explicit StateLock(DriveState* s) : s_(s) {
    if (::pthread_mutex_lock(&s_->mutex) == EOWNERDEAD) ::pthread_mutex_consistent(&s_->mutex);
  }
  ~StateLock() { ::pthread_mutex_unlock(&s_->mutex); }
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

 private:
  DriveState* s_;
};

}  // namespace

std::size_t ScsiReply::Sense(std::uint8_t* out, std::size_t capacity) const {
  std::uint8_t sense[18] = {};
  sense[0] = information ? 0xF0 : 0x70;  // current error, fixed format, VALID with information
  sense[2] = key;
  if (information) PutBE32(sense + 3, *information);
  sense[7] = 10;  // additional sense length
  sense[12] = asc;
  sense[13] = ascq;
  const std::size_t n = std::min(capacity, sizeof sense);
  std::memcpy(out, sense, n);
  return n;
}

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
      return 359849;  // 80 minutes: the ATIP lead-out start 79:59:74
  }
  return 0;
}

bool MmcDrive::InitState(const DriveSpec& spec, DriveState* s, std::uint64_t nowMs,
                         std::string* error) {
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  pthread_mutexattr_t attr;
  ::pthread_mutexattr_init(&attr);
  ::pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  ::pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  ::pthread_mutex_init(&s->mutex, &attr);
  ::pthread_mutexattr_destroy(&attr);
  s->magic = kStateMagic;
  s->startMs = nowMs;
  s->profile = static_cast<std::uint16_t>(spec.profile);
  s->capacity = MediumCapacity(spec.profile);
  s->discPresent = spec.kind != MediumKind::Empty && spec.kind != MediumKind::Open;
  s->trayOpen =
      spec.kind == MediumKind::Open || spec.FindFault(Fault::Kind::CloseTrayAfter) != nullptr;
  s->closePending = spec.FindFault(Fault::Kind::CloseTrayAfter) != nullptr;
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
      auto disc = ReadCueDisc(spec.file, spec.kind == MediumKind::AudioCdExtra, error);
      if (!disc) return false;
      s->status = DiscStatus::Complete;
      s->closedSessions = disc->lastSessionStart ? 2 : 1;
      break;
    }
    case MediumKind::Blank: {
      s->status = DiscStatus::Blank;
      s->closedSessions = 0;
      s->formatted = spec.profile == Profile::DvdRwOverwrite;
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
          (static_cast<std::uint64_t>(st.st_size) + kUserBytes - 1) / kUserBytes;
      sectors = std::max<std::uint64_t>(
          kDvdBlockSectors, (sectors + kDvdBlockSectors - 1) / kDvdBlockSectors * kDvdBlockSectors);
      if (sectors > s->capacity) {
        ::close(fd);
        *error =
            spec.file + " holds more than the medium's " + std::to_string(s->capacity) + " sectors";
        return false;
      }
      if (static_cast<std::uint64_t>(st.st_size) < sectors * kUserBytes)
        (void)!::ftruncate(fd, static_cast<off_t>(sectors * kUserBytes));
      ::close(fd);
      const auto n = static_cast<std::uint32_t>(sectors);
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
  s->openTrackStart = s->nextWritable;
  return true;
}

std::string MmcDrive::Summary(const DriveState& s) {
  std::uint32_t recorded = s.recordedEnd;
  for (std::uint32_t t = 0; t < s.closedTracks && t < kMaxTracks; ++t)
    recorded = std::max(recorded, s.tracks[t].start + s.tracks[t].sectors);
  recorded = std::max(recorded, s.nextWritable);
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

MmcDrive::MmcDrive(int index, DriveSpec spec, DriveState* state, CommandLog* log)
    : index_(index), spec_(std::move(spec)), state_(state), log_(log) {
  if (spec_.kind == MediumKind::AudioCd || spec_.kind == MediumKind::AudioCdExtra) {
    std::string error;
    cd_ = ReadCueDisc(spec_.file, spec_.kind == MediumKind::AudioCdExtra, &error);
    if (cd_) file_ = ::open(cd_->binPath.c_str(), O_RDONLY | O_CLOEXEC);
  } else if (!spec_.file.empty()) {
    file_ = ::open(spec_.file.c_str(), (IsPressed() ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  }
}

bool MmcDrive::IsCd() const {
  const auto p = static_cast<Profile>(state_->profile);
  return p == Profile::CdRom || p == Profile::CdR || p == Profile::CdRw;
}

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

std::uint32_t MmcDrive::RecordedSectors() const {
  if (cd_) return cd_->leadOut;
  if (IsOverwritable()) return state_->recordedEnd;
  std::uint32_t end = 0;
  for (std::uint32_t t = 0; t < state_->closedTracks; ++t)
    end = std::max(end, state_->tracks[t].start + state_->tracks[t].sectors);
  return std::max(end, state_->nextWritable);
}

std::uint32_t MmcDrive::ReadableSectors() const {
  // A formatted overwritable disc reads anywhere; what was never written reads as zeros.
  return IsOverwritable() && state_->formatted ? state_->capacity : RecordedSectors();
}

std::uint32_t MmcDrive::TrackCount() const {
  if (cd_) return static_cast<std::uint32_t>(cd_->tracks.size());
  if (IsOverwritable()) return 1;
  return state_->closedTracks + (state_->status == DiscStatus::Complete ? 0 : 1);
}

std::uint32_t MmcDrive::FreeSectors() const {
  if (state_->status == DiscStatus::Complete && !IsOverwritable()) return 0;
  if (IsOverwritable()) return state_->capacity;
  return state_->capacity > state_->nextWritable ? state_->capacity - state_->nextWritable : 0;
}

void MmcDrive::ApplyTimers() {
  const std::uint64_t now = NowMs();
  if (state_->insertPending) {
    const Fault* f = spec_.FindFault(Fault::Kind::InsertAfter);
    if (f && now >= state_->startMs + f->first) {
      state_->insertPending = 0;
      state_->discPresent = 1;
      state_->uaAsc = 0x28;  // NOT READY TO READY CHANGE, MEDIUM MAY HAVE CHANGED
      state_->uaAscq = 0;
      state_->mediaEvent = 2;
    }
  }
  if (state_->closePending) {
    const Fault* f = spec_.FindFault(Fault::Kind::CloseTrayAfter);
    if (f && now >= state_->startMs + f->first) {
      state_->closePending = 0;
      if (state_->trayOpen) {
        state_->trayOpen = 0;
        if (state_->discPresent) {
          state_->uaAsc = 0x28;
          state_->uaAscq = 0;
          state_->mediaEvent = 2;
        }
      }
    }
  }
}

bool MmcDrive::DiscReadable() const {
  if (state_->trayOpen || !state_->discPresent) return false;
  const Fault* f = spec_.FindFault(Fault::Kind::NotReadyFor);
  return !(f && NowMs() < state_->startMs + f->first);
}

ScsiReply MmcDrive::NotReady() const {
  if (state_->trayOpen) return Check(2, 0x3A, 0x02);      // MEDIUM NOT PRESENT - TRAY OPEN
  if (!state_->discPresent) return Check(2, 0x3A, 0x01);  // MEDIUM NOT PRESENT - TRAY CLOSED
  return Check(2, 0x04, 0x01);                            // BECOMING READY
}

ScsiReply MmcDrive::Execute(const std::uint8_t* cdb, std::size_t cdbLength, DataDirection direction,
                            std::uint8_t* data, std::uint32_t dataLength, const char* via) {
  ScsiReply reply;
  if (cdbLength == 0) return InvalidField();
  if (const Fault* slow = spec_.FindFault(Fault::Kind::Slow))
    std::this_thread::sleep_for(std::chrono::milliseconds(slow->first));
  bool trayCloses = false;
  {
    StateLock lock(state_);
    ApplyTimers();
    const std::uint8_t op = cdb[0];
    // Loading (START STOP UNIT with LoEj and Start) moves an open tray in, which takes a
    // drive about a second; with Immed the command returns at once.
    trayCloses = op == 0x1B && cdbLength >= 6 && (cdb[4] & 0x03) == 0x03 && !(cdb[1] & 0x01) &&
                 state_->trayOpen;
    // A pending unit attention ends the next command, except those that never report one.
    const bool exempt = op == 0x12 || op == 0x03 || op == 0x46 || op == 0x4A;
    // The unit-attention fault ends the first command that can report one.
    if (!state_->powerOnDone && !exempt) {
      state_->powerOnDone = 1;
      if (spec_.FindFault(Fault::Kind::UnitAttention))
        reply = Check(6, 0x29, 0x00);  // POWER ON, RESET, OR BUS DEVICE RESET OCCURRED
    }
    if (reply.Good() && state_->uaAsc && !exempt) {
      reply = Check(6, state_->uaAsc, state_->uaAscq);
      state_->uaAsc = 0;
    } else if (reply.Good()) {
      reply = Run(cdb, cdbLength, data, dataLength, direction);
    }
  }
  if (trayCloses && reply.Good())
    std::this_thread::sleep_for(std::chrono::milliseconds(kTrayCloseMs));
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
      if (reply.key == 5 && reply.asc == 0x20) line += " (not modelled)";
    }
    log_->Line(line);
  }
  return reply;
}

ScsiReply MmcDrive::Run(const std::uint8_t* cdb, std::size_t cdbLength, std::uint8_t* data,
                        std::uint32_t length, DataDirection direction) {
  const std::uint8_t op = cdb[0];
  auto need = [&](std::size_t n) { return cdbLength >= n; };
  // Commands that answer whether or not a disc is there.
  switch (op) {
    case 0x12:
      return Inquiry(cdb, data, length);
    case 0x03:
      return RequestSense(cdb, data, length);
    case 0x46:
      return need(10) ? GetConfiguration(cdb, data, length) : InvalidField();
    case 0x4A:
      return need(10) ? GetEventStatus(cdb, data, length) : InvalidField();
    case 0x1A:
      return need(6) ? ModeSense(cdb, false, data, length) : InvalidField();
    case 0x5A:
      return need(10) ? ModeSense(cdb, true, data, length) : InvalidField();
    case 0x15:
      return need(6) ? ModeSelect(cdb, false, data, length) : InvalidField();
    case 0x55:
      return need(10) ? ModeSelect(cdb, true, data, length) : InvalidField();
    case 0x1B:
      return need(6) ? StartStopUnit(cdb) : InvalidField();
    case 0x1E:  // PREVENT ALLOW MEDIUM REMOVAL
      if (!need(6)) return InvalidField();
      state_->prevent = cdb[4] & 0x01;
      return Good();
    case 0xBB:  // SET CD SPEED
    case 0xB6:  // SET STREAMING
      return Good(direction == DataDirection::ToDevice ? length : 0);
    case 0xAC:
      return need(12) ? GetPerformance(cdb, data, length) : InvalidField();
    case 0xBD:
      return MechanismStatus(data, length);
    case 0x00:  // TEST UNIT READY
      return DiscReadable() ? Good() : NotReady();
    default:
      break;
  }
  // Everything else needs a readable disc.
  const bool known = op == 0x51 || op == 0x52 || op == 0x43 || op == 0x25 || op == 0x23 ||
                     op == 0xBE || op == 0x28 || op == 0xA8 || op == 0x2A || op == 0xAA ||
                     op == 0x35 || op == 0x5B || op == 0xA1 || op == 0x04 || op == 0x53 ||
                     op == 0x54 || op == 0x5C || op == 0xAD || op == 0x42 || op == 0x2B;
  if (!known) return Check(5, 0x20, 0x00);
  if (!DiscReadable()) {
    // READ FORMAT CAPACITIES answers "no medium" in its descriptor rather than failing.
    if (op == 0x23 && state_->trayOpen == 0 && !state_->discPresent)
      return ReadFormatCapacities(cdb, data, length);
    return NotReady();
  }
  switch (op) {
    case 0x51:
      return need(10) ? ReadDiscInformation(cdb, data, length) : InvalidField();
    case 0x52:
      return need(10) ? ReadTrackInformation(cdb, data, length) : InvalidField();
    case 0x43:
      return need(10) ? ReadToc(cdb, data, length) : InvalidField();
    case 0x25:
      return ReadCapacity(data, length);
    case 0x23:
      return need(10) ? ReadFormatCapacities(cdb, data, length) : InvalidField();
    case 0xBE:
      return need(12) ? ReadCd(cdb, data, length) : InvalidField();
    case 0x28:
      return need(10) ? ReadData(GetBE32(cdb + 2), GetBE16(cdb + 7), data, length) : InvalidField();
    case 0xA8:
      return need(12) ? ReadData(GetBE32(cdb + 2), GetBE32(cdb + 6), data, length) : InvalidField();
    case 0x2A:
      return need(10) ? Write(GetBE32(cdb + 2), GetBE16(cdb + 7), data, length) : InvalidField();
    case 0xAA:
      return need(12) ? Write(GetBE32(cdb + 2), GetBE32(cdb + 6), data, length) : InvalidField();
    case 0x35:
      return SynchronizeCache();
    case 0x2B:  // SEEK(10)
    case 0x54:  // SEND OPC INFORMATION
      return Good();
    case 0x5B:
      return need(10) ? CloseTrackSession(cdb) : InvalidField();
    case 0xA1:
      return need(12) ? Blank(cdb) : InvalidField();
    case 0x04:
      return FormatUnit(cdb, data, length);
    case 0x53:
      return need(10) ? ReserveTrack(cdb) : InvalidField();
    case 0x5C:
      return need(10) ? ReadBufferCapacity(cdb, data, length) : InvalidField();
    case 0xAD:
      return need(12) ? ReadDvdStructure(cdb, data, length) : InvalidField();
    case 0x42:
      return need(10) ? ReadSubChannel(cdb, data, length) : InvalidField();
    default:
      return Check(5, 0x20, 0x00);
  }
}

ScsiReply MmcDrive::Inquiry(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length) {
  if (cdb[1] & 0x01) return InvalidField();  // no vital product data pages
  std::vector<std::uint8_t> d(36, 0);
  d[0] = 0x05;  // peripheral device type: CD/DVD
  d[1] = 0x80;  // removable medium
  d[2] = 0x05;  // SPC-3
  d[3] = 0x02;  // response data format
  d[4] = 31;    // additional length
  auto put = [&](std::size_t at, const char* text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
      d[at + i] = i < std::strlen(text) ? static_cast<std::uint8_t>(text[i]) : ' ';
  };
  put(8, "MERIVOX", 8);
  put(16, "SIMULATED DRIVE", 16);
  put(32, "1.0", 4);
  return Deliver(d, data, length, cdb[4] | (std::uint32_t{cdb[3]} << 8));
}

ScsiReply MmcDrive::RequestSense(const std::uint8_t* cdb, std::uint8_t* data,
                                 std::uint32_t length) {
  ScsiReply current;
  if (state_->uaAsc) {
    current = Check(6, state_->uaAsc, state_->uaAscq);
    state_->uaAsc = 0;
  } else if (!DiscReadable()) {
    current = NotReady();
  }
  std::vector<std::uint8_t> d(18, 0);
  current.Sense(d.data(), d.size());
  return Deliver(d, data, length, cdb[4]);
}

ScsiReply MmcDrive::GetConfiguration(const std::uint8_t* cdb, std::uint8_t* data,
                                     std::uint32_t length) {
  const std::uint8_t rt = cdb[1] & 0x03;
  const std::uint16_t startFeature = static_cast<std::uint16_t>(GetBE16(cdb + 2));
  const bool present = DiscReadable();
  const auto current = static_cast<Profile>(state_->profile);
  const bool dvdMinus = present && (current == Profile::DvdR || current == Profile::DvdRDl ||
                                    current == Profile::DvdRwSequential);
  std::vector<std::uint8_t> d(8, 0);
  auto feature = [&](std::uint16_t code, bool isCurrent, std::uint8_t version,
                     std::vector<std::uint8_t> body) {
    if (rt == 1 && !isCurrent) return;
    if (rt == 2 && code != startFeature) return;
    if (code < startFeature) return;
    const std::size_t at = d.size();
    d.resize(at + 4 + body.size());
    PutBE16(&d[at], code);
    d[at + 2] =
        static_cast<std::uint8_t>((version << 2) | 0x02 | (isCurrent ? 1 : 0));  // persistent
    d[at + 3] = static_cast<std::uint8_t>(body.size());
    std::copy(body.begin(), body.end(), d.begin() + static_cast<long>(at) + 4);
  };
  // Profile List: every profile this drive can write or read, the medium's one current.
  {
    static const Profile kProfiles[] = {Profile::DvdRDl,
                                        Profile::DvdPlusR,
                                        Profile::DvdPlusRw,
                                        Profile::DvdRwSequential,
                                        Profile::DvdRwOverwrite,
                                        Profile::DvdR,
                                        Profile::DvdRom,
                                        Profile::CdRw,
                                        Profile::CdR,
                                        Profile::CdRom};
    std::vector<std::uint8_t> body;
    for (Profile p : kProfiles) {
      const auto n = static_cast<std::uint16_t>(p);
      body.push_back(static_cast<std::uint8_t>(n >> 8));
      body.push_back(static_cast<std::uint8_t>(n));
      body.push_back(present && p == current ? 1 : 0);
      body.push_back(0);
    }
    feature(0x0000, true, 0, body);
  }
  feature(0x0001, true, 2, {0, 0, 0, 2, 0x01, 0, 0, 0});  // Core: ATAPI, DBE
  feature(0x0002, true, 1, {0x02, 0, 0, 0});              // Morphing: OCEvent
  // Removable Medium: tray loading, eject, prevent jumper absent, lock, and the lock's state.
  feature(0x0003, true, 0,
          {static_cast<std::uint8_t>(0x29 | (state_->prevent ? 0x04 : 0)), 0, 0, 0});
  feature(0x0010, present, 0, {0, 0, 0x08, 0x00, 0, 16, 0, 0});  // Random Readable: 2048 bytes, 16
  feature(0x001D, true, 0, {});                                  // Multi-Read
  feature(0x001E, present && IsCd(), 2, {0x00, 0, 0, 0});        // CD Read
  feature(0x001F, present && IsDvd(), 0, {});                    // DVD Read
  const bool writableNow = present && !IsPressed() && state_->status != DiscStatus::Complete;
  if (IsOverwritable() || current == Profile::DvdRwOverwrite)
    feature(0x0020, present && state_->formatted, 0, {0, 0, 0, 0, 0, 0, 0x08, 0, 0, 16, 0, 0});
  // Incremental Streaming Writable: data block type mode 1, link size 16 for DVD-R, 7 for CD.
  feature(0x0021,
          writableNow && !state_->quickBlanked &&
              (current == Profile::DvdR || current == Profile::DvdRwSequential ||
               current == Profile::CdR || current == Profile::CdRw),
          1, {0x00, 0x02, 0x00, 0x01, IsCd() ? std::uint8_t{7} : std::uint8_t{16}, 0, 0, 0});
  feature(0x0023, present && IsErasable(), 0, {0, 0, 0, 0});         // Formattable
  feature(0x0024, present && IsOverwritable(), 0, {0x80, 0, 0, 0});  // Hardware defect management
  feature(0x0026, present && current == Profile::DvdRwOverwrite, 0, {});  // Restricted Overwrite
  feature(0x002A, present && current == Profile::DvdPlusRw, 1, {0x01, 0, 0, 0});  // DVD+RW: write
  feature(0x002B, present && current == Profile::DvdPlusR, 0, {0x01, 0, 0, 0});   // DVD+R: write
  feature(0x002D, present && (current == Profile::CdR || current == Profile::CdRw), 2,
          {0x46, 0, 0, 0x01, 0x00, 0x00, 0x00, 0x00});  // CD TAO
  feature(0x002E, present && (current == Profile::CdR || current == Profile::CdRw), 1,
          {0x7E, 0x00, 0x00, 0x00});              // CD Mastering
  feature(0x002F, dvdMinus, 1, {0x46, 0, 0, 0});  // DVD-R/-RW Write: BUF, DVD-RW, test write
  feature(0x0033, present && current == Profile::DvdRDl, 0,
          {0, 0, 0, 1, 0x01, 0, 0, 0});       // Layer Jump
  feature(0x0100, true, 0, {});               // Power Management
  feature(0x0107, true, 3, {0x1F, 0, 0, 0});  // Real Time Streaming
  PutBE32(&d[0], static_cast<std::uint32_t>(d.size() - 4));
  PutBE16(&d[6], present ? state_->profile : 0);
  return Deliver(d, data, length, GetBE16(cdb + 7));
}

ScsiReply MmcDrive::GetEventStatus(const std::uint8_t* cdb, std::uint8_t* data,
                                   std::uint32_t length) {
  if (!(cdb[1] & 0x01)) return InvalidField();  // only polled operation
  std::vector<std::uint8_t> d(4, 0);
  d[3] = 0x10;  // supported classes: media
  if (cdb[4] & 0x10) {
    d.resize(8, 0);
    PutBE16(&d[0], 6);
    d[2] = 0x04;  // media class
    d[4] = state_->mediaEvent;
    d[5] = static_cast<std::uint8_t>((state_->trayOpen ? 0x01 : 0) |
                                     (state_->discPresent && !state_->trayOpen ? 0x02 : 0));
    state_->mediaEvent = 0;
  } else {
    PutBE16(&d[0], 2);
    d[2] = 0x80;  // no event available
  }
  return Deliver(d, data, length, GetBE16(cdb + 7));
}

ScsiReply MmcDrive::ModeSense(const std::uint8_t* cdb, bool ten, std::uint8_t* data,
                              std::uint32_t length) {
  const std::uint8_t page = cdb[2] & 0x3F;
  const std::uint32_t allocation = ten ? GetBE16(cdb + 7) : cdb[4];
  std::vector<std::uint8_t> body;
  auto capabilities = [&] {
    std::vector<std::uint8_t> p(32 + 4 * 2, 0);
    p[0] = 0x2A;
    p[1] = static_cast<std::uint8_t>(p.size() - 2);
    p[2] = 0x3F;  // reads CD-R, CD-RW, method 2, DVD-ROM, DVD-R, DVD-RAM
    p[3] = 0x17;  // writes CD-R, CD-RW, test write, DVD-R
    p[4] = 0x71;  // audio play, mode 2 form 1 and 2, multi-session
    p[5] = 0x03;  // CD-DA commands, accurate stream
    p[6] = static_cast<std::uint8_t>(0x29 | (state_->prevent ? 0x02 : 0));  // tray, eject, lock
    p[7] = 0x03;            // separate volume and mute
    PutBE16(&p[8], 7056);   // 40x CD (obsolete field)
    PutBE16(&p[10], 256);   // volume levels
    PutBE16(&p[12], 2048);  // buffer size in KiB
    PutBE16(&p[14], 7056);
    PutBE16(&p[18], 7056);
    PutBE16(&p[20], 7056);
    PutBE16(&p[28], IsCd() ? 7056 : 22160);  // current write speed: 40x CD, 16x DVD
    PutBE16(&p[30], 2);                      // write speed descriptors
    PutBE16(&p[32 + 2], IsCd() ? 7056 : 22160);
    PutBE16(&p[36 + 2], IsCd() ? 1764 : 5540);
    return p;
  };
  if (page == 0x2A || page == 0x3F) {
    auto p = capabilities();
    body.insert(body.end(), p.begin(), p.end());
  }
  if (page == 0x05 || page == 0x3F)
    body.insert(body.end(), state_->writePage, state_->writePage + 0x34);
  if (page == 0x01 || page == 0x3F)
    body.insert(body.end(), {0x01, 0x0A, 0x00, 0x05, 0, 0, 0, 0, 0x05, 0, 0, 0});
  if (body.empty()) return InvalidField();
  std::vector<std::uint8_t> d(ten ? 8 : 4, 0);
  d.insert(d.end(), body.begin(), body.end());
  if (ten) {
    PutBE16(&d[0], static_cast<std::uint32_t>(d.size() - 2));
  } else {
    d[0] = static_cast<std::uint8_t>(std::min<std::size_t>(d.size() - 1, 255));
  }
  return Deliver(d, data, length, allocation);
}

ScsiReply MmcDrive::ModeSelect(const std::uint8_t* cdb, bool ten, const std::uint8_t* data,
                               std::uint32_t length) {
  const std::uint32_t listLength = std::min<std::uint32_t>(ten ? GetBE16(cdb + 7) : cdb[4], length);
  const std::uint32_t header = ten ? 8 : 4;
  if (listLength < header) return Good(listLength);
  const std::uint32_t blockDescriptors = ten ? GetBE16(data + 6) : data[3];
  std::uint32_t at = header + blockDescriptors;
  while (at + 2 <= listLength) {
    const std::uint8_t page = data[at] & 0x3F;
    const std::uint32_t pageLength = std::uint32_t{data[at + 1]} + 2;
    if (at + pageLength > listLength) return Check(5, 0x1A, 0x00);  // PARAMETER LIST LENGTH ERROR
    if (page == 0x05) {
      const std::uint8_t writeType = data[at + 2] & 0x0F;
      // Packet/incremental, track at once, session at once; raw is not offered.
      if (writeType > 2) return Check(5, 0x26, 0x00);
      std::memset(state_->writePage, 0, sizeof state_->writePage);
      std::memcpy(state_->writePage, data + at,
                  std::min<std::uint32_t>(pageLength, sizeof state_->writePage));
      state_->writePage[0] = 0x05;
      state_->writePage[1] = 0x32;
    }
    at += pageLength;
  }
  return Good(listLength);
}

ScsiReply MmcDrive::StartStopUnit(const std::uint8_t* cdb) {
  const bool loadEject = cdb[4] & 0x02, start = cdb[4] & 0x01;
  if (!loadEject) return Good();
  if (start) {  // load: close the tray
    if (state_->trayOpen) {
      state_->trayOpen = 0;
      state_->closePending = 0;
      if (state_->discPresent) {
        state_->uaAsc = 0x28;
        state_->uaAscq = 0;
        state_->mediaEvent = 2;
      }
    }
    return Good();
  }
  if (state_->prevent) return Check(5, 0x53, 0x02);  // MEDIUM REMOVAL PREVENTED
  if (!state_->trayOpen && state_->discPresent) state_->mediaEvent = 3;
  state_->trayOpen = 1;
  state_->closePending = 0;
  return Good();
}

ScsiReply MmcDrive::GetPerformance(const std::uint8_t* cdb, std::uint8_t* data,
                                   std::uint32_t length) {
  const std::uint8_t type = cdb[10];
  const std::uint32_t maxDescriptors = GetBE16(cdb + 8);
  const std::uint32_t end = std::max<std::uint32_t>(state_->capacity, 1) - 1;
  const std::uint32_t fast = IsCd() ? 7056 : 22160, slow = IsCd() ? 1764 : 5540;
  std::vector<std::uint8_t> d(8, 0);
  if (type == 0x00) {  // performance: one descriptor over the whole medium
    std::uint8_t p[16] = {};
    PutBE32(p + 4, fast);
    PutBE32(p + 8, end);
    PutBE32(p + 12, fast);
    d.insert(d.end(), p, p + 16);
  } else if (type == 0x03) {  // write speed descriptors
    for (std::uint32_t speed : {fast, slow}) {
      std::uint8_t p[16] = {};
      PutBE32(p + 4, end);
      PutBE32(p + 8, fast);
      PutBE32(p + 12, speed);
      d.insert(d.end(), p, p + 16);
    }
  } else {
    return InvalidField();
  }
  // The header tells how much there is; the descriptors asked for follow it.
  PutBE32(&d[0], static_cast<std::uint32_t>(d.size() - 4));
  return Deliver(d, data, length, 8 + 16 * maxDescriptors);
}

ScsiReply MmcDrive::MechanismStatus(std::uint8_t* data, std::uint32_t length) {
  std::vector<std::uint8_t> d(8, 0);
  d[1] = state_->trayOpen ? 0x10 : 0x00;  // door open
  return Deliver(d, data, length, 8);
}

ScsiReply MmcDrive::ReadDiscInformation(const std::uint8_t* cdb, std::uint8_t* data,
                                        std::uint32_t length) {
  if ((cdb[1] & 0x07) != 0) return InvalidField();  // standard disc information only
  std::vector<std::uint8_t> d(34, 0);
  PutBE16(&d[0], 32);
  std::uint8_t status = 0, sessionState = 0;
  std::uint32_t sessions = 1, firstInLast = 1, lastInLast = 1;
  if (cd_) {
    status = 2;
    sessionState = 3;
    sessions = cd_->lastSessionStart ? 2 : 1;
    lastInLast = cd_->tracks.back().number;
    firstInLast = cd_->tracks.front().number;
    for (const auto& t : cd_->tracks) {
      if (t.session == sessions) {
        firstInLast = t.number;
        break;
      }
    }
  } else if (IsOverwritable()) {
    status = state_->formatted ? 2 : 0;
    sessionState = state_->formatted ? 3 : 0;
  } else {
    status = static_cast<std::uint8_t>(state_->status);
    const bool openSessionHasTracks =
        state_->closedTracks > 0 &&
        state_->tracks[state_->closedTracks - 1].session > state_->closedSessions;
    sessionState = state_->status == DiscStatus::Complete ? 3 : openSessionHasTracks ? 1 : 0;
    sessions = state_->closedSessions + (state_->status == DiscStatus::Complete ? 0 : 1);
    lastInLast = TrackCount();
    firstInLast = lastInLast;
    for (std::uint32_t t = 0; t < state_->closedTracks; ++t) {
      if (state_->tracks[t].session == sessions) {
        firstInLast = t + 1;
        break;
      }
    }
  }
  d[2] = static_cast<std::uint8_t>((IsErasable() ? 0x10 : 0) | (sessionState << 2) | status);
  d[3] = cd_ ? cd_->tracks.front().number : 1;
  d[4] = static_cast<std::uint8_t>(sessions);
  d[5] = static_cast<std::uint8_t>(firstInLast);
  d[6] = static_cast<std::uint8_t>(lastInLast);
  d[7] = 0x20;                                              // unrestricted use
  if (IsOverwritable() && state_->formatted) d[7] |= 0x03;  // background format complete
  d[8] = cd_ && cd_->lastSessionStart ? 0x20 : 0x00;  // CD-ROM XA for CD-Extra, else CD-DA/CD-ROM
  d[9] = static_cast<std::uint8_t>(sessions >> 8);
  if (status == 2 || IsDvd()) {
    PutBE32(&d[16], 0xFFFFFFFF);
    PutBE32(&d[20], 0xFFFFFFFF);
    if (IsDvd() && status != 2) {
      PutBE32(&d[16], state_->nextWritable);
      PutBE32(&d[20], state_->capacity);
    }
  } else {
    PutMsf(&d[16], state_->nextWritable);
    PutMsf(&d[20], state_->capacity);
  }
  return Deliver(d, data, length, GetBE16(cdb + 7));
}

ScsiReply MmcDrive::ReadTrackInformation(const std::uint8_t* cdb, std::uint8_t* data,
                                         std::uint32_t length) {
  const std::uint8_t addressType = cdb[1] & 0x03;
  const std::uint32_t number = GetBE32(cdb + 2);
  const std::uint32_t count = TrackCount();
  std::uint32_t track = 0;  // 1-based index into the disc's tracks
  if (addressType == 1) {
    if (number == 0xFF) {
      if (cd_ || IsOverwritable() || state_->status == DiscStatus::Complete) return InvalidField();
      track = count;
    } else {
      const std::uint32_t first = cd_ ? cd_->tracks.front().number : 1;
      if (number < first || number >= first + count) return InvalidField();
      track = number - first + 1;
    }
  } else if (addressType == 0) {
    for (std::uint32_t t = 1; t <= count && track == 0; ++t) {
      std::uint32_t start = 0, size = 0;
      if (cd_) {
        start = cd_->tracks[t - 1].startSector;
        size = cd_->tracks[t - 1].sectors;
      } else if (IsOverwritable()) {
        size = state_->capacity;
      } else if (t <= state_->closedTracks) {
        start = state_->tracks[t - 1].start;
        size = state_->tracks[t - 1].sectors;
      } else {
        start = state_->openTrackStart;
        size = state_->capacity - start;
      }
      if (number >= start && number < start + size) track = t;
    }
    if (track == 0) return InvalidField();
  } else {
    return InvalidField();
  }
  std::vector<std::uint8_t> d(48, 0);
  PutBE16(&d[0], 46);
  std::uint32_t start = 0, size = 0, nwa = 0, freeBlocks = 0, lastRecorded = 0, session = 1;
  bool nwaValid = false, blank = false, incremental = false;
  std::uint8_t trackMode = 0x04, dataMode = 0x01;
  if (cd_) {
    const CueTrack& t = cd_->tracks[track - 1];
    start = t.startSector;
    size = t.sectors;
    session = t.session;
    lastRecorded = start + size - 1;
    trackMode = t.audio ? 0x00 : 0x04;
    d[2] = t.number;
  } else if (IsOverwritable()) {
    size = state_->capacity;
    freeBlocks = state_->formatted ? 0 : state_->capacity;
    nwaValid = !state_->formatted;
    lastRecorded = state_->recordedEnd ? state_->recordedEnd - 1 : 0;
    d[2] = 1;
  } else if (track <= state_->closedTracks) {
    const TrackExtent& t = state_->tracks[track - 1];
    start = t.start;
    size = t.sectors;
    session = t.session;
    lastRecorded = start + size - 1;
    d[2] = static_cast<std::uint8_t>(track);
  } else {
    start = state_->openTrackStart;
    nwa = state_->nextWritable;
    nwaValid = true;
    freeBlocks = FreeSectors();
    size = state_->reservedSectors ? state_->reservedSectors : state_->capacity - start;
    blank = nwa == start;
    incremental = (state_->writePage[2] & 0x0F) == 0 || IsDvd();
    session = state_->closedSessions + 1;
    lastRecorded = nwa > start ? nwa - 1 : 0;
    d[2] = static_cast<std::uint8_t>(track);
  }
  d[3] = static_cast<std::uint8_t>(session);
  d[5] = trackMode;
  d[6] = static_cast<std::uint8_t>((blank ? 0x40 : 0) | (incremental ? 0x20 : 0) | dataMode);
  d[7] = static_cast<std::uint8_t>((nwaValid ? 0x01 : 0) | (lastRecorded ? 0x02 : 0));
  PutBE32(&d[8], start);
  PutBE32(&d[12], nwaValid ? nwa : 0);
  PutBE32(&d[16], freeBlocks);
  PutBE32(&d[20], IsDvd() ? kDvdBlockSectors : 0);
  PutBE32(&d[24], size);
  PutBE32(&d[28], lastRecorded);
  return Deliver(d, data, length, GetBE16(cdb + 7));
}

ScsiReply MmcDrive::ReadToc(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length) {
  const bool msf = cdb[1] & 0x02;
  std::uint8_t format = cdb[2] & 0x0F;
  if (format == 0 && (cdb[9] & 0xC0)) format = cdb[9] >> 6;  // the older place of the format
  const std::uint8_t from = cdb[6];
  struct Entry {
    std::uint8_t number, control, session;
    std::uint32_t start;
  };
  std::vector<Entry> entries;
  std::uint32_t leadOut = 0;
  if (cd_) {
    for (const auto& t : cd_->tracks)
      entries.push_back(
          {t.number, static_cast<std::uint8_t>(t.audio ? 0x00 : 0x04), t.session, t.startSector});
    leadOut = cd_->leadOut;
  } else {
    if (IsOverwritable()) {
      if (!state_->formatted) return InvalidField();
      entries.push_back({1, 0x04, 1, 0});
      leadOut = state_->recordedEnd;
    } else {
      for (std::uint32_t t = 0; t < state_->closedTracks; ++t)
        entries.push_back({static_cast<std::uint8_t>(t + 1), 0x04,
                           static_cast<std::uint8_t>(state_->tracks[t].session),
                           state_->tracks[t].start});
      leadOut = RecordedSectors();
    }
    if (entries.empty()) return InvalidField();  // a blank disc has no table of contents
  }
  std::vector<std::uint8_t> d(4, 0);
  auto put8 = [&](std::uint8_t control, std::uint8_t number, std::uint32_t lba) {
    std::uint8_t e[8] = {0, static_cast<std::uint8_t>(0x10 | control), number, 0};
    PutAddress(e + 4, lba, msf);
    d.insert(d.end(), e, e + 8);
  };
  if (format == 0) {
    if (from > entries.back().number && from != 0xAA) return InvalidField();
    for (const auto& e : entries) {
      if (e.number >= from) put8(e.control, e.number, e.start);
    }
    put8(entries.back().control, 0xAA, leadOut);
    d[2] = entries.front().number;
    d[3] = entries.back().number;
  } else if (format == 1) {  // session information: the first track of the last session
    const std::uint8_t last = entries.back().session;
    const Entry* first = &entries.back();
    for (const auto& e : entries) {
      if (e.session == last) {
        first = &e;
        break;
      }
    }
    put8(first->control, first->number, first->start);
    d[2] = 1;
    d[3] = last;
  } else if (format == 2) {  // full TOC: per session A0, A1, A2 and the tracks, B0 between
    const std::uint8_t sessions = entries.back().session;
    auto put11 = [&](std::uint8_t session, std::uint8_t control, std::uint8_t point,
                     std::uint8_t pm, std::uint8_t ps, std::uint8_t pf) {
      const std::uint8_t e[11] = {
          session, static_cast<std::uint8_t>(0x10 | control), 0, point, 0, 0, 0, 0, pm, ps, pf};
      d.insert(d.end(), e, e + 11);
    };
    for (std::uint8_t s = 1; s <= sessions; ++s) {
      std::vector<Entry> in;
      for (const auto& e : entries) {
        if (e.session == s) in.push_back(e);
      }
      if (in.empty()) continue;
      std::uint32_t sessionEnd = leadOut;
      for (const auto& e : entries) {
        if (e.session == s + 1) {
          sessionEnd = e.start - kSessionGapSectors;
          break;
        }
      }
      std::uint8_t msfBytes[4];
      const std::uint8_t discType = cd_ && cd_->lastSessionStart ? 0x20 : 0x00;
      put11(s, in.front().control, 0xA0, in.front().number, discType, 0);
      put11(s, in.back().control, 0xA1, in.back().number, 0, 0);
      PutMsf(msfBytes, sessionEnd);
      put11(s, in.back().control, 0xA2, msfBytes[1], msfBytes[2], msfBytes[3]);
      for (const auto& e : in) {
        PutMsf(msfBytes, e.start);
        put11(s, e.control, e.number, msfBytes[1], msfBytes[2], msfBytes[3]);
      }
      if (s < sessions) {  // B0: where the next session's program area starts
        PutMsf(msfBytes, sessionEnd + kSessionGapSectors);
        const std::uint8_t e[11] = {s,           0x54, 0,    0xB0, msfBytes[1], msfBytes[2],
                                    msfBytes[3], 1,    0x4F, 0x3B, 0x47};
        d.insert(d.end(), e, e + 11);
      }
    }
    d[2] = 1;
    d[3] = sessions;
  } else {
    return InvalidField();
  }
  PutBE16(&d[0], static_cast<std::uint32_t>(d.size() - 2));
  return Deliver(d, data, length, GetBE16(cdb + 7));
}

ScsiReply MmcDrive::ReadCapacity(std::uint8_t* data, std::uint32_t length) {
  std::vector<std::uint8_t> d(8, 0);
  const std::uint32_t sectors =
      IsOverwritable() && state_->formatted ? state_->capacity : RecordedSectors();
  PutBE32(&d[0], sectors ? sectors - 1 : 0);
  PutBE32(&d[4], kUserBytes);
  return Deliver(d, data, length, 8);
}

ScsiReply MmcDrive::ReadFormatCapacities(const std::uint8_t* cdb, std::uint8_t* data,
                                         std::uint32_t length) {
  std::vector<std::uint8_t> d(4, 0);
  auto descriptor = [&](std::uint32_t blocks, std::uint8_t typeByte, std::uint32_t parameter) {
    std::uint8_t e[8] = {};
    PutBE32(e, blocks);
    e[4] = typeByte;
    e[5] = static_cast<std::uint8_t>(parameter >> 16);
    e[6] = static_cast<std::uint8_t>(parameter >> 8);
    e[7] = static_cast<std::uint8_t>(parameter);
    d.insert(d.end(), e, e + 8);
  };
  if (!DiscReadable()) {
    descriptor(0xFFFFFFFF, 0x03, kUserBytes);  // no medium present
  } else {
    const auto p = static_cast<Profile>(state_->profile);
    const bool formatted =
        IsOverwritable() ? state_->formatted != 0 : state_->status != DiscStatus::Blank;
    // Current/maximum capacity: 1 unformatted or blank, 2 formatted.
    descriptor(state_->capacity, formatted ? 0x02 : 0x01, kUserBytes);
    if (p == Profile::DvdPlusRw) descriptor(state_->capacity, 0x26 << 2, 0);
    if (p == Profile::DvdRwSequential || p == Profile::DvdRwOverwrite) {
      descriptor(state_->capacity, 0x10 << 2, kDvdBlockSectors);  // full format
      descriptor(state_->capacity, 0x15 << 2, kDvdBlockSectors);  // quick format
    }
    if (p == Profile::CdRw) descriptor(state_->capacity, 0x10 << 2, 32);
  }
  d[3] = static_cast<std::uint8_t>(d.size() - 4);
  return Deliver(d, data, length, GetBE16(cdb + 7));
}

ScsiReply MmcDrive::ReadCd(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length) {
  const std::uint8_t expected = (cdb[1] >> 2) & 0x07;
  const std::uint32_t lba = GetBE32(cdb + 2);
  const std::uint32_t count = Get24(cdb + 6);
  const std::uint8_t fields = cdb[9];
  if ((cdb[10] & 0x07) != 0) return InvalidField();  // no subchannel data
  if (!cd_) {
    if (!IsCd()) return Check(5, 0x64, 0x00);  // ILLEGAL MODE FOR THIS TRACK: not a CD
  }
  const std::uint32_t c2 = (fields & 0x06) == 0x02 ? 294 : (fields & 0x06) == 0x04 ? 296 : 0;
  std::uint32_t done = 0;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t sector = lba + k;
    const CueTrack* track = nullptr;
    if (cd_) {
      for (const auto& t : cd_->tracks) {
        if (sector >= t.startSector && sector < t.startSector + t.sectors) track = &t;
      }
    }
    if (!track) return sector >= RecordedSectors() ? OutOfRange() : Check(5, 0x64, 0x00);
    if (expected == 1 && !track->audio) return Check(5, 0x64, 0x00);
    if ((expected == 2 || expected == 3) && track->audio) return Check(5, 0x64, 0x00);
    for (const Fault& f : spec_.faults) {
      if (f.kind == Fault::Kind::ReadError && sector >= f.first && sector <= f.last) {
        ScsiReply r = Check(3, 0x11, 0x00);  // UNRECOVERED READ ERROR
        r.information = sector;
        r.transferred = done;
        return r;
      }
    }
    std::uint8_t raw[kRawBytes] = {};
    const std::uint64_t at =
        track->fileOffset + std::uint64_t{sector - track->startSector} * track->sectorBytes;
    const ssize_t got =
        file_ >= 0 ? ::pread(file_, raw, track->sectorBytes, static_cast<off_t>(at)) : 0;
    (void)got;  // past the BIN's end the disc holds zeros, as a short image's pressing would
    const std::uint8_t* out = raw;
    std::uint32_t bytes = 0;
    if (track->audio) {
      bytes = (fields & 0xF8) ? kRawBytes : 0;
    } else if ((fields & 0xF8) == 0x10) {
      bytes = kUserBytes;
      if (track->sectorBytes == kRawBytes) out = raw + 16;
    } else if (fields & 0xF8) {
      bytes = kRawBytes;
    }
    std::uint32_t total = bytes + c2;
    if (done + total > length) return Good(done);  // the caller's buffer is full
    if (bytes) std::memcpy(data + done, out, bytes);
    if (c2) std::memset(data + done + bytes, 0, c2);
    done += total;
  }
  return Good(done);
}

ScsiReply MmcDrive::ReadData(std::uint32_t lba, std::uint32_t count, std::uint8_t* data,
                             std::uint32_t length) {
  if (cd_) {
    for (std::uint32_t k = 0; k < count; ++k) {
      const CueTrack* track = nullptr;
      for (const auto& t : cd_->tracks) {
        if (lba + k >= t.startSector && lba + k < t.startSector + t.sectors) track = &t;
      }
      if (!track) return OutOfRange();
      if (track->audio) return Check(5, 0x64, 0x00);  // audio sectors need READ CD
    }
  } else if (std::uint64_t{lba} + count > ReadableSectors()) {
    return OutOfRange();
  }
  std::uint32_t done = 0;
  for (std::uint32_t k = 0; k < count && done + kUserBytes <= length; ++k) {
    const std::uint32_t sector = lba + k;
    for (const Fault& f : spec_.faults) {
      if (f.kind == Fault::Kind::ReadError && sector >= f.first && sector <= f.last) {
        ScsiReply r = Check(3, 0x11, 0x00);
        r.information = sector;
        r.transferred = done;
        return r;
      }
    }
    std::uint8_t* out = data + done;
    std::memset(out, 0, kUserBytes);
    if (cd_) {
      for (const auto& t : cd_->tracks) {
        if (sector >= t.startSector && sector < t.startSector + t.sectors) {
          const std::uint64_t at = t.fileOffset +
                                   std::uint64_t{sector - t.startSector} * t.sectorBytes +
                                   (t.sectorBytes == kRawBytes ? 16 : 0);
          (void)!::pread(file_, out, kUserBytes, static_cast<off_t>(at));
        }
      }
    } else if (file_ >= 0) {
      (void)!::pread(file_, out, kUserBytes,
                     static_cast<off_t>(std::uint64_t{sector} * kUserBytes));
    }
    done += kUserBytes;
  }
  return Good(done);
}

ScsiReply MmcDrive::Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* data,
                          std::uint32_t length) {
  if (IsPressed() || cd_) return CannotWrite();
  if (std::uint64_t{count} * kUserBytes > length) return InvalidField();
  if (std::uint64_t{lba} + count > state_->capacity) return OutOfRange();
  const bool testWrite = (state_->writePage[2] & 0x10) && !IsOverwritable();
  if (IsOverwritable()) {
    if (!state_->formatted) return CannotWrite();
  } else {
    if (state_->status == DiscStatus::Complete) return InvalidWriteAddress();  // finalized
    if (lba != state_->nextWritable) return InvalidWriteAddress();
    const auto p = static_cast<Profile>(state_->profile);
    const bool dvdSequential = p == Profile::DvdR || p == Profile::DvdRDl ||
                               p == Profile::DvdPlusR || p == Profile::DvdRwSequential;
    if (dvdSequential && count % kDvdBlockSectors != 0) return InvalidField();
    if (state_->reservedSectors && lba + count > state_->openTrackStart + state_->reservedSectors)
      return InvalidWriteAddress();
    // A minimally blanked DVD-RW takes one session written at once, into a reservation.
    if (state_->quickBlanked && (!state_->reservedSectors || (state_->writePage[2] & 0x0F) != 2))
      return CannotWrite();
  }
  for (const Fault& f : spec_.faults) {
    if (f.kind == Fault::Kind::WriteError && f.first >= lba && f.first < lba + count) {
      ScsiReply r = Check(3, 0x0C, 0x00);  // WRITE ERROR
      r.information = f.first;
      return r;
    }
  }
  if (!testWrite) {
    if (file_ < 0) return Check(3, 0x0C, 0x00);
    std::uint64_t written = 0;
    const std::uint64_t total = std::uint64_t{count} * kUserBytes;
    while (written < total) {
      const ssize_t n = ::pwrite(file_, data + written, total - written,
                                 static_cast<off_t>(std::uint64_t{lba} * kUserBytes + written));
      if (n <= 0) return Check(3, 0x0C, 0x00);
      written += static_cast<std::uint64_t>(n);
    }
    state_->writesDone++;
  }
  if (IsOverwritable()) {
    if (!testWrite) state_->recordedEnd = std::max(state_->recordedEnd, lba + count);
  } else if (!testWrite) {
    state_->nextWritable = lba + count;
    if (state_->status == DiscStatus::Blank) state_->status = DiscStatus::Appendable;
  }
  return Good(count * kUserBytes);
}

ScsiReply MmcDrive::SynchronizeCache() {
  // A track written at once (session at once, into a reservation) is closed with the disc
  // when its last sector has reached the medium: the drive writes the lead-out itself.
  const bool sessionAtOnce = (state_->writePage[2] & 0x0F) == 2;
  if (!cd_ && !IsOverwritable() && sessionAtOnce && state_->reservedSectors &&
      state_->nextWritable == state_->openTrackStart + state_->reservedSectors &&
      state_->closedTracks < kMaxTracks) {
    state_->tracks[state_->closedTracks++] = {state_->openTrackStart, state_->reservedSectors,
                                              state_->closedSessions + 1};
    state_->closedSessions++;
    state_->openTrackStart = state_->nextWritable;
    state_->reservedSectors = 0;
    state_->status = DiscStatus::Complete;
  }
  return Good();
}

ScsiReply MmcDrive::ReserveTrack(const std::uint8_t* cdb) {
  if (IsPressed() || cd_ || IsOverwritable() || state_->status == DiscStatus::Complete)
    return CannotWrite();
  if (state_->nextWritable != state_->openTrackStart)
    return Check(5, 0x2C, 0x00);  // COMMAND SEQUENCE ERROR
  const std::uint32_t size = GetBE32(cdb + 5);
  if (size > FreeSectors()) return Check(5, 0x21, 0x00);
  state_->reservedSectors = size;
  return Good();
}

ScsiReply MmcDrive::CloseTrackSession(const std::uint8_t* cdb) {
  const std::uint8_t function = cdb[2] & 0x07;
  if (IsPressed() || cd_) return CannotWrite();
  if (IsOverwritable()) return Good();  // nothing to close on random-access media
  if (state_->status == DiscStatus::Complete) return Check(5, 0x2C, 0x00);
  const bool openTrack = state_->nextWritable > state_->openTrackStart;
  if (function == 1 || ((function == 2 || function >= 5) && openTrack)) {  // close the track
    if (openTrack) {
      if (state_->closedTracks >= kMaxTracks)
        return Check(5, 0x72, 0x05);  // NO MORE TRACK RESERVATIONS
      state_->tracks[state_->closedTracks++] = {state_->openTrackStart,
                                                state_->nextWritable - state_->openTrackStart,
                                                state_->closedSessions + 1};
    }
    state_->openTrackStart = state_->nextWritable;
    state_->reservedSectors = 0;
    if (function == 1) return Good();
  }
  if (function == 2 || function == 5 || function == 6) {
    const bool sessionHasTracks =
        state_->closedTracks > 0 &&
        state_->tracks[state_->closedTracks - 1].session > state_->closedSessions;
    if (!sessionHasTracks) return Check(5, 0x2C, 0x00);
    state_->closedSessions++;
    // Closing a session finalizes the disc unless the write parameters let a next one follow
    // (multi-session field) or, on DVD+R, unless it is closed without finalizing (function 2).
    const auto p = static_cast<Profile>(state_->profile);
    const bool plusR = p == Profile::DvdPlusR;
    const bool nextSession = plusR ? function == 2 : (state_->writePage[3] & 0xC0) != 0;
    state_->status = nextSession ? DiscStatus::Appendable : DiscStatus::Complete;
    return Good();
  }
  return InvalidField();
}

ScsiReply MmcDrive::Blank(const std::uint8_t* cdb) {
  const std::uint8_t type = cdb[1] & 0x07;
  const auto p = static_cast<Profile>(state_->profile);
  if (p != Profile::CdRw && p != Profile::DvdRwSequential && p != Profile::DvdRwOverwrite)
    return CannotWrite();
  if (type > 1) return InvalidField();           // full and minimal blanking only
  if (file_ >= 0) (void)!::ftruncate(file_, 0);  // nothing on the disc can be read any more
  state_->status = DiscStatus::Blank;
  state_->closedTracks = 0;
  state_->closedSessions = 0;
  state_->nextWritable = 0;
  state_->openTrackStart = 0;
  state_->reservedSectors = 0;
  state_->recordedEnd = 0;
  state_->formatted = 0;
  // Blanking leaves a DVD-RW in sequential recording; a minimally blanked one takes one
  // session written at once only.
  if (p == Profile::DvdRwOverwrite)
    state_->profile = static_cast<std::uint16_t>(Profile::DvdRwSequential);
  state_->quickBlanked = p != Profile::CdRw && type == 1;
  return Good();
}

ScsiReply MmcDrive::FormatUnit(const std::uint8_t* cdb, const std::uint8_t* data,
                               std::uint32_t length) {
  const auto p = static_cast<Profile>(state_->profile);
  if (!(cdb[1] & 0x10) || length < 12) return InvalidField();  // a format descriptor is needed
  const std::uint8_t formatType = data[8] >> 2;
  if (p == Profile::DvdPlusRw && formatType == 0x26) {
    state_->formatted = 1;
    return Good(12);
  }
  if ((p == Profile::DvdRwSequential || p == Profile::DvdRwOverwrite) &&
      (formatType == 0x10 || formatType == 0x15)) {
    if (file_ >= 0) (void)!::ftruncate(file_, 0);
    state_->profile = static_cast<std::uint16_t>(Profile::DvdRwOverwrite);
    state_->formatted = 1;
    state_->recordedEnd = 0;
    state_->status = DiscStatus::Complete;
    state_->closedTracks = 0;
    state_->nextWritable = 0;
    state_->openTrackStart = 0;
    state_->quickBlanked = 0;
    return Good(12);
  }
  return Check(5, 0x26, 0x00);  // INVALID FIELD IN PARAMETER LIST
}

ScsiReply MmcDrive::ReadBufferCapacity(const std::uint8_t* cdb, std::uint8_t* data,
                                       std::uint32_t length) {
  std::vector<std::uint8_t> d(12, 0);
  PutBE16(&d[0], 10);
  if (cdb[1] & 0x01) {  // in blocks
    d[5] = 0;
    PutBE32(&d[8], 1024);
  } else {
    PutBE32(&d[4], 2 << 20);
    PutBE32(&d[8], 2 << 20);
  }
  return Deliver(d, data, length, GetBE16(cdb + 7));
}

ScsiReply MmcDrive::ReadDvdStructure(const std::uint8_t* cdb, std::uint8_t* data,
                                     std::uint32_t length) {
  if (!IsDvd()) return Check(5, 0x30, 0x02);  // CANNOT READ MEDIUM - INCOMPATIBLE FORMAT
  const std::uint8_t format = cdb[7];
  if (format != 0x00) return InvalidField();
  std::vector<std::uint8_t> d(4 + 17, 0);
  PutBE16(&d[0], static_cast<std::uint32_t>(d.size() - 2));
  const auto p = static_cast<Profile>(state_->profile);
  const std::uint8_t book = p == Profile::DvdR || p == Profile::DvdRDl                      ? 0x2
                            : p == Profile::DvdRwSequential || p == Profile::DvdRwOverwrite ? 0x3
                            : p == Profile::DvdPlusRw                                       ? 0x9
                            : p == Profile::DvdPlusR                                        ? 0xA
                                                                                            : 0x0;
  d[4] = static_cast<std::uint8_t>(book << 4);
  d[5] = 0x02;  // 120 mm, 10.08 Mbit/s
  d[6] =
      static_cast<std::uint8_t>((p == Profile::DvdRDl ? 0x20 : 0x00) | 0x02);  // layers, recordable
  PutBE32(&d[8], 0x030000);
  PutBE32(&d[12], 0x030000 + state_->capacity - 1);
  return Deliver(d, data, length, GetBE16(cdb + 8));
}

ScsiReply MmcDrive::ReadSubChannel(const std::uint8_t* cdb, std::uint8_t* data,
                                   std::uint32_t length) {
  // Only the current-position header: no audio plays through the drive's own output.
  std::vector<std::uint8_t> d(4, 0);
  d[1] = 0x15;  // no current audio status
  (void)cdb;
  return Deliver(d, data, length, GetBE16(cdb + 7));
}

}  // namespace simdrive
