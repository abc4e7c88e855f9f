// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/WavHeader.h"

#include <cstring>

#include "base/ByteOrder.h"

namespace base {

// Fills a zeroed array field by field at named offsets, with tags copied as characters and numbers
// stored by the PutLE helpers. The frame size comes first because byte rate and block align both
// need it: two channels of 16 bits give 4 bytes, of 20 bits 6.
std::array<std::uint8_t, wav::kCanonicalHeader_bytes> MakeWavHeader(std::uint32_t data_bytes,
                                                                    const WavFormat& format) {
  // Each sample in whole bytes: 20 bits take three, their bits at the top.
  const std::uint32_t frameBytes =
      std::uint32_t{format.channels} * ((std::uint32_t{format.bitsPerSample} + 7) / 8);
  std::array<std::uint8_t, wav::kCanonicalHeader_bytes> h{};
  std::memcpy(&h[wav::kRiffTag], "RIFF", 4);
  // The sum is 32-bit, so data_bytes can be at most 4294967259.
  PutLE32(&h[wav::kRiffSize], data_bytes + 36);  // everything after this field
  std::memcpy(&h[wav::kWaveFmtTag], "WAVEfmt ", 8);
  PutLE32(&h[wav::kFmtChunkLength], wav::kCanonicalFmtChunkLength);
  PutLE16(&h[wav::kFormatCode], format.formatCode);
  PutLE16(&h[wav::kChannels], format.channels);
  PutLE32(&h[wav::kSampleRate], format.sampleRate);
  PutLE32(&h[wav::kByteRate], format.sampleRate * frameBytes);
  PutLE16(&h[wav::kBlockAlign], static_cast<std::uint16_t>(frameBytes));
  // The bits as given, not rounded up: 20 stays 20.
  PutLE16(&h[wav::kBitsPerSample], format.bitsPerSample);
  std::memcpy(&h[wav::kDataTag], "data", 4);
  PutLE32(&h[wav::kDataSize], data_bytes);
  return h;
}

}  // namespace base
