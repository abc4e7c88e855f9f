// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the medium: WRITE(10) and WRITE(12), SYNCHRONIZE CACHE, RESERVE TRACK, CLOSE
// TRACK/SESSION, BLANK, FORMAT UNIT, SEND OPC INFORMATION.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "simdrive/MmcCommon.h"
#include "simdrive/MmcDrive.h"

namespace simdrive {

using namespace mmc;

ScsiReply MmcDrive::Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* data,
                          std::uint32_t length) {
  if (IsPressed() || cd_) return Check(sense::kCannotWriteIncompatibleFormat);
  if (std::uint64_t{count} * kUser_bytes > length) return Check(sense::kInvalidFieldInCdb);
  if (std::uint64_t{lba} + count > state_->capacity) return Check(sense::kLbaOutOfRange);
  const bool testWrite = (state_->writePage[2] & 0x10) && !IsOverwritable();
  if (IsOverwritable()) {
    if (!state_->formatted) return Check(sense::kCannotWriteIncompatibleFormat);
  } else {
    if (state_->status == DiscStatus::Complete)
      return Check(sense::kInvalidAddressForWrite);  // finalized
    if (lba != state_->nextWritable) return Check(sense::kInvalidAddressForWrite);
    if (state_->reserved_sectors && lba + count > state_->openTrackStart + state_->reserved_sectors)
      return Check(sense::kInvalidAddressForWrite);
    // A minimally blanked DVD-RW takes one session written at once, into a reservation.
    if (state_->quickBlanked && (!state_->reserved_sectors || (state_->writePage[2] & 0x0F) != 2))
      return Check(sense::kCannotWriteIncompatibleFormat);
  }
  for (const Fault& f : spec_.faults) {
    if (f.kind == Fault::Kind::WriteError && f.first >= lba && f.first < lba + count) {
      return MediumError(sense::kWriteError, f.first, 0);
    }
  }
  if (!testWrite) {
    if (file_ < 0) return Check(sense::kWriteError);
    std::uint64_t written = 0;
    const std::uint64_t total = std::uint64_t{count} * kUser_bytes;
    while (written < total) {
      const ssize_t n = ::pwrite(file_, data + written, total - written,
                                 static_cast<off_t>(std::uint64_t{lba} * kUser_bytes + written));
      if (n <= 0) return Check(sense::kWriteError);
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
  return Good(count * kUser_bytes);
}

ScsiReply MmcDrive::SynchronizeCache(const CommandIo&) {
  // A track written at once (session at once, into a reservation) is closed with the disc
  // when its last sector has reached the medium: the drive writes the lead-out itself.
  // DVD+R has no write parameters: its reservations stay open until CLOSE TRACK/SESSION.
  const bool sessionAtOnce = (state_->writePage[2] & 0x0F) == 2 &&
                             static_cast<Profile>(state_->profile) != Profile::DvdPlusR;
  if (!cd_ && !IsOverwritable() && sessionAtOnce && state_->reserved_sectors &&
      state_->nextWritable == state_->openTrackStart + state_->reserved_sectors &&
      state_->closedTracks < kMaxTracks) {
    state_->tracks[state_->closedTracks++] = {state_->openTrackStart, state_->reserved_sectors,
                                              state_->closedSessions + 1};
    state_->closedSessions++;
    state_->openTrackStart = state_->nextWritable;
    state_->reserved_sectors = 0;
    state_->status = DiscStatus::Complete;
  }
  return Good();
}

ScsiReply MmcDrive::ReserveTrack(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  if (IsPressed() || cd_ || IsOverwritable() || state_->status == DiscStatus::Complete)
    return Check(sense::kCannotWriteIncompatibleFormat);
  if (state_->nextWritable != state_->openTrackStart) return Check(sense::kCommandSequenceError);
  const std::uint32_t size = GetBE32(cdb + 5);
  if (size > Free_sectors()) return Check(sense::kLbaOutOfRange);
  state_->reserved_sectors = size;
  return Good();
}

ScsiReply MmcDrive::CloseTrackSession(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  const std::uint8_t function = cdb[2] & 0x07;
  if (IsPressed() || cd_) return Check(sense::kCannotWriteIncompatibleFormat);
  if (IsOverwritable()) return Good();  // nothing to close on random-access media
  if (state_->status == DiscStatus::Complete) return Check(sense::kCommandSequenceError);
  const bool openTrack = state_->nextWritable > state_->openTrackStart;
  if (function == 1 || ((function == 2 || function >= 5) && openTrack)) {  // close the track
    if (openTrack) {
      if (state_->closedTracks >= kMaxTracks) return Check(sense::kNoMoreTrackReservations);
      PadLastBlock();
      state_->tracks[state_->closedTracks++] = {state_->openTrackStart,
                                                state_->nextWritable - state_->openTrackStart,
                                                state_->closedSessions + 1};
    }
    state_->openTrackStart = state_->nextWritable;
    state_->reserved_sectors = 0;
    if (function == 1) return Good();
  }
  if (function == 2 || function == 5 || function == 6) {
    const bool sessionHasTracks =
        state_->closedTracks > 0 &&
        state_->tracks[state_->closedTracks - 1].session > state_->closedSessions;
    if (!sessionHasTracks) return Check(sense::kCommandSequenceError);
    state_->closedSessions++;
    // Closing a session finalizes the disc unless the write parameters let a next one follow
    // (multi-session field) or, on DVD+R, unless it is closed without finalizing (function 2).
    const auto p = static_cast<Profile>(state_->profile);
    const bool plusR = p == Profile::DvdPlusR;
    const bool nextSession = plusR ? function == 2 : (state_->writePage[3] & 0xC0) != 0;
    state_->status = nextSession ? DiscStatus::Appendable : DiscStatus::Complete;
    return Good();
  }
  return Check(sense::kInvalidFieldInCdb);
}

ScsiReply MmcDrive::Blank(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  const std::uint8_t type = cdb[1] & 0x07;
  const auto p = static_cast<Profile>(state_->profile);
  if (p != Profile::CdRw && p != Profile::DvdRwSequential && p != Profile::DvdRwOverwrite)
    return Check(sense::kCannotWriteIncompatibleFormat);
  if (type > 1) return Check(sense::kInvalidFieldInCdb);  // full and minimal blanking only
  if (file_ >= 0) (void)!::ftruncate(file_, 0);  // nothing on the disc can be read any more
  state_->status = DiscStatus::Blank;
  state_->closedTracks = 0;
  state_->closedSessions = 0;
  state_->nextWritable = 0;
  state_->openTrackStart = 0;
  state_->reserved_sectors = 0;
  state_->recordedEnd = 0;
  state_->formatted = 0;
  // Blanking leaves a DVD-RW in sequential recording; a minimally blanked one takes one
  // session written at once only.
  if (p == Profile::DvdRwOverwrite)
    state_->profile = static_cast<std::uint16_t>(Profile::DvdRwSequential);
  state_->quickBlanked = p != Profile::CdRw && type == 1;
  return Good();
}

ScsiReply MmcDrive::FormatUnit(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  const auto p = static_cast<Profile>(state_->profile);
  if (!(cdb[1] & 0x10) || length < 12)
    return Check(sense::kInvalidFieldInCdb);  // a format descriptor is needed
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
  return Check(sense::kInvalidFieldInParameterList);
}

void MmcDrive::PadLastBlock() {
  // A DVD is recorded in whole ECC blocks: a track whose last write ended inside one is closed
  // with the rest of that block written as zeros.
  if (IsCd() || state_->nextWritable % kDvdBlock_sectors == 0) return;
  const std::uint32_t end =
      (state_->nextWritable + kDvdBlock_sectors - 1) / kDvdBlock_sectors * kDvdBlock_sectors;
  struct stat st {};
  const off_t bytes = static_cast<off_t>(std::uint64_t{end} * kUser_bytes);
  if (file_ >= 0 && ::fstat(file_, &st) == 0 && st.st_size < bytes)
    (void)!::ftruncate(file_, bytes);
  state_->nextWritable = std::min(end, state_->capacity);
}

ScsiReply MmcDrive::Write10(const CommandIo& io) {
  return Write(GetBE32(io.cdb + 2), GetBE16(io.cdb + 7), io.data, io.length);
}

ScsiReply MmcDrive::Write12(const CommandIo& io) {
  return Write(GetBE32(io.cdb + 2), GetBE32(io.cdb + 6), io.data, io.length);
}

ScsiReply MmcDrive::SendOpcInformation(const CommandIo&) { return Good(); }

}  // namespace simdrive
