// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the medium: READ CD, READ(10) and READ(12), SEEK.

#include <unistd.h>

#include <cstring>

#include "simdrive/MmcCommon.h"
#include "simdrive/MmcDrive.h"

namespace simdrive {

using namespace mmc;

ScsiReply MmcDrive::ReadCd(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  const std::uint8_t expected = (cdb[1] >> 2) & 0x07;
  const std::uint32_t lba = GetBE32(cdb + 2);
  const std::uint32_t count = Get24(cdb + 6);
  const std::uint8_t fields = cdb[9];
  if ((cdb[10] & 0x07) != 0) return Check(sense::kInvalidFieldInCdb);  // no subchannel data
  if (!cd_) {
    if (!IsCd()) return Check(sense::kIllegalModeForTrack);  // not a CD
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
    if (!track)
      return sector >= RecordedSectors() ? Check(sense::kLbaOutOfRange)
                                         : Check(sense::kIllegalModeForTrack);
    if (expected == 1 && !track->audio) return Check(sense::kIllegalModeForTrack);
    if ((expected == 2 || expected == 3) && track->audio) return Check(sense::kIllegalModeForTrack);
    for (const Fault& f : spec_.faults) {
      if (f.kind == Fault::Kind::ReadError && sector >= f.first && sector <= f.last) {
        return MediumError(sense::kUnrecoveredReadError, sector, done);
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
      if (!track) return Check(sense::kLbaOutOfRange);
      if (track->audio) return Check(sense::kIllegalModeForTrack);  // audio sectors need READ CD
    }
  } else if (std::uint64_t{lba} + count > ReadableSectors()) {
    return Check(sense::kLbaOutOfRange);
  }
  std::uint32_t done = 0;
  for (std::uint32_t k = 0; k < count && done + kUserBytes <= length; ++k) {
    const std::uint32_t sector = lba + k;
    for (const Fault& f : spec_.faults) {
      if (f.kind == Fault::Kind::ReadError && sector >= f.first && sector <= f.last) {
        return MediumError(sense::kUnrecoveredReadError, sector, done);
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

ScsiReply MmcDrive::Read10(const CommandIo& io) {
  return ReadData(GetBE32(io.cdb + 2), GetBE16(io.cdb + 7), io.data, io.length);
}

ScsiReply MmcDrive::Read12(const CommandIo& io) {
  return ReadData(GetBE32(io.cdb + 2), GetBE32(io.cdb + 6), io.data, io.length);
}

ScsiReply MmcDrive::Seek(const CommandIo&) { return Good(); }

}  // namespace simdrive
