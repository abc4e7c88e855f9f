// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds the disc reader whole file sets: information files and packs of any shape, which it
// must refuse or read without fault. What it reads as consistent must give every track exactly
// the bytes its tables promise.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FileSetInMemory.h"
#include "dvda/read/FileSetReader.h"
#include "dvda/read/TitleSetAudio.h"
#include "dvda/read/Verification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto set = dvda::FileSetReader::Open(
      std::make_unique<fuzzing::MemorySource>(fuzzing::ParseRecords(data, size)), &error);
  if (!set) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (!dvda::CheckAllAudio(*set).empty()) return 0;
  std::vector<uint8_t> buffer(4096);
  for (size_t g = 0; g < set->TitleSets().size(); ++g) {
    dvda::TitleSetAudio audio(*set, g);
    do {
      uint64_t got = 0;
      for (int64_t n; (n = audio.Read(buffer.data(), buffer.size())) > 0;)
        got += static_cast<uint64_t>(n);
      if (got != audio.Track().bytes) __builtin_trap();
    } while (audio.NextTrack());
  }
  return 0;
}
