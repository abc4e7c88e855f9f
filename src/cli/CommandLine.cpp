// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandLine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>

#include "merivox/Version.h"

namespace cli {

namespace {

// Turns argument vectors into stored values by way of Option rows, each carrying the action that
// stores or refuses its value. ParseCommandLine reads the global options and cuts the line at the
// sub-command; the command hands the rest to ParseCommandOptions, which adds the common rows, runs
// ParseOptions and checks the operand count. Both paths go through ParseOne, so options are
// spelled alike before and after the sub-command. Actions write through pointers as soon as their
// option is read, so the targets must outlive the rows and may be partly filled when a parse
// fails. Verbosity is process-wide state set by such actions.
std::atomic<Verbosity> gVerbosity{Verbosity::Normal};

// A value in the next argument: one that looks like a long option (or is "--") is taken as the
// value missing, since the user most likely left it out.
bool LooksLikeOption(const std::string& a) { return a.size() >= 2 && a[0] == '-' && a[1] == '-'; }

std::string Missing(const Option& o) {
  return std::string(o.name) + " needs a value (" + o.name + " " + o.value + ")";
}

// Parses the option argument args[i] (starting with '-', not "--"), and its value when the
// value is the next argument: `i` is left on the last argument used. `seen` collects the rows
// given; `group` is the row whose group is open, if any.
bool ParseOne(const std::vector<std::string>& args, std::size_t& i,
              const std::vector<Option>& options, std::set<const Option*>& seen,
              const Option*& group, std::string* error) {
  const std::string& a = args[i];
  // The action runs first, so a refused value neither counts as given nor opens a group.
  auto apply = [&](const Option& o, const std::string& value) {
    std::string why;
    if (!o.take(value, &why)) {
      *error = std::string(o.name) + ": " + why;
      return false;
    }
    // Rows are told apart by address, so the options vector must not be copied or resized between
    // here and CheckRequired.
    seen.insert(&o);
    // Each occurrence starts a new, empty entry: "--group A --group B C" gives {{A}, {B, C}}.
    // Adding it before `group` is set is what lets ParseOptions call back() on the list.
    if (o.groups) {
      o.groups->emplace_back();
      group = &o;
    }
    return true;
  };
  auto nextValue = [&](const Option& o, std::string* value) {
    // An empty next argument counts as a missing value too. A single dash passes: "--drive -1"
    // hands "-1" to the action, which refuses it with its own message.
    if (i + 1 >= args.size() || args[i + 1].empty() || LooksLikeOption(args[i + 1])) {
      *error = Missing(o);
      return false;
    }
    *value = args[++i];
    return true;
  };

  if (a[1] == '-') {
    // The first '=' splits, so "--output=a=b" gives the value "a=b". Without one, eq is npos and
    // substr returns the whole argument as the name.
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    const auto row = std::find_if(options.begin(), options.end(),
                                  [&](const Option& o) { return name == o.name; });
    if (row == options.end()) {
      *error = "unknown option " + name;
      return false;
    }
    if (!row->value) {
      if (eq != std::string::npos) {
        *error = name + " takes no value";
        return false;
      }
      return apply(*row, {});
    }
    std::string value;
    if (eq != std::string::npos) {
      // A joined value skips the LooksLikeOption test, which is how "--output=--odd" gets through.
      value = a.substr(eq + 1);
      if (value.empty()) {
        *error = Missing(*row);
        return false;
      }
    } else if (!nextValue(*row, &value)) {
      return false;
    }
    return apply(*row, value);
  }

  // One-letter options, bundled or not: "-qv"; a letter with a value takes the rest of the
  // argument ("-d0") or the next one.
  for (std::size_t k = 1; k < a.size(); ++k) {
    const auto row = std::find_if(options.begin(), options.end(), [&](const Option& o) {
      return o.letter != 0 && o.letter == a[k];
    });
    if (row == options.end()) {
      *error = std::string("unknown option -") + a[k];
      return false;
    }
    if (!row->value) {
      if (!apply(*row, {})) return false;
      continue;
    }
    // A letter with a value ends the bundle. If q is a flag and d takes a value, "-qd0" applies q
    // and gives d "0"; in "-qd" nothing is left, so d takes the next argument.
    std::string value = a.substr(k + 1);
    if (value.empty() && !nextValue(*row, &value)) return false;
    return apply(*row, value);
  }
  return true;
}

// A lone "-" is a plain argument. The length test also guarantees the a[1] that ParseOne reads.
bool IsOption(const std::string& a) { return a.size() >= 2 && a[0] == '-'; }

bool CheckRequired(const std::vector<Option>& options, const std::set<const Option*>& seen,
                   std::string* error) {
  for (const Option& o : options) {
    if (o.required && !seen.count(&o)) {
      *error = std::string(o.name) + (o.value ? std::string(" ") + o.value : "") + " is missing";
      return false;
    }
  }
  return true;
}

// The rows keep the help and version pointers, so both must stay valid while the rows are used.
// Quiet and verbose act at once on the shared level; with "-qv" the later one, verbose, wins.
std::vector<Option> CommonRows(bool* help, bool* version = nullptr) {
  std::vector<Option> rows = {
      {"--quiet", nullptr, "errors only: no progress, no notes",
       [](const std::string&, std::string*) {
         SetVerbosity(Verbosity::Quiet);
         return true;
       },
       'q'},
      {"--verbose", nullptr, "also the drive's and the engine's detail lines",
       [](const std::string&, std::string*) {
         SetVerbosity(Verbosity::Verbose);
         return true;
       },
       'v'},
      {"--help", nullptr, "this help", StoreFlag(help), 'h'},
  };
  if (version)
    rows.push_back({"--version", nullptr, "the version and licence", StoreFlag(version)});
  return rows;
}

// "merivox-cli rip" or the program's own name, before an error.
std::string Teller(const OptionTable& table) {
  return table.program ? table.program : std::string("merivox-cli ") + table.command;
}

// What the usage line starts with: merivox-cli, or the program's own name.
const char* Runner(const OptionTable& table) {
  return table.program ? table.program : "merivox-cli";
}

// Works in two passes, because the help column can be placed only once the widest left part is
// known. Rows without a letter get four spaces in place of "-q, ", so the long names line up.
void AppendRows(std::string& out, const std::vector<Option>& rows) {
  std::vector<std::string> left;
  std::size_t width = 0;
  for (const Option& o : rows) {
    std::string l = o.letter ? std::string("-") + o.letter + ", " : "    ";
    l += o.name;
    if (o.value) l += std::string(" ") + o.value;
    width = std::max(width, l.size());
    left.push_back(std::move(l));
  }
  // A help text's further lines ('\n' in it) line up under its first.
  const std::string indent(width + 5, ' ');
  for (std::size_t k = 0; k < rows.size(); ++k) {
    std::string help = rows[k].help;
    // After each newline the indent is inserted and then skipped, so the search resumes at the
    // text that follows it.
    for (std::size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += indent.size())
      help.insert(++at, indent);
    // Help starts after 2 + width + 3 characters, the same sum as `indent`. With a width of 13,
    // "-q, --quiet" (11) is padded by 5 and its help starts after 18.
    out += "  " + left[k] + std::string(width + 3 - left[k].size(), ' ') + help + "\n";
  }
}

}  // namespace

Verbosity CurrentVerbosity() { return gVerbosity.load(); }
void SetVerbosity(Verbosity verbosity) { gVerbosity.store(verbosity); }

void Detail(const std::string& line) {
  if (CurrentVerbosity() == Verbosity::Verbose)
    std::fprintf(stderr, "merivox-cli: %s\n", line.c_str());
}

TakeValue Store(std::string* target) {
  return [target](const std::string& value, std::string*) {
    *target = value;
    return true;
  };
}

TakeValue StoreFlag(bool* target) {
  return [target](const std::string&, std::string*) {
    *target = true;
    return true;
  };
}

// Accepts plain digits, at most nine, so that an accepted number (up to 999999999) fits an int. A
// sign is refused as a non-digit, so negative numbers cannot be given even if `lowest` is below
// zero. The row keeps the `what` pointer, not a copy of its text.
TakeValue StoreNumber(std::optional<int>* target, int lowest, int highest, const char* what) {
  return [=](const std::string& value, std::string* error) {
    long long n = 0;
    bool ok = !value.empty() && value.size() <= 9;
    for (char c : value) {
      if (c < '0' || c > '9') ok = false;
      n = n * 10 + (c - '0');
    }
    if (!ok || n < lowest || n > highest) {
      *error = "'" + value + "' is not " + what + " (" + std::to_string(lowest) + " to " +
               std::to_string(highest) + ")";
      return false;
    }
    *target = static_cast<int>(n);
    return true;
  };
}

// Checks the form alone, one to three digits; whether such a drive exists is left to the caller.
TakeValue StoreDrive(std::optional<int>* target) {
  return [target](const std::string& value, std::string* error) {
    bool ok = !value.empty() && value.size() <= 3;
    int n = 0;
    for (char c : value) {
      if (c < '0' || c > '9') ok = false;
      n = n * 10 + (c - '0');
    }
    if (!ok) {
      *error = "'" + value + "' is not a drive number (see 'drives')";
      return false;
    }
    *target = n;
    return true;
  };
}

Option DriveOption(std::optional<int>* target, bool required) {
  Option o{"--drive", "N", "the drive's number in the list of 'drives'", StoreDrive(target)};
  o.required = required;
  return o;
}

Option GroupOption(std::vector<std::vector<std::string>>* groups, const char* help) {
  // The action must be callable although it stores nothing: ParseOne calls it for every row, and
  // an empty std::function would throw. The group itself is opened there, through `groups`.
  Option o{"--group", "FILES", help, [](const std::string&, std::string*) { return true; }};
  o.value = nullptr;  // the files follow as plain arguments
  o.groups = groups;
  return o;
}

Option JsonOption(bool* target) {
  return {"--json", nullptr, "one JSON document on standard output instead of the text",
          StoreFlag(target)};
}

// Goes through the arguments once, from left to right. An open group stays open across other
// options, so in "--group A --quiet B" B still joins A's group, and operands have to come before
// the first group.
bool ParseOptions(const std::vector<std::string>& args, const std::vector<Option>& options,
                  std::vector<std::string>* operands, std::string* error) {
  std::set<const Option*> seen;
  const Option* group = nullptr;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && IsOption(a)) {
      if (!ParseOne(args, i, options, seen, group, error)) return false;
    } else if (group) {
      // This also takes what follows "--", so a file named "-x" can be put in the group.
      group->groups->back().push_back(a);
    } else if (operands) {
      operands->push_back(a);
    } else {
      const auto opener = std::find_if(options.begin(), options.end(),
                                       [](const Option& o) { return o.groups != nullptr; });
      *error = opener != options.end() ? "'" + a + "' comes before the first " + opener->name
                                       : "unexpected argument '" + a + "'";
      return false;
    }
  }
  return CheckRequired(options, seen, error);
}

std::string CommandHelp(const OptionTable& table) {
  std::string out = std::string("usage: ") + Runner(table) + " " + table.usage + "\n\n";
  if (table.description && *table.description) out += std::string(table.description) + "\n";
  // Targets that the rows need in order to be built; no action runs here.
  bool help = false, version = false;
  std::vector<Option> rows = table.options;
  for (Option& o : CommonRows(&help, table.program ? &version : nullptr))
    rows.push_back(std::move(o));
  AppendRows(out, rows);
  return out;
}

std::optional<int> ParseCommandOptions(const OptionTable& table,
                                       const std::vector<std::string>& args,
                                       std::vector<std::string>* operands) {
  // --help wins over anything wrong beside it.
  for (const std::string& a : args) {
    // After "--" a "--help" is a file name, so the scan stops. No action has run yet at this
    // point.
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      std::fputs(CommandHelp(table).c_str(), stdout);
      return 0;
    }
    if (table.program && a == "--version") {
      PrintVersion(table.program);
      return 0;
    }
  }
  bool help = false, version = false;
  // The table is const, so its rows are copied. The list must be complete before ParseOptions,
  // which remembers rows by address.
  std::vector<Option> rows = table.options;
  for (Option& o : CommonRows(&help, table.program ? &version : nullptr))
    rows.push_back(std::move(o));
  std::vector<std::string> given;
  std::string error;
  // With no operands allowed, nullptr makes ParseOptions refuse the first plain argument outside a
  // group itself, naming the group option if there is one.
  bool ok = ParseOptions(args, rows, table.maxOperands > 0 ? &given : nullptr, &error);
  if (ok && given.size() < table.minOperands) {
    error = table.operandsMissing ? table.operandsMissing : "an argument is missing";
    ok = false;
  } else if (ok && given.size() > table.maxOperands) {
    // Names the first surplus operand: with maxOperands 1 and "A B", given[1] is B.
    error = "unexpected argument '" + given[table.maxOperands] + "'";
    ok = false;
  }
  if (!ok) return UsageError(table, error);
  // The caller's vector is replaced on success and left alone on failure.
  if (operands) *operands = std::move(given);
  return std::nullopt;
}

int UsageError(const OptionTable& table, const std::string& error) {
  std::fprintf(stderr, "%s: %s\nusage: %s %s\n", Teller(table).c_str(), error.c_str(),
               Runner(table), table.usage);
  return 2;
}

// The actions keep `line`, so it must not move or go away while the rows are in use.
std::vector<Option> GlobalOptionRows(CommandLine* line) {
  std::vector<Option> rows = {
      {"--cd-image", "FILE.cue", "add a CD image drive reading FILE.cue (repeatable)",
       [line](const std::string& value, std::string*) {
         line->global.cdImages.push_back(value);
         return true;
       }},
      {"--dvd-image", "FILE.iso", "add a DVD image drive writing FILE.iso (repeatable)",
       [line](const std::string& value, std::string*) {
         line->global.dvdImages.push_back(value);
         return true;
       }},
      {"--version", nullptr, "the version and licence", StoreFlag(&line->version)},
  };
  for (Option& o : CommonRows(&line->help)) rows.push_back(std::move(o));
  return rows;
}

std::string GlobalOptionsHelp() {
  CommandLine line;
  std::string out;
  AppendRows(out, GlobalOptionRows(&line));
  return out;
}

// argv must not include the program's own name, since the first plain argument is taken as the
// sub-command. For "-q --cd-image a.cue rip -v", quiet is set, a.cue is stored, the command is
// "rip" and args is {"-v"}, left for the command to parse.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& argv,
                                            ParseError* error) {
  CommandLine line;
  const std::vector<Option> rows = GlobalOptionRows(&line);
  std::set<const Option*> seen;
  const Option* group = nullptr;
  std::string message;
  std::size_t i = 0;
  for (; i < argv.size(); ++i) {
    if (argv[i] == "--") {
      // The argument after "--" becomes the command, even if it starts with a dash.
      ++i;
      break;
    }
    if (!IsOption(argv[i])) break;
    if (!ParseOne(argv, i, rows, seen, group, &message)) {
      if (error) error->message = message;
      return std::nullopt;
    }
  }
  if (i < argv.size()) {
    line.command = argv[i];
    line.args.assign(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end());
  }
  // The rows point into `line`: the copy returned must not keep them.
  CommandLine result;
  result.global = std::move(line.global);
  result.command = std::move(line.command);
  result.args = std::move(line.args);
  result.help = line.help;
  result.version = line.version;
  return result;
}

void PrintVersion(const char* program) {
  std::printf("%s %s\n%s", program, merivox::Version(), merivox::LicenceNotice());
}

}  // namespace cli
