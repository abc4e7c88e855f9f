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

// A canonical WAV file of `audioBytes` zero bytes that takes no disk space: a header followed
// by a hole.
inline void WriteSparseWav(const std::string& path, uint64_t audioBytes, WavSpec spec = {}) {
  WriteBytes(path, CanonicalHeader(static_cast<uint32_t>(audioBytes), spec));
  std::filesystem::resize_file(path, 44 + audioBytes);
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
