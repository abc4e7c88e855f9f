// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvdv/VideoEncoder.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>

#include "merivox/Version.h"

namespace dvdv {

// Finds the encoder module relative to the running program, loads it and hands out its function
// table. A program in /usr/bin looks in /usr/lib/merivox; when /proc/self/exe cannot be read, the
// path is taken relative to the current directory. The table is given out only if the entry point
// is found, returns one, and its build version matches the program's.
std::string VideoEncoderPath() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path bin = ec ? std::filesystem::path(".") : program.parent_path();
  return (bin / ".." / "lib" / "merivox" / kVideoEncoderFile).lexically_normal().string();
}

namespace {

struct Loaded {
  const VideoEncoder* encoder = nullptr;
  std::string error;
};

Loaded Load() {
  const std::string path = VideoEncoderPath();
  const std::string cannot = "cannot load the DVD-Video encoder " + path + ": ";
  // Never closed: the zone's libraries keep threads and caches of their own for the process.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    // dlerror names the file first; keep only what went wrong.
    std::string text = why != nullptr ? why : "unknown error";
    if (text.rfind(path + ": ", 0) == 0) text.erase(0, path.size() + 2);
    return {nullptr, cannot + text};
  }
  auto entry = reinterpret_cast<VideoEncoderEntry>(dlsym(module, kVideoEncoderEntry));
  const VideoEncoder* encoder = entry != nullptr ? entry() : nullptr;
  if (encoder == nullptr) return {nullptr, cannot + "it is not this program's encoder"};
  if (std::strcmp(encoder->buildVersion, merivox::Version()) != 0)
    return {nullptr, cannot + "it is of version " + encoder->buildVersion + ", the program of " +
                         merivox::Version()};
  return {encoder, {}};
}

}  // namespace

const VideoEncoder* LoadVideoEncoder(std::string* error) {
  // C++ initialises this static once even when several threads call together. A failure is kept
  // too, so a module installed later is not tried until the program restarts.
  static const Loaded loaded = Load();
  if (loaded.encoder == nullptr) *error = loaded.error;
  return loaded.encoder;
}

}  // namespace dvdv
