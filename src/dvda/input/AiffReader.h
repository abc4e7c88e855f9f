// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// AIFF and AIFC files: big-endian PCM (AIFF, AIFC "NONE" and "twos", turned round on the way
// in) and little-endian PCM (AIFC "sowt", read as it is). The "COMM" chunk gives the format and
// the frame count, "SSND" holds the samples, "NAME" and "AUTH" the title and the artist.

#include "dvda/input/PcmFileReader.h"

namespace dvda {

class AiffReader final : public PcmFileReader {
 public:
  WavOpenError ReadHeader(File& file, std::uint64_t file_bytes, SourceInfo* info) override;
};

// The integer value of an 80-bit IEEE 754 extended number (AIFF's sample rate), or 0 when it is
// not a positive integer below 2^32.
std::uint32_t ExtendedToRate(const std::uint8_t* bytes);

}  // namespace dvda
