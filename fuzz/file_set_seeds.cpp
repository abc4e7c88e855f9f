// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus of the file set fuzz target into the directory given: a file set the
// engine authored, in the target's flat form.

#include <cstdio>
#include <fstream>
#include <string>

#include "FileSetInMemory.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::vector<uint8_t> seed = fuzzing::Records(fuzzing::AuthoredFileSet());
  if (seed.empty()) return 1;
  std::ofstream(std::string(argv[1]) + "/authored", std::ios::binary)
      .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
  return 0;
}
