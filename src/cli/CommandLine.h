// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Parsing of merivox-cli's command line: global options, then a sub-command and its arguments.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct GlobalOptions {
  std::vector<std::string> cdImages;   // --cd-image FILE.cue, in order
  std::vector<std::string> dvdImages;  // --dvd-image FILE.iso, in order
};

struct CommandLine {
  GlobalOptions global;
  std::string command;            // empty: none given
  std::vector<std::string> args;  // what follows the sub-command's name
  bool help = false;              // --help / -h before any sub-command
};

struct ParseError {
  std::string message;
};

// Global options come before the sub-command. Returns the parsed line or what was wrong.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& argv,
                                            ParseError* error);

// The arguments of a command that takes WAV files in groups ("--group A.wav B.wav --group
// C.wav") beside options with one value each ("--output DIR").
struct GroupedArguments {
  std::map<std::string, std::string> values;     // option name -> its value
  std::vector<std::vector<std::string>> groups;  // the files of each --group, in order
};

struct ValueOption {
  const char* name;          // "--output"
  const char* missingValue;  // the error when no value follows: "--output needs a directory"
};

// Splits args into the options' values and the groups. The error names what was wrong: a value
// missing, an unknown option, or a file before the first --group. An empty group is kept.
bool ParseGroupedArguments(const std::vector<std::string>& args,
                           const std::vector<ValueOption>& options, GroupedArguments& out,
                           std::string& error);

}  // namespace cli
