// SPDX-License-Identifier: GPL-3.0-or-later
#include "rip/RipLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Counted.h"
#include "base/DiscTime.h"
#include "base/FileIo.h"
#include "base/OutputFile.h"

namespace rip {

namespace {

// Turns the results of a rip into text for the user and stores that text on disk. Sector numbers
// gathered for a track are joined into stretches and shown as disc times, in the per-track lines,
// the closing summary and the log alike. Building the text touches no file: the caller passes the
// finished string to one of two writers, one for a given path and one that looks for a free name
// in a folder. Both write the whole text to an output file first and commit it last, so a failed
// write returns before the commit.
std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// "00:14:00-00:14:10 (1050-1060)", one per stretch.
std::string Where(const std::vector<std::uint32_t>& sectors, bool withNumbers) {
  std::string text;
  for (const auto& [first, last] : Stretches(sectors)) {
    if (!text.empty()) text += ", ";
    text += base::MsfText(first);
    // A stretch of one sector gets no dash: sector 1050 alone reads "00:14:00 (1050)" with
    // numbers.
    if (last != first) text += "-" + base::MsfText(last);
    if (withNumbers)
      text +=
          " (" + std::to_string(first) + (last != first ? "-" + std::to_string(last) : "") + ")";
  }
  return text;
}

// Strips spaces only, at both ends; tabs stay. A string of nothing but spaces is emptied by the
// first loop, so substr(0) returns an empty string.
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::size_t at = 0;
  while (at < s.size() && s[at] == ' ') ++at;
  return s.substr(at);
}

// The peak is measured against 32768, the full scale of a 16-bit sample: 16384 gives "50.0 %" and
// 32768 gives "100.0 %".
std::string Percent(std::uint32_t peak) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f %%", peak * 100.0 / 32768.0);
  return text;
}

}  // namespace

// Does not look at grab.sectors, so a track that was never ripped is not told apart here;
// RipLogText counts those before it asks.
bool Damaged(const TrackInfo& t) { return !t.grab.silenced_sectors.empty() || t.grab.unstable; }

bool AnyDamaged(std::span<const TrackInfo> tracks) {
  for (const auto& t : tracks)
    if (Damaged(t)) return true;
  return false;
}

// Expects the sectors in ascending order, since each is compared only with the end of the last
// stretch. 10, 11, 12, 20 gives (10,12) and (20,20). A repeated number does not extend a stretch
// but opens a new one; an empty list gives no pairs.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Stretches(
    const std::vector<std::uint32_t>& sectors) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (std::uint32_t s : sectors) {
    if (!out.empty() && out.back().second + 1 == s)
      out.back().second = s;
    else
      out.emplace_back(s, s);
  }
  return out;
}

// The two kinds of damage are tested apart, so a track can yield two lines: one for its silenced
// sectors and one for its differing copies.
std::vector<std::string> DamageLines(const TrackInfo& t) {
  std::vector<std::string> lines;
  const std::string track = "track " + std::to_string(t.trackNumber) + ": ";
  const auto& silenced = t.grab.silenced_sectors;
  if (!silenced.empty())
    lines.push_back(track + base::Counted(silenced.size(), "sector", "sectors") +
                    " unreadable at " + Where(silenced, false) + ", replaced by silence");
  if (t.grab.unstable) {
    std::string crcs;
    for (std::uint32_t c : t.grab.copyCrcs) crcs += (crcs.empty() ? "" : ", ") + Hex(c);
    lines.push_back(track + "unstable: its copies differ (CRCs " + crcs + "), the last is kept");
  }
  return lines;
}

std::string DamageSummary(std::span<const TrackInfo> tracks) {
  std::string lines;
  for (const auto& t : tracks) {
    if (!Damaged(t)) continue;
    std::string line = "Track " + std::to_string(t.trackNumber) + ":";
    const auto n = t.grab.silenced_sectors.size();
    if (n) {
      char seconds[32];
      // A CD plays 75 sectors a second, so 11 sectors read "0.15 s". Dividing by 75.0 keeps the
      // fraction.
      std::snprintf(seconds, sizeof seconds, "%.2f", n / 75.0);
      line += " " + base::Counted(n, "unreadable sector", "unreadable sectors") + " (" + seconds +
              " s) replaced by silence at " + Where(t.grab.silenced_sectors, false);
    }
    // The semicolon is needed only after a silence clause: "Track 3: 11 unreadable sectors (...)
    // replaced by silence at ...; its copies differ", but "Track 3: its copies differ" when no
    // sector was silenced.
    if (t.grab.unstable) line += std::string(n ? ";" : "") + " its copies differ";
    lines += line + "\n";
  }
  if (lines.empty()) return {};
  return "Some tracks were not read exactly:\n" + lines +
         "The disc may be scratched: clean it and grab again.";
}

// Expects the tracks as the rip left them, with their reports filled in. They may be a selection
// from the disc: the "Tracks" line counts the table of contents, while the summary at the end
// counts the tracks passed in.
std::string RipLogText(const RipFacts& f, std::span<const TrackInfo> tracks) {
  std::string log = "Merivox rip log\n\n";
  auto line = [&](const std::string& name, const std::string& value) {
    log += name + ": " + value + "\n";
  };
  // The outer trim drops the joining spaces left by an empty vendor or revision. With all three
  // empty the model is empty too, and the drive line gets no parentheses.
  const std::string model =
      Trimmed(Trimmed(f.vendor) + " " + Trimmed(f.product) + " " + Trimmed(f.revision));
  line("Drive", f.drive + (model.empty() ? "" : " (" + model + ")"));
  const std::int32_t offset = f.read.readOffset_samples;
  // The sign is written apart because the count is passed unsigned. Widening to 64 bits before
  // negating matters for the lowest 32-bit value, whose positive counterpart does not fit in 32
  // bits.
  line("Read offset correction",
       (offset > 0   ? "+"
        : offset < 0 ? "-"
                     : "") +
           base::Counted(static_cast<std::size_t>(offset < 0 ? -std::int64_t{offset} : offset),
                         "sample", "samples"));
  line("Reading", "cdparanoia full mode without skipping; an unreadable sector is read " +
                      base::Counted(f.read.sectorReads, "time", "times") + ", at most " +
                      std::to_string(f.read.trackRetry_seconds) + " s of re-reads per track");
  line("Test and copy", f.read.testAndCopy ? "yes" : "no");
  log += "\nDisc\n";
  line("  Tracks", std::to_string(f.toc.trackCount));
  line("  Lead-out", std::to_string(f.ids.leadOut) + " (" + base::MsfText(f.ids.leadOut) + ")");
  line("  MusicBrainz disc ID", f.ids.musicBrainz.empty() ? "unknown" : f.ids.musicBrainz);
  line("  freedb disc ID", f.ids.freedb.empty() ? "unknown" : f.ids.freedb);
  line("  AccurateRip disc IDs", f.ids.AccurateRipName());
  if (!f.albumTitle.empty()) line("  Title", f.albumTitle);
  if (!f.albumPerformer.empty()) line("  Performer", f.albumPerformer);

  std::size_t damaged = 0, failed = 0;
  for (const auto& t : tracks) {
    char heading[32];
    std::snprintf(heading, sizeof heading, "\nTrack %02u\n", t.trackNumber);
    log += heading;
    if (!t.title.empty()) line("  Title", t.title);
    if (!t.performer.empty()) line("  Performer", t.performer);
    // Track numbers count from 1 over the whole table, data tracks included, so number - 1 is the
    // index. A number outside the table only loses its "Sectors" line.
    const kit::TocTrack* toc = t.trackNumber >= 1 && t.trackNumber <= f.toc.trackCount
                                   ? &f.toc.tracks[t.trackNumber - 1]
                                   : nullptr;
    if (toc)
      line("  Sectors", std::to_string(toc->startSector) + "-" + std::to_string(toc->endSector) +
                            " (" + base::MsfText(toc->startSector) + "-" +
                            base::MsfText(toc->endSector) + "), " +
                            base::Counted(toc->SectorCount(), "sector", "sectors"));
    // No sectors read means there is no file or checksum to report. The continue also keeps the
    // track out of the damaged count, so no track is counted twice in the summary.
    if (t.grab.sectors == 0) {
      ++failed;
      line("  Result", "not ripped");
      continue;
    }
    line("  File", t.wavPath);
    line("  Copy CRC", Hex(t.grab.crc32));
    line("  AccurateRip v1", Hex(t.grab.accurateRipV1));
    line("  AccurateRip v2", Hex(t.grab.accurateRipV2));
    line("  Peak", Percent(t.grab.peak));
    line("  Sectors read more than once", std::to_string(t.grab.reread_sectors.size()));
    const auto& silenced = t.grab.silenced_sectors;
    line("  Silenced sectors",
         silenced.empty() ? std::string("none")
                          : std::to_string(silenced.size()) + " at " + Where(silenced, true));
    if (t.grab.missingSamplesBefore || t.grab.missingSamplesAfter)
      line("  Samples the drive cannot deliver (zero)",
           std::to_string(t.grab.missingSamplesBefore) + " at the start, " +
               std::to_string(t.grab.missingSamplesAfter) + " at the end");
    // Without copy CRCs the line is left out. Otherwise unstable is tested first; of the stable
    // tracks, two copies read "match" and a third copy means that the first two did not settle it.
    if (!t.grab.copyCrcs.empty()) {
      std::string crcs;
      for (std::uint32_t c : t.grab.copyCrcs) crcs += (crcs.empty() ? "" : ", ") + Hex(c);
      line("  Copy CRCs", crcs + (t.grab.unstable              ? " (unstable)"
                                  : t.grab.copyCrcs.size() > 2 ? " (the third matches)"
                                                               : " (match)"));
    }
    const bool bad = Damaged(t);
    damaged += bad ? 1 : 0;
    line("  Result", bad ? "damaged" : "read exactly");
  }
  log += "\nSummary\n";
  // Damaged and failed tracks are separate sets within the list, so this cannot drop below zero:
  // 12 tracks with 1 damaged and 2 not ripped leave 9.
  const std::size_t exact = tracks.size() - damaged - failed;
  line("  Read exactly", std::to_string(exact) + " of " + std::to_string(tracks.size()));
  line("  Damaged", std::to_string(damaged));
  line("  Not ripped", std::to_string(failed));
  return log;
}

// Returning before Commit leaves the new text out of its final place. The error pointer must be
// valid, since a failed write stores its reason there.
bool WriteRipLog(const std::string& path, const std::string& text, std::string* error) {
  auto out = base::OutputFile::Open(path, error);
  if (!out) return false;
  if (!base::WriteAll(out->Descriptor(), text.data(), text.size())) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return out->Commit(error);
}

// Tries the names in order and returns the first one it manages to commit. The error string may
// hold the reason of an earlier, passed-over name even on success, so judge the outcome by the
// returned path.
std::string WriteNewRipLog(const std::string& directory, const std::string& text,
                           std::string* error) {
  // Far more than any folder holds; it ends the search in a folder full of logs.
  constexpr int kMostLogs = 10000;
  for (int n = 1; n <= kMostLogs; ++n) {
    const std::string path =
        directory + "/" + (n == 1 ? std::string("rip.log") : "rip-" + std::to_string(n) + ".log");
    // A name seen taken is passed over at once; one taken meanwhile is found at the commit.
    struct stat st {};
    // lstat does not follow links, so a symbolic link whose target is gone still counts as a taken
    // name.
    if (::lstat(path.c_str(), &st) == 0) continue;
    auto out = base::OutputFile::Open(path, error);
    if (!out) {
      // Another rip is writing its log under this name, or has just put it in place.
      if (::lstat(base::OutputFile::ReservationPathFor(path).c_str(), &st) == 0 ||
          ::lstat(path.c_str(), &st) == 0)
        continue;
      return "";
    }
    if (!base::WriteAll(out->Descriptor(), text.data(), text.size())) {
      *error = "cannot write " + path + ": " + std::strerror(errno);
      return "";
    }
    // CommitNew has three outcomes: success returns the path; a name taken in the meantime moves
    // on to the next number, where the text is written afresh; another failure ends the search
    // with its reason in error.
    bool taken = false;
    if (out->CommitNew(&taken, error)) return path;
    if (!taken) return "";
  }
  *error = "cannot write a rip log in " + directory + ": rip.log to rip-" +
           std::to_string(kMostLogs) + ".log are all taken";
  return "";
}

}  // namespace rip
