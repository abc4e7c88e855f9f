// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The common part of the containers that store plain PCM in one run of bytes (WAV, RF64, AIFF):
// once the header says where the run lies, the audio is read from it directly, and big-endian
// samples are turned round on the way.

#include <array>
#include <cstdint>

#include "dvda/input/AudioReader.h"

namespace dvda {

class PcmFileReader : public AudioReader {
 public:
  bool StartAudio(File& file, std::uint64_t firstFrame) override;
  std::size_t ReadAudio(File& file, std::uint8_t* into, std::size_t bytes) override;

 protected:
  // Checks the run found by a subclass's header against the file and fills `info`'s size.
  WavOpenError Finish(std::uint64_t file_bytes, SourceInfo* info);

  SourceFormat format_;
  std::uint64_t audioOffset_bytes_ = 0;
  std::uint64_t audioLength_bytes_ = 0;  // the header's length of the run
  bool bigEndian_ = false;

 private:
  // ReadAudio's bytes before 20-bit samples are cleared below their 20 bits.
  std::size_t ReadTurned(File& file, std::uint8_t* into, std::size_t bytes);

  std::uint64_t audio_bytes_ = 0;
  std::uint64_t delivered_bytes_ = 0;
  std::array<std::uint8_t, 3> pending_{};  // a turned sample of which only a part went out
  std::size_t pendingAt_ = 0, pendingEnd_ = 0;
};

}  // namespace dvda
