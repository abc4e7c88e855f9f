// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a program of build/bin under merivox-simdrive with the given drives, as a user would
// from a shell, and collects its exit status, output and the drives' command log.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/CliRun.h"

namespace simdrive_test {

struct Run : testing_support::CliResult {
  std::string log;  // the drives' command log
};

using testing_support::BinDir;
using testing_support::ReadText;

// The wrapper that runs a program under merivox-simdrive with `drives`, logging into `log`;
// unprivileged (the default), as a desktop user runs the programs: without the administrator's
// right over devices.
inline std::vector<std::string> UnderSimulatedDrives(const std::vector<std::string>& drives,
                                                     const std::filesystem::path& log,
                                                     bool unprivileged = true) {
  std::vector<std::string> wrapper{BinDir() + "/merivox-simdrive"};
  for (const auto& d : drives) wrapper.insert(wrapper.end(), {"--drive", d});
  if (unprivileged) wrapper.push_back("--unprivileged");
  wrapper.insert(wrapper.end(), {"--log", log.string(), "--"});
  return wrapper;
}

// Runs `command` (a program of PATH and its arguments: another program than ours) under
// merivox-simdrive, as Simulated does.
inline Run Client(const std::filesystem::path& dir, const std::vector<std::string>& drives,
                  const std::vector<std::string>& command, bool unprivileged = true) {
  const std::filesystem::path log = dir / "log";
  std::filesystem::remove(log);
  testing_support::CliOptions options;
  options.wrapper = UnderSimulatedDrives(drives, log, unprivileged);
  Run r;
  static_cast<testing_support::CliResult&>(r) = testing_support::RunProgram(dir, command, options);
  r.log = ReadText(log);
  return r;
}

// merivox-simdrive --drive D... --unprivileged --log DIR/log -- BIN_DIR/program args...
inline Run Simulated(const std::filesystem::path& dir, const std::vector<std::string>& drives,
                     const std::string& program, const std::vector<std::string>& args) {
  const std::filesystem::path log = dir / "log";
  std::filesystem::remove(log);
  std::vector<std::string> command{BinDir() + "/" + program};
  command.insert(command.end(), args.begin(), args.end());
  Run r;
  testing_support::CliOptions options;
  options.wrapper = UnderSimulatedDrives(drives, log);
  static_cast<testing_support::CliResult&>(r) = testing_support::RunProgram(dir, command, options);
  r.log = ReadText(log);
  return r;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line the tool logs at the end for drive N ("tray=open disc=present locked=no ...").
inline std::string EndState(const std::string& log, int drive = 0) {
  const std::string prefix = "sr" + std::to_string(drive) + " end ";
  for (const auto& line : Lines(log)) {
    if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
  }
  return "";
}

// How many logged commands start with these CDB bytes ("2a" for WRITE(10), "a1" for BLANK).
inline int Count(const std::string& log, const std::string& cdbStart) {
  int n = 0;
  for (const auto& line : Lines(log)) {
    if (line.find(" SG_IO " + cdbStart) != std::string::npos ||
        line.find(" CDROM_SEND_PACKET " + cdbStart) != std::string::npos)
      ++n;
  }
  return n;
}

// The WAV paths `rip` printed ("N<TAB>path" lines), in track order.
inline std::vector<std::string> RippedFiles(const std::string& out) {
  std::vector<std::string> files;
  for (const auto& line : Lines(out)) {
    const auto tab = line.find('\t');
    if (tab != std::string::npos) files.push_back(line.substr(tab + 1));
  }
  return files;
}

}  // namespace simdrive_test
