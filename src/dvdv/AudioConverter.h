// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio of a group's tracks as the DVD-Video zone carries it: the tracks' little-endian
// interleaved PCM (2 or 3 bytes a sample, one or two channels, one format for all) read one
// after the other in blocks and, where the zone's rate differs, resampled with libsoxr at its
// very-high-quality setting as one stream, so that the joins between tracks stay as seamless as
// on the source. It comes out interleaved, as 16-bit or 32-bit integers for LPCM (24-bit audio
// in the upper three bytes, the lowest byte zero; 16-bit output rounds wider samples, and the
// resampler's output is rounded to either width), or as floats for the AC-3 encoder. A rate the
// zone keeps passes through untouched, sample for sample.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dvdv/VideoZoneOptions.h"

struct soxr;

namespace dvda {
class WavSource;
}

namespace dvdv {

enum class SampleType { kInt16, kInt32, kFloat };

class AudioConverter {
 public:
  // The sources must have been opened (their headers read); the converter opens their audio in
  // turn and reads each to its end, failing if a file no longer is what its header said.
  AudioConverter(std::vector<dvda::WavSource*> sources, uint32_t targetRate, SampleType output);
  ~AudioConverter();
  AudioConverter(const AudioConverter&) = delete;
  AudioConverter& operator=(const AudioConverter&) = delete;

  bool Start(std::string* error);
  // Up to `frames` sample frames into `out` (channels interleaved, output type): the number
  // given, 0 at the end, -1 with `error` set on a failure.
  int64_t Read(void* out, size_t frames, std::string* error);
  uint16_t Channels() const { return channels_; }
  // Where each track starts at the target rate, from the headers (the first 0), and the
  // frames of all: what the resampler gives, rounded to the nearest.
  const std::vector<uint64_t>& TrackStarts() const { return trackStarts_; }
  uint64_t Output_frames() const { return output_frames_; }

 private:
  size_t ReadSource(size_t frames, std::string* error);  // into int32_ (interleaved)
  void RoundTo24Bits(void* out, size_t frames) const;

  std::vector<dvda::WavSource*> sources_;
  size_t current_ = 0;  // the source being read
  bool currentOpen_ = false;
  uint32_t sourceRate_ = 0;
  std::vector<uint64_t> trackStarts_;
  uint32_t targetRate_;
  SampleType output_;
  uint16_t channels_ = 2;
  uint16_t bytesPerSample_ = 2;
  uint64_t output_frames_ = 0;
  soxr* resampler_ = nullptr;
  bool sourceEnded_ = false;
  bool flushed_ = false;
  size_t pending_frames_ = 0;  // read into int32_ but not yet taken by the resampler
  size_t pendingOffset_ = 0;
  std::vector<uint8_t> raw_;
  std::vector<int32_t> int32_;
};

}  // namespace dvdv
