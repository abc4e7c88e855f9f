// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/read/InfoFileFields.h"

#include <cstdio>

#include "dvda/AmgIfoFormat.h"
#include "dvda/AtsIfoFormat.h"
#include "dvda/PackFormat.h"
#include "dvda/SappFormat.h"

namespace dvda {

namespace {

// Turns a byte offset within an information file into a readable field name, so that a mismatch
// can be reported by what it hits. Each of the three name functions first searches a table of
// header fields at fixed offsets, then works out by division which repeated entry the offset falls
// in and by remainder which part of that entry. An offset that matches neither is called unused
// bytes. Where then joins such a name to the file and sector for the message. Nothing here reads
// file contents or keeps state.
struct Field {
  size_t offset;
  size_t bytes;
  const char* name;
};

// The first field whose half-open range [offset, offset + bytes) holds the byte wins, so the
// tables need no sorting. Null means a gap between fields, which the callers take as the sign to
// try the repeated entries.
const char* Lookup(const Field* fields, size_t count, size_t offset) {
  for (size_t i = 0; i < count; ++i)
    if (offset >= fields[i].offset && offset < fields[i].offset + fields[i].bytes)
      return fields[i].name;
  return nullptr;
}

// The number is printed as given, so callers pass it counted from 1. Text beyond the 96-byte
// buffer would be cut off, not overrun it.
std::string Numbered(const char* what, size_t number, const char* part) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %zu %s", what, number, part);
  return text;
}

constexpr Field kAmgHeader[] = {
    {0x000, 12, "signature"},
    {amg::kLastSectorOfManager, 4, "last sector of the manager"},
    {amg::kLastSectorOfIfo, 4, "last sector of the information file"},
    {amg::kVersion, 2, "version"},
    {amg::kVolumeCount, 2, "volume count"},
    {amg::kVolumeNumber, 2, "volume number"},
    {amg::kSideId, 1, "side"},
    {amg::kFlag2F, 1, "flags"},
    {amg::kTitleSetCount, 2, "title set count"},
    {amg::kLastByteOfHeader, 4, "last byte of the header"},
    {amg::kTableSector, 4, "title set table sector"},
    {amg::kTableCopySector, 4, "title set table copy sector"},
};

// Title record fields are listed here too, since they sit at fixed offsets. The timing and sector
// entries are left to TitleSetFieldName, because where they end depends on the track count.
constexpr Field kAtsHeader[] = {
    {0x000, 12, "signature"},
    {ats::kLastSectorOfTitleSet, 4, "last sector of the title set"},
    {ats::kLastSectorOfIfo, 4, "last sector of the information file"},
    {ats::kVersion, 2, "version"},
    {ats::kLastByteOfHeader, 4, "last byte of the header"},
    {ats::kFirstAobSector, 4, "first audio object sector"},
    {ats::kTitleTableSector, 4, "title table sector"},
    {ats::kAudioAttributes, 6, "audio attributes"},
    {ats::kDownmixTable, 16, "downmix table"},
    {ats::kTitleCount, 2, "title count"},
    {ats::kLastByteOfTable, 4, "last byte of the title table"},
    {ats::kTitleFlags, 1, "title flags"},
    {ats::kTitleRecordOffset, 4, "title record offset"},
    {ats::kTrackCountA, 2, "track count"},
    {ats::kTitlePlayingTime, 4, "title playing time"},
    {ats::kTimingTableOffset, 4, "timing table offset"},
    {ats::kSectorTableOffset, 2, "sector table offset"},
};

constexpr Field kSappHeader[] = {
    {0x00, 12, "signature"},
    {sapp::kTrackCount, 2, "track count"},
    {sapp::kVersion, 2, "version"},
};

}  // namespace

std::string ManagerFieldName(size_t offset) {
  if (const char* name = Lookup(kAmgHeader, std::size(kAmgHeader), offset)) return name;
  for (size_t base : {amg::kTable, amg::kTableCopy}) {
    if (offset < base || offset >= base + amg::kTableSector_bytes) continue;
    const char* table = base == amg::kTable ? "title set table" : "title set table copy";
    // Moves an offset in the copy to the same place in the first table, so that kEntries and the
    // entry arithmetic serve both.
    const size_t at = offset - base + amg::kTable;
    if (at < amg::kEntries) return std::string(table) + " header";
    const size_t entry = (at - amg::kEntries) / amg::kEntry_bytes;
    const size_t within = (at - amg::kEntries) % amg::kEntry_bytes;
    // Nine entries, one for each possible title set. Byte 3 of the third entry gives entry 2 and
    // within 3, hence "title set 3 playing time"; bytes past the ninth entry are unused.
    if (entry < 9) {
      const char* part = within < 2    ? "tag and track count"
                         : within < 8  ? "playing time"
                         : within < 10 ? "number"
                                       : "first sector";
      return std::string(table) + ", " + Numbered("title set", entry + 1, part);
    }
    return std::string(table) + ", unused bytes";
  }
  return "unused bytes";
}

std::string TitleSetFieldName(size_t offset, size_t tracks) {
  if (const char* name = Lookup(kAtsHeader, std::size(kAtsHeader), offset)) return name;
  // The sector entries are taken to follow the last timing entry directly, so a wrong `tracks`
  // would misname everything from here on. With 0 tracks both ranges are empty and the offset
  // falls through to unused bytes.
  const size_t timingEnd = ats::kTimingTable + ats::kTimingEntry_bytes * tracks;
  if (offset >= ats::kTimingTable && offset < timingEnd) {
    const size_t within = (offset - ats::kTimingTable) % ats::kTimingEntry_bytes;
    const char* part = within < 6    ? "flags and number"
                       : within < 10 ? "start time"
                       : within < 14 ? "duration"
                                     : "reserved bytes";
    return Numbered("track", (offset - ats::kTimingTable) / ats::kTimingEntry_bytes + 1, part);
  }
  if (offset >= timingEnd && offset < timingEnd + ats::kSectorEntry_bytes * tracks) {
    const size_t within = (offset - timingEnd) % ats::kSectorEntry_bytes;
    const char* part = within < 4 ? "sector entry marker" : within < 8 ? "first pack" : "last pack";
    return Numbered("track", (offset - timingEnd) / ats::kSectorEntry_bytes + 1, part);
  }
  return "unused bytes";
}

std::string PlayPointerFieldName(size_t offset) {
  if (const char* name = Lookup(kSappHeader, std::size(kSappHeader), offset)) return name;
  // The offset counts from the start of one block, not of the file, and entries are recognised up
  // to kMaxTracks whether or not they are filled.
  if (offset >= sapp::kEntries && offset < sapp::kEntries + sapp::kEntry_bytes * sapp::kMaxTracks) {
    const size_t within = (offset - sapp::kEntries) % sapp::kEntry_bytes;
    // The comparisons must stay in ascending order, as each one relies on the earlier ones having
    // failed.
    const char* part = within < sapp::kEntryStartPts      ? "group and track"
                       : within < sapp::kEntryDuration    ? "start time"
                       : within < sapp::kEntryFlags       ? "duration"
                       : within < sapp::kEntryFlags + 4   ? "flags and format"
                       : within < sapp::kEntryFirstSector ? "reserved bytes"
                       : within < sapp::kEntryLastSector  ? "first sector"
                                                          : "last sector";
    return Numbered("entry", (offset - sapp::kEntries) / sapp::kEntry_bytes + 1, part);
  }
  return "unused bytes";
}

std::string Where(const std::string& file, size_t offset, const std::string& field) {
  char text[64];
  // The sector counts from the file's start: byte 5000 lies in sector 2, as 5000 / 2048 rounds
  // down. File and field are joined outside the buffer, so their length is not limited by it.
  std::snprintf(text, sizeof text, ", sector %zu, ", offset / pack::kPack_bytes);
  return file + text + field;
}

}  // namespace dvda
