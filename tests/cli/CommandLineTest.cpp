// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "cli/CommandLine.h"

using cli::ParseCommandLine;

TEST(CommandLine, GlobalOptionsThenCommand) {
  cli::ParseError error;
  auto line = ParseCommandLine({"--cd-image", "a.cue", "--dvd-image", "o.iso", "--cd-image",
                                "b.cue", "burn", "--drive", "1"},
                               &error);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->global.cdImages, (std::vector<std::string>{"a.cue", "b.cue"}));
  EXPECT_EQ(line->global.dvdImages, (std::vector<std::string>{"o.iso"}));
  EXPECT_EQ(line->command, "burn");
  EXPECT_EQ(line->args, (std::vector<std::string>{"--drive", "1"}));
}

TEST(CommandLine, Errors) {
  struct Case {
    std::vector<std::string> argv;
    const char* message;
  } cases[] = {
      {{"--cd-image"}, "--cd-image needs a file name"},
      {{"--dvd-image", ""}, "--dvd-image needs a file name"},
      {{"--bogus", "drives"}, "unknown option --bogus"},
  };
  for (const Case& c : cases) {
    cli::ParseError error;
    EXPECT_FALSE(ParseCommandLine(c.argv, &error));
    EXPECT_EQ(error.message, c.message);
  }
}

TEST(GroupedArguments, ValuesAndGroupsInOrder) {
  cli::GroupedArguments out;
  std::string error;
  ASSERT_TRUE(cli::ParseGroupedArguments(
      {"--group", "a.wav", "b.wav", "--output", "dir", "--group", "c.wav", "--group"},
      {{"--output", "--output needs a directory"}}, out, error));
  EXPECT_EQ(out.values.at("--output"), "dir");
  EXPECT_EQ(out.groups, (std::vector<std::vector<std::string>>{{"a.wav", "b.wav"}, {"c.wav"}, {}}));
}

TEST(GroupedArguments, Errors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--group", "a.wav", "--output"}, "--output needs a directory"},
      {{"a.wav", "--group"}, "'a.wav' comes before the first --group"},
      {{"--group", "-x"}, "unknown option -x"},
  };
  for (const Case& c : cases) {
    cli::GroupedArguments out;
    std::string error;
    EXPECT_FALSE(cli::ParseGroupedArguments(c.args, {{"--output", "--output needs a directory"}},
                                            out, error));
    EXPECT_EQ(error, c.message);
  }
}
