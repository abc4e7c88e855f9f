// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/read/TrackWavHeader.h"

#include <cstring>

#include "base/ByteOrder.h"
#include "base/WavHeader.h"

namespace dvda {

namespace {

// Format tag written for 20- and 24-bit audio; it tells a reader to take the actual sample type
// from the subtype GUID at the end of the fmt chunk.
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint16_t kExtensibleFmt_bytes = 40;
constexpr uint16_t kExtension_bytes = 22;
constexpr uint32_t kSpeakerFrontCenter = 0x4;
constexpr uint32_t kSpeakersFrontLeftRight = 0x3;
// KSDATAFORMAT_SUBTYPE_PCM, 00000001-0000-0010-8000-00AA00389B71, as it is stored.
constexpr uint8_t kSubtypePcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                     0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

// The 16-bit case returns early with the plain header; all other depths are laid out by hand at
// fixed offsets. RIFF sizes are 32-bit fields, so data_bytes plus the header must fit in one.
std::vector<uint8_t> TrackWavHeader(uint64_t data_bytes, const AudioFormat& format) {
  const uint32_t data = static_cast<uint32_t>(data_bytes);
  if (format.bitsPerSample == 16) {
    const auto h = base::MakeWavHeader(data, {static_cast<uint16_t>(format.channels),
                                              format.sampleRate, 16, base::wav::kFormatPcm});
    return {h.begin(), h.end()};
  }
  // RIFF header 12, fmt chunk header 8, fmt body 40, data chunk header 8: 68 bytes.
  std::vector<uint8_t> h(12 + 8 + kExtensibleFmt_bytes + 8, 0);
  uint8_t* p = h.data();
  const uint32_t frameBytes = format.SampleFrame_bytes();
  std::memcpy(p, "RIFF", 4);
  // The RIFF size leaves out its own tag and size field, so it is 60 + data here.
  base::PutLE32(p + 4, static_cast<uint32_t>(h.size() - 8) + data);
  std::memcpy(p + 8, "WAVEfmt ", 8);
  base::PutLE32(p + 16, kExtensibleFmt_bytes);
  uint8_t* f = p + 20;
  base::PutLE16(f + 0, kFormatExtensible);
  base::PutLE16(f + 2, format.channels);
  base::PutLE32(f + 4, format.sampleRate);
  base::PutLE32(f + 8, format.sampleRate * frameBytes);  // bytes per second
  base::PutLE16(f + 12, frameBytes);                     // block align
  base::PutLE16(f + 14, format.Sample_bytes() * 8);      // container bits: 24 for 20-bit audio
  base::PutLE16(f + 16, kExtension_bytes);
  base::PutLE16(f + 18, format.bitsPerSample);  // valid bits
  // The mask names as many speakers as there are channels: one bit for mono, two for stereo.
  base::PutLE32(f + 20, format.channels == 1 ? kSpeakerFrontCenter : kSpeakersFrontLeftRight);
  std::memcpy(f + 24, kSubtypePcm, sizeof kSubtypePcm);
  // The fmt body starts at 20 and is 40 long, which puts the data chunk at 60.
  std::memcpy(p + 60, "data", 4);
  base::PutLE32(p + 64, data);
  return h;
}

}  // namespace dvda
