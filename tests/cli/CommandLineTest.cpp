// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "cli/CommandLine.h"
#include "cli/Json.h"

namespace {

using cli::ParseCommandLine;
using Groups = std::vector<std::vector<std::string>>;

// Calls the command line parser, the help text and the JSON writer directly, without starting the
// program. Parsing has two stages: ParseCommandLine takes the global options up to the command
// word and leaves the rest untouched, and ParseOptions then reads that rest against a table of
// options whose entries store into variables of the caller. Most checks compare whole messages or
// whole documents, so a change of wording or spacing in the code under test has to be made here
// too.
TEST(CommandLine, GlobalOptionsThenCommand) {
  cli::ParseError error;
  auto line = ParseCommandLine({"--cd-image", "a.cue", "--dvd-image=o.iso", "--cd-image", "b.cue",
                                "burn", "--drive", "1", "--cd-image", "c.cue"},
                               &error);
  ASSERT_TRUE(line) << error.message;
  EXPECT_EQ(line->global.cdImages, (std::vector<std::string>{"a.cue", "b.cue"}));
  EXPECT_EQ(line->global.dvdImages, (std::vector<std::string>{"o.iso"}));
  EXPECT_EQ(line->command, "burn");
  // What follows the command is the command's, even a global option's name.
  EXPECT_EQ(line->args, (std::vector<std::string>{"--drive", "1", "--cd-image", "c.cue"}));

  // "--" ends the global options, so the next word is the command even though it begins with
  // dashes.
  line = ParseCommandLine({"--", "--odd-command", "x"}, &error);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->command, "--odd-command");
  // --version needs no command after it: the line still parses, with the command left empty.
  line = ParseCommandLine({"--version"}, &error);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->version);
  EXPECT_TRUE(line->command.empty());
}

TEST(CommandLine, GlobalErrors) {
  struct Case {
    std::vector<std::string> argv;
    const char* message;
  } cases[] = {
      {{"--cd-image"}, "--cd-image needs a value (--cd-image FILE.cue)"},
      {{"--dvd-image", ""}, "--dvd-image needs a value (--dvd-image FILE.iso)"},
      {{"--dvd-image="}, "--dvd-image needs a value (--dvd-image FILE.iso)"},
      {{"--cd-image", "--dvd-image", "o.iso"}, "--cd-image needs a value (--cd-image FILE.cue)"},
      {{"--bogus", "drives"}, "unknown option --bogus"},
      {{"-x", "drives"}, "unknown option -x"},
      {{"--version=2"}, "--version takes no value"},
  };
  // A value that is empty, or that is itself an option's name, counts as no value, so "--cd-image
  // --dvd-image o.iso" is refused at the first option and does not take the second as a file name.
  for (const Case& c : cases) {
    cli::ParseError error;
    EXPECT_FALSE(ParseCommandLine(c.argv, &error)) << c.message;
    EXPECT_EQ(error.message, c.message);
  }
}

// A table like a command's: a required drive, a text value, a flag, a number, groups.
struct Parsed {
  // An optional that was never set compares unequal to every number, so a check such as drive == 3
  // also fails when the option was not stored.
  std::optional<int> drive, retries;
  std::string output;
  bool verify = false;
  Groups groups;
  std::vector<std::string> operands;
  std::string error;
  bool ok = false;
};

// Parses one argument list into a fresh Parsed. The table's entries point into p, so the table is
// built anew for each call and is used only while p is alive in this function.
Parsed Parse(const std::vector<std::string>& args, bool operands = false) {
  Parsed p;
  const std::vector<cli::Option> table = {
      cli::DriveOption(&p.drive),
      {.name = "--output", .value = "DIR", .help = "", .take = cli::Store(&p.output)},
      {.name = "--verify",
       .value = nullptr,
       .help = "",
       .take = cli::StoreFlag(&p.verify),
       .letter = 'V'},
      {.name = "--retries",
       .value = "N",
       .help = "",
       .take = cli::StoreNumber(&p.retries, 0, 99, "a number of retries"),
       .letter = 'r'},
      cli::GroupOption(&p.groups, ""),
  };
  // A null operand list means that the command takes no free-standing words. A word before the
  // first --group is then an error, as the a.wav case further down expects.
  p.ok = cli::ParseOptions(args, table, operands ? &p.operands : nullptr, &p.error);
  return p;
}

TEST(ParseOptions, SpellingsOfValuesFlagsAndGroups) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--drive=3", "--output", "out", "--group", "a.wav", "b.wav", "--verify"},
           {"--group", "a.wav", "--drive", "3", "b.wav", "-V", "--output=out"},
           {"--output", "out", "-V", "--drive", "3", "--group", "a.wav", "--", "b.wav"},
       }) {
    // All three spellings must give the same result. In the second, --drive stands between a.wav
    // and b.wav and does not close the group; in the third, b.wav still joins the open group after
    // "--".
    const Parsed p = Parse(args);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.drive, 3);
    EXPECT_EQ(p.output, "out");
    EXPECT_TRUE(p.verify);
    EXPECT_EQ(p.groups, (Groups{{"a.wav", "b.wav"}}));
  }
  // After "--" every argument is a file of the current group, options' names too; empty groups
  // are kept for the command to refuse.
  Parsed p = Parse({"--drive", "0", "--group", "--", "-x.wav", "--group", "--verify", "-"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.groups, (Groups{{"-x.wav", "--group", "--verify", "-"}}));
  EXPECT_FALSE(p.verify);
  p = Parse({"--drive", "0", "--group", "a", "--group", "--group", "b"});
  EXPECT_EQ(p.groups, (Groups{{"a"}, {}, {"b"}}));
  // Bundled letters, a letter's value joined or in the next argument; the last value counts.
  p = Parse({"--drive", "0", "-Vr3", "-r", "5"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.verify);
  // "-Vr3" sets the flag and stores 3, then "-r 5" replaces it with 5.
  EXPECT_EQ(p.retries, 5);
  // "--output=--odd" passes a value that looks like an option.
  p = Parse({"--drive", "0", "--output=--odd"});
  EXPECT_EQ(p.output, "--odd");
  // Operands where the command takes them, before and after the groups' files.
  p = Parse({"src", "--drive", "0", "--", "-src2"}, true);
  ASSERT_TRUE(p.ok) << p.error;
  // No group is open when "--" comes here, so "-src2" becomes an operand and not a file of a
  // group.
  EXPECT_EQ(p.operands, (std::vector<std::string>{"src", "-src2"}));
}

// Messages give the long name even when the letter was typed, as "-r x" shows, while an unknown
// letter inside a bundle is named alone: "-Vx" complains of -x. A shortened name such as --dri is
// unknown, not completed to --drive. The upper bounds are tried one step beyond: 100 for retries,
// whose range ends at 99.
TEST(ParseOptions, ErrorsNameTheOptionAndTheValue) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--drive", "x"}, "--drive: 'x' is not a drive number (see 'drives')"},
      {{"--drive=-1"}, "--drive: '-1' is not a drive number (see 'drives')"},
      {{"--drive", "1000"}, "--drive: '1000' is not a drive number (see 'drives')"},
      {{"--drive"}, "--drive needs a value (--drive N)"},
      {{"--drive="}, "--drive needs a value (--drive N)"},
      {{"--drive", "--verify"}, "--drive needs a value (--drive N)"},
      {{"--drive", "0", "--retries", "100"},
       "--retries: '100' is not a number of retries (0 to 99)"},
      {{"--drive", "0", "-r", "x"}, "--retries: 'x' is not a number of retries (0 to 99)"},
      {{"--drive", "0", "--verify=yes"}, "--verify takes no value"},
      {{"--drive", "0", "--speed", "4"}, "unknown option --speed"},
      {{"--drive", "0", "-Vx"}, "unknown option -x"},
      {{"--drive", "0", "--dri", "1"}, "unknown option --dri"},
      {{"--drive", "0", "a.wav", "--group"}, "'a.wav' comes before the first --group"},
      {{"--group", "a.wav"}, "--drive N is missing"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.args);
    EXPECT_FALSE(p.ok) << c.message;
    EXPECT_EQ(p.error, c.message);
  }
}

// Builds a small table and checks the layout of the help made from it. The variables are there
// only because the entries need somewhere to store; nothing is parsed.
TEST(CommandHelp, ListsEveryRowWithItsValueAndTheCommonOptions) {
  std::optional<int> drive;
  std::string output;
  const cli::OptionTable table{"demo",
                               "demo --drive N --output DIR",
                               "Does a demo.\n",
                               {cli::DriveOption(&drive),
                                {.name = "--output",
                                 .value = "DIR",
                                 .help = "first line\nsecond line",
                                 .take = cli::Store(&output)}}};
  const std::string help = cli::CommandHelp(table);
  // rfind with position 0 can match only at the very start, so this tests that the help begins
  // with the usage line and the description.
  EXPECT_EQ(help.rfind("usage: merivox-cli demo --drive N --output DIR\n\nDoes a demo.\n\n", 0), 0u)
      << help;
  // Help texts start in one column: six spaces, "--output DIR" and three more make 21, and the
  // second line of a help text is indented by the same 21. The -q, -v and -h rows are not in the
  // table above, so CommandHelp has to add them.
  for (const char* row : {"      --drive N      the drive's number",
                          "      --output DIR   first line\n"
                          "                     second line\n",
                          "  -q, --quiet", "  -v, --verbose", "  -h, --help"})
    EXPECT_NE(help.find(row), std::string::npos) << row << "\n" << help;
}

}  // namespace

namespace {

// Bytes that form no valid UTF-8 are replaced one by one, not as a sequence: the two bytes of the
// overlong form give two replacement characters, the three of the surrogate give three.
TEST(JsonWriter, EscapesWhatJsonMustAndReplacesWhatIsNotUtf8) {
  struct Case {
    std::string text, quoted;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\tnew\nline\x01", "\"tab\\tnew\\nline\\u0001\""},
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},  // UTF-8 stays as it is
      {"latin1 \xe9.wav", "\"latin1 \\ufffd.wav\""},                 // a lone byte of Latin-1
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},                            // an overlong '/'
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},                 // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(cli::JsonWriter::Quote(c.text), c.quoted) << c.text;
}

// The large number is 2^64 - 1, which a double cannot hold exactly, so it must be written through
// an integer path. A double with a whole value, 35.0, is written as 35, and an empty array stays
// on one line.
TEST(JsonWriter, NestsWithCommasAndNumbersWithoutExponents) {
  cli::JsonWriter out;
  out.BeginObject()
      .Key("list")
      .BeginArray()
      .Number(1)
      .Number(uint64_t{18446744073709551615u})
      .EndArray()
      .Key("empty")
      .BeginArray()
      .EndArray()
      .Key("seconds")
      .Number(8.25)
      .Key("whole")
      .Number(35.0)
      .Key("none")
      .Null()
      .Key("ok")
      .Bool(true)
      .EndObject();
  EXPECT_EQ(out.Text(),
            "{\n  \"list\": [\n    1,\n    18446744073709551615\n  ],\n  \"empty\": [],\n"
            "  \"seconds\": 8.25,\n  \"whole\": 35,\n  \"none\": null,\n  \"ok\": true\n}\n");
}

}  // namespace
