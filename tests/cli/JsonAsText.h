// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The figures of a --json document as the command's text output gives them, read by Python's
// json module (tests/cli/json-as-text), for holding the two outputs against each other.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/CliRun.h"

namespace cli_test {

// The lines json-as-text prints for `document`, or nullopt (with the test failed) when Python
// cannot read it.
inline std::vector<std::string> JsonAsText(const std::filesystem::path& scratch,
                                           const std::string& command,
                                           const std::string& document) {
  const std::filesystem::path file = scratch / (command + ".json");
  std::ofstream(file, std::ios::binary) << document;
  const char* source = std::getenv("MERIVOX_SOURCE_DIR");
  const auto r = testing_support::RunProgram(
      scratch, {"python3", std::string(source ? source : ".") + "/tests/cli/json-as-text", command,
                file.string()});
  EXPECT_EQ(r.status, 0) << command << " --json gave a document Python does not read:\n"
                         << document << "\n"
                         << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each line of json-as-text is a line of the text output; the whole text output when `whole`.
inline void ExpectSameFigures(const std::filesystem::path& scratch, const std::string& command,
                              const std::string& document, const std::string& text, bool whole) {
  const std::vector<std::string> lines = JsonAsText(scratch, command, document);
  ASSERT_FALSE(lines.empty()) << document;
  std::string joined;
  for (const std::string& line : lines) {
    joined += line + "\n";
    EXPECT_NE(("\n" + text).find("\n" + line), std::string::npos)
        << command << ": the text output lacks '" << line << "':\n"
        << text;
  }
  if (whole) {
    EXPECT_EQ(joined, text);
  }
}

}  // namespace cli_test
