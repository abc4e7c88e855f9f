// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-demo-wavs DIR: writes a small demo compilation of two discs as WAV files, the way the
// ripper leaves them: DIR/disc1/track01.wav ... and DIR/disc2/track01.wav ...

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ToneWav.h"
#include "cli/CommandLine.h"

// Walks a fixed table of five tones in order, numbering the tracks separately for each disc, and
// prints each path once its WAV is written. The first failed write ends the run with status 1 and
// leaves the earlier files in place.
int main(int argc, char** argv) {
  cli::OptionTable table{
      "",
      "DIR",
      "Writes a small demo compilation of two discs as WAV files, the way the\n"
      "ripper leaves them: DIR/disc1/track01.wav ... and DIR/disc2/track01.wav ...\n",
      {}};
  table.program = "merivox-demo-wavs";
  table.minOperands = table.maxOperands = 1;
  table.operandsMissing = "DIR is missing";
  std::vector<std::string> operands;
  if (const auto exit = cli::ParseCommandOptions(
          table, std::vector<std::string>(argv + 1, argv + argc), &operands))
    return *exit;
  const std::string root = operands[0];
  struct Track {
    int disc;
    double seconds;
    double root_Hz;
  };
  const Track tracks[] = {
      {1, 12, 220.0}, {1, 7.5, 246.94}, {1, 20, 261.63}, {2, 9, 293.66}, {2, 15, 329.63}};
  // Indexed by disc number, so slot 0 stays unused and a disc 3 in the table would need a larger
  // array. The increment comes before use: disc 1 gets track01 to track03, disc 2 starts again at
  // track01.
  int number[3] = {0, 0, 0};
  for (const Track& t : tracks) {
    const std::string disc = root + "/disc" + std::to_string(t.disc);
    std::error_code ec;
    // With an error code this does not throw, so a directory that cannot be made surfaces as the
    // failed write below.
    std::filesystem::create_directories(disc, ec);
    char name[32];
    std::snprintf(name, sizeof name, "/track%02d.wav", ++number[t.disc]);
    const std::string path = disc + name;
    if (!bench::WriteToneWav(path, static_cast<uint64_t>(t.seconds * bench::kBytesPerSecond),
                             t.root_Hz)) {
      std::fprintf(stderr, "merivox-demo-wavs: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
