// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus of the information file fuzz target into the directory given: each
// information file of a file set the engine authored, behind the byte that chooses it.

#include <cstdio>
#include <fstream>
#include <string>

#include "FileSetInMemory.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const fuzzing::Files files = fuzzing::AuthoredFileSet();
  const char* const names[] = {"AUDIO_TS.IFO", "AUDIO_TS.BUP", "AUDIO_PP.IFO",
                               "ATS_01_0.IFO", "ATS_01_0.BUP", "ATS_02_0.IFO"};
  for (size_t i = 0; i < std::size(names); ++i) {
    auto at = files.find(names[i]);
    if (at == files.end()) return 1;
    std::ofstream out(std::string(argv[1]) + "/" + names[i], std::ios::binary);
    out.put(static_cast<char>(i));
    out.write(reinterpret_cast<const char*>(at->second.data()),
              static_cast<std::streamsize>(at->second.size()));
  }
  return 0;
}
