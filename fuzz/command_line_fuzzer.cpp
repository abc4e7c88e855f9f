// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds merivox-cli's argument parser with argument vectors cut from the input at NUL bytes:
// the global options and command, then the command's own arguments against a table with each
// kind of row (a drive, a text value, a flag, a number, groups) and operands.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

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
  // Nothing is made up: each image option took one argument ("--cd-image=F") or two, the
  // command one, and each of its arguments one.
  size_t counted = line->global.cdImages.size() + line->global.dvdImages.size() +
                   (line->command.empty() ? 0 : 1) + line->args.size();
  if (counted > argv.size()) __builtin_trap();

  std::optional<int> drive, number;
  std::string output;
  bool flag = false;
  std::vector<std::vector<std::string>> groups;
  const std::vector<cli::Option> table = {
      cli::DriveOption(&drive, false),
      {.name = "--output", .value = "DIR", .help = "", .take = cli::Store(&output)},
      {.name = "--flag",
       .value = nullptr,
       .help = "",
       .take = cli::StoreFlag(&flag),
       .letter = 'f'},
      {.name = "--number",
       .value = "N",
       .help = "",
       .take = cli::StoreNumber(&number, 0, 99, "a number"),
       .letter = 'n'},
      cli::GroupOption(&groups, ""),
  };
  std::vector<std::string> operands;
  std::string optionError;
  if (cli::ParseOptions(line->args, table, &operands, &optionError)) {
    size_t files = operands.size();
    for (const auto& group : groups) files += group.size();
    if (files + groups.size() > line->args.size()) __builtin_trap();
    if ((drive && (*drive < 0 || *drive > 999)) || (number && (*number < 0 || *number > 99)))
      __builtin_trap();
  } else if (optionError.empty()) {
    __builtin_trap();
  }
  return 0;
}
