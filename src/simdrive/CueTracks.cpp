// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdrive/CueTracks.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace simdrive {

namespace {

// Turns the text of a CUE sheet and the size of its data file into a disc layout with absolute
// sector positions. A first pass over the lines collects raw entries, one per TRACK, and lines
// that follow a TRACK fill in the latest entry. Only when the whole sheet is read are the entries
// checked for order, because a track's length depends on the start of the one after it, or on the
// file's size for the last. The second session is then made by moving the trailing data tracks up
// the disc.
std::optional<std::uint32_t> ParseMsf(const std::string& text) {
  unsigned m = 0, s = 0, f = 0;
  char tail = 0;
  // The %c catches trailing text: "02:30:10" converts three fields and passes, "02:30:10x"
  // converts four and is refused.
  if (std::sscanf(text.c_str(), "%u:%u:%u%c", &m, &s, &f, &tail) != 3 || s > 59 || f > 74)
    return std::nullopt;
  // There are 75 frames to a second, so 02:30:10 gives (2 * 60 + 30) * 75 + 10 = 11260.
  return (m * 60 + s) * 75 + f;
}

// The value of a TITLE, PERFORMER, CATALOG or ISRC line: the quoted text, or the first word.
std::string Value(const std::string& line, std::istringstream& words) {
  const auto open = line.find('"'), close = line.rfind('"');
  // The text runs from the first quote to the last, so quotes inside it are kept. A lone quote
  // makes open equal close and falls through to the first word.
  if (open != std::string::npos && close > open) return line.substr(open + 1, close - open - 1);
  std::string word;
  words >> word;
  return word;
}

}  // namespace

// Every failure writes through error, so it must point to a string.
std::optional<CueDisc> ReadCueDisc(const std::string& cuePath, bool extra, std::string* error) {
  std::ifstream in(cuePath);
  if (!in) {
    *error = "cannot read " + cuePath;
    return std::nullopt;
  }
  CueDisc disc;
  struct Entry {
    std::uint8_t number = 0;
    bool audio = true;
    std::uint32_t sector_bytes = 2352;
    std::optional<std::uint32_t> index1;  // in sectors of the file's own layout
    std::optional<std::uint32_t> index0;
    std::string title, performer, isrc;
  };
  std::vector<Entry> entries;
  for (std::string line; std::getline(in, line);) {
    // getline leaves the carriage return of a CRLF sheet on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "FILE") {
      const auto open = line.find('"'), close = line.rfind('"');
      std::string name;
      if (open != std::string::npos && close > open) {
        name = line.substr(open + 1, close - open - 1);
      } else {
        words >> name;
      }
      if (!disc.binPath.empty()) {
        *error = "a sheet with more than one FILE";
        return std::nullopt;
      }
      std::filesystem::path bin(name);
      // A relative name is taken from the sheet's own directory, not the process's working
      // directory.
      disc.binPath = bin.is_absolute()
                         ? bin.string()
                         : (std::filesystem::path(cuePath).parent_path() / bin).string();
    } else if (keyword == "TRACK") {
      unsigned number = 0;
      std::string type;
      words >> number >> type;
      // A missing or unreadable number leaves 0 here and is refused too; the upper bound also
      // keeps the cast to a byte lossless.
      if (number < 1 || number > 99) {
        *error = "bad track number in: " + line;
        return std::nullopt;
      }
      const bool audio = type == "AUDIO";
      if (!audio && type != "MODE1/2352" && type != "MODE1/2048") {
        *error = "unsupported track type " + type;
        return std::nullopt;
      }
      Entry e;
      e.number = static_cast<std::uint8_t>(number);
      e.audio = audio;
      e.sector_bytes = type == "MODE1/2048" ? 2048u : 2352u;
      entries.push_back(e);
    } else if (keyword == "INDEX" && !entries.empty()) {
      unsigned index = 0;
      std::string time;
      words >> index >> time;
      // A time that does not parse leaves the field empty: for INDEX 01 the check below refuses
      // the sheet, for INDEX 00 the track just has no pregap.
      if (index == 1) entries.back().index1 = ParseMsf(time);
      if (index == 0) entries.back().index0 = ParseMsf(time);
    } else if (keyword == "TITLE" || keyword == "PERFORMER") {
      // Before the first TRACK these lines describe the album, afterwards the latest track.
      std::string& field =
          entries.empty() ? (keyword == "TITLE" ? disc.title : disc.performer)
                          : (keyword == "TITLE" ? entries.back().title : entries.back().performer);
      field = Value(line, words);
    } else if (keyword == "CATALOG") {
      disc.catalog = Value(line, words);
    } else if (keyword == "ISRC" && !entries.empty()) {
      entries.back().isrc = Value(line, words);
    }
  }
  if (disc.binPath.empty() || entries.empty()) {
    *error = "the sheet names no FILE or no TRACK";
    return std::nullopt;
  }
  struct stat st {};
  if (::stat(disc.binPath.c_str(), &st) != 0) {
    *error = "cannot find the sheet's data file " + disc.binPath;
    return std::nullopt;
  }
  // INDEX 01 times count sectors of the file; with one sector size throughout they are bytes too.
  std::uint64_t fileEnd = static_cast<std::uint64_t>(st.st_size);
  // This must pass before the tracks are built: the next loop dereferences each index1 and
  // subtracts neighbouring ones as unsigned values, which would wrap if a start went backwards.
  // Equal starts pass and give a track of 0 sectors.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].index1 || (i > 0 && *entries[i].index1 < *entries[i - 1].index1)) {
      *error = "track " + std::to_string(entries[i].number) + " has no usable INDEX 01";
      return std::nullopt;
    }
    // The first entry is compared with itself, so a sheet may begin at any number, such as 5, but
    // must then go on with 6, 7.
    if (entries[i].number != (i == 0 ? entries[0].number : entries[i - 1].number + 1)) {
      *error = "track numbers do not follow each other";
      return std::nullopt;
    }
  }
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    CueTrack t;
    t.number = entries[i].number;
    t.audio = entries[i].audio;
    t.sector_bytes = entries[i].sector_bytes;
    t.startSector = *entries[i].index1;
    // A pregap is kept only if it lies strictly between the previous track's start and this one's;
    // otherwise it is dropped without failing the sheet.
    if (entries[i].index0 && *entries[i].index0 < t.startSector &&
        (i == 0 || *entries[i].index0 > *entries[i - 1].index1))
      t.pregapStart = entries[i].index0;
    t.title = entries[i].title;
    t.performer = entries[i].performer;
    t.isrc = entries[i].isrc;
    offset = static_cast<std::uint64_t>(t.startSector) * t.sector_bytes;
    t.fileOffset = offset;
    if (i + 1 < entries.size()) {
      // The length runs to the next INDEX 01, so it includes the next track's pregap.
      t.sectors = *entries[i + 1].index1 - t.startSector;
    } else {
      // With 2352-byte sectors, a start at sector 1000 and a file of 2822400 bytes leave 470400
      // bytes, or 200 sectors. A partial last sector is not counted.
      t.sectors =
          fileEnd > offset ? static_cast<std::uint32_t>((fileEnd - offset) / t.sector_bytes) : 0;
    }
    disc.tracks.push_back(t);
  }
  disc.leadOut = disc.tracks.back().startSector + disc.tracks.back().sectors;
  if (extra) {
    // The data tracks at the end of the sheet form the second session; with none, one data
    // track of zeros is added (it lies past the BIN and reads as zeros).
    std::size_t firstData = disc.tracks.size();
    while (firstData > 0 && !disc.tracks[firstData - 1].audio) --firstData;
    // This happens only when no track is audio; it also keeps the firstData - 1 below in range.
    if (firstData == 0) {
      *error = "a CD-Extra sheet needs an audio track first";
      return std::nullopt;
    }
    const std::uint32_t audioEnd =
        disc.tracks[firstData - 1].startSector + disc.tracks[firstData - 1].sectors;
    if (firstData == disc.tracks.size()) {
      CueTrack data;
      data.number = static_cast<std::uint8_t>(disc.tracks.back().number + 1);
      data.audio = false;
      data.startSector = audioEnd;
      data.sectors = 300;
      data.fileOffset = fileEnd;
      data.sector_bytes = 2352;
      disc.tracks.push_back(data);
    }
    const std::uint32_t shift = kSessionGap_sectors;
    // Only disc positions move; fileOffset stays, since the BIN holds no sectors for the gap. If
    // the audio ends at sector 200000, the data track starts at 211400.
    for (std::size_t i = firstData; i < disc.tracks.size(); ++i) {
      disc.tracks[i].startSector += shift;
      if (disc.tracks[i].pregapStart) *disc.tracks[i].pregapStart += shift;
      disc.tracks[i].session = 2;
    }
    disc.lastSessionStart = disc.tracks[firstData].startSector;
    // The value set earlier predates the shift and any added track, so it is worked out again.
    disc.leadOut = disc.tracks.back().startSector + disc.tracks.back().sectors;
  }
  return disc;
}

}  // namespace simdrive
