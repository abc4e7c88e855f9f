// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds WavSource with arbitrary files: the header check, the chunk walk of other layouts and the
// reading of the audio they locate.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dvda/WavSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("wav", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  dvda::WavSource source;
  if (source.Open(path.c_str()) == 0) {
    // A FLAC header may promise more audio than its few bytes hold: its decoding then says so.
    const bool decoded = std::string(source.container) == "FLAC";
    if (source.sampleRate == 0 || source.channels == 0 || source.channels > 2 ||
        (source.bitsPerSample != 16 && source.bitsPerSample != 24) ||
        (!decoded && (size < 44 || source.audio_bytes > size)))
      __builtin_trap();
    if (source.OpenAudio()) {
      std::vector<uint8_t> buffer(4096);
      size_t total = 0;
      for (size_t got; (got = source.ReadAudio(buffer.data(), buffer.size())) > 0;) total += got;
      // Exactly the audio the header announced, which lies inside the file; less only when the
      // reader knows that the audio is not what the file promised.
      std::string why;
      if (total > source.audio_bytes || (total < source.audio_bytes && source.AudioIntact(&why)))
        __builtin_trap();
      source.CloseAudio();
    }
  }
  close(fd);
  return 0;
}
