// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/UdfFixtures.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace kit::test {

// Supplies the image tests with input bytes, file access and a way to run outside tools. A linear
// congruential generator makes the pattern, taking bits 16 to 23 because the lowest bits of such a
// generator repeat after a few steps. File failures surface differently: WriteFile throws, while
// WriteImage returns false.
std::vector<uint8_t> PatternBytes(uint64_t bytes, uint32_t seed) {
  std::vector<uint8_t> out(bytes);
  uint32_t x = seed * 2654435761u + 1;
  for (uint64_t i = 0; i < bytes; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = static_cast<uint8_t>(x >> 16);
  }
  return out;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteImage(const udf::UdfImage& image, const std::filesystem::path& path, size_t chunk_bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<uint8_t> buffer(chunk_bytes);
  uint64_t offset = 0;
  std::string error;
  // A read may fill less than the buffer, so only the bytes it reports are written and counted.
  // Zero before the end counts as failure, since the offset would otherwise never advance.
  while (offset < image.Size_bytes()) {
    const int64_t got = image.Read(offset, buffer, &error);
    if (got <= 0) return false;
    out.write(reinterpret_cast<const char*>(buffer.data()), got);
    offset += static_cast<uint64_t>(got);
  }
  return static_cast<bool>(out);
}

// The exit code stays -1 when no pipe opens or a signal ends the command.
CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> chunk{};
  size_t n = 0;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    result.output.append(chunk.data(), n);
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Inside single quotes the shell takes all but the quote itself literally, so a'b becomes
// 'a'\''b'.
std::string Quote(const std::filesystem::path& path) {
  std::string out = "'";
  for (char c : path.string()) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace kit::test
