// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli toc --drive N: the table of contents of the CD in a drive, listed as the grab
// page lists it: one row per audio track with its number, start, stop, length and size, then
// the summary of all of them.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/DriveSelection.h"
#include "kit/DriveHandle.h"
#include "rip/TrackListing.h"

namespace cli {
namespace {

constexpr const char* kUsage = "toc --drive N";

int Run(const GlobalOptions& global, const std::vector<std::string>& args) {
  std::optional<int> index;
  const OptionTable table{"toc",
                          kUsage,
                          "Lists the audio tracks of the CD in drive N (see 'drives'): N (the "
                          "track's\n"
                          "number in the table of contents), Start, Stop, Length, Size, "
                          "tab-separated,\n"
                          "then the total.\n",
                          {DriveOption(&index)}};
  if (const auto exit = ParseCommandOptions(table, args)) return *exit;
  KitSession kit;
  devices::DeviceList list;
  if (!StartDrives(global, &list)) return 1;
  auto drive = PickDrive(list, *index);
  if (!drive) return 1;

  kit::TocInformation toc;
  kit::DriveHandle device;
  kit::Status s = kit::OpenDrive({drive->port, drive->bus, drive->target, drive->lun}, &device);
  if (s) {
    StarBurn_SetFastReadTOC(true);
    s = kit::Call(StarBurn_CdvdBurnerGrabber_GetTOCInformation, device.get(), &toc);
  }
  if (!s) {
    std::fprintf(stderr, "merivox-cli: cannot read the table of contents of %s: %s\n",
                 drive->drive.c_str(), s.text.empty() ? kit::ErrorText(s.error) : s.text.c_str());
    return 1;
  }

  // The grab page's own listing: its rows and the summary of all of them (the page selects
  // every row after a read), in numbers that do not wrap.
  const rip::TocListing listing = rip::ListToc(toc);
  std::printf("N\tStart\tStop\tLength\tSize\n");
  for (const rip::TrackRowTexts& row : listing.rows) {
    std::printf("%s\t%s\t%s\t%s\t%s\n", row.number.c_str(), row.start.c_str(), row.stop.c_str(),
                row.length.c_str(), row.size.c_str());
  }
  std::printf("%s\n", listing.summary.c_str());
  return 0;
}

const CommandRegistration registration{
    {"toc", kUsage, "list the audio tracks of the CD in a drive", &Run}};

}  // namespace
}  // namespace cli
