// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The header of a WAV file that holds one track read back from a disc, in the disc's format:
// the canonical 44-byte PCM header at 16 bits, WAVE_FORMAT_EXTENSIBLE (68 bytes, with the valid
// bits and the speaker positions) at 20 and 24 bits, where a plain header is not enough: 20-bit
// samples in a 24-bit container with 20 valid bits.

#include <cstdint>
#include <vector>

#include "dvda/AobPacker.h"

namespace dvda {

std::vector<uint8_t> TrackWavHeader(uint64_t data_bytes, const AudioFormat& format);

}  // namespace dvda
