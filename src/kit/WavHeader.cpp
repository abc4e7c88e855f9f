#include "kit/WavHeader.h"

#include <cstring>

namespace kit {

namespace {
void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> MakeWavHeader(std::uint32_t dataBytes) {
  std::array<std::uint8_t, kWavHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  Put32(&h[4], dataBytes + 36);  // RIFF chunk size: everything after this field
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  Put32(&h[16], 16);      // fmt chunk size
  Put16(&h[20], 1);       // PCM
  Put16(&h[22], 2);       // channels
  Put32(&h[24], 44100);   // samples per second
  Put32(&h[28], 176400);  // bytes per second
  Put16(&h[32], 4);       // block align
  Put16(&h[34], 16);      // bits per sample
  std::memcpy(&h[36], "data", 4);
  Put32(&h[40], dataBytes);
  return h;
}

}  // namespace kit
