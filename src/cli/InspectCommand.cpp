// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli inspect SOURCE: the title sets and tracks of a DVD-Audio file set, and whether
// its information files, file sizes, sectors and packs agree.

#include <cstdio>
#include <string>
#include <vector>

#include "base/Counted.h"
#include "base/DiscTime.h"
#include "cli/Command.h"
#include "cli/DiscSource.h"
#include "cli/Interruption.h"
#include "cli/Json.h"
#include "cli/ProgressBar.h"
#include "dvda/read/Verification.h"

namespace cli {
namespace {

// Opens the file set at SOURCE, lists its title sets and tracks, then reads the packs and reduces
// the findings to one verdict, which is also the exit status. Findings come from two places: the
// reader's Problems() and the text CheckAllAudio returns, empty when it found nothing. Text output
// prints the tables before the long read, while JSON is built after it as a single document. The
// small helpers turn byte counts into sample frames, seconds and disc time using the title set's
// own format.
constexpr const char* kUsage = "inspect SOURCE [--json]   (SOURCE: DIR, IMAGE.iso or --drive N)";

// Sample frames (one sample of every channel) in `bytes` of the title set's audio.
uint64_t Samples(const dvda::AudioFormat& format, uint64_t bytes) {
  // Whole frames only: with 6-byte sample frames, 1000 bytes give 166. A format without a frame
  // size gives 0 instead of a division by zero.
  return format.SampleFrame_bytes() == 0 ? 0 : bytes / format.SampleFrame_bytes();
}

// The division is done in floating point, so part seconds survive: 66150 sample frames at 44100 Hz
// give 1.5.
double Seconds(const dvda::AudioFormat& format, uint64_t bytes) {
  return format.sampleRate == 0 ? 0.0
                                : static_cast<double>(Samples(format, bytes)) / format.sampleRate;
}

// minutes:seconds:frames, 75 frames a second (whole frames), at the title set's own rate.
std::string Length(const dvda::AudioFormat& format, uint64_t bytes) {
  // Multiplies before dividing, or the part second would be lost: 72000 sample frames at 48000 Hz
  // give 72000 * 75 / 48000 = 112, which is one second and 37 frames.
  return base::MsfText(format.sampleRate == 0
                           ? 0
                           : Samples(format, bytes) * base::kFramesPerSecond / format.sampleRate);
}

int Run(const GlobalOptions& global, const std::vector<std::string>& arguments) {
  DiscSourceArgument source;
  bool json = false;
  OptionTable table{
      "inspect",
      kUsage,
      "Lists the title sets and tracks of the DVD-Audio file set in SOURCE (a directory\n"
      "holding AUDIO_TS, a disc image, or the disc in drive N of 'drives'): number,\n"
      "length (mm:ss:ff, ff in 75ths of a second), first and last sector, bytes. Then\n"
      "reads every pack and says whether the information files, file sizes, sectors\n"
      "and packs agree. Exit status 0 only when they do.\n",
      {JsonOption(&json)}};
  // Must come before the parsing, which needs the --drive row and the operand limit in the table;
  // TakeSource can settle path or drive only afterwards.
  AddSourceOptions(table, &source);
  std::vector<std::string> operands;
  if (const auto exit = ParseCommandOptions(table, arguments, &operands)) return *exit;
  if (const std::string error = TakeSource(operands, &source); !error.empty())
    return UsageError(table, error);
  auto set = OpenDiscSource(global, source, "inspect");
  if (!set) return 1;

  if (!json) {
    for (const dvda::ReadTitleSet& ts : set->TitleSets()) {
      std::printf(
          "Title set %u: %s, %s, %s, %s\n", ts.number,
          base::Counted(ts.tracks.size(), "track", "tracks").c_str(),
          Length(ts.format, ts.audio_bytes).c_str(),
          base::Counted(ts.packCount, "pack", "packs").c_str(),
          dvda::DescribeFormat(ts.format.sampleRate, ts.format.bitsPerSample, ts.format.channels)
              .c_str());
      std::printf("  N\tLength\tFirst sector\tLast sector\tBytes\n");
      for (const dvda::ReadTrack& t : ts.tracks)
        std::printf("  %u\t%s\t%u\t%u\t%llu\n", t.number, Length(ts.format, t.bytes).c_str(),
                    t.firstSector, t.lastSector, static_cast<unsigned long long>(t.bytes));
    }
    for (const std::string& problem : set->Problems())
      std::printf("Problem: %s\n", problem.c_str());
  }

  std::string packs;
  {
    // The flag is declared before the Interruption that points to it, so it is destroyed after
    // that pointer has been cleared. The block also ends the progress bar before any result is
    // printed.
    std::atomic<bool> stop{false};
    Interruption interruption(&stop);
    ProgressBar bar;
    packs = dvda::CheckAllAudio(*set, &stop, [&bar](uint64_t done, uint64_t total) {
      bar.Update(done, total, "reading the packs");
    });
  }
  // A stop comes back through the same text as a pack problem, so this word must match the one
  // CheckAllAudio returns. It is kept apart because it says nothing about the disc, yet an
  // unfinished read can't count as consistent.
  const bool stopped = packs == "stopped";
  const bool consistent = !stopped && set->Problems().empty() && packs.empty();
  if (json) {
    JsonWriter out;
    out.BeginObject();
    if (source.drive)
      out.Key("drive").Number(*source.drive);
    else
      out.Key("source").String(source.path);
    out.Key("title_sets").BeginArray();
    for (const dvda::ReadTitleSet& ts : set->TitleSets()) {
      out.BeginObject()
          .Key("number")
          .Number(ts.number)
          .Key("sample_rate")
          .Number(ts.format.sampleRate)
          .Key("bits_per_sample")
          .Number(ts.format.bitsPerSample)
          .Key("channels")
          .Number(ts.format.channels)
          .Key("packs")
          .Number(ts.packCount)
          .Key("bytes")
          .Number(ts.audio_bytes)
          .Key("samples")
          .Number(Samples(ts.format, ts.audio_bytes))
          .Key("seconds")
          .Number(Seconds(ts.format, ts.audio_bytes))
          .Key("tracks")
          .BeginArray();
      for (const dvda::ReadTrack& t : ts.tracks) {
        out.BeginObject()
            .Key("number")
            .Number(t.number)
            .Key("first_sector")
            .Number(t.firstSector)
            .Key("last_sector")
            .Number(t.lastSector)
            .Key("bytes")
            .Number(t.bytes)
            .Key("samples")
            .Number(Samples(ts.format, t.bytes))
            .Key("seconds")
            .Number(Seconds(ts.format, t.bytes))
            .EndObject();
      }
      out.EndArray().EndObject();
    }
    out.EndArray().Key("problems").BeginArray();
    for (const std::string& problem : set->Problems()) out.String(problem);
    // A stopped read adds no problem: "problems" may then be empty while "consistent" is false,
    // and "stopped" tells why.
    if (!stopped && !packs.empty()) out.String(packs);
    out.EndArray().Key("stopped").Bool(stopped).Key("consistent").Bool(consistent).EndObject();
    std::fputs(out.Text().c_str(), stdout);
    return consistent ? 0 : 1;
  }
  if (stopped) {
    std::printf("Stopped before all packs were read\n");
    return 1;
  }
  if (!packs.empty()) std::printf("Problem: %s\n", packs.c_str());
  std::printf(consistent
                  ? "Consistent: the information files, file sizes, sectors and packs agree\n"
                  : "Not consistent\n");
  return consistent ? 0 : 1;
}

const CommandRegistration registration{
    {"inspect", kUsage, "list a DVD-Audio disc's tracks and check its files and packs", &Run}};

}  // namespace
}  // namespace cli
