// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToneWav.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/ByteOrder.h"
#include "base/WavHeader.h"

namespace bench {

bool WriteToneWav(const std::string& path, uint64_t audioBytes, double rootHz) {
  audioBytes -= audioBytes % 4;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!out) return false;
  const auto header = base::MakeWavHeader(static_cast<uint32_t>(audioBytes));
  if (std::fwrite(header.data(), 1, header.size(), out.get()) != header.size()) return false;

  const uint64_t frames = audioBytes / 4;
  const double fadeFrames = 44100 * 0.05;
  const double twoPi = 6.283185307179586;
  // Root, major third and fifth; the right channel a little detuned for width.
  const double ratios[3] = {1.0, 1.2599, 1.4983};
  std::vector<uint8_t> block;
  block.reserve(1 << 20);
  for (uint64_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / 44100.0;
    double left = 0, right = 0;
    for (double r : ratios) {
      left += std::sin(twoPi * rootHz * r * t);
      right += std::sin(twoPi * rootHz * r * 1.002 * t);
    }
    double gain = 0.22;
    if (f < fadeFrames) gain *= f / fadeFrames;
    if (frames - f < fadeFrames) gain *= (frames - f) / fadeFrames;
    const auto l = static_cast<int16_t>(std::lrint(left * gain * 32767.0));
    const auto r = static_cast<int16_t>(std::lrint(right * gain * 32767.0));
    base::AppendLE16(block, static_cast<uint16_t>(l));
    base::AppendLE16(block, static_cast<uint16_t>(r));
    if (block.size() >= (1 << 20)) {
      if (std::fwrite(block.data(), 1, block.size(), out.get()) != block.size()) return false;
      block.clear();
    }
  }
  if (std::fwrite(block.data(), 1, block.size(), out.get()) != block.size()) return false;
  return std::fflush(out.get()) == 0;
}

}  // namespace bench
