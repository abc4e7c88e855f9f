// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/read/FileSetReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "base/ByteOrder.h"
#include "dvda/AmgIfoFormat.h"
#include "dvda/AmgIfoWriter.h"
#include "dvda/AtsIfoFormat.h"
#include "dvda/AtsIfoWriter.h"
#include "dvda/FileSet.h"
#include "dvda/SampleOrder.h"
#include "dvda/SappFormat.h"
#include "dvda/SappWriter.h"
#include "dvda/read/InfoFileFields.h"
#include "dvda/read/PackLayout.h"
#include "dvda/read/PackParser.h"

namespace dvda {

namespace {

// Reads a DVD-Audio file set back and checks it against itself. Open reads the manager, then each
// title set's information file, from which ReadTitleSetInfo derives the format, the packs and the
// length of every track. The checks that follow rebuild the tables with the engine's own writers
// and compare them with the bytes on the disc. What prevents the set from being understood ends
// Open with an error, while a mere disagreement is noted through Problem and reading goes on. The
// checks rest on titleSets_, so it must be complete before they run.
constexpr const char* kManager = kManagerFileName;
constexpr const char* kManagerBackup = kManagerBackupFileName;
constexpr const char* kPlayPointers = kPlayPointerFileName;
// The audio format of a title set's attribute codes, or false for one the engine does not write.
bool FormatOfCodes(const uint8_t* attributes, AudioFormat* format) {
  const uint8_t word = attributes[2];
  const uint8_t frequency = attributes[3];
  const uint8_t assignment = attributes[4];
  uint32_t bits = 0;
  // The codes are looked up by encoding each candidate and comparing, so no second table has to be
  // kept in step with the writer's. A code that matches no candidate leaves 0, which is refused
  // below.
  for (uint32_t b : {16u, 20u, 24u})
    if (pack::WordLengthCode(b) == word) bits = b;
  uint32_t rate = 0;
  for (uint32_t r : {44100u, 48000u, 88200u, 96000u, 176400u, 192000u})
    if (pack::SamplingFrequencyCode(r) == frequency) rate = r;
  const uint32_t channels = assignment == pack::ChannelAssignmentCode(1)   ? 1
                            : assignment == pack::ChannelAssignmentCode(2) ? 2
                                                                           : 0;
  if (bits == 0 || rate == 0 || channels == 0) return false;
  *format = MakeAudioFormat(rate, bits, channels);
  return true;
}

// Both values are passed as unsigned long long, so a format may only use conversions of that size,
// such as %llu or %02llX. A format with one conversion simply leaves b unused, and text beyond 159
// characters is cut off.
std::string Text(const char* format, uint64_t a, uint64_t b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return text;
}

// The whole of a small file, or false with the reason.
bool ReadWhole(FileSetSource& source, const std::string& name, size_t expected_bytes,
               std::vector<uint8_t>* bytes, std::string* error) {
  std::string why;
  auto file = source.Open(name, &why);
  if (!file) {
    *error = name + ": " + why;
    return false;
  }
  // The size must match exactly, neither shorter nor longer. On success callers can therefore use
  // any offset below expected_bytes without checking it again.
  if (file->Size_bytes() != expected_bytes) {
    *error =
        name + ", size: " + Text("%llu bytes, expected %llu", file->Size_bytes(), expected_bytes);
    return false;
  }
  bytes->assign(expected_bytes, 0);
  const size_t got = file->ReadAt(0, bytes->data(), expected_bytes);
  if (got != expected_bytes) {
    *error = name + ", sector " + std::to_string(got / pack::kPack_bytes) + ": cannot be read";
    return false;
  }
  return true;
}

// The first byte at which `actual` differs from `expected`, or -1.
long FirstDifference(const uint8_t* actual, const uint8_t* expected, size_t bytes) {
  // The offset found serves both to name the field and to print the two bytes, so callers report
  // the first difference only, not every one.
  for (size_t i = 0; i < bytes; ++i)
    if (actual[i] != expected[i]) return static_cast<long>(i);
  return -1;
}

// The printed offset is the place within a 2048-byte sector, not within the file: offset 2060 is
// shown as 0x00C.
std::string ByteDifference(const std::string& where, size_t offset, uint8_t actual,
                           uint8_t expected) {
  char text[128];
  std::snprintf(text, sizeof text, ": byte 0x%03zX is 0x%02X, the tables imply 0x%02X",
                offset % 2048, actual, expected);
  return where + text;
}

std::string Numbered(uint32_t track, const char* field) {
  return "track " + std::to_string(track) + " " + field;
}

}  // namespace

uint32_t FileSetReader::TrackCount() const {
  uint32_t count = 0;
  for (const ReadTitleSet& set : titleSets_) count += static_cast<uint32_t>(set.tracks.size());
  return count;
}

// Returns null with the reason in `error` when a file the rest depends on cannot be used. A
// returned reader may still carry problems, so a non-null result does not mean that the set agrees
// with itself.
std::unique_ptr<FileSetReader> FileSetReader::Open(std::unique_ptr<FileSetSource> source,
                                                   std::string* error) {
  if (!source) return nullptr;  // the source's own error stands
  std::unique_ptr<FileSetReader> set(new FileSetReader());
  set->source_ = std::move(source);

  std::vector<uint8_t> amg;
  if (!ReadWhole(*set->source_, kManager, amg::kFile_bytes, &amg, error)) return nullptr;
  if (std::memcmp(amg.data(), amg::kSignature, 12) != 0) {
    *error = Where(kManager, 0, "signature") + ": not a DVD-Audio manager";
    return nullptr;
  }
  // The count decides how many title set files are read, so it is checked before the loop uses it.
  const uint32_t m = base::GetBE16(amg.data() + amg::kTitleSetCount);
  if (m < 1 || m > 9) {
    *error =
        Where(kManager, amg::kTitleSetCount, "title set count") + Text(": %llu, not 1 to 9", m);
    return nullptr;
  }
  for (uint32_t g = 1; g <= m; ++g)
    if (!set->ReadTitleSetInfo(g, error)) return nullptr;
  const std::string extra = TitleSetIfoName(m + 1);
  if (set->source_->Exists(extra)) set->Problem(extra + ": a title set the manager does not list");

  // CheckManager and CheckPlayPointers rebuild tables that cover all title sets, which is why they
  // wait until the last one has been read.
  set->CheckManager(amg);
  set->CheckPlayPointers();
  for (const ReadTitleSet& ts : set->titleSets_) set->CheckAudioFiles(ts);
  if (set->source_->HasSectors()) set->CheckSectors();
  return set;
}

// Works in three steps: the recorded table values are read, the track lengths are derived from the
// durations, and the places those lengths imply are compared with the recorded ones. The title set
// is added to titleSets_ only at the end, so a failed one leaves nothing behind there.
bool FileSetReader::ReadTitleSetInfo(uint32_t g, std::string* error) {
  const std::string name = TitleSetIfoName(g);
  std::vector<uint8_t> ifo;
  if (!ReadWhole(*source_, name, ats::kFile_bytes, &ifo, error)) return false;
  const uint8_t* b = ifo.data();
  if (std::memcmp(b, ats::kSignature, 12) != 0) {
    *error = Where(name, 0, "signature") + ": not a DVD-Audio title set";
    return false;
  }
  if (base::GetBE16(b + ats::kTitleCount) != 1) {
    *error = Where(name, ats::kTitleCount, "title count") +
             Text(": %llu, expected 1", base::GetBE16(b + ats::kTitleCount));
    return false;
  }
  // The count is needed to find the sector table, which starts right after t timing entries. It is
  // therefore checked before any offset is computed from it, and its second copy must agree.
  const uint32_t t = b[ats::kTrackCountA];
  if (t < 1 || t > 99 || b[ats::kTrackCountB] != t) {
    *error = Where(name, ats::kTrackCountA, "track count") +
             Text(": %llu and %llu, not twice the same count of 1 to 99", t, b[ats::kTrackCountB]);
    return false;
  }
  const uint8_t* attributes = b + ats::kAudioAttributes;
  ReadTitleSet set;
  set.number = g;
  if (!FormatOfCodes(attributes, &set.format)) {
    *error = Where(name, ats::kAudioAttributes, "audio attributes") +
             Text(": word length code 0x%02llX, sampling frequency code 0x%02llX", attributes[2],
                  attributes[3]) +
             Text(
                 ", channel assignment 0x%02llX; not a format this program writes (44.1 to 192 "
                 "kHz, 16, 20 or 24 bits, mono or stereo)",
                 attributes[4]);
    return false;
  }
  const pack::PackLayout layout(set.format);
  const uint64_t frameBytes = set.format.SampleFrame_bytes();

  TitleSetTracks placements;
  const uint8_t* timing = b + ats::kTimingTable;
  const uint8_t* sectors = timing + ats::kTimingEntry_bytes * t;
  std::vector<FrameRange> ranges;
  for (uint32_t i = 0; i < t; ++i) {
    const uint8_t* e = timing + ats::kTimingEntry_bytes * i;
    const uint8_t* s = sectors + ats::kSectorEntry_bytes * i;
    ReadTrack track;
    track.number = i + 1;
    track.startPts_90kHz = base::GetBE32(e + 6);
    track.duration_90kHz = base::GetBE32(e + 10);
    track.firstPack = base::GetBE32(s + 4);
    track.lastPack = base::GetBE32(s + 8);
    FrameRange range;
    // A duration may leave more than one possible frame count, hence a range. When it fits none,
    // the range is narrowed to a single value so that the track still has a count to go on with.
    if (!layout.DurationFrames(track.duration_90kHz, &range.lowest, &range.highest)) {
      Problem(Where(name, static_cast<size_t>(e + 10 - b), Numbered(i + 1, "duration")) +
              Text(": %llu ticks is no whole number of sample frames", track.duration_90kHz));
      range.highest = range.lowest;
    }
    ranges.push_back(range);
    // These are the values as recorded, not as recomputed. The rebuild further down uses them, so
    // a misplaced track is reported by the comparison of places and not a second time as a
    // differing byte.
    placements.push_back(
        {track.startPts_90kHz, track.duration_90kHz, track.firstPack, track.lastPack});
    set.tracks.push_back(track);
  }
  // Packs are numbered from 0 through the whole title set, so the last track's last pack gives the
  // count. The file count is rounded up: a last pack of 0 means one pack in one file.
  set.packCount = set.tracks.back().lastPack + 1;
  set.aobFileCount = (set.packCount + pack::kPacksPerAobFile - 1) / pack::kPacksPerAobFile;
  // Stays all zeros unless TrackFrames has more than one count to choose from and its search
  // succeeds.
  std::vector<uint64_t> endSpreads(t, 0);
  const std::vector<uint64_t> frames = TrackFrames(set, ranges, &endSpreads);
  uint64_t offset = 0;
  // The tracks follow each other without a gap: each offset is the sum of the lengths before it,
  // and the final sum is the length of the title set's audio.
  for (uint32_t i = 0; i < t; ++i) {
    set.tracks[i].endSpread_frames = endSpreads[i];
    set.tracks[i].offset_bytes = offset;
    set.tracks[i].bytes = frames[i] * frameBytes;
    offset += set.tracks[i].bytes;
  }
  set.audio_bytes = offset;

  // Where the lengths place each track (the packer's own rule), against what the tables record.
  std::vector<uint64_t> lengths;
  for (const ReadTrack& track : set.tracks) lengths.push_back(track.bytes);
  const TitleSetTracks expectedPlaces = AobPacker::PlaceTracks(lengths, set.format);
  for (uint32_t i = 0; i < t; ++i) {
    const ReadTrack& track = set.tracks[i];
    const uint64_t first = expectedPlaces[i].firstPack;
    const uint64_t last = expectedPlaces[i].lastPack;
    const uint64_t start = expectedPlaces[i].startPTS;
    // The file offset of this track's sector entry, needed for the messages alone. The first pack
    // lies 4 bytes into it and the last pack 8, as they were read above.
    const size_t entry =
        ats::kTimingTable + ats::kTimingEntry_bytes * t + ats::kSectorEntry_bytes * i;
    const char* disagree = " (the packed audio and the durations disagree)";
    if (track.firstPack != first)
      Problem(Where(name, entry + 4, Numbered(i + 1, "first pack")) +
              Text(": %llu, the durations place the track's start in pack %llu", track.firstPack,
                   first) +
              disagree);
    if (track.lastPack != last)
      Problem(
          Where(name, entry + 8, Numbered(i + 1, "last pack")) +
          Text(": %llu, the durations place the track's end in pack %llu", track.lastPack, last) +
          disagree);
    // The table holds 32 bits of the start time while the computed one has 64, so only the low 32
    // bits are compared. A computed start of 0x100000005 matches a recorded 5.
    if (track.startPts_90kHz != (start & 0xFFFFFFFFu))
      Problem(Where(name, ats::kTimingTable + ats::kTimingEntry_bytes * i + 6,
                    Numbered(i + 1, "start time")) +
              Text(": %llu, the durations give %llu", track.startPts_90kHz, start & 0xFFFFFFFFu) +
              disagree);
  }

  // Every other byte of the file follows from the tracks: the engine's own writer rebuilds it.
  const std::vector<uint8_t> expected = BuildAtsIfo(placements, set.format.codes);
  if (const long at = FirstDifference(b, expected.data(), ats::kFile_bytes); at >= 0)
    Problem(ByteDifference(
        Where(name, static_cast<size_t>(at), TitleSetFieldName(static_cast<size_t>(at), t)),
        static_cast<size_t>(at), b[at], expected[at]));
  const std::string backup = TitleSetBupName(g);
  std::vector<uint8_t> bup;
  std::string why;
  // A backup that is absent or of the wrong size is only a problem, since everything needed has
  // come from the main file. It is compared with that file and not with the rebuilt bytes, so a
  // fault common to both is reported once.
  if (!ReadWhole(*source_, backup, ats::kFile_bytes, &bup, &why))
    Problem(why);
  else if (const long at = FirstDifference(bup.data(), b, ats::kFile_bytes); at >= 0)
    Problem(Where(backup, static_cast<size_t>(at), TitleSetFieldName(static_cast<size_t>(at), t)) +
            ": differs from " + name);
  titleSets_.push_back(std::move(set));
  return true;
}

std::vector<FormatCodes> FileSetReader::Codes() const {
  std::vector<FormatCodes> codes;
  for (const ReadTitleSet& set : titleSets_) codes.push_back(set.format.codes);
  return codes;
}

// The frame counts of the tracks: each within what its duration leaves, each inner track ending
// in the pack the tables give as its last, the last track's completed end in the last pack, and,
// where durations leave more than one count (above 90 kHz), the audio ending where the title
// set's last audio packet ends. Searched track by track over the ends reachable so far (one to
// three counts a track, so a few hundred ends at most). Where two counts end the audio alike
// (an odd one completed by a zero frame, or an even one), a last frame of zeros is taken for the
// completion. When nothing fits, the lowest counts: the checks then say where the disc disagrees.
std::vector<uint64_t> FileSetReader::TrackFrames(const ReadTitleSet& set,
                                                 const std::vector<FrameRange>& ranges,
                                                 std::vector<uint64_t>* endSpreads) {
  // When every duration leaves one count there is nothing to search for, and no audio file is
  // opened.
  const size_t t = set.tracks.size();
  std::vector<uint64_t> lowest;
  bool ambiguous = false;
  for (const FrameRange& r : ranges) {
    lowest.push_back(r.lowest);
    ambiguous = ambiguous || r.highest > r.lowest;
  }
  if (!ambiguous) return lowest;

  const pack::PackLayout layout(set.format);
  const uint64_t frameBytes = set.format.SampleFrame_bytes();
  const uint64_t group = set.format.SampleGroup_bytes();
  // Where the last audio packet ends, and whether the stream's last frame is all zeros.
  uint64_t streamEnd = 0;
  bool lastFrameZero = false;
  {
    const uint32_t k = set.aobFileCount;
    // Turns the title set's last pack number into one within file k by taking off the packs of the
    // files before it. With k = 2, pack number kPacksPerAobFile becomes pack 0 of the second file.
    const uint64_t packInFile = set.packCount - 1 - uint64_t{pack::kPacksPerAobFile} * (k - 1);
    std::string why;
    auto file = source_->Open(AobFileName(set.number, k), &why);
    uint8_t p[pack::kPack_bytes];
    pack::ParsedPack parsed;
    const char* field = nullptr;
    if (!file || file->ReadAt(packInFile * pack::kPack_bytes, p, sizeof p) != sizeof p ||
        !pack::ParsePack(p, &parsed, &field))
      return lowest;  // the reading of the packs reports it
    // The pack's start in the audio stream plus the audio its payload holds gives the end that the
    // last track's completed audio must meet exactly.
    streamEnd =
        layout.PackStart_bytes(set.packCount - 1) + set.format.Audio_bytes(parsed.payload_bytes);
    const uint64_t packedGroup = set.format.PackedGroup_bytes();
    // A payload shorter than one group cannot be unpacked here; lastFrameZero then stays false and
    // the last frame counts as audio.
    if (parsed.payload_bytes >= packedGroup) {
      uint8_t tail[32];  // one sample group (at most 12 bytes), with room for a wide copy
      CopyFromPackOrder(tail, p + parsed.payloadOffset + parsed.payload_bytes - packedGroup, group,
                        set.format.bitsPerSample, set.format.channels);
      lastFrameZero = true;
      // Only the group's final frame is tested: with 6-byte frames in a 12-byte group, bytes 6 to
      // 11.
      for (uint64_t i = group - frameBytes; i < group; ++i) lastFrameZero &= tail[i] == 0;
    }
  }

  // reach[i]: the ends (in frames) that tracks 0 .. i - 1 can reach, each with the count of
  // track i - 1 that reached it; starts[i]: the ends of track i - 2 each of them is reached from.
  std::vector<std::map<uint64_t, uint64_t>> reach(t + 1);
  std::vector<std::map<uint64_t, std::vector<uint64_t>>> starts(t + 1);
  // Before the first track the only end is frame 0, which is where the walk back must arrive.
  reach[0][0] = 0;
  for (size_t i = 0; i < t; ++i) {
    const ReadTrack& track = set.tracks[i];
    for (const auto& [start, unused] : reach[i]) {
      for (uint64_t f = ranges[i].lowest; f <= ranges[i].highest; ++f) {
        const uint64_t end = (start + f) * frameBytes;
        // Rounded up to a whole sample group, as the stored audio is: with a group of 12 bytes an
        // end at 18 becomes 24, and one at 24 stays.
        const uint64_t completed = (end + group - 1) / group * group;
        // For an inner track the pack is the one holding the byte at its end, which is the next
        // track's first byte. The last track has no successor, so its last completed byte is used,
        // or 0 for an empty stream. Its pack may not come before the track's first one.
        const bool fits =
            i + 1 < t
                ? layout.PackHolding(end) == track.lastPack
                : completed == streamEnd &&
                      std::max<uint64_t>(track.firstPack,
                                         completed == 0 ? 0 : layout.PackHolding(completed - 1)) ==
                          track.lastPack;
        if (fits) {
          // Two starts can lead to the same end: 150 from 100 with 50 frames and from 101 with 49.
          // emplace keeps the first, here 50, since starts are visited in ascending order. starts
          // keeps both, because the spread below needs every way in.
          reach[i + 1].emplace(start + f, f);
          starts[i + 1][start + f].push_back(start);
        }
      }
    }
    // No count of this track fits any end reached so far, so later tracks would have nothing to
    // start from.
    if (reach[i + 1].empty()) return lowest;
  }
  // The map is sorted by end. A zero last frame is taken for the completion, so the smallest end
  // is chosen; otherwise that frame is audio and the largest is right.
  uint64_t end = lastFrameZero ? reach[t].begin()->first : reach[t].rbegin()->first;
  // How far each track's end may lie from the one taken: the ends from which the group's end
  // can still be reached (that end itself is open by a frame where a trailing zero frame may be
  // audio or the completion of an odd count).
  std::set<uint64_t> open;
  if (lastFrameZero)
    for (const auto& [e, unused] : reach[t]) open.insert(e);
  else
    open.insert(end);
  // Walks back from the last track. The spread of the current ends is noted first, then they are
  // replaced by the starts that lead to them, which are the previous track's ends. Open ends of
  // 150 and 151 give a spread of 1.
  for (size_t i = t; i > 0; --i) {
    (*endSpreads)[i - 1] = *open.rbegin() - *open.begin();
    std::set<uint64_t> before;
    for (uint64_t e : open)
      for (uint64_t from : starts[i][e]) before.insert(from);
    open = std::move(before);
  }
  std::vector<uint64_t> frames(t);
  // Follows one path backwards: the count stored for an end, taken off it, gives the previous
  // track's end. That end is always present in the map before, since it was a start there, so at()
  // finds it.
  for (size_t i = t; i > 0; --i) {
    frames[i - 1] = reach[i].at(end);
    end -= frames[i - 1];
  }
  return frames;
}

// Hands the writers the values as the tables record them, even where they disagree with the
// durations. The rebuilt files thus show whether the tables agree with one another.
std::vector<TitleSetTracks> FileSetReader::Placements() const {
  std::vector<TitleSetTracks> all;
  for (const ReadTitleSet& set : titleSets_) {
    TitleSetTracks tracks;
    for (const ReadTrack& t : set.tracks)
      tracks.push_back({t.startPts_90kHz, t.duration_90kHz, t.firstPack, t.lastPack});
    all.push_back(std::move(tracks));
  }
  return all;
}

// The manager is rebuilt from the title sets' tables, so a difference here means that the two
// disagree, not which of them is wrong.
void FileSetReader::CheckManager(const std::vector<uint8_t>& amg) {
  const std::vector<uint8_t> expected = BuildAmgIfo(Placements());
  if (const long at = FirstDifference(amg.data(), expected.data(), amg::kFile_bytes); at >= 0)
    Problem(ByteDifference(
        Where(kManager, static_cast<size_t>(at), ManagerFieldName(static_cast<size_t>(at))),
        static_cast<size_t>(at), amg[at], expected[at]));
  std::vector<uint8_t> bup;
  std::string why;
  if (!ReadWhole(*source_, kManagerBackup, amg::kFile_bytes, &bup, &why))
    Problem(why);
  else if (const long at = FirstDifference(bup.data(), amg.data(), amg::kFile_bytes); at >= 0)
    Problem(
        Where(kManagerBackup, static_cast<size_t>(at), ManagerFieldName(static_cast<size_t>(at))) +
        ": differs from " + kManager);
}

void FileSetReader::CheckPlayPointers() {
  std::vector<uint8_t> sapp;
  std::string why;
  if (!ReadWhole(*source_, kPlayPointers, sapp::kFile_bytes, &sapp, &why)) {
    Problem(why);
  } else {
    const std::vector<uint8_t> expected = BuildSappBlock(Placements(), Codes());
    // Every copy is compared with the same rebuilt block. The loop ends at the first copy that
    // differs, so one fault repeated in all of them gives a single problem.
    for (int copy = 0; copy < sapp::kBlockCopies; ++copy) {
      const uint8_t* block = sapp.data() + sapp::kBlock_bytes * copy;
      const long at = FirstDifference(block, expected.data(), sapp::kBlock_bytes);
      if (at < 0) continue;
      const size_t offset = sapp::kBlock_bytes * copy + static_cast<size_t>(at);
      Problem(ByteDifference(Where(kPlayPointers, offset,
                                   "copy " + std::to_string(copy + 1) + ", " +
                                       PlayPointerFieldName(static_cast<size_t>(at))),
                             offset, block[at], expected[at]));
      break;
    }
  }
  // The disc sectors of each track, as the play pointer file gives them.
  uint32_t firstPackSector = sapp::kFirstPackSector;
  // Runs even when the play pointer file could not be read, as the sectors come from the title set
  // tables alone. Each set moves the base by its pack count less one plus a fixed overhead: 101
  // packs advance it by 100 and that overhead.
  for (ReadTitleSet& set : titleSets_) {
    for (ReadTrack& t : set.tracks) {
      t.firstSector = firstPackSector + t.firstPack;
      t.lastSector = firstPackSector + t.lastPack;
    }
    firstPackSector += set.packCount - 1 + amg::kTitleSetOverhead_sectors;
  }
}

// Checks that each audio file is there and has its size, without reading its packs. Every file but
// the last must be full, and the last holds what remains.
void FileSetReader::CheckAudioFiles(const ReadTitleSet& set) {
  for (uint32_t k = 1; k <= set.aobFileCount; ++k) {
    const std::string name = AobFileName(set.number, k);
    const uint64_t packs = k < set.aobFileCount
                               ? pack::kPacksPerAobFile
                               : set.packCount - uint64_t{pack::kPacksPerAobFile} * (k - 1);
    std::string why;
    auto file = source_->Open(name, &why);
    if (!file) {
      Problem(name + ": " + why);
    } else if (file->Size_bytes() != packs * pack::kPack_bytes) {
      Problem(name + ", size: " +
              Text("%llu bytes, the tables give %llu packs", file->Size_bytes(), packs) +
              Text(" (%llu bytes)", packs * pack::kPack_bytes));
    }
  }
  const std::string extra = AobFileName(set.number, set.aobFileCount + 1);
  // After nine files no further one is looked for.
  if (set.aobFileCount < 9 && source_->Exists(extra))
    Problem(extra + ": an audio object file the tables do not account for");
}

void FileSetReader::CheckSectors() {
  // The files lie one after the other from the file set's first sector, in this order; the
  // play pointer file's sectors and the manager's title set sectors assume it.
  struct Placed {
    std::string name;
    uint64_t sectors;
  };
  std::vector<Placed> order{{kPlayPointers, sapp::kFile_sectors},
                            {kManager, amg::kFile_sectors},
                            {kManagerBackup, amg::kFile_sectors}};
  // Each title set lies as its information file, its audio files in order, then its backup.
  for (const ReadTitleSet& set : titleSets_) {
    order.push_back({TitleSetIfoName(set.number), ats::kFile_sectors});
    for (uint32_t k = 1; k <= set.aobFileCount; ++k)
      order.push_back({AobFileName(set.number, k),
                       k < set.aobFileCount
                           ? pack::kPacksPerAobFile
                           : set.packCount - uint64_t{pack::kPacksPerAobFile} * (k - 1)});
    order.push_back({TitleSetBupName(set.number), ats::kFile_sectors});
  }
  uint64_t sector = sapp::kFileSetFirstSector;
  for (const Placed& f : order) {
    std::string why;
    auto file = source_->Open(f.name, &why);
    // A file that is missing or of another size is passed over here, as the earlier checks have
    // already reported it.
    if (file && file->Size_bytes() == f.sectors * pack::kPack_bytes) {
      const auto first = file->SectorOf(0);
      const auto last = file->SectorOf(static_cast<uint32_t>(f.sectors - 1));
      // The first and the last sector are compared; when both are where they should be, the file
      // is taken to lie in one piece. A source that cannot name a sector counts as a mismatch and
      // is shown as sector 0.
      if (!first || *first != sector)
        Problem(f.name + ", sector 0: " +
                Text("lies at disc sector %llu, the tables place it at %llu", first.value_or(0),
                     sector));
      else if (!last || *last != sector + f.sectors - 1)
        Problem(f.name + Text(", sector %llu: ", f.sectors - 1) +
                Text("lies at disc sector %llu, not %llu: the file is not in one piece",
                     last.value_or(0), sector + f.sectors - 1));
    }
    // Advances by the expected size even when the file was passed over, so one bad file does not
    // shift the places expected of those after it.
    sector += f.sectors;
  }
}

}  // namespace dvda
