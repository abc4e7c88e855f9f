#pragma once
// The canonical 44-byte RIFF WAVE header of a ripped track: PCM, 2 channels, 44100 Hz, 16 bits,
// little-endian fields.

#include <array>
#include <cstdint>

namespace kit {

inline constexpr std::size_t kWavHeaderBytes = 44;
inline constexpr std::uint32_t kCdSectorBytes = 2352;  // one CD-DA sector: 588 stereo samples

std::array<std::uint8_t, kWavHeaderBytes> MakeWavHeader(std::uint32_t dataBytes);

}  // namespace kit
