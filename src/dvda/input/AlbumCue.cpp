// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/input/AlbumCue.h"

#include <strings.h>

#include <cctype>
#include <sstream>

namespace dvda {

namespace {

// Turns the text of a CUE sheet into an AlbumCue, and its INDEX 01 times into ranges of audio
// frames. ParseAlbumCue goes line by line, with the last track in the list as the one that INDEX,
// TITLE and PERFORMER lines apply to, and stops at the first fault. AlbumTrackRanges needs a sheet
// that parsed without fault, and also the rate and length of the audio file, which the sheet does
// not give.
constexpr std::size_t kMaxSheet_bytes = 1 << 20;
constexpr std::uint32_t kMaxTracks = 99;
constexpr std::uint32_t kCdFramesPerSecond = 75;

// The words of a line; a quoted word may hold blanks.
std::vector<std::string> Words(const std::string& line) {
  // `FILE "So What.wav" WAVE` gives three words. A quote that is never closed takes the rest of
  // the line, and "" gives an empty word, so callers must check for one.
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i == line.size()) break;
    std::string word;
    if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      word = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
        word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

bool Is(const std::string& word, const char* command) {
  return ::strcasecmp(word.c_str(), command) == 0;
}

// "mm:ss:ff" in CD frames.
bool ParseTime(const std::string& text, std::uint64_t* frames) {
  unsigned m = 0, s = 0, f = 0;
  char tail = 0;
  // The %c after the last number catches trailing text: "04:30:15x" makes four conversions and is
  // refused. "04:30:15" gives (4 * 60 + 30) * 75 + 15 = 20265 CD frames.
  if (std::sscanf(text.c_str(), "%u:%u:%u%c", &m, &s, &f, &tail) != 3 || s >= 60 || f >= 75)
    return false;
  *frames = (std::uint64_t{m} * 60 + s) * kCdFramesPerSecond + f;
  return true;
}

}  // namespace

std::string ParseAlbumCue(const std::string& sheet, AlbumCue* cue) {
  *cue = {};
  if (sheet.size() > kMaxSheet_bytes) return "it is too long for a CUE sheet";
  std::string text = sheet;
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a byte-order mark
  std::istringstream lines(text);
  std::string line;
  bool haveIndex = false;
  // The count rises in the loop header so that blank and skipped lines count too, and a message
  // names the line as an editor shows it.
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    const std::string at = "line " + std::to_string(number) + ": ";
    // Taken afresh for each line, because push_back may move the tracks and leave an older pointer
    // dangling.
    AlbumCueTrack* track = cue->tracks.empty() ? nullptr : &cue->tracks.back();
    if (Is(w[0], "FILE")) {
      if (w.size() < 2 || w[1].empty()) return at + "FILE names no file";
      if (!cue->file.empty())
        return at + "a second FILE, but the sheet must name one file for the whole album";
      if (track != nullptr) return at + "FILE after the first TRACK";
      cue->file = w[1];
    } else if (Is(w[0], "TRACK")) {
      if (cue->file.empty()) return at + "TRACK before FILE";
      if (w.size() < 3 || !Is(w[2], "AUDIO")) return at + "a track that is not AUDIO";
      // Each TRACK line settles whether the track before it had its INDEX 01; the check after the
      // loop does so for the last one.
      if (track != nullptr && !haveIndex)
        return at + "track " + std::to_string(track->number) + " has no INDEX 01";
      if (cue->tracks.size() == kMaxTracks) return at + "more than 99 tracks";
      AlbumCueTrack next;
      next.number = static_cast<std::uint32_t>(std::strtoul(w[1].c_str(), nullptr, 10));
      if (next.number == 0 || (track != nullptr && next.number <= track->number))
        return at + "track numbers must rise from 1";
      // The album's performer is copied now, so an album PERFORMER must come before the tracks;
      // the track's own PERFORMER line replaces it later.
      next.tags.artist = cue->tags.artist;
      cue->tracks.push_back(next);
      haveIndex = false;
    } else if (Is(w[0], "INDEX")) {
      if (track == nullptr) return at + "INDEX before TRACK";
      std::uint64_t frames = 0;
      if (w.size() < 3 || !ParseTime(w[2], &frames)) return at + "INDEX needs a time mm:ss:ff";
      // Other indexes, such as the gap's INDEX 00, must still have a valid time but move nothing.
      if (std::strtoul(w[1].c_str(), nullptr, 10) != 1) continue;
      // Starts must rise strictly, or the track before would have no frames.
      if (cue->tracks.size() > 1 && frames <= cue->tracks[cue->tracks.size() - 2].start_cdFrames)
        return at + "INDEX 01 does not come after the track before";
      track->start_cdFrames = frames;
      haveIndex = true;
    } else if (Is(w[0], "TITLE") || Is(w[0], "PERFORMER")) {
      SourceTags& tags = track != nullptr ? track->tags : cue->tags;
      (Is(w[0], "TITLE") ? tags.title : tags.artist) = w.size() > 1 ? w[1] : "";
    }
    // REM, CATALOG, ISRC, FLAGS, SONGWRITER ... say nothing about where the audio lies; PREGAP
    // and POSTGAP ask for silence that is not in the file, and none is made up.
  }
  if (cue->file.empty()) return "it names no FILE";
  if (cue->tracks.empty()) return "it has no TRACK";
  if (!haveIndex) return "track " + std::to_string(cue->tracks.back().number) + " has no INDEX 01";
  return {};
}

std::vector<FrameRange> AlbumTrackRanges(const AlbumCue& cue, std::uint32_t sampleRate,
                                         std::uint64_t file_frames, std::string* fault) {
  // Every usual rate from 44.1 to 192 kHz is a multiple of 75, so nothing is lost: 44100 / 75 =
  // 588 audio frames to a CD frame.
  const std::uint64_t perCdFrame = sampleRate / kCdFramesPerSecond;
  std::vector<FrameRange> ranges;
  for (std::size_t i = 0; i < cue.tracks.size(); ++i) {
    // With a second track at CD frame 20265 and 44100 Hz, the first gets frames 0 to 20265 * 588 =
    // 11915820, not included, and the second begins exactly there.
    const std::uint64_t first = i == 0 ? 0 : cue.tracks[i].start_cdFrames * perCdFrame;
    const std::uint64_t end =
        i + 1 < cue.tracks.size() ? cue.tracks[i + 1].start_cdFrames * perCdFrame : file_frames;
    // One faulty track refuses the whole album. A start past the end of the file is found at the
    // track before it, whose end it is, so the message may name that one.
    if (end > file_frames || first >= end) {
      *fault = "track " + std::to_string(cue.tracks[i].number) +
               " begins or ends beyond the end of " + cue.file;
      return {};
    }
    ranges.push_back({first, end - first});
  }
  return ranges;
}

}  // namespace dvda
