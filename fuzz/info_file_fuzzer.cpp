// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds the disc reader single information files inside an otherwise sound file set: the first
// byte chooses the file (manager, its backup, play pointers, a title set's file or backup), the
// rest replaces it.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FileSetInMemory.h"
#include "dvda/read/FileSetReader.h"
#include "dvda/read/Verification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::Files authored = fuzzing::AuthoredFileSet();
  static const char* const kNames[] = {"AUDIO_TS.IFO", "AUDIO_TS.BUP", "AUDIO_PP.IFO",
                                       "ATS_01_0.IFO", "ATS_01_0.BUP", "ATS_02_0.IFO"};
  if (size < 1 || authored.empty()) return 0;
  fuzzing::Files files = authored;
  files[kNames[data[0] % std::size(kNames)]].assign(data + 1, data + size);
  std::string error;
  auto set =
      dvda::FileSetReader::Open(std::make_unique<fuzzing::MemorySource>(std::move(files)), &error);
  if (!set) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  dvda::CheckAllAudio(*set);
  return 0;
}
