// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// RIFF WAVE files, plain or WAVE_FORMAT_EXTENSIBLE, and their 64-bit forms RF64 and BW64 (whose
// "ds64" chunk holds the sizes that do not fit 32 bits): the chunks are walked from the first,
// the audio is exactly the "data" chunk, and LIST/INFO gives the title (INAM) and artist (IART).

#include "dvda/input/PcmFileReader.h"

namespace dvda {

class WavReader final : public PcmFileReader {
 public:
  WavOpenError ReadHeader(File& file, std::uint64_t file_bytes, SourceInfo* info) override;
};

}  // namespace dvda
