// SPDX-License-Identifier: GPL-3.0-or-later
// Every program of the build (build/bin) answers --help and --version, and does nothing else
// then: no file is written where it runs (a benchmark once made a folder named --help).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/CliRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Programs() {
  std::vector<std::string> programs;
  for (const auto& entry : fs::directory_iterator(testing_support::BinDir())) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && ::access(entry.path().c_str(), X_OK) == 0 &&
        name.find(".so") == std::string::npos)
      programs.push_back(name);
  }
  return programs;
}

// The version every program gives: CMake's version, with the commit's time (UTC, 14 digits)
// and short hash after it in a git checkout.
void ExpectVersion(const std::string& program, const std::string& line) {
  const std::string version = line.substr(program.size() + 1);
  EXPECT_EQ(line.rfind(program + " ", 0), 0u) << line;
  const bool checkout = fs::exists(fs::path(std::getenv("MERIVOX_SOURCE_DIR")) / ".git");
  const std::regex form(checkout ? std::string(MERIVOX_PROJECT_VERSION) +
                                       "~git20[0-9]{12}\\.[0-9a-f]{7,}"
                                 : std::string(MERIVOX_PROJECT_VERSION));
  EXPECT_TRUE(std::regex_match(version, form)) << program << ": " << version;
}

TEST(EveryProgram, AnswersHelpAndVersionAndDoesNothingElse) {
  const std::vector<std::string> programs = Programs();
  // The programs every build makes are there (the desktop program and the benchmarks are left
  // out of some).
  for (const char* expected : {"merivox-cli", "merivox-simdrive"})
    EXPECT_NE(std::find(programs.begin(), programs.end(), expected), programs.end()) << expected;
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    testing_support::TempDir dir;
    const fs::path work = dir.path() / "work";
    fs::create_directory(work);
    const std::string path = testing_support::BinDir() + "/" + program;
    // Run inside `work`: what a program writes lands there.
    const auto inWork = [&](const std::string& option) {
      return testing_support::RunProgram(
          dir.path(), {"sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\"", work.string(), path, option});
    };
    const auto help = inWork("--help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: " + program, 0), 0u) << help.out;
    const auto version = inWork("--version");
    EXPECT_EQ(version.status, 0) << version.err;
    ExpectVersion(program, version.out.substr(0, version.out.find('\n')));
    EXPECT_NE(version.out.find("GPL-3.0-or-later"), std::string::npos) << version.out;
    EXPECT_TRUE(fs::is_empty(work)) << program << " wrote into the folder it ran in";
  }
}

// The tests' helper programs that take arguments: --help tells their usage, and an option they
// do not know is refused with one plain line before they do anything.
TEST(EveryProgram, TheTestHelpersAnswerHelpAndRefuseUnknownOptions) {
  struct Helper {
    std::string name;
    std::vector<std::string> command;
  };
  std::vector<Helper> helpers = {
      {"hardening_run_instance", {RUN_INSTANCE}},
      {"json-as-text",
       {"python3", std::string(std::getenv("MERIVOX_SOURCE_DIR")) + "/tests/cli/json-as-text"}},
  };
#ifdef SCREENSHOTS
  helpers.push_back({"merivox-screenshots", {SCREENSHOTS}});
#endif
  for (const Helper& h : helpers) {
    SCOPED_TRACE(h.name);
    testing_support::TempDir dir;
    testing_support::CliOptions options;
    options.environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", dir.path()}};
    const fs::path work = dir.path() / "work";
    fs::create_directory(work);
    const auto run = [&](const std::string& option) {
      std::vector<std::string> command = {"sh", "-c", "cd \"$0\" && exec \"$@\"", work.string()};
      command.insert(command.end(), h.command.begin(), h.command.end());
      command.push_back(option);
      return testing_support::RunProgram(dir.path(), command, options);
    };
    const auto help = run("--help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: " + h.name, 0), 0u) << help.out;
    const auto unknown = run("--frobnicate");
    EXPECT_EQ(unknown.status, 2) << unknown.all();
    EXPECT_EQ(unknown.err,
              h.name + ": unknown option --frobnicate (" + h.name + " --help tells the usage)\n");
    EXPECT_TRUE(fs::is_empty(work)) << "it wrote into the folder it ran in";
  }
}

}  // namespace
