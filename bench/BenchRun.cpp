// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "cli/CommandLine.h"

// Starts commands as child processes, measures their wall time, CPU time and peak memory, and
// reduces the figures to ratios against a baseline. A benchmark parses its options, makes a work
// folder and finds the CLI, then gives its commands to RunRounds. That calls Run for each command
// and hands every counted round to a callback, which feeds RoundRatios::Add. Print then summarises
// what was collected. Any status other than 0 ends the rounds, so ratios are built only from
// rounds in which each command succeeded.
extern char** environ;

namespace bench {

namespace fs = std::filesystem;

namespace {
constexpr size_t kCopyBlock_bytes = 2097152;
}  // namespace

int CopyFiles(const std::string& toDir, const std::vector<std::string>& files) {
  // One heap block serves all the files, so the copy's memory does not grow with their number or
  // size.
  std::unique_ptr<char[]> buffer(new char[kCopyBlock_bytes]);
  for (const std::string& from : files) {
    // The parent folder's name goes on the end because groups reuse track names: disc1/track1.wav
    // becomes track1.wav.disc1 and disc2/track1.wav becomes track1.wav.disc2, so neither
    // overwrites the other.
    const std::string to = toDir + "/" + fs::path(from).filename().string() + "." +
                           fs::path(from).parent_path().filename().string();
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) return 1;
    for (;;) {
      ssize_t n = ::read(in, buffer.get(), kCopyBlock_bytes);
      if (n < 0) return 1;
      if (n == 0) break;
      // A short write counts as a failure too; it is not resumed.
      if (::write(out, buffer.get(), static_cast<size_t>(n)) != n) return 1;
    }
    ::close(in);
    // Some file systems report a delayed write error only at close, so the output's close decides
    // success as well.
    if (::close(out) != 0) return 1;
  }
  return 0;
}

RunResult Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // posix_spawn wants non-const pointers. They borrow the strings in `argv`, which outlive the
  // call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These opens happen in the child only; the benchmark keeps its own stdout and stderr.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  RunResult result;
  // The clock starts before the spawn, so process creation and program loading count towards
  // `seconds`.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // There is no PATH search, so argv[0] must be a path. On failure the result keeps its initial
  // status of -1, which RunRounds treats as a failed run.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) return result;
  int status = 0;
  struct rusage usage {};
  // wait4 gives the usage of this one child, whereas getrusage(RUSAGE_CHILDREN) would add up the
  // CPU time of all earlier children and keep their largest peak.
  wait4(pid, &status, 0, &usage);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                       usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  result.peak_MiB = usage.ru_maxrss / 1024.0;  // ru_maxrss counts KiB
  // A child ended by a signal has no exit code and gets -1, so it cannot pass for a success.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

bool RunRounds(const char* name, const std::vector<TimedCommand>& commands, int rounds,
               const std::function<void(int round, const std::vector<RunResult>&)>& onRound) {
  const size_t n = commands.size();
  for (int round = -1; round < rounds; ++round) {  // round -1 warms up
    std::vector<RunResult> results(n);
    for (size_t k = 0; k < n; ++k) {
      // Rotates the starting command. With three commands the warm-up runs 0, 1, 2, round 0 runs
      // 1, 2, 0 and round 1 runs 2, 0, 1. Storing under `c` keeps the results in command order
      // whatever the running order was.
      const size_t c = (static_cast<size_t>(round + 1) + k) % n;
      if (commands[c].before) commands[c].before();
      results[c] = Run(commands[c].argv);
      if (commands[c].after) commands[c].after();
    }
    // Checked once the whole round is over, so each command's `after` has already cleaned up. A
    // failure in the warm-up round also stops everything.
    for (size_t c = 0; c < n; ++c)
      if (results[c].status != 0) {
        std::fprintf(stderr, "%s: %s failed (exit %d)\n", name, commands[c].label.c_str(),
                     results[c].status);
        return false;
      }
    if (round >= 0) onRound(round, results);
  }
  return true;
}

// Takes a copy so that sorting leaves the caller's round order alone. {3, 1, 2} gives 2 and {4, 1,
// 3, 2} gives (2 + 3) / 2 = 2.5. `v` must hold at least one value.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Least(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

std::string Spread(const std::vector<double>& v) {
  if (v.empty()) return "(no runs)";
  const auto [low, high] = std::minmax_element(v.begin(), v.end());
  char text[64];
  std::snprintf(text, sizeof text, "(min %.3f, max %.3f)", *low, *high);
  return text;
}

// Dividing within a round compares runs made close together, so a slow spell of the machine tends
// to affect both sides. The peak is the largest over the rounds, not a median, so one high run is
// enough to miss a memory target.
void RoundRatios::Add(const RunResult& run, double base_seconds, double baseRunCpu_seconds) {
  ratios.push_back(run.seconds / base_seconds);
  cpuRatios.push_back(run.cpu_seconds / baseRunCpu_seconds);
  cpu_seconds.push_back(run.cpu_seconds);
  baseCpu_seconds.push_back(baseRunCpu_seconds);
  peak_MiB = std::max(peak_MiB, run.peak_MiB);
}

void RoundRatios::Print(const char* measured, const char* base, double target,
                        double cpuTarget) const {
  const auto line = [&](const char* what, const std::vector<double>& v, double goal) {
    char targetText[32] = "";
    if (goal > 0) std::snprintf(targetText, sizeof targetText, " (target <= %.2f)", goal);
    std::printf("%s/%s ratio%s (median of %zu): %.3f %s%s\n", measured, base, what, v.size(),
                Median(v), Spread(v).c_str(), targetText);
  };
  line("", ratios, target);
  line(" of cpu time", cpuRatios, cpuTarget);
  // The two minima may come from different rounds: 1.2 and 1.0 s against 0.8 and 1.0 s gives 1.0 /
  // 0.8 = 1.25, though the rounds' own ratios are 1.5 and 1.0.
  std::printf("least cpu time of a round: %s %.3f s, %s %.3f s, ratio %.3f\n", measured,
              Least(cpu_seconds), base, Least(baseCpu_seconds),
              Least(cpu_seconds) / Least(baseCpu_seconds));
}

std::string MakeWorkDir(const std::string& dir, const std::string& prefix) {
  const fs::path base = dir.empty() ? fs::temp_directory_path() : fs::path(dir);
  // mkdtemp replaces the six X characters in place, so `pattern` holds the real path afterwards.
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

int ParseBenchOptions(int argc, char** argv, const char* program, const char* description,
                      BenchOptions* options) {
  // These stay empty unless the option is given, which leaves the caller's defaults in `options`
  // standing.
  std::optional<int> megabytes, pairs;
  cli::OptionTable table{
      "",
      "[--megabytes N] [--pairs N] [--dir DIR]",
      description,
      {
          {.name = "--megabytes",
           .value = "N",
           .help = "the amount of audio to work on",
           .take = cli::StoreNumber(&megabytes, 1, 100000, "a number of megabytes")},
          {.name = "--pairs",
           .value = "N",
           .help = "the runs of each to take the median over",
           .take = cli::StoreNumber(&pairs, 1, 1000, "a number of pairs")},
          {.name = "--dir",
           .value = "DIR",
           .help = "where the files go (default: the temporary directory)",
           .take = cli::Store(&options->dir)},
      }};
  table.program = program;
  if (const auto exit =
          cli::ParseCommandOptions(table, std::vector<std::string>(argv + 1, argv + argc)))
    return *exit;
  if (megabytes) options->megabytes = static_cast<std::uint64_t>(*megabytes);
  if (pairs) options->pairs = *pairs;
  return -1;
}

std::string CliBeside(const char* name) {
  // Resolves the running executable itself, so the lookup does not depend on the current
  // directory.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string cli = (self.parent_path() / "merivox-cli").string();
  if (std::filesystem::exists(cli)) return cli;
  std::fprintf(stderr, "%s: %s is missing (build merivox-cli)\n", name, cli.c_str());
  return {};
}

int DvdImageDriveIndex(const std::string& cli, const std::string& iso) {
  const std::string command = cli + " --dvd-image '" + iso + "' drives";
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return -1;
  char line[512];
  int index = -1;
  while (std::fgets(line, sizeof line, out) != nullptr)
    if (std::strstr(line, iso.c_str()) != nullptr) index = std::atoi(line);
  ::pclose(out);
  return index;
}

std::vector<std::string> BurnArguments(const std::string& cli, const std::string& iso, int drive,
                                       const std::vector<std::vector<std::string>>& groups,
                                       const std::vector<std::string>& options) {
  std::vector<std::string> burn = {cli,    "--dvd-image", iso,
                                   "burn", "--drive",     std::to_string(drive)};
  burn.insert(burn.end(), options.begin(), options.end());
  // Each flag marks where a group begins: {{a, b}, {c}} becomes --group a b --group c.
  for (const auto& group : groups) {
    burn.push_back("--group");
    burn.insert(burn.end(), group.begin(), group.end());
  }
  return burn;
}

}  // namespace bench
