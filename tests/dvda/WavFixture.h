#pragma once
// Small generated WAV files for the engine's tests, and a scratch directory per test.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace dvda::test {

struct WavSpec {
  uint16_t channels = 2;
  uint32_t sampleRate = 44100;
  uint16_t bitsPerSample = 16;
  uint16_t formatCode = 1;
};

inline void PutLE16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void PutLE32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
inline void PutTag(std::vector<uint8_t>& v, const char* tag) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(tag[i]));
}

// The canonical 44-byte header the ripper writes.
inline std::vector<uint8_t> CanonicalHeader(uint32_t dataSize, WavSpec spec = {}) {
  std::vector<uint8_t> h;
  PutTag(h, "RIFF");
  PutLE32(h, 36 + dataSize);
  PutTag(h, "WAVE");
  PutTag(h, "fmt ");
  PutLE32(h, 16);
  PutLE16(h, spec.formatCode);
  PutLE16(h, spec.channels);
  PutLE32(h, spec.sampleRate);
  PutLE32(h, spec.sampleRate * spec.channels * spec.bitsPerSample / 8);
  PutLE16(h, spec.channels * spec.bitsPerSample / 8);
  PutLE16(h, spec.bitsPerSample);
  PutTag(h, "data");
  PutLE32(h, dataSize);
  return h;
}

// Audio bytes whose value tells their position: byte i of a track holds (i * 7 + seed) & 0xFF.
inline std::vector<uint8_t> PatternAudio(size_t bytes, uint8_t seed = 0) {
  std::vector<uint8_t> a(bytes);
  for (size_t i = 0; i < bytes; ++i) a[i] = static_cast<uint8_t>(i * 7 + seed);
  return a;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A canonical WAV file holding `audio`.
inline void WriteWav(const std::string& path, const std::vector<uint8_t>& audio,
                     WavSpec spec = {}) {
  std::vector<uint8_t> f = CanonicalHeader(static_cast<uint32_t>(audio.size()), spec);
  f.insert(f.end(), audio.begin(), audio.end());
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
