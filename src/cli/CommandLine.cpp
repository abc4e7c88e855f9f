// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandLine.h"

namespace cli {

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& argv,
                                            ParseError* error) {
  CommandLine line;
  size_t i = 0;
  for (; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a == "--cd-image" || a == "--dvd-image") {
      if (i + 1 >= argv.size() || argv[i + 1].empty()) {
        if (error) error->message = a + " needs a file name";
        return std::nullopt;
      }
      (a == "--cd-image" ? line.global.cdImages : line.global.dvdImages).push_back(argv[++i]);
    } else if (a == "--help" || a == "-h") {
      line.help = true;
    } else if (!a.empty() && a[0] == '-') {
      if (error) error->message = "unknown option " + a;
      return std::nullopt;
    } else {
      break;
    }
  }
  if (i < argv.size()) {
    line.command = argv[i];
    line.args.assign(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end());
  }
  return line;
}

bool ParseGroupedArguments(const std::vector<std::string>& args,
                           const std::vector<ValueOption>& options, GroupedArguments& out,
                           std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const ValueOption* option = nullptr;
    for (const ValueOption& o : options)
      if (a == o.name) option = &o;
    if (option) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = option->missingValue;
        return false;
      }
      out.values[a] = args[++i];
    } else if (a == "--group") {
      out.groups.emplace_back();
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (out.groups.empty()) {
      error = "'" + a + "' comes before the first --group";
      return false;
    } else {
      out.groups.back().push_back(a);
    }
  }
  return true;
}

}  // namespace cli
