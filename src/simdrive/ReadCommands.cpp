// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the medium: READ CD, READ(10) and READ(12), SEEK.

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "simdrive/MmcCommon.h"
#include "simdrive/MmcDrive.h"

namespace simdrive {

using namespace mmc;

namespace {

// The whole sector that holds byte `at` of a run counted in sectors of `size` bytes (rounding
// down for negative positions too).
std::int64_t SectorOf(std::int64_t at, std::int64_t size) {
  // Plain division rounds toward zero and would put byte -1 in sector 0. With size 10, -1 gives
  // -(10 / 10) = -1, -10 gives -(19 / 10) = -1 and -11 gives -(20 / 10) = -2.
  return at >= 0 ? at / size : -((-at + size - 1) / size);
}

// Wrong samples for a flaky read: every 16-bit sample changed, differently on each read, so
// that two wrong reads never agree.
void Garble(std::uint8_t* bytes, std::size_t n, std::uint32_t seed) {
  std::uint32_t x = seed * 2654435761u + 0x9E3779B9u;
  for (std::size_t i = 0; i + 1 < n; i += 2) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The lowest bit is forced on so that the mask is never zero, which would leave a sample
    // unchanged.
    const std::uint16_t flip = static_cast<std::uint16_t>(x | 1);
    bytes[i] ^= static_cast<std::uint8_t>(flip);
    bytes[i + 1] ^= static_cast<std::uint8_t>(flip >> 8);
  }
}

}  // namespace

// The result points into cd_->tracks and is valid only as long as that list is. It is null without
// a sheet, for a negative sector and for one that lies in no track.
const CueTrack* MmcDrive::TrackAt(std::int64_t sector) const {
  if (!cd_ || sector < 0) return nullptr;
  for (const auto& t : cd_->tracks) {
    // The end is exclusive, and the sum is made in 64 bits so that it cannot wrap.
    if (sector >= t.startSector && sector < std::int64_t{t.startSector} + t.sectors) return &t;
  }
  // The first track's pregap, when the sheet holds one, is read as part of it.
  const CueTrack& first = cd_->tracks.front();
  // Callers that subtract startSector get a negative distance here, which leads them to the bytes
  // before the track's fileOffset.
  if (first.pregapStart && sector >= *first.pregapStart && sector < first.startSector)
    return &first;
  return nullptr;
}

// Both ends of a fault's range are included, so first == last marks a single sector.
bool MmcDrive::ReadErrorAt(std::int64_t sector) const {
  for (const Fault& f : spec_.faults) {
    if (f.kind == Fault::Kind::ReadError && sector >= f.first && sector <= f.last) return true;
  }
  return false;
}

// Returns which wrong read of the sector this is, from 1 to f.times, and 0 once it reads
// correctly. Each call uses up one wrong read, so call it once per delivered read. The flaky
// ranges lie end to end in flakyReads: with faults at 100-104 and 200-209, sector 203 has slot 5 +
// 3 = 8.
std::uint32_t MmcDrive::FlakyReadAt(std::int64_t sector) {
  std::uint32_t slot = 0;
  for (const Fault& f : spec_.faults) {
    if (f.kind != Fault::Kind::Flaky) continue;
    if (sector >= f.first && sector <= f.last) {
      std::uint8_t& reads = state_->flakyReads[slot + static_cast<std::uint32_t>(sector - f.first)];
      if (reads >= f.times) return 0;
      return ++reads;
    }
    // Only flaky faults take up slots; the + 1 is there because the range includes its last
    // sector.
    slot += f.last - f.first + 1;
  }
  return 0;
}

void MmcDrive::ReadDiscAudio(std::int64_t sector, std::uint8_t* out) const {
  std::memset(out, 0, kRaw_bytes);
  const CueTrack* t = TrackAt(sector);
  if (!t || !t->audio || file_ < 0) return;  // outside the disc's audio the samples are zero
  // Signed, since a pregap sector lies before startSector and may come out ahead of the file's
  // start; the zeros then stand.
  const std::int64_t at = static_cast<std::int64_t>(t->fileOffset) +
                          (sector - std::int64_t{t->startSector}) * t->sector_bytes;
  if (at < 0) return;
  // Past the BIN's end the disc holds zeros, as a short image's pressing would.
  (void)!::pread(file_, out, kRaw_bytes, static_cast<off_t>(at));
}

ScsiReply MmcDrive::ReadAudioSector(std::uint32_t sector, std::uint8_t* out,
                                    std::uint32_t transferred) {
  // The drive delivers the disc's samples from sector x 588 - offset on: they come from one
  // or two of the disc's sectors, and fail or read wrong as those sectors do.
  const std::int64_t first =
      std::int64_t{sector} * kRaw_bytes - std::int64_t{spec_.readOffset} * kSample_bytes;
  // Counted in samples, sector 100 with a read offset of 30 starts at 58800 - 30 = 58770. That is
  // disc sector 99 with 558 samples to skip, so the last 30 samples of 99 are followed by the
  // first 558 of 100.
  const std::int64_t p0 = SectorOf(first, kRaw_bytes);
  const auto skip = static_cast<std::size_t>(first - p0 * kRaw_bytes);
  const int pieces = skip ? 2 : 1;
  // Every piece is checked before anything is read, so a failing read leaves `out` untouched and
  // uses up no flaky read.
  for (int i = 0; i < pieces; ++i) {
    if (ReadErrorAt(p0 + i)) return MediumError(sense::kUnrecoveredReadError, sector, transferred);
  }
  std::uint8_t two[2 * kRaw_bytes];
  ReadDiscAudio(p0, two);
  if (pieces == 2) ReadDiscAudio(p0 + 1, two + kRaw_bytes);
  std::memcpy(out, two + skip, kRaw_bytes);
  for (int i = 0; i < pieces; ++i) {
    const std::int64_t p = p0 + i;
    const std::uint32_t wrongRead = FlakyReadAt(p);
    if (!wrongRead) continue;
    // The part of `out` that came from disc sector p. In the example above, sector 99 supplies
    // samples 0 to 29 and sector 100 samples 30 to 587, so a flaky sector spoils only its own
    // share.
    const std::int64_t from = std::max<std::int64_t>(0, p * kRaw_bytes - first);
    const std::int64_t to = std::min<std::int64_t>(kRaw_bytes, (p + 1) * kRaw_bytes - first);
    Garble(out + from, static_cast<std::size_t>(to - from),
           static_cast<std::uint32_t>(p) * 977u + wrongRead * 7919u);
  }
  return Good();
}

// Delivers each sector as main channel data, then C2 bytes, then subchannel, with no gaps between
// sectors. Sectors are checked one at a time, so a request that runs into an unsuitable track
// fails there, after earlier sectors were already copied to the buffer.
ScsiReply MmcDrive::ReadCd(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  // The expected sector type: 1 demands audio, 2 and 3 demand data, and other values are not
  // checked against the track.
  const std::uint8_t expected = (cdb[1] >> 2) & 0x07;
  const std::uint32_t lba = GetBE32(cdb + 2);
  const std::uint32_t count = Get24(cdb + 6);
  const std::uint8_t fields = cdb[9];
  // Subchannel: none, raw P-W (96 bytes), formatted Q (16) or R-W (96).
  const std::uint8_t selection = cdb[10] & 0x07;
  if (selection == 3 || selection > 4) return Check(sense::kInvalidFieldInCdb);
  const std::uint32_t sub_bytes = selection == 0 ? 0 : selection == 2 ? 16 : 96;
  if (!cd_) {
    if (!IsCd()) return Check(sense::kIllegalModeForTrack);  // not a CD
  }
  // C2 data has one error bit for each of the 2352 bytes, 2352 / 8 = 294; the 296-byte form adds
  // two bytes of block error flags.
  const std::uint32_t c2 = (fields & 0x06) == 0x02 ? 294 : (fields & 0x06) == 0x04 ? 296 : 0;
  std::uint32_t done = 0;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t sector = lba + k;
    const CueTrack* track = TrackAt(sector);
    // A sector within the recorded area but in no track is reported differently from one beyond
    // the end.
    if (!track)
      return sector >= Recorded_sectors() ? Check(sense::kLbaOutOfRange)
                                          : Check(sense::kIllegalModeForTrack);
    if (expected == 1 && !track->audio) return Check(sense::kIllegalModeForTrack);
    if ((expected == 2 || expected == 3) && track->audio) return Check(sense::kIllegalModeForTrack);
    std::uint8_t raw[kRaw_bytes] = {};
    if (track->audio) {
      const ScsiReply r = ReadAudioSector(sector, raw, done);
      if (!r.Good()) return r;
    } else {
      if (ReadErrorAt(sector)) return MediumError(sense::kUnrecoveredReadError, sector, done);
      const std::int64_t at = static_cast<std::int64_t>(track->fileOffset) +
                              (std::int64_t{sector} - track->startSector) * track->sector_bytes;
      if (at >= 0) (void)!::pread(file_, raw, track->sector_bytes, static_cast<off_t>(at));
    }
    const std::uint8_t* out = raw;
    std::uint32_t bytes = 0;
    if (track->audio) {
      bytes = (fields & 0xF8) ? kRaw_bytes : 0;
    } else if ((fields & 0xF8) == 0x10) {
      bytes = kUser_bytes;
      // A raw sector starts with 12 bytes of sync and 4 of header, which are skipped to reach the
      // user data. In a track stored without them, the user data is already at the start of `raw`.
      if (track->sector_bytes == kRaw_bytes) out = raw + 16;
    } else if (fields & 0xF8) {
      bytes = kRaw_bytes;
    }
    std::uint32_t total = bytes + c2 + sub_bytes;
    // Tested before copying, so the buffer receives whole sectors only.
    if (done + total > length) return Good(done);  // the caller's buffer is full
    if (bytes) std::memcpy(data + done, out, bytes);
    // C2 is reported as all zeros, even for a sector that a flaky fault has garbled.
    if (c2) std::memset(data + done + bytes, 0, c2);
    if (sub_bytes) Subchannel(sector, selection, data + done + bytes + c2);
    done += total;
  }
  return Good(done);
}

// Shared by READ(10) and READ(12). The whole range is checked before the first byte is copied, so
// a request that crosses into an audio track or past the end delivers nothing.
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
  } else if (std::uint64_t{lba} + count > Readable_sectors()) {
    return Check(sense::kLbaOutOfRange);
  }
  std::uint32_t done = 0;
  // A buffer shorter than the request ends the loop at the last whole sector that fits, and the
  // reply carries the smaller byte count.
  for (std::uint32_t k = 0; k < count && done + kUser_bytes <= length; ++k) {
    const std::uint32_t sector = lba + k;
    for (const Fault& f : spec_.faults) {
      if (f.kind == Fault::Kind::ReadError && sector >= f.first && sector <= f.last) {
        return MediumError(sense::kUnrecoveredReadError, sector, done);
      }
    }
    std::uint8_t* out = data + done;
    // Cleared first, so that whatever a short or failed pread does not fill reads as zeros.
    std::memset(out, 0, kUser_bytes);
    if (cd_) {
      for (const auto& t : cd_->tracks) {
        if (sector >= t.startSector && sector < t.startSector + t.sectors) {
          // Sectors are spaced by the track's stored size, while only the user data is read; a raw
          // track needs 16 more bytes to pass sync and header.
          const std::uint64_t at = t.fileOffset +
                                   std::uint64_t{sector - t.startSector} * t.sector_bytes +
                                   (t.sector_bytes == kRaw_bytes ? 16 : 0);
          (void)!::pread(file_, out, kUser_bytes, static_cast<off_t>(at));
        }
      }
    } else if (file_ >= 0) {
      (void)!::pread(file_, out, kUser_bytes,
                     static_cast<off_t>(std::uint64_t{sector} * kUser_bytes));
    }
    done += kUser_bytes;
  }
  return Good(done);
}

// The block count is 16 bits at byte 7 here, and 32 bits at byte 6 in READ(12).
ScsiReply MmcDrive::Read10(const CommandIo& io) {
  return ReadData(GetBE32(io.cdb + 2), GetBE16(io.cdb + 7), io.data, io.length);
}

ScsiReply MmcDrive::Read12(const CommandIo& io) {
  return ReadData(GetBE32(io.cdb + 2), GetBE32(io.cdb + 6), io.data, io.length);
}

// Reads take their position from their own command, so there is no head position to keep.
ScsiReply MmcDrive::Seek(const CommandIo&) { return Good(); }

}  // namespace simdrive
