// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli rip --drive N [--tracks 1,3-5] --output DIR: rips audio tracks of the CD in a
// drive into WAV files with the rip worker, the way the grab page's GO does.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/Counted.h"
#include "cli/Command.h"
#include "cli/DiscWait.h"
#include "cli/DriveSelection.h"
#include "cli/Interruption.h"
#include "cli/ProgressBar.h"
#include "kit/DriveHandle.h"
#include "rip/DiscIds.h"
#include "rip/GrabThread.h"
#include "rip/RipLog.h"
#include "rip/TrackListing.h"

namespace cli {
namespace {

// Read offsets of drives lie within a few sectors; 10 sectors is far beyond any known one.
constexpr int kMaxReadOffset = 10 * 588;

constexpr const char* kUsage =
    "rip --drive N [--tracks 1,3-5] --output DIR [--log FILE] [--test-and-copy]\n"
    "    [--read-offset SAMPLES] [--sector-reads N] [--track-retry-seconds S]";

constexpr const char* kDescription =
    "Rips audio tracks of the CD in drive N (see 'drives') into WAV files in DIR\n"
    "(created when missing), one file per track named by tick and track number.\n"
    "Prints one line per ripped track: its number, a tab, the WAV file's path.\n"
    "Unreadable sectors become silence; each damaged track gets a line on standard\n"
    "error and the exit status is 3. The rip log (rip.log in DIR, or rip-2.log, ...\n"
    "when it exists) gives every track's checksums and damage.\n"
    "Ctrl-C cancels: the files of the rip are removed.\n";

struct RipArguments {
  std::optional<int> drive;
  std::string tracks;  // empty: all audio tracks
  std::string output;
  std::string log;  // empty: rip.log (rip-2.log, ...) in the output folder
  bool testAndCopy = false;
  int readOffset = 0;
  std::optional<int> sectorReads;
  std::optional<int> trackRetry_seconds;
};

// The exit status of a rip that completed with silenced sectors or differing copies.
constexpr int kExitDamaged = 3;

// A signed number of samples within a few sectors.
TakeValue StoreOffset(int* target) {
  return [target](const std::string& value, std::string* error) {
    std::size_t at = 0;
    const bool negative =
        !value.empty() && (value[0] == '-' || value[0] == '+') && value[at++] == '-';
    long long n = 0;
    bool ok = value.size() > at && value.size() - at <= 6;
    for (std::size_t i = at; i < value.size(); ++i) {
      if (value[i] < '0' || value[i] > '9') ok = false;
      n = n * 10 + (value[i] - '0');
    }
    if (negative) n = -n;
    if (!ok || n < -kMaxReadOffset || n > kMaxReadOffset) {
      *error = "'" + value + "' is not a read offset in samples (-" +
               std::to_string(kMaxReadOffset) + " to +" + std::to_string(kMaxReadOffset) + ")";
      return false;
    }
    *target = static_cast<int>(n);
    return true;
  };
}

// "1,3-5" -> {1, 3, 4, 5} in the order given, each track once.
bool ParseTrackList(const std::string& text, std::vector<std::uint32_t>* tracks,
                    std::string* error) {
  auto number = [](const std::string& s) -> int {
    if (s.empty() || s.size() > 2) return -1;
    int v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return -1;
      v = v * 10 + (c - '0');
    }
    return v >= 1 && v <= 99 ? v : -1;
  };
  std::set<std::uint32_t> seen;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    const std::string part = text.substr(at, comma - at);
    const std::size_t dash = part.find('-');
    const int first = number(part.substr(0, dash));
    const int last = dash == std::string::npos ? first : number(part.substr(dash + 1));
    if (first < 0 || last < first) {
      *error = "--tracks: '" + part + "' is not a track number (1 to 99) or range";
      return false;
    }
    for (int n = first; n <= last; ++n) {
      if (seen.insert(static_cast<std::uint32_t>(n)).second)
        tracks->push_back(static_cast<std::uint32_t>(n));
    }
    at = comma + 1;
  }
  return true;
}

// The dialog's part for the command line: bars into the terminal's progress bar, messages onto
// standard error above it.
class TerminalView final : public base::WorkerView {
 public:
  explicit TerminalView(std::uint32_t count) : count_(count) {}
  void Log(const std::string& line) override { bar_.Note(line); }
  // A track's first snapshot only names it; the bar moves with the track's progress.
  void Progress(const base::WorkerProgress& snapshot) override {
    if (snapshot.item != item_) {
      item_ = snapshot.item;
      return;
    }
    bar_.Update(snapshot.overall / 1000.0, "ripping",
                item_ + " (" + base::Counted(count_, "track", "tracks") + ")" +
                    (snapshot.note.empty() ? "" : ", " + snapshot.note));
  }
  void Ask(const std::string& text) override { bar_.Message("merivox-cli: " + text); }
  void Finished(int) override {
    bar_.Finish();
    ended_.store(true);
  }
  bool Ended() const { return ended_.load(); }

 private:
  ProgressBar bar_;
  std::string item_;
  std::uint32_t count_;
  std::atomic<bool> ended_{false};
};

// Reads the table of contents of the drive, for the list of audio tracks and to check --tracks,
// and the drive's identity for the log.
bool ReadToc(const devices::DeviceEntry& drive, kit::TocInformation* toc, rip::RipFacts* facts,
             kit::CdText* names) {
  kit::DriveHandle device;
  kit::Status s = kit::OpenDrive(drive.Address(), &device);
  if (s) s = WaitUntilReady(device.get(), drive.drive);
  if (s) {
    StarBurn_SetFastReadTOC(true);
    s = kit::Call(StarBurn_CdvdBurnerGrabber_GetTOCInformation, device.get(), toc);
  }
  if (s) {
    std::vector<char> vendor(kit::kTextBufferSize), product(kit::kTextBufferSize),
        revision(kit::kTextBufferSize);
    std::uint32_t type = 0;
    if (kit::Call(StarBurn_CdvdBurnerGrabber_GetDeviceInformation, device.get(), vendor.data(),
                  product.data(), revision.data(), &type)) {
      facts->vendor = vendor.data();
      facts->product = product.data();
      facts->revision = revision.data();
    }
    kit::CdText text;
    if (kit::Call(StarBurn_CdvdBurnerGrabber_GetCdText, device.get(), &text)) {
      facts->albumTitle = text.albumTitle;
      facts->albumPerformer = text.albumPerformer;
      *names = text;
    }
  }
  if (!s)
    std::fprintf(stderr, "merivox-cli: cannot read the table of contents of %s: %s\n",
                 drive.drive.c_str(), s.text.empty() ? kit::ErrorText(s.error) : s.text.c_str());
  return s.ok();
}

int Run(const GlobalOptions& global, const std::vector<std::string>& args) {
  RipArguments a;
  const OptionTable table{
      "rip",
      kUsage,
      kDescription,
      {
          DriveOption(&a.drive),
          {.name = "--tracks",
           .value = "LIST",
           .help = "track numbers as the table of contents numbers them, e.g. 1,3-5\n"
                   "(default: every audio track)",
           .take = Store(&a.tracks)},
          {.name = "--output",
           .value = "DIR",
           .help = "where the WAV files go",
           .take = Store(&a.output),
           .required = true},
          {.name = "--log",
           .value = "FILE",
           .help = "the rip log (default: rip.log in DIR, or rip-2.log, ... when it exists)",
           .take = Store(&a.log)},
          {.name = "--test-and-copy",
           .value = nullptr,
           .help = "read every track twice and compare; a third time when they differ",
           .take = StoreFlag(&a.testAndCopy)},
          {.name = "--read-offset",
           .value = "SAMPLES",
           .help = "the drive's read offset correction (e.g. +6 or -30; default 0)",
           .take = StoreOffset(&a.readOffset)},
          {.name = "--sector-reads",
           .value = "N",
           .help = "reads of an unreadable sector before it becomes silence (default 10)",
           .take = StoreNumber(&a.sectorReads, 1, 1000, "a number of reads")},
          {.name = "--track-retry-seconds",
           .value = "S",
           .help = "at most this much re-reading per track (default 60)",
           .take = StoreNumber(&a.trackRetry_seconds, 0, 86400, "a number of seconds")},
      }};
  if (const auto exit = ParseCommandOptions(table, args)) return *exit;
  std::string error;
  std::vector<std::uint32_t> wanted;
  if (!a.tracks.empty() && !ParseTrackList(a.tracks, &wanted, &error))
    return UsageError(table, error);
  while (a.output.size() > 1 && a.output.back() == '/') a.output.pop_back();

  KitSession kit;
  devices::DeviceList list;
  if (!StartDrives(global, &list)) return 1;
  auto drive = PickDrive(list, *a.drive);
  if (!drive) return 1;
  kit::TocInformation toc;
  rip::RipFacts facts;
  kit::CdText names;
  if (!ReadToc(*drive, &toc, &facts, &names)) return 1;

  std::vector<rip::TrackInfo> records;
  if (wanted.empty()) {
    for (std::uint32_t p = 0; p < toc.trackCount; ++p)
      if (toc.tracks[p].audio) wanted.push_back(p + 1);
    if (wanted.empty()) {
      std::fprintf(stderr, "merivox-cli: the disc in %s has no audio tracks\n",
                   drive->drive.c_str());
      return 1;
    }
  }
  for (std::uint32_t n : wanted) {
    if (n > toc.trackCount || !toc.tracks[n - 1].audio) {
      std::fprintf(stderr, "merivox-cli: the disc has no audio track %u\n", n);
      return 1;
    }
    // With its size from the table of contents, for the rip's check that the tracks fit.
    records.push_back(rip::MakeTrackInfo(n - 1, toc.tracks[n - 1]));
    records.back().title = names.titles[toc.tracks[n - 1].number - 1];
    records.back().performer = names.performers[toc.tracks[n - 1].number - 1];
  }

  std::error_code ec;
  std::filesystem::create_directories(a.output, ec);
  if (ec) {
    std::fprintf(stderr, "merivox-cli: cannot create %s: %s\n", a.output.c_str(),
                 ec.message().c_str());
    return 1;
  }

  facts.drive = drive->drive;
  facts.toc = toc;
  facts.ids = rip::ComputeDiscIds(toc);
  facts.read.readOffset_samples = a.readOffset;
  facts.read.testAndCopy = a.testAndCopy;
  if (a.sectorReads) facts.read.sectorReads = static_cast<std::uint32_t>(*a.sectorReads);
  if (a.trackRetry_seconds)
    facts.read.trackRetry_seconds = static_cast<std::uint32_t>(*a.trackRetry_seconds);
  // For the benchmark that measures what the checksums cost; no user needs it.
  if (const char* off = std::getenv("MERIVOX_BENCH_NO_CHECKSUMS"); off && *off == '1')
    facts.read.checksums = false;

  TerminalView view(static_cast<std::uint32_t>(records.size()));
  int code = -1;
  // In place until the command returns: a signal that comes once every track is ripped finds the
  // rip done and changes nothing, instead of killing the process with the default action.
  Interruption interruption;
  {
    rip::GrabJob rip(
        &view,
        {.drive = &*drive, .tracks = records, .workingDirectory = a.output, .read = facts.read});
    if (rip.Start()) {
      while (!view.Ended()) {
        if (Interruption::Take()) {
          rip.Cancel();
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      code = rip.Wait();
    }
  }

  if (code != rip::kGrabAllAttempted) {
    // As the grab page does for a rip that did not end well: none of its files stay.
    for (const auto& r : records)
      if (!r.wavPath.empty()) std::filesystem::remove(r.wavPath, ec);
    if (code == rip::kGrabCancelled) std::fprintf(stderr, "merivox-cli: rip cancelled\n");
    return 1;
  }
  int failed = 0;
  for (const auto& r : records) {
    if (std::filesystem::exists(r.wavPath)) {
      std::printf("%u\t%s\n", r.trackNumber, r.wavPath.c_str());
    } else {
      ++failed;
      std::fprintf(
          stderr, "merivox-cli: track %u could not be ripped to %s%s%s\n", r.trackNumber,
          r.wavPath.c_str(), r.grabSystemError != 0 ? ": " : "",
          r.grabSystemError != 0 ? std::strerror(static_cast<int>(r.grabSystemError)) : "");
    }
  }
  for (const auto& r : records)
    for (const auto& line : rip::DamageLines(r)) std::fprintf(stderr, "%s\n", line.c_str());
  if (failed) std::fprintf(stderr, "merivox-cli: %d track(s) could not be ripped\n", failed);
  std::string logError;
  const std::string logText = rip::RipLogText(facts, records);
  if (a.log.empty() ? rip::WriteNewRipLog(a.output, logText, &logError).empty()
                    : !rip::WriteRipLog(a.log, logText, &logError)) {
    std::fprintf(stderr, "merivox-cli: cannot write the rip log: %s\n", logError.c_str());
    return 1;
  }
  if (failed) return 1;
  return rip::AnyDamaged(records) ? kExitDamaged : 0;
}

const CommandRegistration registration{
    {"rip", kUsage, "rip audio tracks of a CD into WAV files", &Run}};

}  // namespace
}  // namespace cli
