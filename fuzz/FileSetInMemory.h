// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the file set fuzz targets share: a file set held in memory as a source for the reader,
// a small one authored by the engine to start from, and a flat form of a file set that a
// fuzzer can mutate (records of a name number, a 32-bit little-endian length and the bytes).

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "base/WavHeader.h"
#include "dvda/AuthoringJob.h"
#include "dvda/read/FileSetSource.h"

namespace fuzzing {

using Files = std::map<std::string, std::vector<uint8_t>>;

class MemorySource : public dvda::FileSetSource {
 public:
  explicit MemorySource(Files files) : files_(std::move(files)) {}

  std::unique_ptr<dvda::SourceFile> Open(const std::string& name, std::string* error) override {
    auto at = files_.find(name);
    if (at == files_.end()) {
      *error = "no such file";
      return nullptr;
    }
    return std::make_unique<MemoryFile>(at->second);
  }
  bool Exists(const std::string& name) override { return files_.count(name) != 0; }
  bool HasSectors() const override { return false; }
  const std::string& Path() const override { return path_; }

 private:
  class MemoryFile : public dvda::SourceFile {
   public:
    explicit MemoryFile(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint64_t Size_bytes() const override { return bytes_.size(); }
    size_t ReadAt(uint64_t offset, void* into, size_t bytes) override {
      if (offset >= bytes_.size()) return 0;
      if (bytes > bytes_.size() - offset) bytes = static_cast<size_t>(bytes_.size() - offset);
      std::memcpy(into, bytes_.data() + offset, bytes);
      return bytes;
    }
    std::optional<uint32_t> SectorOf(uint32_t) const override { return std::nullopt; }

   private:
    const std::vector<uint8_t>& bytes_;
  };

  Files files_;
  std::string path_ = "memory";
};

// The names a flat file set's records can carry.
inline const std::vector<std::string>& RecordNames() {
  static const std::vector<std::string> names{"AUDIO_PP.IFO", "AUDIO_TS.IFO", "AUDIO_TS.BUP",
                                              "ATS_01_0.IFO", "ATS_01_1.AOB", "ATS_01_0.BUP",
                                              "ATS_02_0.IFO", "ATS_02_1.AOB", "ATS_02_0.BUP",
                                              "ATS_01_2.AOB", "ATS_03_0.IFO"};
  return names;
}

inline Files ParseRecords(const uint8_t* data, size_t size) {
  Files files;
  while (size >= 5) {
    const std::string& name = RecordNames()[data[0] % RecordNames().size()];
    uint32_t length = base::GetLE32(data + 1);
    data += 5;
    size -= 5;
    if (length > size) length = static_cast<uint32_t>(size);
    files[name].assign(data, data + length);
    data += length;
    size -= length;
  }
  return files;
}

inline std::vector<uint8_t> Records(const Files& files) {
  std::vector<uint8_t> out;
  for (const auto& [name, bytes] : files) {
    for (size_t i = 0; i < RecordNames().size(); ++i) {
      if (RecordNames()[i] != name) continue;
      out.push_back(static_cast<uint8_t>(i));
      base::AppendLE32(out, static_cast<uint32_t>(bytes.size()));
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
  }
  return out;
}

// A file set of two groups (three short tracks, one of them empty, and one track), authored by
// the engine in a temporary directory and read into memory.
inline Files AuthoredFileSet() {
  std::string dir = (std::filesystem::temp_directory_path() / "merivox-fuzz-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return {};
  dvda::AuthoringJob job;
  const uint32_t sizes[][3] = {{4 * 1111, 0, 4 * 333}, {4 * 2500, 0, 0}};
  for (uint32_t g = 0; g < 2; ++g) {
    for (uint32_t t = 0; t < (g == 0 ? 3u : 1u); ++t) {
      const std::string path = dir + "/" + std::to_string(g) + std::to_string(t) + ".wav";
      const auto header = base::MakeWavHeader(sizes[g][t]);
      std::vector<uint8_t> wav(header.begin(), header.end());
      for (uint32_t i = 0; i < sizes[g][t]; ++i) wav.push_back(static_cast<uint8_t>(i * 7 + g + t));
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(wav.data()),
                 static_cast<std::streamsize>(wav.size()));
      job.AddTrack(g + 1, path);
    }
  }
  Files files;
  if (job.CreateDVDAudio(dir) == 0) {
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/AUDIO_TS")) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return files;
}

}  // namespace fuzzing
