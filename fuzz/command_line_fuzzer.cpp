// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds merivox-cli's argument parsers with argument vectors cut from the input at NUL bytes:
// the global options and command, then the command's own arguments as the grouped-file parser
// of author and burn reads them, and every value as a drive number.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/DriveSelection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> argv(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      argv.emplace_back();
    else
      argv.back().push_back(static_cast<char>(data[i]));
  }
  cli::ParseError error;
  auto line = cli::ParseCommandLine(argv, &error);
  if (!line) {
    if (error.message.empty()) __builtin_trap();
    return 0;
  }
  // Every argument is accounted for: global options, the command, or its arguments.
  size_t counted = line->global.cdImages.size() * 2 + line->global.dvdImages.size() * 2 +
                   (line->command.empty() ? 0 : 1) + line->args.size();
  if (counted > argv.size()) __builtin_trap();

  cli::GroupedArguments grouped;
  std::string groupError;
  const std::vector<cli::ValueOption> options = {{"--output", "--output needs a directory"},
                                                 {"--drive", "--drive needs a drive number"}};
  if (cli::ParseGroupedArguments(line->args, options, grouped, groupError)) {
    size_t files = 0;
    for (const auto& group : grouped.groups) files += group.size();
    // Files, option values, option names and the --group words come from the arguments.
    if (files + grouped.values.size() + grouped.groups.size() > line->args.size()) __builtin_trap();
    for (const auto& [name, value] : grouped.values)
      if (name != "--output" && name != "--drive") __builtin_trap();
  } else if (groupError.empty()) {
    __builtin_trap();
  }
  for (const std::string& a : line->args) {
    if (auto index = cli::ParseDriveIndex(a); index && *index < 0) __builtin_trap();
  }
  return 0;
}
