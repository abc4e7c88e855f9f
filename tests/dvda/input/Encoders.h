// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fixtures made by outside encoders from a WAV of our own: `flac` for FLAC files, `sox` for AIFF
// and AIFC. Tests that need one skip when it is not installed.

#include <string>
#include <vector>

#include "support/CliRun.h"

namespace dvda::test {

// Whether `tool` runs here (scripts/install-deps installs flac and sox).
inline bool HaveTool(const std::string& scratch, const std::string& tool) {
  return testing_support::RunProgram(scratch, {tool, "--version"}).status == 0;
}

// Runs `command` in `scratch`; its error output when it failed, empty when it worked.
inline std::string Encode(const std::string& scratch, const std::vector<std::string>& command) {
  const testing_support::CliResult r = testing_support::RunProgram(scratch, command);
  return r.status == 0 ? std::string() : command[0] + " failed: " + r.err;
}

// `wav` encoded as the FLAC file `flac` (silently, overwriting, verified by flac itself).
inline std::string EncodeFlac(const std::string& scratch, const std::string& wav,
                              const std::string& flac, const std::vector<std::string>& more = {}) {
  std::vector<std::string> command = {"flac", "-s", "-f", "--no-padding"};
  command.insert(command.end(), more.begin(), more.end());
  command.insert(command.end(), {"-o", flac, wav});
  return Encode(scratch, command);
}

}  // namespace dvda::test
