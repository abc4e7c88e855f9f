// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What inspect, extract and verify share: the SOURCE a file set is read from (a directory
// holding AUDIO_TS, a disc image file, or "--drive N": the disc in drive N of 'drives').

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "dvda/read/FileSetReader.h"

namespace cli {

// SOURCE as the command line gives it: a path (its one operand) or --drive N.
struct DiscSourceArgument {
  std::optional<int> drive;
  std::string path;
};

// The table's part for SOURCE: the --drive row, and one operand at most.
void AddSourceOptions(OptionTable& table, DiscSourceArgument* source);
// Takes the path from the operands; the error when there is neither or both.
std::string TakeSource(const std::vector<std::string>& operands, DiscSourceArgument* source);

// Opens and checks the file set at the source; null after printing why on standard error.
std::unique_ptr<dvda::FileSetReader> OpenDiscSource(const GlobalOptions& global,
                                                    const DiscSourceArgument& source,
                                                    const char* command);

}  // namespace cli
