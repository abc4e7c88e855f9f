// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli burn: a compilation of WAV files burnt through the burn worker, exactly as the
// desktop burn page runs it. The WAV files are read where they are and nothing is stored on the
// way, so the burn needs no temporary space (but for a DVD-Video zone, made before the disc is
// touched). With --dvd-image OUT.iso the drive can be a DVD
// image drive: the disc is then the image file.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "advice/UserAdvice.h"
#include "base/FileIdentity.h"
#include "base/OutputFile.h"
#include "burn/BurnThread.h"
#include "cli/Command.h"
#include "cli/DriveSelection.h"
#include "cli/Interruption.h"
#include "cli/ProgressBar.h"
#include "cli/TrackInputs.h"
#include "cli/VideoZoneOptions.h"
#include "compilation/Compilation.h"
#include "kit/Kit.h"

namespace cli {
namespace {

constexpr const char* kUsage =
    "burn --drive N [--verify] [--video-zone none|lpcm|ac3] [--video-standard pal|ntsc] --group "
    "A.wav B.wav ... [--group C.wav ...]";

struct BurnArguments {
  std::optional<int> drive;
  bool verify = false;  // read the disc back and compare it before success
  dvdv::ZoneOptions zone;
  std::vector<std::vector<std::string>> groups;
};

// The burn page of the terminal: log rows with their local time above a progress bar.
class TerminalPage final : public base::WorkerView {
 public:
  void Log(const std::string& text) override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char time[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    std::lock_guard lock(mutex_);
    bar_.Note(std::string(time) + "  " + text);
    step_ = text;  // the step that moves the bar next ("Burning...")
  }
  void Progress(const base::WorkerProgress& snapshot) override {
    std::lock_guard lock(mutex_);
    bar_.Update(snapshot.overall / 1000.0, step_);
  }
  void Ask(const std::string& text) override {
    std::lock_guard lock(mutex_);
    bar_.Message("merivox-cli: " + text);
  }
  // The command waits for the worker itself.
  void Finished(int) override {}
  void Finish() {
    std::lock_guard lock(mutex_);
    bar_.Finish();
  }

 private:
  std::mutex mutex_;
  ProgressBar bar_;
  std::string step_;
};

int Run(const GlobalOptions& global, const std::vector<std::string>& args) {
  BurnArguments arguments;
  const OptionTable table{
      "burn",
      kUsage,
      "Burns 1 to 9 groups of 1 to 99 tracks (audio files or an album's CUE sheet, as\n"
      "for 'author') as a DVD-Audio disc on drive N (see 'drives'); a --dvd-image\n"
      "drive writes the disc image into its file. The files are left as they are.\n"
      "With --verify the written disc is read back and every track compared with its\n"
      "file before\n"
      "the burn counts as done. With --video-zone the disc also plays on DVD-Video\n"
      "players; that zone is made in $TMPDIR (else /var/tmp) before the disc is touched.\n"
      "Give the image drive before the command:\n"
      "merivox-cli --dvd-image OUT.iso burn ...\n",
      {
          DriveOption(&arguments.drive),
          {.name = "--verify",
           .value = nullptr,
           .help = "read the disc back and compare it with the audio files",
           .take = StoreFlag(&arguments.verify)},
          VideoZoneRows(&arguments.zone)[0],
          VideoZoneRows(&arguments.zone)[1],
          GroupOption(&arguments.groups, "the audio files (or CUE sheets) of the next group"),
      }};
  if (const auto exit = ParseCommandOptions(table, args)) return *exit;
  if (arguments.groups.empty()) return UsageError(table, "no --group given");
  std::string error;

  // From here on Ctrl-C, SIGTERM and SIGHUP stop the burn.
  Interruption interruption;
  KitSession kitSession;
  devices::DeviceList list;
  if (!StartDrives(global, &list)) return 1;
  const auto drive = PickDrive(list, *arguments.drive);
  if (!drive) return 1;
  // Writing the disc image over a track would destroy the track before it is read.
  for (const auto& group : arguments.groups) {
    for (const std::string& path : group) {
      if (base::SameFile(path, drive->drive)) {
        std::fprintf(stderr,
                     "merivox-cli burn: %s is the disc image this burn would write (%s): give "
                     "the image another name\n",
                     path.c_str(), drive->drive.c_str());
        return 1;
      }
    }
  }

  // A DVD image that another run is writing now is refused here, with its reason, before the
  // burn starts; the burn's own step would only say that the drive could not be used.
  if (const auto image = kit::FindDrive(drive->Address());
      image && image->kind == kit::DriveKind::DvdImage) {
    std::string why;
    if (!base::OutputFile::Open(drive->drive, &why)) {  // dropped at once: a look, no more
      std::fprintf(stderr, "merivox-cli burn: %s\n", why.c_str());
      return 1;
    }
  }

  int exitCode = 1;
  {
    // The user's files stay theirs: the compilation only refers to them.
    compilation::Compilation compilation(compilation::FileOwnership::Borrowed);
    std::vector<std::vector<compilation::TrackFile>> tracks;
    if (!ReadTrackGroups("burn", arguments.groups, &tracks)) error = "refused";
    for (size_t g = 0; error.empty() && g < tracks.size(); ++g) {
      const compilation::AppendRefusal refusal = compilation.CheckAppendGroup(tracks[g].size());
      if (refusal != compilation::AppendRefusal::None) {
        std::fprintf(
            stderr, "merivox-cli burn: %s\n",
            compilation::RefusalText(refusal, tracks[g].size(), compilation.ownership()).c_str());
        error = "refused";
      } else if (!compilation.AppendGroup(tracks[g])) {
        error = "refused";
      }
    }

    if (error.empty() && Interruption::Requested()) {
      std::fprintf(stderr, "merivox-cli burn: cancelled\n");
    } else if (error.empty()) {
      TerminalPage page;
      auto params = std::make_shared<burn::BurnThreadParams>();
      params->view = &page;
      params->compilation = &compilation;
      params->drive = *drive;
      params->verifyAfterBurning = arguments.verify;
      params->videoZone = arguments.zone;
      base::WorkerThread worker;
      if (!burn::StartBurn(worker, params)) {
        std::fprintf(stderr, "merivox-cli burn: %s\n", advice::AdviceForNoThread().c_str());
        return 1;
      }
      bool stopped = false;
      while (!worker.WaitFor(std::chrono::milliseconds(100))) {
        if (Interruption::Requested() && !stopped) {
          // Ctrl-C (SIGTERM, SIGHUP) is the page's Close: the stop of what runs.
          stopped = true;
          worker.Cancel();
        }
      }
      exitCode = worker.ExitCode() == burn::kBurnWritten ? 0 : 1;
      page.Finish();
      if (exitCode == 0 && arguments.verify && !params->verification) {
        std::fprintf(stderr,
                     "merivox-cli burn: the disc is written, but its verification was stopped\n");
        exitCode = 1;
      } else if (exitCode == 0) {
        std::printf("%s\n", params->summary.c_str());
        if (arguments.verify)
          std::printf("DVD-Audio disc written and verified on %s\n", drive->drive.c_str());
      }
    }
  }
  return exitCode;
}

const CommandRegistration registration{
    {"burn", kUsage, "burn audio files as a DVD-Audio disc (or into a --dvd-image file)", &Run}};

}  // namespace
}  // namespace cli
