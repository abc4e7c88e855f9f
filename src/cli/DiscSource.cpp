// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/DiscSource.h"

#include <algorithm>
#include <cstdio>

#include "cli/DriveSelection.h"

namespace cli {

// Lets a command read a disc either from a path or from a numbered drive, and opens it as a
// FileSetReader. AddSourceOptions goes before the parse, TakeSource after it to settle which of
// the two was given, and OpenDiscSource last. The DiscSourceArgument is shared by all three and
// must outlive the table, whose --drive action writes into it.
void AddSourceOptions(OptionTable& table, DiscSourceArgument* source) {
  Option drive = DriveOption(&source->drive, false);
  drive.help = "SOURCE is the disc in drive N of 'drives'";
  table.options.insert(table.options.begin(), drive);
  table.maxOperands = 1;
}

// Returns the error text, or an empty string when exactly one source was given. operands[0]
// suffices because AddSourceOptions caps the count at one.
std::string TakeSource(const std::vector<std::string>& operands, DiscSourceArgument* source) {
  if (!operands.empty() && source->drive)
    return "two sources given: --drive " + std::to_string(*source->drive) + " and '" + operands[0] +
           "'";
  if (operands.empty() && !source->drive)
    return "SOURCE is missing (a directory, a disc image or --drive N)";
  if (!operands.empty()) {
    if (operands[0].empty()) return "SOURCE is an empty file name";
    source->path = operands[0];
  }
  return {};
}

std::unique_ptr<dvda::FileSetReader> OpenDiscSource(const GlobalOptions& global,
                                                    const DiscSourceArgument& source,
                                                    const char* command) {
  std::string where = source.path;
  const std::optional<int>& index = source.drive;
  // The session and the list last until the end of this block; just the drive's name is carried
  // out, in `where`.
  if (index) {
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
  auto reader =
      !index ? dvda::OpenFileSetSource(where, &error) : dvda::OpenUdfSource(where, &error);
  // Runs only if the source opened, so `error` still holds the first failure.
  auto set = reader ? dvda::FileSetReader::Open(std::move(reader), &error) : nullptr;
  if (!set) {
    std::fprintf(stderr, "merivox-cli %s: %s: %s\n", command, where.c_str(), error.c_str());
    return nullptr;
  }
  return set;
}

}  // namespace cli
