#pragma once
// Parsing of merivox-cli's command line: global options, then a sub-command and its arguments.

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

}  // namespace cli
