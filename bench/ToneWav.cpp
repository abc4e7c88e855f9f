// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToneWav.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/ByteOrder.h"
#include "base/WavHeader.h"

namespace bench {

// Synthesises stereo chords as PCM WAV files, singly or as numbered groups of tracks. This
// overload passes a default ToneFormat to the general one, which writes the header first and then
// streams the samples in blocks of about 1 MiB. WriteToneGroups calls that one for each track,
// varying length and root note, and collects the paths and sizes for the benchmarks.
bool WriteToneWav(const std::string& path, uint64_t audio_bytes, double root_Hz) {
  return WriteToneWav(path, audio_bytes, root_Hz, {});
}

bool WriteToneWav(const std::string& path, uint64_t audio_bytes, double root_Hz,
                  ToneFormat format) {
  const uint32_t sample_bytes = format.bitsPerSample / 8u;
  const uint32_t frameBytes = 2 * sample_bytes;
  // Must come before the header is made, so that its size matches the samples written: 1003 bytes
  // of 16-bit stereo become 1000.
  audio_bytes -= audio_bytes % frameBytes;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!out) return false;
  const auto header = base::MakeWavHeader(static_cast<uint32_t>(audio_bytes),
                                          {2, format.sampleRate, format.bitsPerSample});
  if (std::fwrite(header.data(), 1, header.size(), out.get()) != header.size()) return false;

  const uint64_t frames = audio_bytes / frameBytes;
  const double rate = format.sampleRate;
  const double fullScale = sample_bytes == 3 ? 8388607.0 : 32767.0;
  // 50 ms, which is 2205 frames at 44.1 kHz.
  const double fade_frames = rate * 0.05;
  const double twoPi = 6.283185307179586;
  // Root, major third and fifth; the right channel a little detuned for width.
  const double ratios[3] = {1.0, 1.2599, 1.4983};
  std::vector<uint8_t> block;
  block.reserve(1 << 20);
  for (uint64_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / rate;
    double left = 0, right = 0;
    for (double r : ratios) {
      left += std::sin(twoPi * root_Hz * r * t);
      right += std::sin(twoPi * root_Hz * r * 1.002 * t);
    }
    // Three sines add up to 3 at most, and 3 * 0.22 = 0.66 of full scale, so the samples cannot
    // overflow.
    double gain = 0.22;
    if (f < fade_frames) gain *= f / fade_frames;
    if (frames - f < fade_frames) gain *= (frames - f) / fade_frames;
    for (double v : {left, right}) {
      const auto sample = static_cast<int32_t>(std::lrint(v * gain * fullScale));
      // Low byte first, as WAV requires: -2 in 24 bits is written as FE FF FF.
      for (uint32_t b = 0; b < sample_bytes; ++b)
        block.push_back(static_cast<uint8_t>(static_cast<uint32_t>(sample) >> (8 * b)));
    }
    if (block.size() >= (1 << 20)) {
      if (std::fwrite(block.data(), 1, block.size(), out.get()) != block.size()) return false;
      block.clear();
    }
  }
  if (std::fwrite(block.data(), 1, block.size(), out.get()) != block.size()) return false;
  // Flushing here brings out write errors still held in the buffer; the deleter's fclose result is
  // not seen.
  return std::fflush(out.get()) == 0;
}

bool WriteToneGroups(const std::string& dir, int groups, int tracks, uint64_t audio_bytes,
                     ToneFormat format, ToneGroups* out, std::string* failedPath) {
  namespace fs = std::filesystem;
  const uint64_t frameBytes = 2 * format.bitsPerSample / 8u;
  // Rounds down to whole frames: 40000000 bytes per track become 39999996 with 6-byte frames.
  out->track_bytes = audio_bytes / static_cast<uint64_t>(groups * tracks) / frameBytes * frameBytes;
  for (int g = 0; g < groups; ++g) {
    const fs::path folder = fs::path(dir) / ("disc" + std::to_string(g + 1));
    std::error_code error;
    // `error` is not examined: without the folder, the first track fails to open and is reported
    // through `failedPath`.
    fs::create_directories(folder, error);
    out->groups.emplace_back();
    for (int t = 0; t < tracks; ++t) {
      const std::string path = (folder / ("track" + std::to_string(t + 1) + ".wav")).string();
      // The track's running number adds that many frames: with five tracks per group, the second
      // group's first track is 5 frames longer than the shortest and has its root at 220 Hz.
      if (!WriteToneWav(path, out->track_bytes + frameBytes * static_cast<uint64_t>(g * tracks + t),
                        110.0 * (1 + g) + 20 * t, format)) {
        *failedPath = path;
        return false;
      }
      out->groups.back().push_back(path);
      out->files.push_back(path);
      out->total_bytes += fs::file_size(path);
    }
  }
  return true;
}

}  // namespace bench
