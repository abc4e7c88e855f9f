// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds the version-block reader: the input is read both as an ELF file that may hold the
// version section and as a version block queried along the paths the program uses.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/FileVersionInfo.h"
#include "platform/VersionBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  (void)platform::FindVersionSection(input);
  for (const char* path :
       {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904B0\\Comments",
        "\\StringFileInfo\\00000000\\ProductName"}) {
    if (auto value = platform::QueryVersionValue(input, path)) {
      (void)platform::ReadFixedVersionInfo(value->bytes);
      (void)platform::VersionTextToUtf8(*value);
    }
  }
  return 0;
}
