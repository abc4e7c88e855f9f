// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli extract SOURCE --output DIR [--group G]: each track of a DVD-Audio file set as a
// WAV file in the disc's format (DIR/G-TT.wav: a canonical header at 16 bits,
// WAVE_FORMAT_EXTENSIBLE at 24), sample for sample the audio the disc was made from. Above
// 90 kHz the tables' 90 kHz times may leave a track's end open by a frame or two; a note then
// names the tracks and by how much (the group's audio as a whole stays exact).

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/FileIo.h"
#include "base/OutputFile.h"
#include "base/WavHeader.h"
#include "cli/Command.h"
#include "cli/DiscSource.h"
#include "cli/Interruption.h"
#include "cli/ProgressBar.h"
#include "dvda/read/TitleSetAudio.h"
#include "dvda/read/TrackWavHeader.h"

namespace cli {
namespace {

constexpr const char* kUsage = "extract SOURCE --output DIR [--group G]";
// Audio written at a time: small enough to stay in the processor's cache.
constexpr size_t kChunk_bytes = 256 << 10;

// The note for a group whose tables leave track ends open, or "" when every end is exact.
std::string OpenEndsNote(const dvda::ReadTitleSet& ts) {
  std::string tracks;
  size_t count = 0;
  uint64_t most = 0;
  bool groupEnd = false;
  for (const dvda::ReadTrack& track : ts.tracks) {
    if (track.endSpread_frames == 0) continue;
    tracks += (tracks.empty() ? "" : ", ") + std::to_string(track.number);
    ++count;
    most = std::max(most, track.endSpread_frames);
    groupEnd = groupEnd || &track == &ts.tracks.back();
  }
  if (tracks.empty()) return "";
  return "group " + std::to_string(ts.number) + " (" + std::to_string(ts.format.sampleRate) +
         " Hz): the disc times its tracks in 90 kHz ticks, longer than a frame at this rate, so " +
         (count == 1 ? "the end of track " + tracks + " is"
                     : "the ends of tracks " + tracks + " are") +
         " known only to within " + std::to_string(most) + (most == 1 ? " frame" : " frames") +
         "; " +
         (groupEnd
              ? "the last track may lose or keep a final silent frame, the rest of the group's "
                "audio is exact"
              : "the group's audio as a whole is exact") +
         " (verify against the source files settles each track)";
}

struct ExtractArguments {
  DiscSourceArgument source;
  std::string output;
  std::optional<int> group;  // none: all
};

// The files this run has made. Each is written under a temporary name and renamed into place
// when whole; if the run fails or is stopped, the ones it finished are removed too, so that it
// leaves no set of WAV files that could pass for the whole disc.
struct Outputs {
  // Holds only paths this run has committed. A file that was there before must not get in, or the
  // destructor would delete it.
  std::vector<std::string> finished;
  bool keep = false;
  ~Outputs() {
    if (!keep)
      for (const std::string& f : finished) ::unlink(f.c_str());
  }
};

int Run(const GlobalOptions& global, const std::vector<std::string>& args) {
  ExtractArguments a;
  OptionTable table{"extract",
                    kUsage,
                    "Writes each track of the DVD-Audio file set in SOURCE (a directory holding\n"
                    "AUDIO_TS, a disc image, or --drive N) as a WAV file DIR/G-TT.wav in the\n"
                    "disc's format (16-bit canonical; 20- and 24-bit WAVE_FORMAT_EXTENSIBLE,\n"
                    "20-bit in a 24-bit container; the group's rate and channels); --group G\n"
                    "takes group G only. DIR is created when missing; a WAV file that exists\n"
                    "already is not overwritten. A file set whose tables, files or packs\n"
                    "disagree is refused.\n"
                    "Above 90 kHz the disc times its tracks less finely than a frame, and a\n"
                    "track's end may be known only to within a frame or two: a note then names\n"
                    "those tracks (the group's audio as a whole is exact; verify against the\n"
                    "source files settles each track).\n",
                    {
                        {.name = "--output",
                         .value = "DIR",
                         .help = "where the WAV files go",
                         .take = Store(&a.output),
                         .required = true},
                        {.name = "--group",
                         .value = "G",
                         .help = "only the tracks of group G",
                         .take = StoreNumber(&a.group, 1, 9, "a group number")},
                    }};
  AddSourceOptions(table, &a.source);
  std::vector<std::string> operands;
  if (const auto exit = ParseCommandOptions(table, args, &operands)) return *exit;
  if (const std::string error = TakeSource(operands, &a.source); !error.empty())
    return UsageError(table, error);
  std::string error;
  while (a.output.size() > 1 && a.output.back() == '/') a.output.pop_back();
  auto set = OpenDiscSource(global, a.source, "extract");
  if (!set) return 1;
  if (!set->Problems().empty()) {
    std::fprintf(stderr, "merivox-cli extract: %s cannot be read exactly: %s\n",
                 a.source.drive ? ("drive " + std::to_string(*a.source.drive)).c_str()
                                : a.source.path.c_str(),
                 set->Problems().front().c_str());
    return 1;
  }
  const auto& titleSets = set->TitleSets();
  const uint32_t only = a.group ? static_cast<uint32_t>(*a.group) : 0;
  if (only > titleSets.size()) {
    std::fprintf(stderr, "merivox-cli extract: the disc has no group %u (groups 1 to %zu)\n", only,
                 titleSets.size());
    return 1;
  }
  if (::mkdir(a.output.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "merivox-cli extract: cannot create %s: %s\n", a.output.c_str(),
                 std::strerror(errno));
    return 1;
  }

  uint64_t total = 0, done = 0;
  for (const dvda::ReadTitleSet& ts : titleSets)
    if (only == 0 || ts.number == only) total += ts.audio_bytes;
  std::atomic<bool> stop{false};
  Interruption interruption(&stop);
  ProgressBar bar;
  Outputs outputs;
  auto buffer = std::make_unique<uint8_t[]>(kChunk_bytes);
  auto fail = [&](const std::string& text) {
    bar.Finish();
    std::fprintf(stderr, "merivox-cli extract: %s\n", text.c_str());
    return 1;
  };

  for (size_t g = 0; g < titleSets.size(); ++g) {
    if (only != 0 && titleSets[g].number != only) continue;
    dvda::TitleSetAudio audio(*set, g);
    for (;;) {
      const dvda::ReadTrack& track = audio.Track();
      char name[32];
      std::snprintf(name, sizeof name, "%u-%02u.wav", titleSets[g].number, track.number);
      const std::string target = a.output + "/" + name;
      struct stat st {};
      if (::lstat(target.c_str(), &st) == 0) return fail(target + " exists; not overwritten");
      auto file = base::OutputFile::Open(target, &error);
      if (!file) return fail(error);
      const std::vector<uint8_t> header = dvda::TrackWavHeader(track.bytes, titleSets[g].format);
      bool written = base::WriteAll(file->Descriptor(), header.data(), header.size());
      int64_t n = 0;
      while (written && (n = audio.Read(buffer.get(), kChunk_bytes)) > 0) {
        written = base::WriteAll(file->Descriptor(), buffer.get(), static_cast<size_t>(n));
        done += static_cast<uint64_t>(n);
        bar.Update(done, total, "extracting",
                   "group " + std::to_string(titleSets[g].number) + ", track " +
                       std::to_string(track.number));
        if (stop.load()) return fail("stopped; the extracted files are removed");
      }
      if (n < 0) return fail(audio.Error());
      if (!written) return fail("cannot write " + target + ": " + std::strerror(errno));
      // A file that appeared meanwhile is not replaced either.
      if (::lstat(target.c_str(), &st) == 0) return fail(target + " exists; not overwritten");
      if (!file->Commit(&error)) return fail(error);
      outputs.finished.push_back(target);
      if (!audio.NextTrack()) {
        if (!audio.Error().empty()) return fail(audio.Error());
        break;
      }
    }
  }
  bar.Finish();
  outputs.keep = true;
  for (const std::string& f : outputs.finished) std::printf("%s\n", f.c_str());
  if (CurrentVerbosity() != Verbosity::Quiet)
    for (const dvda::ReadTitleSet& ts : titleSets)
      if (only == 0 || ts.number == only)
        if (const std::string note = OpenEndsNote(ts); !note.empty())
          std::fprintf(stderr, "merivox-cli extract: %s\n", note.c_str());
  return 0;
}

const CommandRegistration registration{
    {"extract", kUsage, "write a DVD-Audio disc's tracks as WAV files", &Run}};

}  // namespace
}  // namespace cli
