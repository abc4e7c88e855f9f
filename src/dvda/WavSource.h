// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One track of a group: a WAV file whose header is read once when the track is added, and whose
// audio is read again while its group is packed. Packing records where the track lies.

#include <array>
#include <cstdint>
#include <string>

#include "base/WavHeader.h"
#include "dvda/File.h"

namespace dvda {

// Why Open failed, for callers that tell the user.
enum class WavOpenError {
  kNone,
  kNoPath,
  kCannotOpen,      // the file could not be opened for reading
  kNotRegularFile,  // a FIFO, a device or a directory: never waited on
  kNotWav,          // shorter than a header, or not "RIFF" ... "WAVEfmt"
  kBadFormat,       // a sample frame of 0 bytes (bits per sample below 4) or a sample rate of 0
};

class WavSource {
 public:
  WavSource() = default;
  virtual ~WavSource();
  WavSource(const WavSource&) = delete;
  WavSource& operator=(const WavSource&) = delete;

  // Reads and checks the header and computes `duration`; 0 = success, 1 = failure. The file is
  // closed again afterwards.
  int Open(const char* path);
  WavOpenError openError = WavOpenError::kNone;

  // Reading the audio while the group is packed: OpenAudio positions the file at the first
  // audio byte (false when it cannot be opened); ReadAudio reads up to `bytes`, fewer at the
  // end of the audio. With `unchanged`, OpenAudio also fails when the file's size or header
  // differ from what Open found, and ReadAudio stops after `audioBytes`: the bytes a plan made
  // from the header are then exactly the bytes packed, or the packing learns that they are not.
  bool OpenAudio(bool unchanged = false);
  size_t ReadAudio(uint8_t* into, size_t bytes);
  void CloseAudio() { file.Close(); }
  // Audio bytes read since the last OpenAudio: after packing, what the track contributed (less
  // than dataSize when the file shrank, vanished or could not be read after it was added).
  uint64_t AudioBytesRead() const { return audioRead_bytes_; }

  std::string path;  // empty until Open is given one
  File file;         // open while the header or the audio is read
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t blockAlign = 0;  // kept, never used
  uint16_t bitsPerSample = 0;
  uint32_t dataSize = 0;    // the header's data length: duration and progress only
  uint64_t fileBytes = 0;   // the file's size when Open read it
  uint64_t audioBytes = 0;  // the audio bytes ReadAudio delivers from a file of that size

  uint64_t startPTS = 0;   // 90 kHz ticks, set while packing
  uint64_t duration = 0;   // 90 kHz ticks, from the header
  uint32_t firstPack = 0;  // pack holding the first audio byte, within the title set
  uint32_t lastPack = 0;   // pack holding the last audio byte

  // Where the audio lies in the file. A canonical 44-byte header: from byte 44 to the end of
  // the file, whatever the header's data length says. Any other layout: exactly the bytes of
  // the "data" chunk.
  uint64_t audioOffset_bytes = 44;
  bool audioToEndOfFile = true;
  uint64_t audioLength_bytes = 0;  // when not audioToEndOfFile

 private:
  // Walks the chunks from the first for "fmt " and reads the first 16 bytes of its body.
  bool ReadFormatChunk(uint8_t* format);
  bool LocateDataChunk();
  void EndAudioBeforeTrailingChunks();
  uint64_t audioRead_bytes_ = 0;
  bool readPlannedOnly_ = false;
  std::array<uint8_t, base::wav::kCanonicalHeaderBytes>
      header_{};  // the file's first bytes as Open read them
};

}  // namespace dvda
