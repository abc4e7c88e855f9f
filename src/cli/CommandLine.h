// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Parsing of merivox-cli's command line, as GNU programs parse theirs: global options, then a
// sub-command and its options, each command's options one row of a table.
//
//   --drive=0 and --drive 0      a value joined by '=' or in the next argument
//   -q -v -h                     one-letter flags, also bundled: -qv
//   --group A B C                an option that starts a group takes the plain arguments
//                                after it as its files
//   --                           ends the options: every argument after it is a file of the
//                                current group (an operand when no group is open)
//
// A value in the next argument may not itself look like a long option ("--output --group"
// says that --output needs its value); "--output=--odd" passes such a value on purpose.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct GlobalOptions {
  std::vector<std::string> cdImages;   // --cd-image FILE.cue, in order
  std::vector<std::string> dvdImages;  // --dvd-image FILE.iso, in order
};

// How much a command tells besides its results and errors (-q, -v).
enum class Verbosity { Quiet, Normal, Verbose };
Verbosity CurrentVerbosity();
void SetVerbosity(Verbosity verbosity);
// A detail line on standard error ("merivox-cli: " and the text), with -v only.
void Detail(const std::string& line);

// What an option does with its value (empty for a flag): stores it, or says in `error` what is
// wrong with it ("'x' is not a drive number"; the option's name is put in front).
using TakeValue = std::function<bool(const std::string& value, std::string* error)>;

// One row of an option table.
struct Option {
  const char* name;   // "--drive"
  const char* value;  // the value's name in the help ("N"); nullptr: a flag, no value
  const char* help;   // one line for the command's --help
  TakeValue take;     // stores the value
  char letter = 0;    // the one-letter form ('q' for -q); 0: none
  // Set: the option opens a group of files (--group); each group is one entry, the plain
  // arguments after the option its files.
  std::vector<std::vector<std::string>>* groups = nullptr;
  bool required = false;  // the command cannot run without it: "--drive N is missing"
};

// Actions for the common kinds of rows.
TakeValue Store(std::string* target);  // any non-empty text
TakeValue StoreFlag(bool* target);     // a flag: sets true
TakeValue StoreNumber(std::optional<int>* target, int lowest, int highest, const char* what);
TakeValue StoreDrive(std::optional<int>* target);  // "'x' is not a drive number"

// Rows every command's table holds alike.
Option DriveOption(std::optional<int>* target, bool required = true);
Option GroupOption(std::vector<std::vector<std::string>>* groups, const char* help);
Option JsonOption(bool* target);

// A command's options: its name, usage line and description for --help, the rows, and what
// plain arguments (operands) it takes outside the groups.
struct OptionTable {
  const char* command;      // "rip"
  const char* usage;        // "rip --drive N [--tracks 1,3-5] --output DIR"
  const char* description;  // the paragraph of --help, lines ending in '\n'
  std::vector<Option> options;
  std::size_t minOperands = 0, maxOperands = 0;
  const char* operandsMissing = nullptr;  // the error when fewer are given ("SOURCE is missing")
  // A program of its own (a benchmark, a tool) rather than a command of merivox-cli: its name
  // leads the usage and the errors, and it answers --version too.
  const char* program = nullptr;
};

// Parses args against the options: the rows' actions store the values, the operands go to
// `operands`. False with one line in `error` naming the option or argument that is wrong.
bool ParseOptions(const std::vector<std::string>& args, const std::vector<Option>& options,
                  std::vector<std::string>* operands, std::string* error);

// The whole parse of a command's arguments, with the options every command has: --help (-h),
// --quiet (-q) and --verbose (-v), and --version for a program of its own. Returns the exit status
// to end with at once (0 after --help, 2 after a usage error, told on standard error with the usage
// line), or nullopt to run.
std::optional<int> ParseCommandOptions(const OptionTable& table,
                                       const std::vector<std::string>& args,
                                       std::vector<std::string>* operands = nullptr);

// Tells a usage error found after the parse ("no --group given") as the parse tells its own:
// the line and the usage on standard error. Returns 2, the exit status for it.
int UsageError(const OptionTable& table, const std::string& error);

// The --help text of a command, from its table.
std::string CommandHelp(const OptionTable& table);

struct CommandLine {
  GlobalOptions global;
  std::string command;            // empty: none given
  std::vector<std::string> args;  // what follows the sub-command's name
  bool help = false;              // --help / -h before any sub-command
  bool version = false;           // --version before any sub-command
};

struct ParseError {
  std::string message;
};

// The global options come before the sub-command. Returns the parsed line or what was wrong.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& argv,
                                            ParseError* error);

// The global options' rows, parsing into `line`, and their lines for the usage text.
std::vector<Option> GlobalOptionRows(CommandLine* line);
std::string GlobalOptionsHelp();

// "PROGRAM VERSION" and the licence, for --version.
void PrintVersion(const char* program);

}  // namespace cli
