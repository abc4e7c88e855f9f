// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small generated WAV files for the engine's tests, and a scratch directory per test.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/WavHeader.h"
#include "support/TempDir.h"

namespace dvda::test {

// The format a test's WAV declares; the default is a CD's audio.
using WavSpec = base::WavFormat;

// The canonical 44-byte header the ripper writes.
inline std::vector<uint8_t> CanonicalHeader(uint32_t dataSize, WavSpec spec = {}) {
  const auto h = base::MakeWavHeader(dataSize, spec);
  return {h.begin(), h.end()};
}

// Audio bytes whose value tells their position: byte i of a track holds (i * 7 + seed) & 0xFF.
inline std::vector<uint8_t> PatternAudio(size_t bytes, uint8_t seed = 0) {
  std::vector<uint8_t> a(bytes);
  for (size_t i = 0; i < bytes; ++i) a[i] = static_cast<uint8_t>(i * 7 + seed);
  return a;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A canonical WAV file holding `audio`.
inline void WriteWav(const std::string& path, const std::vector<uint8_t>& audio,
                     WavSpec spec = {}) {
  const auto header = base::MakeWavHeader(static_cast<uint32_t>(audio.size()), spec);
  std::vector<uint8_t> f(header.size() + audio.size());
  std::copy(header.begin(), header.end(), f.begin());
  std::copy(audio.begin(), audio.end(), f.begin() + static_cast<std::ptrdiff_t>(header.size()));
  WriteBytes(path, f);
}

// A canonical WAV file of `audio_bytes` zero bytes that takes no disk space: a header followed
// by a hole.
inline void WriteSparseWav(const std::string& path, uint64_t audio_bytes, WavSpec spec = {}) {
  WriteBytes(path, CanonicalHeader(static_cast<uint32_t>(audio_bytes), spec));
  std::filesystem::resize_file(path, 44 + audio_bytes);
}

// A RIFF chunk: tag, length, body, and the pad byte of an odd length.
inline std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> c(tag, tag + 4);
  for (int i = 0; i < 4; ++i) c.push_back(static_cast<uint8_t>(body.size() >> (8 * i)));
  c.insert(c.end(), body.begin(), body.end());
  if (body.size() & 1) c.push_back(0);
  return c;
}

// A whole file of the given form ("RIFF", "RF64", "BW64") with these chunks after "WAVE".
inline std::vector<uint8_t> RiffFile(const std::vector<std::vector<uint8_t>>& chunks,
                                     const char* form = "RIFF") {
  std::vector<uint8_t> f(form, form + 4);
  size_t size = 4;
  for (const auto& c : chunks) size += c.size();
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(size >> (8 * i)));
  f.insert(f.end(), {'W', 'A', 'V', 'E'});
  for (const auto& c : chunks) f.insert(f.end(), c.begin(), c.end());
  return f;
}

// The body of a "fmt " chunk: plain PCM (16 bytes), or WAVE_FORMAT_EXTENSIBLE (40 bytes) with
// `valid_bits` and the PCM sub-format.
inline std::vector<uint8_t> FmtBody(WavSpec spec, bool extensible = false,
                                    uint16_t valid_bits = 0) {
  const auto h = base::MakeWavHeader(0, spec);
  std::vector<uint8_t> body(h.begin() + 20, h.begin() + 36);
  if (!extensible) return body;
  body[0] = 0xFE;
  body[1] = 0xFF;
  const uint16_t valid = valid_bits != 0 ? valid_bits : spec.bitsPerSample;
  const uint8_t mask = spec.channels == 1 ? 0x4 : 0x3;
  const std::vector<uint8_t> tail = {22,   0,    static_cast<uint8_t>(valid),
                                     0,    mask, 0,
                                     0,    0,    0x01,
                                     0x00, 0x00, 0x00,
                                     0x00, 0x00, 0x10,
                                     0x00, 0x80, 0x00,
                                     0x00, 0xAA, 0x00,
                                     0x38, 0x9B, 0x71};
  body.insert(body.end(), tail.begin(), tail.end());
  return body;
}

// A fresh directory under the temporary directory, removed with everything in it at the end,
// with its path as a string, as the engine's calls take paths.
class ScratchDir {
 public:
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  testing_support::TempDir dir_;
  std::string path_ = dir_.path().string();
};

}  // namespace dvda::test
