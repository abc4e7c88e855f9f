// merivox-cli toc --drive N: the table of contents of the CD in a drive, listed as the grab
// page lists it: one row per audio track with its number, start, stop, length and size, then
// the summary of all of them.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/DriveSelection.h"

namespace cli {
namespace {

constexpr const char* kUsage = "toc --drive N";

// One row of the list. Times are page time values (minutes x 6000 + seconds x 100 + frame), so
// lengths carry in hundreds, as the grab page shows them.
struct Row {
  std::uint32_t number;
  const kit::TocTrack* track;
  std::uint32_t length;  // page time value
  std::uint32_t size;    // bytes: (end sector - start sector) x block size
};

std::string Format(const char* format, long a, long b, long c) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

std::string Time(std::uint8_t m, std::uint8_t s, std::uint8_t f) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u.%02u", unsigned{m}, unsigned{s}, unsigned{f});
  return text;
}

std::string Size(std::uint32_t size) {
  char text[32];
  std::snprintf(text, sizeof text, "%d %03d KB", static_cast<int>(size / 1024000),
                static_cast<int>((size % 1024000) / 1024));
  return text;
}

int Run(const GlobalOptions& global, const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: merivox-cli %s\n\n"
                "Lists the audio tracks of the CD in drive N (see 'drives'): N (the track's\n"
                "number in the table of contents), Start, Stop, Length, Size, tab-separated,\n"
                "then the total.\n",
                kUsage);
    return 0;
  }
  std::optional<int> index;
  if (args.size() == 2 && args[0] == "--drive") index = ParseDriveIndex(args[1]);
  if (!index) {
    std::fprintf(stderr, "usage: merivox-cli %s\n", kUsage);
    return 2;
  }
  KitSession kit;
  devices::DeviceList list;
  if (!StartDrives(global, &list)) return 1;
  auto drive = PickDrive(list, *index);
  if (!drive) return 1;

  kit::Device* device = nullptr;
  char text[kit::kTextBufferSize] = {};
  kit::TocInformation toc;
  std::uint32_t rc = StarBurn_CdvdBurnerGrabber_Create(&device, text, sizeof text, nullptr,
                                                       nullptr, nullptr, nullptr, drive->port,
                                                       drive->bus, drive->target, drive->lun, 1);
  if (rc == kit::kOk) {
    StarBurn_SetFastReadTOC(true);
    rc = StarBurn_CdvdBurnerGrabber_GetTOCInformation(device, text, sizeof text, nullptr, nullptr,
                                                      &toc);
  }
  StarBurn_CdvdBurnerGrabber_Destroy(&device);
  if (rc != kit::kOk) {
    std::fprintf(stderr, "merivox-cli: cannot read the table of contents of %s: %s\n",
                 drive->drive.c_str(), text[0] ? text : kit::ErrorText(rc));
    return 1;
  }

  std::vector<Row> rows;
  for (std::uint32_t p = 0; p < toc.trackCount; ++p) {
    const kit::TocTrack& t = toc.tracks[p];
    if (!t.audio) continue;
    const std::uint32_t start = (t.startMinute * 60u + t.startSecond) * 100u + t.startFrame;
    const std::uint32_t end = (t.endMinute * 60u + t.endSecond) * 100u + t.endFrame;
    rows.push_back({p + 1, &t, end - start, (t.endSector - t.startSector) * t.blockSize});
  }
  std::printf("N\tStart\tStop\tLength\tSize\n");
  std::uint32_t totalTime = 0, totalSize = 0;
  for (const Row& r : rows) {
    const kit::TocTrack& t = *r.track;
    std::printf("%u\t%s\t%s\t%s\t%s\n", r.number,
                Time(t.startMinute, t.startSecond, t.startFrame).c_str(),
                Time(t.endMinute, t.endSecond, t.endFrame).c_str(),
                Format("%02ld:%02ld.%02ld", r.length / 6000, (r.length % 6000) / 100,
                       r.length % 100)
                    .c_str(),
                Size(r.size).c_str());
    totalTime += r.length;
    totalSize += r.size;
  }
  if (rows.empty()) {
    std::printf("No tracks selected\n");
  } else {
    std::printf("%zu %s, %s (%s)\n", rows.size(), rows.size() == 1 ? "Track" : "Tracks",
                Format("%02ld:%02ld.%02ld", totalTime / 6000, (totalTime % 6000) / 100,
                       totalTime % 100)
                    .c_str(),
                Size(totalSize).c_str());
  }
  return 0;
}

const CommandRegistration registration{
    {"toc", kUsage, "list the audio tracks of the CD in a drive", &Run}};

}  // namespace
}  // namespace cli
