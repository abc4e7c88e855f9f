// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One track of a group: an audio file whose header is read once when the track is added, and
// whose audio is read again while its group is packed.
//
// Whatever the container (WAV, RF64, ...; see input/), the audio reaches the engine as a WAV
// file's data chunk holds it: little-endian signed samples of 2 or 3 bytes, channels
// interleaved, exactly the samples of the file and nothing else.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dvda/File.h"
#include "dvda/input/AudioReader.h"
#include "dvda/input/SourceFormat.h"

namespace dvda {

class WavSource {
 public:
  WavSource();
  virtual ~WavSource();
  WavSource(const WavSource&) = delete;
  WavSource& operator=(const WavSource&) = delete;

  // Reads and checks the header and computes `duration`; 0 = success, 1 = failure (see
  // openError). The file is closed again afterwards. Only what a title set can carry opens:
  // PCM of 16, 20 or 24 bits, one or two channels, a rate from 44.1 to 192 kHz, and a header whose
  // sizes the file bears out.
  int Open(const char* path);
  // The same for `range`'s frames of the file (a track of an album's CUE sheet): its audio is
  // those frames alone, and a range beyond the file's audio is refused (kOutsideFile).
  int Open(const char* path, const FrameRange& range);
  WavOpenError openError = WavOpenError::kNone;

  // Reading the audio while the group is packed: OpenAudio positions the file at the first
  // audio byte (false when it cannot be opened); ReadAudio reads up to `bytes`, fewer at the
  // end of the audio, and never more than `audio_bytes` in all. With `unchanged`, OpenAudio also
  // fails when the file is not the one Open read (StillAsOpened) or its first bytes differ: the
  // bytes a plan made from the header are then exactly the bytes packed, or the packing learns
  // that they are not.
  bool OpenAudio(bool unchanged = false);
  size_t ReadAudio(uint8_t* into, size_t bytes);
  void CloseAudio() { file.Close(); }
  // Audio bytes read since the last OpenAudio: after packing, what the track contributed (less
  // than audio_bytes when the file shrank, vanished or could not be read after it was added).
  uint64_t AudioBytesRead() const { return audioRead_bytes_; }

  // While the audio is open (after its last byte, say): whether the file is still the one Open
  // read, and the path still names it: the same identity, size, and modification and change
  // times. A file rewritten in place with the same size fails it as one that grew or shrank.
  bool StillAsOpened() const;

  // After the last byte: false when the audio read is known to differ from what the file
  // promised (a FLAC stream's MD5 signature, a decoding error); `why` then says how.
  bool AudioIntact(std::string* why) const { return !reader_ || reader_->AudioIntact(why); }

  SourceFormat Format() const { return {channels, sampleRate, bitsPerSample}; }

  std::string path;  // empty until Open is given one
  File file;         // open while the header or the audio is read
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t bitsPerSample = 0;  // as delivered: 16, 20 (in three bytes) or 24
  uint64_t dataSize = 0;       // the audio's bytes: duration and progress
  uint64_t file_bytes = 0;     // the file's size when Open read it
  uint64_t audio_bytes = 0;    // the audio bytes ReadAudio delivers from a file of that size
  const char* container = "";  // "WAV", "RF64", ... after a successful Open
  FrameRange range;            // the frames of the file that are this track
  SourceTags tags;             // title and artist, where the file names them

  uint64_t duration = 0;  // 90 kHz ticks, from the header

 private:
  static constexpr size_t kHead_bytes = 64;
  std::unique_ptr<AudioReader> reader_;
  uint64_t audioRead_bytes_ = 0;
  std::array<uint8_t, kHead_bytes> head_{};  // the file's first bytes as Open read them
  size_t head_bytes_ = 0;
  // What fstat said of the file when Open read it: device, inode, size, modification and change
  // times.
  struct Stamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified_s = 0, modified_ns = 0, changed_s = 0, changed_ns = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp stamp_;
  static bool StampOf(int fd, Stamp* stamp);
};

}  // namespace dvda
