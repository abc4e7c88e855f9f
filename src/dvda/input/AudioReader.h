// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reader of one container behind a WavSource: it reads the file's header once, and later
// delivers the audio as the engine takes it (see SourceFormat), whatever the container holds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dvda/File.h"
#include "dvda/input/SourceFormat.h"

namespace dvda {

struct SourceInfo {
  SourceFormat format;
  std::uint64_t audio_bytes = 0;  // what the reader delivers (a data chunk's bytes)
  const char* container = "";     // "WAV", "RF64", "AIFF", "FLAC" ...
  SourceTags tags;
};

class AudioReader {
 public:
  virtual ~AudioReader() = default;
  // Reads and checks the header of `file` (open, at any position, `file_bytes` long).
  virtual WavOpenError ReadHeader(File& file, std::uint64_t file_bytes, SourceInfo* info) = 0;
  // Positions a newly opened `file` (the same one) at the audio's frame `firstFrame`.
  virtual bool StartAudio(File& file, std::uint64_t firstFrame) = 0;
  // Delivers up to `bytes` audio bytes from where the last call stopped; fewer at the end of
  // the audio or on a read error; never more than ReadHeader's audio_bytes in all.
  virtual std::size_t ReadAudio(File& file, std::uint8_t* into, std::size_t bytes) = 0;
  // After the last byte: false when the audio is known to differ from what its file promised
  // (a decoder's checksum); `why` then says how.
  virtual bool AudioIntact(std::string* /*why*/) const { return true; }
};

// The reader for a file that starts with `head` (its first bytes, fewer for a short file), or
// null when no reader knows it.
std::unique_ptr<AudioReader> ReaderFor(const std::uint8_t* head, std::size_t bytes);

}  // namespace dvda
