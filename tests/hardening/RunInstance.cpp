// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for the desktop program in the kill tests: at start it sweeps and creates its
// working directory as the frame does and prints the directory's path; given a CUE sheet, it
// then rips every track of that CD image into the working directory as the grab page does
// (printing "ripped" when done). A line on its input (or its end) closes it the ordinary way;
// a kill leaves its directory behind as a crash would.

#include <iostream>
#include <string>
#include <vector>

#include "compilation/WorkingDirectory.h"
#include "devices/DeviceList.h"
#include "rip/GrabThread.h"
#include "support/HelperOptions.h"

namespace {

class SilentView : public base::WorkerView {
 public:
  void Log(const std::string&) override {}
  void Progress(const base::WorkerProgress&) override {}
  void Ask(const std::string& text) override { std::cerr << text << std::endl; }
  void Finished(int) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "usage: hardening_run_instance [CUE [TRACKS]]\n"
      "Creates a working directory as the desktop program does and prints its path; with a CUE\n"
      "sheet, rips its first TRACKS tracks (1) into it and prints \"ripped\". A line on standard\n"
      "input closes it.\n";
  if (const int done =
          testing_support::AnswerHelpOrRefuse(argc, argv, "hardening_run_instance", usage);
      done >= 0)
    return done;
  compilation::SweepStaleDirectories();
  compilation::WorkingDirectory wd;
  if (!wd.CreateWorkingDirectory()) return 1;
  std::cout << wd.dirPath() << std::endl;
  if (argc > 1) {
    kit::StartOptions options;
    options.sysfsRoot = "";
    options.cdImages = {argv[1]};
    devices::DeviceList list;
    if (devices::DiscoverDrives(options, &list) != devices::Discovery::Ok) return 1;
    const devices::DeviceEntry entry = list.at(0);
    std::vector<rip::TrackInfo> records(argc > 2 ? std::stoul(argv[2]) : 1);
    for (std::size_t i = 0; i < records.size(); ++i)
      records[i].trackNumber = static_cast<std::uint32_t>(i + 1);
    SilentView view;
    {
      rip::GrabJob rip(&view,
                       {.drive = &entry, .tracks = records, .workingDirectory = wd.dirPath()});
      if (!rip.Start() || rip.Wait() != rip::kGrabAllAttempted) return 1;
    }
    devices::ShutDownKit();
    std::cout << "ripped" << std::endl;
  }
  std::string line;
  std::getline(std::cin, line);
  wd.ReleaseWorkingDirectory();
  return 0;
}
