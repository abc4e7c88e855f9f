// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sub-command of merivox-cli. Each command lives in its own <Name>Command.cpp of this folder
// and registers itself with a static CommandRegistration; main() dispatches by name.

#include <string>
#include <vector>

#include "cli/CommandLine.h"

namespace cli {

struct Command {
  const char* name;
  const char* usage;    // one line: "author --output DIR --group A.wav ... [--group ...]"
  const char* summary;  // one line of what it does
  int (*run)(const GlobalOptions& global, const std::vector<std::string>& args);
};

const std::vector<Command>& Commands();

struct CommandRegistration {
  explicit CommandRegistration(const Command& command);
};

}  // namespace cli
