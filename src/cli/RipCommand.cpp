// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli rip --drive N [--tracks 1,3-5] --output DIR: rips audio tracks of the CD in a
// drive into WAV files with the rip worker, the way the grab page's GO does.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/Command.h"
#include "cli/DiscWait.h"
#include "cli/DriveSelection.h"
#include "cli/Interruption.h"
#include "cli/ProgressBar.h"
#include "kit/DriveHandle.h"
#include "rip/GrabThread.h"
#include "rip/TrackListing.h"

namespace cli {
namespace {

constexpr const char* kUsage = "rip --drive N [--tracks 1,3-5] --output DIR";

constexpr const char* kDescription =
    "Rips audio tracks of the CD in drive N (see 'drives') into WAV files in DIR\n"
    "(created when missing), one file per track named by tick and track number.\n"
    "Prints one line per ripped track: its number, a tab, the WAV file's path.\n"
    "Ctrl-C cancels: the files of the rip are removed.\n";

struct RipArguments {
  std::optional<int> drive;
  std::string tracks;  // empty: all audio tracks
  std::string output;
};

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
                item_ + " (" + std::to_string(count_) + " tracks)");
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

// Reads the table of contents of the drive, for the list of audio tracks and to check --tracks.
bool ReadToc(const devices::DeviceEntry& drive, kit::TocInformation* toc) {
  kit::DriveHandle device;
  kit::Status s = kit::OpenDrive({drive.port, drive.bus, drive.target, drive.lun}, &device);
  if (s) s = WaitUntilReady(device.get(), drive.drive);
  if (s) {
    StarBurn_SetFastReadTOC(true);
    s = kit::Call(StarBurn_CdvdBurnerGrabber_GetTOCInformation, device.get(), toc);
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
  if (!ReadToc(*drive, &toc)) return 1;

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
  }

  std::error_code ec;
  std::filesystem::create_directories(a.output, ec);
  if (ec) {
    std::fprintf(stderr, "merivox-cli: cannot create %s: %s\n", a.output.c_str(),
                 ec.message().c_str());
    return 1;
  }

  TerminalView view(static_cast<std::uint32_t>(records.size()));
  int code = -1;
  // In place until the command returns: a signal that comes once every track is ripped finds the
  // rip done and changes nothing, instead of killing the process with the default action.
  Interruption interruption;
  {
    rip::GrabJob rip(&view, {.drive = &*drive, .tracks = records, .workingDirectory = a.output});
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
  if (failed) std::fprintf(stderr, "merivox-cli: %d track(s) could not be ripped\n", failed);
  return failed ? 1 : 0;
}

const CommandRegistration registration{
    {"rip", kUsage, "rip audio tracks of a CD into WAV files", &Run}};

}  // namespace
}  // namespace cli
