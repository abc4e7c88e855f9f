// SPDX-License-Identifier: GPL-3.0-or-later
// What the medium holds: READ DISC INFORMATION, READ TRACK INFORMATION, READ TOC/PMA/ATIP,
// READ CAPACITY, READ FORMAT CAPACITIES, READ DVD STRUCTURE, READ SUB-CHANNEL.

#include <cstring>
#include <vector>

#include "simdrive/MmcCommon.h"
#include "simdrive/MmcDrive.h"

namespace simdrive {

using namespace mmc;

// Fills a 34-byte block from one of three sources: the loaded CD image (cd_), the formatted flag
// of an overwritable medium, or the track list in the shared state. The code after the three
// branches reads just the locals they set, so a new kind of medium needs a branch, not a new
// layout.
ScsiReply MmcDrive::ReadDiscInformation(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  if ((cdb[1] & 0x07) != 0)
    return Check(sense::kInvalidFieldInCdb);  // standard disc information only
  std::vector<std::uint8_t> d(34, 0);
  // The length field does not count its own two bytes: 34 - 2 = 32.
  PutBE16(&d[0], 32);
  std::uint8_t status = 0, sessionState = 0;
  std::uint32_t sessions = 1, firstInLast = 1, lastInLast = 1;
  if (cd_) {
    status = 2;
    sessionState = 3;
    sessions = cd_->lastSessionStart ? 2 : 1;
    lastInLast = cd_->tracks.back().number;
    firstInLast = cd_->tracks.front().number;
    // Finds the first track of the last session. With tracks 1 to 10 in session 1 and track 11 in
    // session 2, firstInLast becomes 11; without a match it keeps the disc's first track.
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
    // A closed track whose session number is above closedSessions lies in a session still open.
    // The test for closedTracks > 0 must come first, or the index would wrap below zero.
    const bool openSessionHasTracks =
        state_->closedTracks > 0 &&
        state_->tracks[state_->closedTracks - 1].session > state_->closedSessions;
    // Session state: 3 complete, 1 incomplete (open and already holding a closed track), 0 empty.
    sessionState = state_->status == DiscStatus::Complete ? 3 : openSessionHasTracks ? 1 : 0;
    // Counts the open session too: with closedSessions at 1, an appendable disc reports 2 sessions
    // and a complete one 1.
    sessions = state_->closedSessions + (state_->status == DiscStatus::Complete ? 0 : 1);
    lastInLast = TrackCount();
    // Stands when the last session has no closed track yet: the incomplete track is then both its
    // first and its last.
    firstInLast = lastInLast;
    for (std::uint32_t t = 0; t < state_->closedTracks; ++t) {
      if (state_->tracks[t].session == sessions) {
        firstInLast = t + 1;
        break;
      }
    }
  }
  // Bit 4 is erasable, bits 2-3 the session state, bits 0-1 the disc status. An erasable,
  // appendable disc with a closed track in its open session gives 0x10 | 0x04 | 0x01 = 0x15.
  d[2] = static_cast<std::uint8_t>((IsErasable() ? 0x10 : 0) | (sessionState << 2) | status);
  d[3] = cd_ ? cd_->tracks.front().number : 1;
  d[4] = static_cast<std::uint8_t>(sessions);
  d[5] = static_cast<std::uint8_t>(firstInLast);
  d[6] = static_cast<std::uint8_t>(lastInLast);
  d[7] = 0x20;                                              // unrestricted use
  if (IsOverwritable() && state_->formatted) d[7] |= 0x03;  // background format complete
  d[8] = cd_ && cd_->lastSessionStart ? 0x20 : 0x00;  // CD-ROM XA for CD-Extra, else CD-DA/CD-ROM
  // High byte of the session count; byte 4 above holds the low one.
  d[9] = static_cast<std::uint8_t>(sessions >> 8);
  // All ones means there is no such address, as on a complete disc. A DVD that can still be
  // written overwrites both fields with plain sector numbers, while a writable CD gets them as
  // minute, second and frame.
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

// Works in two steps: first the address in the CDB is resolved to a 1-based track index, then that
// track is described. Both steps tell the media apart in the same order (image, overwritable,
// closed track, open track), and must stay in step so that the index means the same track in each.
ScsiReply MmcDrive::ReadTrackInformation(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  const std::uint8_t addressType = cdb[1] & 0x03;
  const std::uint32_t number = GetBE32(cdb + 2);
  const std::uint32_t count = TrackCount();
  std::uint32_t track = 0;  // 1-based index into the disc's tracks
  if (addressType == 1) {
    // 0xFF asks for the incomplete track, which comes last in the count. Media without one refuse
    // the request.
    if (number == 0xFF) {
      if (cd_ || IsOverwritable() || state_->status == DiscStatus::Complete)
        return Check(sense::kInvalidFieldInCdb);
      track = count;
    } else {
      // An image's tracks may start at a number other than 1. If the first is 3, number 5 becomes
      // index 5 - 3 + 1 = 3. The range check comes before the subtraction, so the unsigned result
      // cannot wrap.
      const std::uint32_t first = cd_ ? cd_->tracks.front().number : 1;
      if (number < first || number >= first + count) return Check(sense::kInvalidFieldInCdb);
      track = number - first + 1;
    }
  } else if (addressType == 0) {
    // Looks for the track whose range holds the sector; the end is exclusive, so the sector at
    // start + size belongs to the next track. An address in no track leaves track at 0 and is
    // refused below.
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
        // For this lookup the open track reaches to the end of the medium, even if a smaller size
        // has been reserved for it.
        size = state_->capacity - start;
      }
      if (number >= start && number < start + size) track = t;
    }
    if (track == 0) return Check(sense::kInvalidFieldInCdb);
  } else {
    return Check(sense::kInvalidFieldInCdb);
  }
  std::vector<std::uint8_t> d(48, 0);
  PutBE16(&d[0], 46);
  std::uint32_t start = 0, size = 0, nwa = 0, free_blocks = 0, lastRecorded = 0, session = 1;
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
    // Unformatted, the whole medium is free and the next writable address is valid, with nwa left
    // at 0. Once formatted there is no single append point, so both are withdrawn.
    free_blocks = state_->formatted ? 0 : state_->capacity;
    nwaValid = !state_->formatted;
    // recordedEnd is one past the last sector written; the test keeps 0 from wrapping to
    // 0xFFFFFFFF.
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
    free_blocks = Free_sectors();
    // A reservation sets the track's size; without one the track takes the rest of the medium.
    size = state_->reserved_sectors ? state_->reserved_sectors : state_->capacity - start;
    blank = nwa == start;
    // The low four bits of byte 2 in the write parameters page are the write type, where 0 is
    // packet/incremental. An open DVD track counts as incremental whatever the page says.
    incremental = (state_->writePage[2] & 0x0F) == 0 || IsDvd();
    session = state_->closedSessions + 1;
    // 0 stands for nothing recorded and leaves bit 0x02 of byte 7 clear. With start 0 and nwa 500,
    // the last recorded sector is 499.
    lastRecorded = nwa > start ? nwa - 1 : 0;
    d[2] = static_cast<std::uint8_t>(track);
  }
  d[3] = static_cast<std::uint8_t>(session);
  d[5] = trackMode;
  // An empty, incremental open track gives 0x40 | 0x20 | 0x01 = 0x61.
  d[6] = static_cast<std::uint8_t>((blank ? 0x40 : 0) | (incremental ? 0x20 : 0) | dataMode);
  d[7] = static_cast<std::uint8_t>((nwaValid ? 0x01 : 0) | (lastRecorded ? 0x02 : 0));
  PutBE32(&d[8], start);
  PutBE32(&d[12], nwaValid ? nwa : 0);
  PutBE32(&d[16], free_blocks);
  PutBE32(&d[20], IsDvd() ? kDvdBlock_sectors : 0);
  PutBE32(&d[24], size);
  PutBE32(&d[28], lastRecorded);
  return Deliver(d, data, length, GetBE16(cdb + 7));
}

// CD-Text is answered first, straight from cdText_. For the other formats the tracks are gathered
// into one list with a lead-out address, and the formats then work from that list without asking
// which medium it came from.
ScsiReply MmcDrive::ReadToc(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  const bool msf = cdb[1] & 0x02;
  std::uint8_t format = cdb[2] & 0x0F;
  // Looked at when byte 2 holds format 0. The top two bits can name formats 1 to 3: 0x80 becomes
  // 2, the full TOC.
  if (format == 0 && (cdb[9] & 0xC0)) format = cdb[9] >> 6;  // the older place of the format
  const std::uint8_t from = cdb[6];
  if (format == 5) {  // CD-Text from the lead-in
    if (cdText_.empty()) return Check(sense::kInvalidFieldInCdb);
    std::vector<std::uint8_t> d(4, 0);
    d.insert(d.end(), cdText_.begin(), cdText_.end());
    PutBE16(&d[0], static_cast<std::uint32_t>(d.size() - 2));
    return Deliver(d, data, length, GetBE16(cdb + 7));
  }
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
      if (!state_->formatted) return Check(sense::kInvalidFieldInCdb);
      // An overwritable medium shows a single data track from sector 0, ending where the highest
      // write ended.
      entries.push_back({1, 0x04, 1, 0});
      leadOut = state_->recordedEnd;
    } else {
      // The incomplete track is not listed, so a disc that holds nothing but an open track is
      // refused below like a blank one.
      for (std::uint32_t t = 0; t < state_->closedTracks; ++t)
        entries.push_back({static_cast<std::uint8_t>(t + 1), 0x04,
                           static_cast<std::uint8_t>(state_->tracks[t].session),
                           state_->tracks[t].start});
      leadOut = Recorded_sectors();
    }
    if (entries.empty())
      return Check(sense::kInvalidFieldInCdb);  // a blank disc has no table of contents
  }
  std::vector<std::uint8_t> d(4, 0);
  // Appends one 8-byte track descriptor. The high nibble 1 says the entry gives a position, the
  // low nibble is the control, so a data track has 0x14. The address follows the MSF bit of the
  // CDB.
  auto put8 = [&](std::uint8_t control, std::uint8_t number, std::uint32_t lba) {
    std::uint8_t e[8] = {0, static_cast<std::uint8_t>(0x10 | control), number, 0};
    PutAddress(e + 4, lba, msf);
    d.insert(d.end(), e, e + 8);
  };
  if (format == 0) {
    // Starting track 0xAA asks for the lead-out alone: no track number reaches it, so the loop
    // below adds nothing. With tracks 1 to 3, starting at 2 returns 2, 3 and the lead-out, while
    // the header still names 1 and 3.
    if (from > entries.back().number && from != 0xAA) return Check(sense::kInvalidFieldInCdb);
    for (const auto& e : entries) {
      if (e.number >= from) put8(e.control, e.number, e.start);
    }
    put8(entries.back().control, 0xAA, leadOut);
    d[2] = entries.front().number;
    d[3] = entries.back().number;
  } else if (format == 1) {  // session information: the first track of the last session
    // Relies on the list being in session order, so that the last entry belongs to the last
    // session.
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
    // Appends one 11-byte full TOC descriptor. Its addresses are written as minute, second and
    // frame whatever the MSF bit says.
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
      // The last session ends at the disc's lead-out; an earlier one ends a session gap before the
      // first track of the next.
      std::uint32_t sessionEnd = leadOut;
      for (const auto& e : entries) {
        if (e.session == s + 1) {
          sessionEnd = e.start - kSessionGap_sectors;
          break;
        }
      }
      std::uint8_t msf_bytes[4];
      const std::uint8_t discType = cd_ && cd_->lastSessionStart ? 0x20 : 0x00;
      // A0 carries the first track number and the disc type where other points carry an address,
      // A1 the last track number, and A2 the start of the session's lead-out.
      put11(s, in.front().control, 0xA0, in.front().number, discType, 0);
      put11(s, in.back().control, 0xA1, in.back().number, 0, 0);
      PutMsf(msf_bytes, sessionEnd);
      put11(s, in.back().control, 0xA2, msf_bytes[1], msf_bytes[2], msf_bytes[3]);
      for (const auto& e : in) {
        PutMsf(msf_bytes, e.start);
        put11(s, e.control, e.number, msf_bytes[1], msf_bytes[2], msf_bytes[3]);
      }
      if (s < sessions) {  // B0: where the next session's program area starts
        // Adding the gap back gives the start of the next session's first track. The entry is
        // built by hand because put11 leaves bytes 4 to 6 zero, and this address belongs there.
        PutMsf(msf_bytes, sessionEnd + kSessionGap_sectors);
        const std::uint8_t e[11] = {s, 0x54, 0,    0xB0, msf_bytes[1], msf_bytes[2], msf_bytes[3],
                                    1, 0x4F, 0x3B, 0x47};
        d.insert(d.end(), e, e + 11);
      }
    }
    // Here the header holds the first and last session numbers, not track numbers.
    d[2] = 1;
    d[3] = sessions;
  } else {
    return Check(sense::kInvalidFieldInCdb);
  }
  // Set last, when the size is known. One track plus the lead-out in format 0 is 4 + 8 + 8 = 20
  // bytes, so the field says 18.
  PutBE16(&d[0], static_cast<std::uint32_t>(d.size() - 2));
  return Deliver(d, data, length, GetBE16(cdb + 7));
}

// Reports the address of the last sector, not a count: 1000 sectors give 999. ReadDrive and
// Drive_bytes in Interpose.cpp add the one back to find the device's size. A formatted
// overwritable medium reports its full capacity, however little has been written; other media
// report what is recorded.
ScsiReply MmcDrive::ReadCapacity(const CommandIo& io) {
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  std::vector<std::uint8_t> d(8, 0);
  const std::uint32_t sectors =
      IsOverwritable() && state_->formatted ? state_->capacity : Recorded_sectors();
  PutBE32(&d[0], sectors ? sectors - 1 : 0);
  PutBE32(&d[4], kUser_bytes);
  return Deliver(d, data, length, 8);
}

ScsiReply MmcDrive::ReadFormatCapacities(const CommandIo& io) {
  // With the tray closed and no disc in it, the answer is a descriptor saying so.
  if (!DiscReadable() && (state_->trayOpen || state_->discPresent)) return NotReady();
  const std::uint8_t* cdb = io.cdb;
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  std::vector<std::uint8_t> d(4, 0);
  // Appends one 8-byte capacity descriptor. The parameter has room for 24 bits; the type byte
  // keeps the format type in its upper six bits, which is why the callers below shift it by 2.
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
    descriptor(0xFFFFFFFF, 0x03, kUser_bytes);  // no medium present
  } else {
    const auto p = static_cast<Profile>(state_->profile);
    // Overwritable media keep this in their own flag; for the others a disc that is no longer
    // blank counts as formatted.
    const bool formatted =
        IsOverwritable() ? state_->formatted != 0 : state_->status != DiscStatus::Blank;
    // Current/maximum capacity: 1 unformatted or blank, 2 formatted.
    descriptor(state_->capacity, formatted ? 0x02 : 0x01, kUser_bytes);
    if (p == Profile::DvdPlusRw) descriptor(state_->capacity, 0x26 << 2, 0);
    if (p == Profile::DvdRwSequential || p == Profile::DvdRwOverwrite) {
      descriptor(state_->capacity, 0x10 << 2, kDvdBlock_sectors);  // full format
      descriptor(state_->capacity, 0x15 << 2, kDvdBlock_sectors);  // quick format
    }
    if (p == Profile::CdRw) descriptor(state_->capacity, 0x10 << 2, 32);
  }
  // Length of the descriptors without the 4-byte header: a DVD-RW has the current capacity and two
  // format types, 3 * 8 = 24.
  d[3] = static_cast<std::uint8_t>(d.size() - 4);
  return Deliver(d, data, length, GetBE16(cdb + 7));
}

// The format code is in byte 7 of this CDB and the allocation length in bytes 8-9, one byte later
// than in the other commands here. A format that the medium's family does not have falls through
// the tests to the kInvalidFieldInCdb check near the end.
ScsiReply MmcDrive::ReadDvdStructure(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  if (!IsDvd()) return Check(sense::kCannotReadIncompatibleFormat);
  const std::uint8_t format = cdb[7];
  const auto profile = static_cast<Profile>(state_->profile);
  const bool minus = profile == Profile::DvdR || profile == Profile::DvdRDl ||
                     profile == Profile::DvdRwSequential || profile == Profile::DvdRwOverwrite;
  const bool plus = profile == Profile::DvdPlusR || profile == Profile::DvdPlusRw;
  auto structure = [&](std::size_t bytes, auto fill) {
    std::vector<std::uint8_t> d(4 + bytes, 0);
    PutBE16(&d[0], static_cast<std::uint32_t>(d.size() - 2));
    fill(d.data() + 4);
    return Deliver(d, data, length, GetBE16(cdb + 8));
  };
  if (format == 0x01)  // copyright: no protection, all regions
    return structure(4, [](std::uint8_t*) {});
  if (format == 0x0E && minus) {  // pre-recorded information: the disc maker's field
    return structure(24, [](std::uint8_t* f) {
      f[0] = 1;   // field ID 1: application code, disc physical code, last address
      f[8] = 2;   // field ID 2: opc
      f[16] = 3;  // field ID 3: manufacturer ID, first part
      std::memcpy(f + 17, "MERIVOX", 6);
    });
  }
  if (format == 0x11 && plus) {  // ADIP information: disc and manufacturer IDs, media type
    return structure(256, [&](std::uint8_t* f) {
      f[0] = profile == Profile::DvdPlusR ? 0xA1 : 0x92;  // book type and version
      f[1] = 0x0F;                                        // 120 mm, maximum rate not specified
      f[2] = 0x01;                                        // one layer, recordable
      // Eight bytes with the closing zero, filling f[19] to f[26], so that the media type ID
      // follows at once at f[27].
      std::memcpy(f + 19, "MERIVOX\0", 8);                // disc manufacturer ID
      std::memcpy(f + 27, "SIM", 3);                      // media type ID
    });
  }
  if (format == 0xFF) {  // the structures this medium offers
    return structure(4 * 3, [&](std::uint8_t* f) {
      const std::uint8_t offered[] = {0x00, 0x01, static_cast<std::uint8_t>(plus ? 0x11 : 0x0E)};
      for (int i = 0; i < 3; ++i) {
        f[i * 4] = offered[i];
        f[i * 4 + 1] = 0x40;  // readable with READ DVD STRUCTURE
        PutBE16(f + i * 4 + 2, offered[i] == 0x11 ? 256 + 4 : offered[i] == 0x0E ? 28 : 8);
      }
    });
  }
  if (format != 0x00) return Check(sense::kInvalidFieldInCdb);
  std::vector<std::uint8_t> d(4 + 17, 0);
  PutBE16(&d[0], static_cast<std::uint32_t>(d.size() - 2));
  const auto p = static_cast<Profile>(state_->profile);
  const std::uint8_t book = p == Profile::DvdR || p == Profile::DvdRDl                      ? 0x2
                            : p == Profile::DvdRwSequential || p == Profile::DvdRwOverwrite ? 0x3
                            : p == Profile::DvdPlusRw                                       ? 0x9
                            : p == Profile::DvdPlusR                                        ? 0xA
                                                                                            : 0x0;
  // The book type goes into the high nibble, with the version left at 0: a DVD-R gives 0x20.
  d[4] = static_cast<std::uint8_t>(book << 4);
  d[5] = 0x02;  // 120 mm, 10.08 Mbit/s
  d[6] =
      static_cast<std::uint8_t>((p == Profile::DvdRDl ? 0x20 : 0x00) | 0x02);  // layers, recordable
  // First and last physical sector of the data area, which starts at 0x030000 where logical sector
  // 0 lies. The end follows from the capacity, not from what is recorded: 1000 sectors end at
  // 0x0303E7.
  PutBE32(&d[8], 0x030000);
  PutBE32(&d[12], 0x030000 + state_->capacity - 1);
  return Deliver(d, data, length, GetBE16(cdb + 8));
}

}  // namespace simdrive
