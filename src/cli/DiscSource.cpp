// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/DiscSource.h"

#include <algorithm>
#include <cstdio>

#include "cli/DriveSelection.h"

namespace cli {

bool TakeSource(std::vector<std::string>& args, std::string* path, std::string* drive,
                std::string* error) {
  if (args.empty()) {
    *error = "SOURCE is missing (a directory, a disc image or --drive N)";
    return false;
  }
  if (args[0] == "--drive") {
    if (args.size() < 2) {
      *error = "--drive needs a drive number";
      return false;
    }
    *drive = args[1];
    args.erase(args.begin(), args.begin() + 2);
    return true;
  }
  if (args[0].empty() || args[0][0] == '-') {
    *error = "SOURCE is missing (a directory, a disc image or --drive N)";
    return false;
  }
  *path = args[0];
  args.erase(args.begin());
  return true;
}

std::unique_ptr<dvda::FileSetReader> OpenDiscSource(const GlobalOptions& global,
                                                    const std::string& path,
                                                    const std::string& drive, const char* command) {
  std::string where = path;
  if (!drive.empty()) {
    const std::optional<int> index = ParseDriveIndex(drive);
    if (!index) {
      std::fprintf(stderr, "merivox-cli %s: '%s' is no drive number\n", command, drive.c_str());
      return nullptr;
    }
    KitSession kit;
    devices::DeviceList list;
    if (!StartDrives(global, &list)) return nullptr;
    auto entry = PickDrive(list, *index);
    if (!entry) return nullptr;
    if (std::find(global.cdImages.begin(), global.cdImages.end(), entry->drive) !=
        global.cdImages.end()) {
      std::fprintf(stderr, "merivox-cli %s: drive %d is a CD image drive; it holds no DVD\n",
                   command, *index);
      return nullptr;
    }
    where = entry->drive;
  }
  std::string error;
  auto source =
      drive.empty() ? dvda::OpenFileSetSource(where, &error) : dvda::OpenUdfSource(where, &error);
  auto set = source ? dvda::FileSetReader::Open(std::move(source), &error) : nullptr;
  if (!set) {
    std::fprintf(stderr, "merivox-cli %s: %s: %s\n", command, where.c_str(), error.c_str());
    return nullptr;
  }
  return set;
}

}  // namespace cli
