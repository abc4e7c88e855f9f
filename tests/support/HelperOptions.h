// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of the tests' helper programs, as of every program of build/bin: --help
// prints the usage, and an option the helper does not know is refused with one plain line.

#include <cstdio>
#include <cstring>
#include <string>

namespace testing_support {

// The exit status when the helper is done (0 after --help, 2 for an unknown option), or -1 when
// it goes on with its arguments. `usage` starts with "usage: NAME ..." and ends with a newline.
inline int AnswerHelpOrRefuse(int argc, char** argv, const char* name, const char* usage) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "%s: unknown option %s (%s --help tells the usage)\n", name, arg.c_str(),
                   name);
      return 2;
    }
  }
  return -1;
}

}  // namespace testing_support
