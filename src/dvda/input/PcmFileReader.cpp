// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/input/PcmFileReader.h"

#include <algorithm>
#include <utility>

namespace dvda {

namespace {

// Serves the audio of one stored run of bytes. Finish checks the run a subclass has set and fixes
// its length, StartAudio moves to a frame, and ReadAudio then carries on from there, so the calls
// must come in that order. delivered_bytes_ counts what was taken from the file, including bytes
// still waiting in pending_, and so may be ahead of what the caller has received.
void TurnSamples(std::uint8_t* p, std::size_t bytes, std::uint32_t sample_bytes) {
  for (std::size_t i = 0; i + sample_bytes <= bytes; i += sample_bytes)
    std::swap(p[i], p[i + sample_bytes - 1]);
}

// A 20-bit sample's three bytes carry nothing below its 20 bits: whatever a writer left there
// is not the file's audio, and is not packed.
void ClearBelow20Bits(std::uint8_t* p, std::size_t bytes, std::size_t firstLowByte) {
  for (std::size_t i = firstLowByte; i < bytes; i += 3) p[i] &= 0xF0;
}

}  // namespace

WavOpenError PcmFileReader::Finish(std::uint64_t file_bytes, SourceInfo* info) {
  // The offset is tested first, so the subtraction cannot wrap; adding the two header values could
  // overflow.
  if (audioOffset_bytes_ > file_bytes || audioLength_bytes_ > file_bytes - audioOffset_bytes_)
    return WavOpenError::kDataBeyondFile;
  audio_bytes_ = audioLength_bytes_;
  info->format = format_;
  info->audio_bytes = audio_bytes_;
  return WavOpenError::kNone;
}

bool PcmFileReader::StartAudio(File& file, std::uint64_t firstFrame) {
  const std::uint64_t skip = firstFrame * format_.Frame_bytes();
  // A start beyond the run is held to its end, and later reads give 0 bytes.
  delivered_bytes_ = std::min(skip, audio_bytes_);
  pendingAt_ = pendingEnd_ = 0;
  return file.Seek(audioOffset_bytes_ + delivered_bytes_);
}

std::size_t PcmFileReader::ReadAudio(File& file, std::uint8_t* into, std::size_t bytes) {
  // Must be worked out before ReadTurned moves the counters.
  const std::uint64_t at = delivered_bytes_ - (pendingEnd_ - pendingAt_);  // of the next byte
  const std::size_t got = ReadTurned(file, into, bytes);
  // The low byte comes first in each three. With at = 4 the first to clear is into[2], byte 6 of
  // the run.
  if (format_.bitsPerSample == 20) ClearBelow20Bits(into, got, (3 - at % 3) % 3);
  return got;
}

std::size_t PcmFileReader::ReadTurned(File& file, std::uint8_t* into, std::size_t bytes) {
  std::size_t given = 0;
  while (given < bytes && pendingAt_ < pendingEnd_) into[given++] = pending_[pendingAt_++];
  const std::uint64_t left = audio_bytes_ - delivered_bytes_;
  std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(bytes - given, left));
  if (!bigEndian_) {
    const std::size_t got = file.Read(into + given, want);
    delivered_bytes_ += got;
    return given + got;
  }
  const std::uint32_t sample_bytes = format_.Sample_bytes();
  // Only whole samples can be turned: with three-byte samples a want of 8 reads 6 here, and the
  // last 2 come through pending_.
  const std::size_t whole = want / sample_bytes * sample_bytes;
  const std::size_t got = file.Read(into + given, whole);
  TurnSamples(into + given, got, sample_bytes);
  delivered_bytes_ += got;
  given += got;
  // Room for only a part of the next sample: it is turned whole and handed out in parts.
  if (got == whole && whole < want && left > whole) {
    if (file.Read(pending_.data(), sample_bytes) == sample_bytes) {
      delivered_bytes_ += sample_bytes;
      TurnSamples(pending_.data(), sample_bytes, sample_bytes);
      pendingAt_ = 0;
      pendingEnd_ = sample_bytes;
      while (given < bytes && pendingAt_ < pendingEnd_) into[given++] = pending_[pendingAt_++];
    }
  }
  return given;
}

}  // namespace dvda
