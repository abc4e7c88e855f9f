// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers of the image tests: a scratch directory, files of a recognisable pattern, the
// image streamed to a file, and the external readers run on it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/udf/UdfImage.h"
#include "support/TempDir.h"

namespace kit::test {

using ScratchDir = testing_support::TempDir;

// Bytes whose value depends on the position and the seed, so that a misplaced extent shows.
std::vector<uint8_t> PatternBytes(uint64_t bytes, uint32_t seed);
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

// Streams the whole image into `path` in chunks of `chunk_bytes`; false when the image failed.
bool WriteImage(const udf::UdfImage& image, const std::filesystem::path& path,
                size_t chunk_bytes = 1 << 20);

struct CommandResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr
};
CommandResult RunCommand(const std::string& command);
std::string Quote(const std::filesystem::path& path);

}  // namespace kit::test
