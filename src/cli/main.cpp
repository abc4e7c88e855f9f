// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli: the Merivox engine without windows, for scripting and headless use.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace cli {

namespace {
// The list is a function-local static, so it is built on first use. Registrations are
// namespace-scope objects in several source files whose construction order is not fixed, and a
// plain global might not exist yet when the first one runs.
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}
}  // namespace

const std::vector<Command>& Commands() { return Registry(); }

// Inserts before the first greater name, so the list stays sorted whatever order the registrations
// run in: "toc" arriving after "verify" still goes in front of it. An equal name goes after the
// existing one, and main's lookup then finds the earlier registration.
CommandRegistration::CommandRegistration(const Command& command) {
  auto& commands = Registry();
  auto at = std::find_if(commands.begin(), commands.end(),
                         [&](const Command& c) { return std::strcmp(c.name, command.name) > 0; });
  commands.insert(at, command);
}

}  // namespace cli

namespace {

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: merivox-cli [GLOBAL OPTIONS] COMMAND [OPTIONS] [ARGS]\n\n%s\ncommands:\n",
               cli::GlobalOptionsHelp().c_str());
  for (const cli::Command& c : cli::Commands())
    std::fprintf(out, "  %-10s %s\n             merivox-cli %s\n", c.name, c.summary, c.usage);
  std::fprintf(out, "\n'merivox-cli COMMAND --help' tells more about one command.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  cli::ParseError error;
  auto line = cli::ParseCommandLine(args, &error);
  if (!line) {
    std::fprintf(stderr, "merivox-cli: %s\n", error.message.c_str());
    std::fprintf(stderr, "Try 'merivox-cli --help' for the options and commands.\n");
    return 2;
  }
  if (line->version) {
    cli::PrintVersion("merivox-cli");
    return 0;
  }
  if (line->help || line->command.empty() || line->command == "help") {
    PrintUsage(line->help || line->command == "help" ? stdout : stderr);
    return line->command.empty() && !line->help ? 2 : 0;
  }
  for (const cli::Command& c : cli::Commands()) {
    if (line->command == c.name) return c.run(line->global, line->args);
  }
  std::fprintf(stderr, "merivox-cli: unknown command '%s'\n", line->command.c_str());
  std::fprintf(stderr, "Try 'merivox-cli --help' for the options and commands.\n");
  return 2;
}
