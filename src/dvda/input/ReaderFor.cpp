// SPDX-License-Identifier: GPL-3.0-or-later
// Which reader reads a file, told by its first bytes rather than by its name.
#include <cstring>

#include "dvda/input/AiffReader.h"
#include "dvda/input/AudioReader.h"
#include "dvda/input/FlacReader.h"
#include "dvda/input/WavReader.h"

namespace dvda {

std::unique_ptr<AudioReader> ReaderFor(const std::uint8_t* head, std::size_t bytes) {
  auto starts = [&](const char* tag) { return bytes >= 4 && std::memcmp(head, tag, 4) == 0; };
  if (starts("RIFF") || starts("RF64") || starts("BW64")) return std::make_unique<WavReader>();
  // libFLAC passes over an ID3v2 tag in front of the stream itself.
  if (starts("fLaC") || (bytes >= 3 && std::memcmp(head, "ID3", 3) == 0))
    return std::make_unique<FlacReader>();
  if (starts("FORM") && bytes >= 12 &&
      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0))
    return std::make_unique<AiffReader>();
  return nullptr;
}

}  // namespace dvda
