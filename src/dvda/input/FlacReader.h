// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FLAC files, decoded by libFLAC: 16- and 20-bit streams as such, the other 17- to 24-bit
// streams as 24-bit (a narrower sample takes the top bits of its three bytes; so does a 20-bit
// one, as SourceFormat holds it). The stream's MD5
// signature, when it has one, is checked against the decoded audio before its last samples are
// handed out: audio that does not match it ends short and AudioIntact says why. A decoding
// error ends the audio the same way. Vorbis comments give TITLE and ARTIST.

#include <FLAC/stream_decoder.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dvda/input/AudioReader.h"

namespace dvda {

class FlacReader final : public AudioReader {
 public:
  FlacReader();
  ~FlacReader() override;
  FlacReader(const FlacReader&) = delete;
  FlacReader& operator=(const FlacReader&) = delete;

  WavOpenError ReadHeader(File& file, std::uint64_t file_bytes, SourceInfo* info) override;
  bool StartAudio(File& file, std::uint64_t firstFrame) override;
  std::size_t ReadAudio(File& file, std::uint8_t* into, std::size_t bytes) override;
  bool AudioIntact(std::string* why) const override;

  // libFLAC's callbacks reach these through the client pointer.
  struct Callbacks;

 private:
  bool Begin(File& file, bool checkMd5);
  void End();
  void Decoded(std::uint32_t samples, std::uint32_t channels, std::uint32_t bits,
               const std::int32_t* const* channelData);

  FLAC__StreamDecoder* decoder_ = nullptr;
  File* file_ = nullptr;  // the file being decoded, owned by the WavSource
  std::uint64_t file_bytes_ = 0;
  std::uint64_t position_ = 0;  // the decoder's position in the file

  // From the stream's header.
  SourceFormat format_;
  std::uint32_t stream_bits_ = 0;
  std::uint64_t total_frames_ = 0;
  bool haveMd5_ = false;
  SourceTags tags_;
  bool sawStreamInfo_ = false;

  // Decoding.
  std::vector<std::uint8_t> decoded_;  // one block as the engine takes it
  std::size_t decodedAt_ = 0;
  std::uint64_t framesDecoded_ = 0;  // from the start of the stream
  bool checkMd5_ = false;
  bool decodeError_ = false;
  bool md5Failed_ = false;
};

}  // namespace dvda
