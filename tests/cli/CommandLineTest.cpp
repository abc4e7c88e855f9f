#include "cli/CommandLine.h"

#include <gtest/gtest.h>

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
