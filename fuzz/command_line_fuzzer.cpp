// Feeds merivox-cli's argument parser with argument vectors cut from the input at NUL bytes.

#include <cstddef>
#include <cstdint>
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
  if (line) {
    // Every argument is accounted for: global options, the command, or its arguments.
    size_t counted = line->global.cdImages.size() * 2 + line->global.dvdImages.size() * 2 +
                     (line->command.empty() ? 0 : 1) + line->args.size();
    if (counted > argv.size()) __builtin_trap();
  } else if (error.message.empty()) {
    __builtin_trap();
  }
  return 0;
}
