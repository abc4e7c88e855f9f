// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvdv/AudioConverter.h"

#include <soxr.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dvda/WavSource.h"

namespace dvdv {
namespace {

// Takes PCM from the sources through ReadSource, which widens samples of either width to
// left-aligned 32-bit values in int32_, and hands them out through Read. Start must succeed before
// the first Read: it fixes the common format, lays out the track starts and creates the resampler
// only where the rates differ. Read takes a null resampler_ as the sign to convert int32_ straight
// into the output type; otherwise int32_ is the resampler's input queue, tracked by
// pending_frames_ and pendingOffset_. Both ways finish on sourceEnded_, the second after a flush
// as well.
constexpr size_t kBlock_frames = 4096;

}  // namespace

AudioConverter::AudioConverter(std::vector<dvda::WavSource*> sources, uint32_t targetRate,
                               SampleType output)
    : sources_(std::move(sources)), targetRate_(targetRate), output_(output) {}

// ReadSource closes each track it finishes, so only one left half-read, after a failure or an
// early stop, is still open here.
AudioConverter::~AudioConverter() {
  if (resampler_ != nullptr) soxr_delete(resampler_);
  if (currentOpen_) sources_[current_]->CloseAudio();
}

bool AudioConverter::Start(std::string* error) {
  if (sources_.empty()) {
    *error = "no track to convert";
    return false;
  }
  const dvda::WavSource& first = *sources_.front();
  channels_ = first.channels;
  // Rounded up to whole bytes, so 20-bit audio counts as 3 bytes a sample and is read like 24-bit.
  bytesPerSample_ = static_cast<uint16_t>((first.bitsPerSample + 7) / 8);
  sourceRate_ = first.sampleRate;
  if ((channels_ != 1 && channels_ != 2) || (bytesPerSample_ != 2 && bytesPerSample_ != 3)) {
    *error = first.path + ": the DVD-Video zone takes 16- to 24-bit mono or stereo audio";
    return false;
  }
  uint64_t input_frames = 0;
  for (const dvda::WavSource* source : sources_) {
    if (source->channels != channels_ || source->sampleRate != sourceRate_ ||
        (source->bitsPerSample + 7) / 8 != bytesPerSample_) {
      *error = source->path + ": a group's tracks must share one format";
      return false;
    }
    // Scaled from the running total rather than track by track, so rounding errors do not add up.
    // Half the divisor is added to round to the nearest: 100 frames at 44100 Hz become 108.84 at
    // 48000 Hz, stored as 109.
    trackStarts_.push_back((input_frames * targetRate_ + sourceRate_ / 2) / sourceRate_);
    input_frames += source->audio_bytes / (uint64_t{channels_} * bytesPerSample_);
  }
  output_frames_ = (input_frames * targetRate_ + sourceRate_ / 2) / sourceRate_;
  if (sourceRate_ != targetRate_) {
    const soxr_io_spec_t io =
        soxr_io_spec(SOXR_INT32_I, output_ == SampleType::kFloat   ? SOXR_FLOAT32_I
                                   : output_ == SampleType::kInt16 ? SOXR_INT16_I
                                                                   : SOXR_INT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    soxr_error_t failed = nullptr;
    // The input side is 32-bit interleaved whatever the source width, because ReadSource has
    // already widened it; only the output side follows output_.
    resampler_ = soxr_create(sourceRate_, targetRate_, channels_, &failed, &io, &quality, nullptr);
    if (resampler_ == nullptr || failed != nullptr) {
      *error = std::string("the resampler cannot start: ") + (failed ? failed : "");
      return false;
    }
  }
  return true;
}

size_t AudioConverter::ReadSource(size_t frames, std::string* error) {
  const size_t frameBytes = size_t{channels_} * bytesPerSample_;
  raw_.resize(frames * frameBytes);
  size_t got = 0;
  // Fills the block from the tracks in turn: a block runs across the join of two tracks.
  while (got < raw_.size() && current_ < sources_.size()) {
    dvda::WavSource& source = *sources_[current_];
    if (!currentOpen_) {
      if (!source.OpenAudio(true)) {
        *error = "cannot read " + source.path + " (it changed since it was added)";
        return 0;
      }
      currentOpen_ = true;
    }
    const size_t n = source.ReadAudio(raw_.data() + got, raw_.size() - got);
    got += n;
    // A block left unfilled is the sign that the track is over. A track that ends exactly with the
    // block is noticed on the next call, when it gives no more bytes.
    if (got < raw_.size()) {
      // This track has ended; it must have given all its header promised, in whole frames.
      if (source.AudioBytesRead() < source.audio_bytes) {
        *error = "cannot read " + source.path + ": it ended early";
        return 0;
      }
      // A stray part of a frame would shift all samples of the next track, which follows in the
      // same block.
      if (source.audio_bytes % frameBytes != 0) {
        *error = source.path + ": its audio ends in a partial sample frame";
        return 0;
      }
      source.CloseAudio();
      currentOpen_ = false;
      ++current_;
    }
  }
  // Set while the last frames may still be in this block, so callers must use what is returned
  // before they act on the flag.
  if (current_ == sources_.size()) sourceEnded_ = true;
  got -= got % frameBytes;
  const size_t samples = got / bytesPerSample_;
  int32_.resize(samples);
  const uint8_t* p = raw_.data();
  // Little-endian samples widened to 32 bits, left-aligned.
  if (bytesPerSample_ == 2) {
    // Bytes 34 12 become 0x12340000. The bytes are made unsigned before the shift, so a high bit
    // moved into the sign position does not overflow an int.
    for (size_t i = 0; i < samples; ++i, p += 2)
      int32_[i] = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 16 |
                                       static_cast<uint32_t>(p[1]) << 24);
  } else {
    // Bytes 56 34 12 become 0x12345600, with the lowest byte left zero.
    for (size_t i = 0; i < samples; ++i, p += 3)
      int32_[i] = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                       static_cast<uint32_t>(p[1]) << 16 |
                                       static_cast<uint32_t>(p[2]) << 24);
  }
  return samples / channels_;
}

void AudioConverter::RoundTo24Bits(void* out, size_t frames) const {
  // The resampler's 32-bit output, of which LPCM keeps the upper 24 bits: rounded to the
  // nearest rather than cut.
  if (output_ != SampleType::kInt32) return;
  auto* samples = static_cast<int32_t*>(out);
  for (size_t i = 0; i < frames * channels_; ++i) {
    // 0x12345680 becomes 0x12345700 and 0x1234567F becomes 0x12345600. The sum is made in 64 bits,
    // as it can pass the 32-bit maximum.
    const int64_t rounded = (int64_t{samples[i]} + 0x80) & ~int64_t{0xFF};
    // Rounding up from the top of the range would give 0x80000000, which turns negative in 32
    // bits; it is held at 0x7FFFFF00.
    samples[i] = static_cast<int32_t>(std::min<int64_t>(rounded, INT32_MAX & ~0xFF));
  }
}

int64_t AudioConverter::Read(void* out, size_t frames, std::string* error) {
  if (resampler_ == nullptr) {
    if (sourceEnded_) return 0;
    // At most one block is given whatever was asked for, so a count below `frames` does not mean
    // the end.
    const size_t got = ReadSource(std::min(frames, kBlock_frames), error);
    // ReadSource returns 0 at the end as well as on failure, so the message tells them apart:
    // `error` must be empty when Read is called.
    if (!error->empty()) return -1;
    const size_t samples = got * channels_;
    switch (output_) {
      case SampleType::kInt16:
        // 16-bit samples pass unchanged; wider ones are rounded to the nearest.
        for (size_t i = 0; i < samples; ++i) {
          // 0x12348000 becomes 0x1235. For 16-bit sources the lower half is zero, so the added
          // half vanishes in the shift. The top of the range would round to 32768 and is held at
          // 32767.
          const int64_t rounded = (int64_t{int32_[i]} + 0x8000) >> 16;
          static_cast<int16_t*>(out)[i] = static_cast<int16_t>(std::min<int64_t>(rounded, 32767));
        }
        break;
      case SampleType::kInt32:
        std::memcpy(out, int32_.data(), samples * sizeof(int32_t));
        break;
      case SampleType::kFloat:
        // 0x40000000 becomes 0.5. The samples carry at most 24 significant bits, which a float
        // holds exactly.
        for (size_t i = 0; i < samples; ++i)
          static_cast<float*>(out)[i] = static_cast<float>(int32_[i] / 2147483648.0);
        break;
    }
    return static_cast<int64_t>(got);
  }
  // The resampler holds back part of its input: it is fed until it gives output, input it did
  // not take waits for the next call, and once the input has ended it is flushed.
  for (;;) {
    size_t done = 0;
    if (flushed_) return 0;
    // ReadSource overwrites int32_, so it may run only once the resampler has taken all of the
    // previous block.
    if (pending_frames_ == 0 && !sourceEnded_) {
      pending_frames_ = ReadSource(kBlock_frames, error);
      pendingOffset_ = 0;
      if (!error->empty()) return -1;
    }
    // Both conditions matter: the last block is read with sourceEnded_ already set and must still
    // be fed in. The null input then tells soxr that no more follows.
    if (pending_frames_ == 0 && sourceEnded_) {
      if (soxr_error_t e = soxr_process(resampler_, nullptr, 0, nullptr, out, frames, &done)) {
        *error = std::string("resampling failed: ") + e;
        return -1;
      }
      // The flush can take several calls when `out` is small; the first to give nothing marks the
      // end, and later calls return 0 at once.
      if (done == 0) flushed_ = true;
      RoundTo24Bits(out, done);
      return static_cast<int64_t>(done);
    }
    size_t used = 0;
    if (soxr_error_t e = soxr_process(resampler_, int32_.data() + pendingOffset_ * channels_,
                                      pending_frames_, &used, out, frames, &done)) {
      *error = std::string("resampling failed: ") + e;
      return -1;
    }
    pendingOffset_ += used;
    pending_frames_ -= used;
    // Without output the loop feeds more input, because returning 0 here would tell the caller
    // that the audio has ended.
    if (done > 0) {
      RoundTo24Bits(out, done);
      return static_cast<int64_t>(done);
    }
  }
}

}  // namespace dvdv
