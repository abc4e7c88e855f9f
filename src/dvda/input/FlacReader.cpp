// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/input/FlacReader.h"

#include <FLAC/stream_decoder.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

namespace dvda {

namespace {

// Runs libFLAC's stream decoder over a File and repacks its blocks as little-endian interleaved
// samples. ReadHeader and StartAudio both go through Begin, which makes a new decoder and reads
// the metadata; ReadHeader then drops it, while StartAudio keeps it for ReadAudio. There the
// decoder calls back into Decoded, which fills decoded_, and ReadAudio copies from that.
// StartAudio needs an earlier ReadHeader on the same object, for the file's size and the stream's
// format. Once decodeError_ or md5Failed_ is set, no more audio comes until the next Begin.
constexpr std::size_t kMaxTag_bytes = 4096;

// "TITLE=So What" -> "So What" when `name` is TITLE (names are case-insensitive).
bool CommentValue(const FLAC__StreamMetadata_VorbisComment_Entry& entry, const char* name,
                  std::string* value) {
  const std::size_t n = std::strlen(name);
  // The length is checked first, so that the byte after the name exists before it is read; these
  // entries are counted, not searched for a terminator.
  if (entry.length <= n || entry.entry[n] != '=' ||
      ::strncasecmp(reinterpret_cast<const char*>(entry.entry), name, n) != 0)
    return false;
  // "TITLE=So What" has 13 bytes: 13 - 5 - 1 leaves the 7 of the value. "TITLE=" gives an empty
  // value.
  const std::size_t length = std::min<std::size_t>(entry.length - n - 1, kMaxTag_bytes);
  value->assign(reinterpret_cast<const char*>(entry.entry) + n + 1, length);
  return true;
}

}  // namespace

// Nested in FlacReader so that these static functions reach its private members. `client` is the
// `this` that Begin hands to libFLAC. They keep position_ in step with the file, because Tell and
// Eof answer from it without asking the file.
struct FlacReader::Callbacks {
  static FLAC__StreamDecoderReadStatus Read(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                            size_t* bytes, void* client) {
    auto* r = static_cast<FlacReader*>(client);
    if (r->position_ >= r->file_bytes_) {
      *bytes = 0;
      return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    const std::size_t got = r->file_->Read(buffer, *bytes);
    r->position_ += got;
    *bytes = got;
    // No bytes before the expected end means a read error or a file that has shrunk. Aborting
    // makes the decoder call fail, so that it is not taken for a normal end.
    return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_ABORT
                    : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  }
  static FLAC__StreamDecoderSeekStatus Seek(const FLAC__StreamDecoder*, FLAC__uint64 offset,
                                            void* client) {
    auto* r = static_cast<FlacReader*>(client);
    if (offset > r->file_bytes_ || !r->file_->Seek(offset))
      return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    r->position_ = offset;
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
  }
  static FLAC__StreamDecoderTellStatus Tell(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                            void* client) {
    *offset = static_cast<FlacReader*>(client)->position_;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
  }
  static FLAC__StreamDecoderLengthStatus Length(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                                void* client) {
    *length = static_cast<FlacReader*>(client)->file_bytes_;
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
  }
  static FLAC__bool Eof(const FLAC__StreamDecoder*, void* client) {
    auto* r = static_cast<FlacReader*>(client);
    return r->position_ >= r->file_bytes_;
  }
  static FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                              const FLAC__int32* const buffer[], void* client) {
    auto* r = static_cast<FlacReader*>(client);
    // A block that does not fit the stream is not refused through the return value: Decoded sets
    // decodeError_, and ReadAudio looks at it after the call.
    r->Decoded(frame->header.blocksize, frame->header.channels, frame->header.bits_per_sample,
               buffer);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }
  static void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* client) {
    auto* r = static_cast<FlacReader*>(client);
    if (m->type == FLAC__METADATA_TYPE_STREAMINFO) {
      const FLAC__StreamMetadata_StreamInfo& info = m->data.stream_info;
      r->sawStreamInfo_ = true;
      r->format_.channels = static_cast<std::uint16_t>(info.channels);
      r->format_.sampleRate = info.sample_rate;
      r->stream_bits_ = info.bits_per_sample;
      r->total_frames_ = info.total_samples;
      // In FLAC, a signature of sixteen zero bytes means that none was computed, so there is
      // nothing to check against.
      r->haveMd5_ = std::any_of(info.md5sum, info.md5sum + 16, [](FLAC__byte b) { return b != 0; });
    } else if (m->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
      const FLAC__StreamMetadata_VorbisComment& vc = m->data.vorbis_comment;
      // Each match overwrites the one before: of several ARTIST comments, the last is kept.
      for (FLAC__uint32 i = 0; i < vc.num_comments; ++i) {
        CommentValue(vc.comments[i], "TITLE", &r->tags_.title);
        CommentValue(vc.comments[i], "ARTIST", &r->tags_.artist);
      }
    }
  }
  static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
    // libFLAC may carry on after such an error, for instance by finding the next frame. The flag
    // makes it final, because skipped audio would shift all that follows.
    static_cast<FlacReader*>(client)->decodeError_ = true;
  }
};

FlacReader::FlacReader() = default;
FlacReader::~FlacReader() { End(); }

// Does nothing without a decoder, so Begin, the failure paths and the destructor can call it
// whatever the state.
void FlacReader::End() {
  if (decoder_ == nullptr) return;
  FLAC__stream_decoder_finish(decoder_);
  FLAC__stream_decoder_delete(decoder_);
  decoder_ = nullptr;
  file_ = nullptr;
}

// Starts from scratch: any decoder still open is ended and the error flags are cleared. When the
// metadata cannot be read it returns false with the decoder still there, and the caller must call
// End.
bool FlacReader::Begin(File& file, bool checkMd5) {
  End();
  decoder_ = FLAC__stream_decoder_new();
  if (decoder_ == nullptr) return false;
  file_ = &file;
  position_ = 0;
  decodeError_ = md5Failed_ = false;
  decoded_.clear();
  decodedAt_ = 0;
  framesDecoded_ = 0;
  checkMd5_ = checkMd5;
  // libFLAC takes its settings only before the stream is initialised, so this and the next call
  // must stay ahead of init_stream.
  FLAC__stream_decoder_set_md5_checking(decoder_, checkMd5);
  // STREAMINFO is reported by default; Vorbis comments have to be asked for.
  FLAC__stream_decoder_set_metadata_respond(decoder_, FLAC__METADATA_TYPE_VORBIS_COMMENT);
  if (!file.Seek(0) ||
      FLAC__stream_decoder_init_stream(decoder_, &Callbacks::Read, &Callbacks::Seek,
                                       &Callbacks::Tell, &Callbacks::Length, &Callbacks::Eof,
                                       &Callbacks::Write, &Callbacks::Metadata, &Callbacks::Error,
                                       this) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    End();
    return false;
  }
  return FLAC__stream_decoder_process_until_end_of_metadata(decoder_) && sawStreamInfo_;
}

WavOpenError FlacReader::ReadHeader(File& file, std::uint64_t file_bytes, SourceInfo* info) {
  file_bytes_ = file_bytes;
  sawStreamInfo_ = false;
  tags_ = {};
  // No audio is decoded in this pass, so there is no signature to check.
  const bool read = Begin(file, false);
  End();
  if (!read) return WavOpenError::kNotWav;
  info->container = "FLAC";
  info->tags = tags_;
  if (format_.channels > 2) return WavOpenError::kTooManyChannels;
  // 20 bits as such, the other widths above 16 in three bytes with their bits at the top.
  if (stream_bits_ == 16 || stream_bits_ == 20)
    format_.bitsPerSample = static_cast<std::uint16_t>(stream_bits_);
  else if (stream_bits_ > 16 && stream_bits_ <= 24)
    format_.bitsPerSample = 24;
  else
    return WavOpenError::kUnsupportedWidth;
  if (!IsSupportedRate(format_.sampleRate)) return WavOpenError::kUnsupportedRate;
  // A stream that does not say how long it is cannot be planned before it is read.
  if (total_frames_ == 0) return WavOpenError::kUnknownLength;
  info->format = format_;
  // FLAC counts samples per channel, which are frames here: 441000 of them in 16-bit stereo make
  // 441000 * 4 = 1764000 bytes.
  info->audio_bytes = total_frames_ * format_.Frame_bytes();
  return WavOpenError::kNone;
}

bool FlacReader::StartAudio(File& file, std::uint64_t firstFrame) {
  // The signature covers the whole stream: it is checked when the stream is read from its start.
  if (!Begin(file, haveMd5_ && firstFrame == 0)) {
    End();
    return false;
  }
  if (firstFrame > 0) {
    // libFLAC calls Write during the seek itself, so decoded_ is already filled on return. In
    // blocks of 4096 frames, a seek to frame 10000 delivers frames 10000 to 12287, which is 2288
    // frames, and framesDecoded_ becomes 12288.
    if (firstFrame >= total_frames_ || !FLAC__stream_decoder_seek_absolute(decoder_, firstFrame)) {
      End();
      return false;
    }
    // The seek hands over the block that holds the frame, from that frame on.
    framesDecoded_ = firstFrame + decoded_.size() / format_.Frame_bytes();
  }
  return true;
}

void FlacReader::Decoded(std::uint32_t samples, std::uint32_t channels, std::uint32_t bits,
                         const std::int32_t* const* channelData) {
  if (channels != format_.channels || bits != stream_bits_) {
    decodeError_ = true;  // a frame of another format: not one stream
    return;
  }
  const std::uint32_t sample_bytes = format_.Sample_bytes();
  // The distance from the sample's width to the top of its bytes: 24 - 20 = 4 for 20 bits, 0 for
  // 16 and 24. The 20-bit sample 0x12345 becomes 0x123450 and goes out as 50 34 12.
  const int shift = static_cast<int>(8 * sample_bytes - bits);
  // This replaces the previous block, so ReadAudio must have handed out all of it before it asks
  // for another.
  decoded_.resize(std::size_t{samples} * channels * sample_bytes);
  decodedAt_ = 0;
  std::uint8_t* out = decoded_.data();
  for (std::uint32_t i = 0; i < samples; ++i) {
    for (std::uint32_t c = 0; c < channels; ++c) {
      // Shifted as unsigned, so that negative samples keep their two's complement bits: -1 in 20
      // bits goes out as F0 FF FF.
      const auto v = static_cast<std::uint32_t>(channelData[c][i]) << shift;
      out[0] = static_cast<std::uint8_t>(v);
      out[1] = static_cast<std::uint8_t>(v >> 8);
      if (sample_bytes == 3) out[2] = static_cast<std::uint8_t>(v >> 16);
      out += sample_bytes;
    }
  }
}

// Fills `into` from the current block and decodes another when that is used up. What a call leaves
// of a block waits for the next: of 16384 bytes, a request for 10000 leaves 6384. A short count
// may be the end or a failure; AudioIntact tells which.
std::size_t FlacReader::ReadAudio(File&, std::uint8_t* into, std::size_t bytes) {
  std::size_t given = 0;
  // Nothing of a block that failed goes out, nor anything after it.
  auto failed = [this] {
    decoded_.clear();
    decodedAt_ = 0;
  };
  while (given < bytes && decoder_ != nullptr && !decodeError_ && !md5Failed_) {
    if (decodedAt_ == decoded_.size()) {
      // Also keeps the decoder from being called again once it was finished for the signature
      // check below.
      if (framesDecoded_ >= total_frames_) break;
      decoded_.clear();
      // The call can succeed although a callback has reported an error, so the flag is checked as
      // well.
      if (!FLAC__stream_decoder_process_single(decoder_) || decodeError_) {
        decodeError_ = true;
        failed();
        break;
      }
      if (decoded_.empty()) {
        // The end of the stream before its last frame: it is cut short.
        if (FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_END_OF_STREAM) {
          decodeError_ = true;
          break;
        }
        continue;
      }
      const std::uint64_t frames = decoded_.size() / format_.Frame_bytes();
      if (framesDecoded_ + frames > total_frames_) {
        decodeError_ = true;  // more audio than the header said
        failed();
        break;
      }
      framesDecoded_ += frames;
      // The last block: the signature is compared before any of it goes out.
      if (framesDecoded_ == total_frames_ && checkMd5_) {
        // Finishing is what makes libFLAC compare the signature; it returns false on a mismatch.
        // The last block is already in decoded_ and can still be handed out. A caller that stops
        // before that block gets no check.
        md5Failed_ = !FLAC__stream_decoder_finish(decoder_);
        if (md5Failed_) {
          failed();
          break;
        }
      }
    }
    const std::size_t n = std::min(bytes - given, decoded_.size() - decodedAt_);
    std::memcpy(into + given, decoded_.data() + decodedAt_, n);
    decodedAt_ += n;
    given += n;
  }
  return given;
}

// `why` is written only when the result is false. The answer covers what has been decoded since
// the last Begin, so it is complete only after the last byte.
bool FlacReader::AudioIntact(std::string* why) const {
  if (md5Failed_)
    *why = "its audio does not match the MD5 signature the file carries";
  else if (decodeError_)
    *why = "its audio cannot be decoded (the FLAC stream is damaged)";
  return !md5Failed_ && !decodeError_;
}

}  // namespace dvda
