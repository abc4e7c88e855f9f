// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a program of build/bin under merivox-simdrive with the given drives, as a user would
// from a shell, and collects its exit status, output and the drives' command log.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace simdrive_test {

struct Run {
  int status = -1;
  std::string out, err, log;
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string BinDir() {
  const char* bin = std::getenv("MERIVOX_BIN_DIR");
  return bin ? bin : ".";
}

// merivox-simdrive --drive D... --unprivileged --log DIR/log -- BIN_DIR/program args...
inline Run Simulated(const std::filesystem::path& dir, const std::vector<std::string>& drives,
                     const std::string& program, const std::vector<std::string>& args) {
  const std::filesystem::path out = dir / "stdout", err = dir / "stderr", log = dir / "log";
  std::filesystem::remove(log);
  std::string command = Quote(BinDir() + "/merivox-simdrive");
  for (const auto& d : drives) command += " --drive " + Quote(d);
  // As a desktop user runs the programs: without the administrator's right over devices.
  command +=
      " --unprivileged --log " + Quote(log.string()) + " -- " + Quote(BinDir() + "/" + program);
  for (const auto& a : args) command += " " + Quote(a);
  command += " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
  Run r;
  const int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  r.log = Slurp(log);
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

}  // namespace simdrive_test
