// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli toc --drive N: the table of contents of the CD in a drive: one row per audio
// track with its number, start, stop, length (minutes:seconds:frames), sectors and bytes, then
// the total; or all of it as one JSON document.

#include <cstdio>
#include <string>
#include <vector>

#include "base/DiscTime.h"
#include "cli/Command.h"
#include "cli/DiscWait.h"
#include "cli/DriveSelection.h"
#include "cli/Json.h"
#include "kit/DriveHandle.h"

namespace cli {
namespace {

// Reads the table of contents of one drive and prints its audio tracks as tab-separated rows or as
// a JSON document. Run parses the options, starts the drives, picks one, opens it, waits for it
// and reads the disc; a failure in any step from starting the drives on returns 1 before the first
// row. A single loop then serves both formats and adds up the totals printed after it.
constexpr const char* kUsage = "toc --drive N [--json]";

int Run(const GlobalOptions& global, const std::vector<std::string>& args) {
  std::optional<int> index;
  bool json = false;
  const OptionTable table{
      "toc",
      kUsage,
      "Lists the audio tracks of the CD in drive N (see 'drives'), tab-separated:\n"
      "N (the track's number in the table of contents), Start and Stop (the\n"
      "disc's time, from 00:02:00) and Length as minutes:seconds:frames (75\n"
      "frames a second), Sectors, Bytes; then the total.\n",
      {DriveOption(&index), JsonOption(&json)}};
  // A value here is the exit status to end with; only an empty result lets the command go on.
  if (const auto exit = ParseCommandOptions(table, args)) return *exit;
  KitSession kit;
  devices::DeviceList list;
  if (!StartDrives(global, &list)) return 1;
  auto drive = PickDrive(list, *index);
  if (!drive) return 1;

  kit::TocInformation toc;
  kit::DriveHandle device;
  kit::Status s = kit::OpenDrive(drive->Address(), &device);
  // Each step runs only if the one before succeeded, so s still holds the first failure when it is
  // reported below.
  if (s) s = WaitUntilReady(device.get(), drive->drive);
  if (s) {
    StarBurn_SetFastReadTOC(true);
    s = kit::Call(StarBurn_CdvdBurnerGrabber_GetTOCInformation, device.get(), &toc);
  }
  if (!s) {
    std::fprintf(stderr, "merivox-cli: cannot read the table of contents of %s: %s\n",
                 drive->drive.c_str(), s.text.empty() ? kit::ErrorText(s.error) : s.text.c_str());
    return 1;
  }

  // Times from the sector counts (a sector is a frame, 1/75 s), as minutes:seconds:frames;
  // Start and Stop in the disc's absolute time, which counts the two-second lead-in.
  constexpr std::uint64_t kLeadIn = 2 * base::kFramesPerSecond;
  std::uint64_t count = 0, sectors = 0, bytes = 0;
  JsonWriter out;
  if (json) {
    // The outer object and the tracks array stay open across the loop and are closed after it.
    out.BeginObject().Key("drive").String(drive->drive).Key("tracks").BeginArray();
  } else {
    std::printf("N\tStart\tStop\tLength\tSectors\tBytes\n");
  }
  // The second limit keeps p below kMaxTracks whatever count was read from the disc.
  for (std::uint32_t p = 0; p < toc.trackCount && p < kit::kMaxTracks; ++p) {
    const kit::TocTrack& t = toc.tracks[p];
    // Skipped tracks still use up their number: with a data track first, the first audio track is
    // listed as 2.
    if (!t.audio) continue;
    const std::uint64_t n = t.SectorCount(), size = n * t.blockSize;
    if (json) {
      out.BeginObject()
          .Key("number")
          .Number(p + 1)
          .Key("start_sector")
          .Number(t.startSector)
          .Key("end_sector")
          .Number(t.endSector)
          .Key("sectors")
          .Number(n)
          .Key("bytes")
          .Number(size)
          .Key("seconds")
          .Number(static_cast<double>(n) / base::kFramesPerSecond)
          .EndObject();
    } else {
      // Only the two positions get the lead-in: a track at sector 0 starts at frame 150, 00:02:00,
      // while its length is its bare sector count.
      std::printf("%u\t%s\t%s\t%s\t%llu\t%llu\n", p + 1,
                  base::MsfText(t.startSector + kLeadIn).c_str(),
                  base::MsfText(t.endSector + kLeadIn).c_str(), base::MsfText(n).c_str(),
                  static_cast<unsigned long long>(n), static_cast<unsigned long long>(size));
    }
    ++count;
    sectors += n;
    bytes += size;
  }
  if (json) {
    out.EndArray()
        .Key("total")
        .BeginObject()
        .Key("tracks")
        .Number(count)
        .Key("sectors")
        .Number(sectors)
        .Key("bytes")
        .Number(bytes)
        .Key("seconds")
        .Number(static_cast<double>(sectors) / base::kFramesPerSecond)
        .EndObject()
        .EndObject();
    // Text already ends in a newline, since the outermost object is closed, and fputs adds none.
    std::fputs(out.Text().c_str(), stdout);
  } else if (count == 0) {
    // A disc without audio tracks is no error: the status is still 0, and the JSON form gives an
    // empty array with zero totals.
    std::printf("No audio tracks\n");
  } else {
    // The time is the sum of the track lengths, so sectors outside the listed tracks do not count.
    std::printf("%llu %s, %s, %llu sectors, %llu bytes\n", static_cast<unsigned long long>(count),
                count == 1 ? "track" : "tracks", base::MsfText(sectors).c_str(),
                static_cast<unsigned long long>(sectors), static_cast<unsigned long long>(bytes));
  }
  return 0;
}

const CommandRegistration registration{
    {"toc", kUsage, "list the audio tracks of the CD in a drive", &Run}};

}  // namespace
}  // namespace cli
