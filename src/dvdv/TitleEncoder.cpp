// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvdv/TitleEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "base/FileIo.h"
#include "base/UniqueFd.h"
#include "dvda/WavSource.h"
#include "dvdv/AudioConverter.h"
#include "dvdv/LpcmPacks.h"

namespace dvdv {
namespace {

// DVD-Video limits for the program stream (ISO/IEC 13818-1 pack and system rates as DVD
// players expect them): 10.08 Mbit/s mux rate, 2048-byte packs, a 224 KiB video buffer.
constexpr int kMuxRate_bitsPerSecond = 10080000;
constexpr int kPack_bytes = static_cast<int>(kDvdPack_bytes);
constexpr int kIoBuffer_bytes = 16 * kPack_bytes;
constexpr int kVideoBuffer_bits = 224 * 1024 * 8;
constexpr int kVideoMaxRate_bitsPerSecond = 9000000;
// Fixed quantisers: the still's I-picture sharp enough for text (about 15 kB), the P-pictures
// that repeat it as coarse as can be, so that they are all skipped macroblocks (about 350 bytes).
constexpr int kStillQuantiser = 4;
constexpr int kRepeatQuantiser = 31;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

// The program-stream file the muxer writes into, a pack at a time: each pack's LPCM headers are
// given the stream's true channel count (see LpcmPacks.h) before it goes to the file.
class PackFile {
 public:
  ~PackFile() {
    if (io_ != nullptr) {
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    }
  }

  bool Open(const std::string& path, uint16_t lpcmChannels, std::string* error) {
    fd_.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd_) {
      *error = "cannot create " + path + ": " + std::strerror(errno);
      return false;
    }
    path_ = path;
    channels_ = lpcmChannels;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer_bytes));
    io_ = buffer != nullptr ? avio_alloc_context(buffer, kIoBuffer_bytes, 1, this, nullptr,
                                                 &PackFile::Write, nullptr)
                            : nullptr;
    if (io_ == nullptr) {
      av_free(buffer);
      *error = "out of memory";
      return false;
    }
    return true;
  }

  AVIOContext* Io() { return io_; }
  uint64_t Written_bytes() const { return written_bytes_; }
  // Why the last write failed, if it did.
  const std::string& Error() const { return error_; }

  // After the muxer's trailer: everything written, in whole packs, and the file closed.
  bool Close(std::string* error) {
    avio_flush(io_);
    if (error_.empty() && fill_bytes_ != 0) error_ = "the DVD muxer ended inside a pack";
    if (error_.empty() && !fd_.Close())
      error_ = "cannot write " + path_ + ": " + std::strerror(errno);
    if (!error_.empty()) *error = error_;
    return error_.empty();
  }

 private:
#if LIBAVFORMAT_VERSION_MAJOR >= 61
  static int Write(void* opaque, const uint8_t* bytes, int size) {
#else
  static int Write(void* opaque, uint8_t* bytes, int size) {
#endif
    auto* self = static_cast<PackFile*>(opaque);
    for (int at = 0; at < size;) {
      const size_t take =
          std::min<size_t>(static_cast<size_t>(size - at), kDvdPack_bytes - self->fill_bytes_);
      std::memcpy(self->pack_ + self->fill_bytes_, bytes + at, take);
      self->fill_bytes_ += take;
      at += static_cast<int>(take);
      if (self->fill_bytes_ < kDvdPack_bytes) break;
      self->fill_bytes_ = 0;
      if (!SetLpcmChannels(self->pack_, self->channels_)) {
        self->error_ =
            "the DVD muxer wrote a malformed pack at byte " + std::to_string(self->written_bytes_);
        return AVERROR(EINVAL);
      }
      if (!base::WriteAll(self->fd_.get(), self->pack_, kDvdPack_bytes)) {
        const int failure = errno;
        self->error_ = "cannot write " + self->path_ + ": " + std::strerror(failure);
        return AVERROR(failure);
      }
      self->written_bytes_ += kDvdPack_bytes;
    }
    return size;
  }

  base::UniqueFd fd_;
  std::string path_;
  AVIOContext* io_ = nullptr;
  uint16_t channels_ = 2;
  uint8_t pack_[kDvdPack_bytes] = {};
  size_t fill_bytes_ = 0;
  uint64_t written_bytes_ = 0;
  std::string error_;
};

// The muxer and the file it writes.
struct Muxer {
  AVFormatContext* context = nullptr;
  PackFile file;
  ~Muxer() {
    if (context == nullptr) return;
    context->pb = nullptr;  // owned by `file`
    avformat_free_context(context);
  }
};

// The still picture's one group of pictures, encoded once.
bool EncodeStillGop(const Picture& still, const PictureFormat& format, std::vector<Packet>* packets,
                    AVCodecParameters* parameters, AVRational* timeBase, std::string* error) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
  if (codec == nullptr) {
    *error = "libavcodec has no MPEG-2 video encoder";
    return false;
  }
  CodecContext c(avcodec_alloc_context3(codec));
  c->width = format.width;
  c->height = format.height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{format.frameRateDen, format.frameRateNum};
  c->framerate = AVRational{format.frameRateNum, format.frameRateDen};
  // 4:3 pictures of 720 pixels: non-square pixels (ITU-R BT.601).
  c->sample_aspect_ratio = format.height == 576 ? AVRational{16, 15} : AVRational{8, 9};
  c->gop_size = format.gop_frames;
  c->max_b_frames = 0;
  c->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_CLOSED_GOP;
  c->global_quality = FF_QP2LAMBDA * kStillQuantiser;
  c->rc_buffer_size = kVideoBuffer_bits;
  c->rc_max_rate = kVideoMaxRate_bitsPerSecond;
  c->color_primaries = format.height == 576 ? AVCOL_PRI_BT470BG : AVCOL_PRI_SMPTE170M;
  c->color_trc = format.height == 576 ? AVCOL_TRC_GAMMA28 : AVCOL_TRC_SMPTE170M;
  c->colorspace = format.height == 576 ? AVCOL_SPC_BT470BG : AVCOL_SPC_SMPTE170M;
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  // A closed group of pictures needs scene-change detection off.
  av_opt_set_int(c.get(), "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
  if (int e = avcodec_open2(c.get(), codec, nullptr); e < 0) {
    *error = "the MPEG-2 encoder cannot start: " + AvError(e);
    return false;
  }
  Frame frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = format.width;
  frame->height = format.height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) {
    *error = "out of memory";
    return false;
  }
  for (int y = 0; y < format.height; ++y)
    std::memcpy(frame->data[0] + y * frame->linesize[0], still.y.data() + y * still.width,
                still.width);
  for (int y = 0; y < format.height / 2; ++y) {
    std::memcpy(frame->data[1] + y * frame->linesize[1], still.u.data() + y * (still.width / 2),
                still.width / 2);
    std::memcpy(frame->data[2] + y * frame->linesize[2], still.v.data() + y * (still.width / 2),
                still.width / 2);
  }
  Packet packet(av_packet_alloc());
  auto drain = [&]() {
    while (avcodec_receive_packet(c.get(), packet.get()) == 0) {
      packets->emplace_back(av_packet_clone(packet.get()));
      av_packet_unref(packet.get());
    }
  };
  for (int i = 0; i < format.gop_frames; ++i) {
    frame->pts = i;
    // The fixed quantiser is taken per picture: the I-picture's fine, the P-pictures' coarsest,
    // so that they repeat it (all macroblocks skipped) instead of refining it.
    frame->quality = i == 0 ? c->global_quality : FF_QP2LAMBDA * kRepeatQuantiser;
    frame->pict_type = i == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (int e = avcodec_send_frame(c.get(), frame.get()); e < 0) {
      *error = "the MPEG-2 encoder failed: " + AvError(e);
      return false;
    }
    drain();
  }
  avcodec_send_frame(c.get(), nullptr);
  drain();
  if (packets->size() != static_cast<size_t>(format.gop_frames) ||
      !((*packets)[0]->flags & AV_PKT_FLAG_KEY)) {
    *error = "the MPEG-2 encoder gave an unexpected group of pictures";
    return false;
  }
  avcodec_parameters_from_context(parameters, c.get());
  *timeBase = c->time_base;
  return true;
}

class TitleWriter {
 public:
  TitleWriter(const ZoneOptions& options, const std::atomic<bool>& abort,
              const EncodeProgress& progress)
      : options_(options),
        picture_(PictureFormatFor(options.standard)),
        abort_(abort),
        progress_(progress) {}

  bool Run(const std::vector<dvda::WavSource*>& tracks, const Picture& still,
           const std::string& path, EncodedTitle* title, std::string* error);

 private:
  bool OpenAudioEncoder(const dvda::WavSource& first, std::string* error);
  bool WriteVideoUpTo(double seconds, std::string* error);
  bool SendAudio(bool flush, std::string* error);
  bool WriteEncodedAudio(std::string* error);
  // A muxer failure: the file's own reason where writing it failed.
  std::string MuxError(const std::string& what, int code) const {
    return mux_.file.Error().empty() ? what + AvError(code) : mux_.file.Error();
  }
  std::vector<uint64_t> gopStarts_;
  uint64_t endFrame_ = 0;

  ZoneOptions options_;
  PictureFormat picture_;
  const std::atomic<bool>& abort_;
  const EncodeProgress& progress_;
  ZoneAudioFormat zone_;
  SampleType sampleType_ = SampleType::kInt16;

  Muxer mux_;
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  std::vector<Packet> gop_;
  AVRational videoTimeBase_{1, 25};
  CodecContext audio_;
  Frame audioFrame_;
  Packet packet_{av_packet_alloc()};
  size_t framePos_ = 0;     // sample frames in audioFrame_ so far
  int64_t audioPts_ = 0;    // of the next audio frame, in zone-rate samples
  uint64_t nextVideo_ = 0;  // the next video frame to write
  uint64_t gopStart_ = 0;   // the frame the running group of pictures began at
  std::vector<uint64_t> chapter_frames_;
};

std::vector<uint64_t> GopStarts(const std::vector<uint64_t>& chapter_frames, uint64_t endFrame,
                                int gop_frames) {
  // The DVD muxer starts a video object unit (which a chapter must start with) at an I-picture
  // only 0.4 s or more after the unit before. Each chapter's frames are therefore split into
  // groups of near-equal size, the larger ones last: two groups shorter than 0.4 s make one
  // unit together, and with three or more every group is 0.4 s long or longer, so the next
  // chapter's group always starts a unit of its own.
  std::vector<uint64_t> starts;
  for (size_t c = 0; c < chapter_frames.size(); ++c) {
    const uint64_t from = chapter_frames[c];
    const uint64_t to = c + 1 < chapter_frames.size() ? chapter_frames[c + 1] : endFrame;
    if (to <= from) continue;
    const uint64_t length = to - from;
    const uint64_t groups = (length + gop_frames - 1) / gop_frames;
    const uint64_t small = length / groups, larger = length % groups;
    uint64_t at = from;
    for (uint64_t g = 0; g < groups; ++g) {
      starts.push_back(at);
      at += small + (g >= groups - larger ? 1 : 0);
    }
  }
  return starts;
}

bool TitleWriter::WriteVideoUpTo(double seconds, std::string* error) {
  const double frame_seconds = static_cast<double>(picture_.frameRateDen) / picture_.frameRateNum;
  // A whole group of pictures at a time, as one packet stamped with its first picture's time
  // (a decoder counts the pictures after it): the muxer gives each packet a pack of its own as
  // soon as it has it, so a packet per picture of a few hundred bytes would fill a pack each.
  while (nextVideo_ < endFrame_ && static_cast<double>(nextVideo_) * frame_seconds <= seconds) {
    const auto next = std::upper_bound(gopStarts_.begin(), gopStarts_.end(), nextVideo_);
    const uint64_t end = next == gopStarts_.end() ? endFrame_ : *next;
    const uint64_t count = end - nextVideo_;
    Packet p(av_packet_alloc());
    int bytes = 0;
    for (uint64_t k = 0; k < count; ++k) bytes += gop_[k]->size;
    if (av_new_packet(p.get(), bytes) < 0) {
      *error = "out of memory";
      return false;
    }
    uint8_t* at = p->data;
    for (uint64_t k = 0; k < count; ++k) {
      std::memcpy(at, gop_[k]->data, static_cast<size_t>(gop_[k]->size));
      at += gop_[k]->size;
    }
    p->flags |= AV_PKT_FLAG_KEY;
    p->stream_index = videoStream_->index;
    p->pts = p->dts =
        av_rescale_q(static_cast<int64_t>(nextVideo_), videoTimeBase_, videoStream_->time_base);
    p->duration =
        av_rescale_q(static_cast<int64_t>(count), videoTimeBase_, videoStream_->time_base);
    if (int e = av_interleaved_write_frame(mux_.context, p.get()); e < 0) {
      *error = MuxError("cannot write the video: ", e);
      return false;
    }
    nextVideo_ = end;
  }
  return true;
}

bool TitleWriter::OpenAudioEncoder(const dvda::WavSource& first, std::string* error) {
  zone_ = ZoneFormatFor(options_.audio, first.sampleRate, first.bitsPerSample, first.channels);
  const bool ac3 = options_.audio == ZoneAudio::kAc3;
  const AVCodec* codec = avcodec_find_encoder(ac3 ? AV_CODEC_ID_AC3 : AV_CODEC_ID_PCM_DVD);
  if (codec == nullptr) {
    *error = ac3 ? "libavcodec has no AC-3 encoder" : "libavcodec has no DVD LPCM encoder";
    return false;
  }
  audio_.reset(avcodec_alloc_context3(codec));
  audio_->sample_rate = static_cast<int>(zone_.sampleRate);
  av_channel_layout_default(&audio_->ch_layout, zone_.channels);
  audio_->time_base = AVRational{1, audio_->sample_rate};
  if (ac3) {
    audio_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio_->bit_rate = kAc3BitRate;
    sampleType_ = SampleType::kFloat;
  } else if (zone_.bitsPerSample == 24) {
    audio_->sample_fmt = AV_SAMPLE_FMT_S32;  // 24 bits in the upper three bytes
    sampleType_ = SampleType::kInt32;
  } else {
    audio_->sample_fmt = AV_SAMPLE_FMT_S16;
    sampleType_ = SampleType::kInt16;
  }
  audio_->flags |= AV_CODEC_FLAG_BITEXACT;
  // 24-bit packets of 167 two-frame groups (2004 bytes), as near one pack's payload as the
  // 16-bit ones libavcodec makes (2008 bytes): the muxer's model of a DVD player's 4 KiB audio
  // buffer keeps the audio in time only with packets of about that size, and reports underflows
  // with libavcodec's own 24-bit packets of half of it.
  if (sampleType_ == SampleType::kInt32) audio_->frame_size = 2 * 167;
  if (int e = avcodec_open2(audio_.get(), codec, nullptr); e < 0) {
    *error = std::string("the ") + (ac3 ? "AC-3" : "LPCM") + " encoder cannot start: " + AvError(e);
    return false;
  }
  audioFrame_.reset(av_frame_alloc());
  audioFrame_->format = audio_->sample_fmt;
  audioFrame_->sample_rate = audio_->sample_rate;
  av_channel_layout_copy(&audioFrame_->ch_layout, &audio_->ch_layout);
  audioFrame_->nb_samples = audio_->frame_size > 0 ? audio_->frame_size : 1024;
  if (av_frame_get_buffer(audioFrame_.get(), 0) < 0) {
    *error = "out of memory";
    return false;
  }
  return true;
}

bool TitleWriter::WriteEncodedAudio(std::string* error) {
  while (avcodec_receive_packet(audio_.get(), packet_.get()) == 0) {
    const double end_seconds =
        static_cast<double>(packet_->pts + packet_->duration) / audio_->sample_rate;
    // The pictures keep pace with the sound, so the muxer never holds much of either.
    if (!WriteVideoUpTo(end_seconds, error)) return false;
    av_packet_rescale_ts(packet_.get(), audio_->time_base, audioStream_->time_base);
    packet_->stream_index = audioStream_->index;
    if (int e = av_interleaved_write_frame(mux_.context, packet_.get()); e < 0) {
      *error = MuxError("cannot write the audio: ", e);
      return false;
    }
  }
  return true;
}

// Sends audioFrame_ (its first framePos_ sample frames) and writes what comes out; with
// `flush`, ends the stream.
bool TitleWriter::SendAudio(bool flush, std::string* error) {
  if (framePos_ > 0) {
    // Only the last frame is short; libavcodec pads it for an encoder of fixed frame size. The
    // LPCM encoder keeps 24-bit audio in groups of two sample frames and drops a frame left
    // alone, so an odd count is completed with one zero frame.
    if (sampleType_ == SampleType::kInt32 && framePos_ % 2 != 0) {
      const size_t frameBytes = size_t{zone_.channels} * sizeof(int32_t);
      std::memset(audioFrame_->data[0] + framePos_ * frameBytes, 0, frameBytes);
      ++framePos_;
    }
    audioFrame_->nb_samples = static_cast<int>(framePos_);
    audioFrame_->pts = audioPts_;
    audioPts_ += audioFrame_->nb_samples;
    if (int e = avcodec_send_frame(audio_.get(), audioFrame_.get()); e < 0) {
      *error = "the audio encoder failed: " + AvError(e);
      return false;
    }
    framePos_ = 0;
  }
  if (flush) avcodec_send_frame(audio_.get(), nullptr);
  return WriteEncodedAudio(error);
}

bool TitleWriter::Run(const std::vector<dvda::WavSource*>& tracks, const Picture& still,
                      const std::string& path, EncodedTitle* title, std::string* error) {
  if (tracks.empty()) {
    *error = "a title needs a track";
    return false;
  }
  if (!OpenAudioEncoder(*tracks[0], error)) return false;
  AVCodecParameters* videoParameters = avcodec_parameters_alloc();
  const bool stillOk =
      EncodeStillGop(still, picture_, &gop_, videoParameters, &videoTimeBase_, error);
  if (!stillOk) {
    avcodec_parameters_free(&videoParameters);
    return false;
  }

  // The tracks' audio as one stream: encoder frames run across the tracks' joins. The chapters
  // start at the frame nearest each track's start at the zone's rate.
  AudioConverter converter(tracks, zone_.sampleRate, sampleType_);
  if (!converter.Start(error)) {
    avcodec_parameters_free(&videoParameters);
    return false;
  }
  const uint64_t total_samples = converter.Output_frames();
  auto frameAt = [&](uint64_t samples) {
    const uint64_t num = samples * static_cast<uint64_t>(picture_.frameRateNum);
    const uint64_t den = uint64_t{zone_.sampleRate} * static_cast<uint64_t>(picture_.frameRateDen);
    return (num + den / 2) / den;
  };
  for (uint64_t s : converter.TrackStarts()) chapter_frames_.push_back(frameAt(s));
  endFrame_ = std::max(frameAt(total_samples), chapter_frames_.back() + 1);
  gopStarts_ = GopStarts(chapter_frames_, endFrame_, picture_.gop_frames);

  if (int e = avformat_alloc_output_context2(&mux_.context, nullptr, "dvd", path.c_str()); e < 0) {
    avcodec_parameters_free(&videoParameters);
    *error = "the DVD muxer cannot start: " + AvError(e);
    return false;
  }
  mux_.context->packet_size = kPack_bytes;
  mux_.context->flags |= AVFMT_FLAG_BITEXACT;
  av_opt_set_int(mux_.context->priv_data, "muxrate", kMuxRate_bitsPerSecond, 0);
  // DVD players expect the system clock at most 0.7 s ahead of the pictures' presentation.
  mux_.context->max_delay = static_cast<int>(0.7 * AV_TIME_BASE);
  videoStream_ = avformat_new_stream(mux_.context, nullptr);
  avcodec_parameters_copy(videoStream_->codecpar, videoParameters);
  avcodec_parameters_free(&videoParameters);
  videoStream_->time_base = videoTimeBase_;
  // The video buffer and peak rate the muxer writes into the system header.
  if (auto* cpb = reinterpret_cast<AVCPBProperties*>(av_stream_new_side_data(
          videoStream_, AV_PKT_DATA_CPB_PROPERTIES, sizeof(AVCPBProperties)))) {
    *cpb = AVCPBProperties{};
    cpb->buffer_size = kVideoBuffer_bits;
    cpb->max_bitrate = kVideoMaxRate_bitsPerSecond;
  }
  audioStream_ = avformat_new_stream(mux_.context, nullptr);
  avcodec_parameters_from_context(audioStream_->codecpar, audio_.get());
  audioStream_->time_base = audio_->time_base;
  if (sampleType_ == SampleType::kInt32) {
    // Twice the channels, so that the muxer cuts the packets between two-frame groups; the
    // packets' headers get the true count back as they are written (see LpcmPacks.h).
    av_channel_layout_uninit(&audioStream_->codecpar->ch_layout);
    av_channel_layout_default(&audioStream_->codecpar->ch_layout, 2 * zone_.channels);
  }
  if (!mux_.file.Open(path, zone_.channels, error)) return false;
  mux_.context->pb = mux_.file.Io();
  if (int e = avformat_write_header(mux_.context, nullptr); e < 0) {
    *error = "the DVD muxer cannot start: " + AvError(e);
    return false;
  }

  uint64_t done = 0;
  const int bytes = av_get_bytes_per_sample(audio_->sample_fmt);
  std::vector<uint8_t> block(size_t{4096} * zone_.channels * 4);
  for (;;) {
    if (abort_.load()) {
      *error = "cancelled";
      return false;
    }
    const int64_t got = converter.Read(block.data(), 4096, error);
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<uint64_t>(got);
    for (int64_t i = 0; i < got;) {
      const size_t take =
          std::min<size_t>(static_cast<size_t>(got - i), audioFrame_->nb_samples - framePos_);
      if (sampleType_ == SampleType::kFloat) {
        // Interleaved floats into the encoder's planes.
        const auto* in = reinterpret_cast<const float*>(block.data()) + i * zone_.channels;
        for (int ch = 0; ch < zone_.channels; ++ch) {
          auto* plane = reinterpret_cast<float*>(audioFrame_->data[ch]) + framePos_;
          for (size_t k = 0; k < take; ++k) plane[k] = in[k * zone_.channels + ch];
        }
      } else {
        std::memcpy(audioFrame_->data[0] + framePos_ * zone_.channels * bytes,
                    block.data() + i * zone_.channels * bytes, take * zone_.channels * bytes);
      }
      framePos_ += take;
      i += static_cast<int64_t>(take);
      if (framePos_ == static_cast<size_t>(audioFrame_->nb_samples) && !SendAudio(false, error))
        return false;
    }
    if (progress_) progress_(done);
  }
  if (!SendAudio(true, error)) return false;
  // Pictures up to the title's last frame.
  if (!WriteVideoUpTo(1e12, error)) return false;
  if (int e = av_write_trailer(mux_.context); e < 0) {
    *error = MuxError("cannot finish " + path + ": ", e);
    return false;
  }
  if (!mux_.file.Close(error)) return false;
  title->bytes = mux_.file.Written_bytes();
  title->chapter_frames = chapter_frames_;
  title->frames = nextVideo_;
  return true;
}

}  // namespace

bool EncodeTitle(const std::vector<dvda::WavSource*>& tracks, const ZoneOptions& options,
                 const Picture& still, const std::string& path, const std::atomic<bool>& abort,
                 const EncodeProgress& progress, EncodedTitle* title, std::string* error) {
  // libav's notices would mix with the program's own output; its errors come back as results.
  av_log_set_level(AV_LOG_ERROR);
  TitleWriter writer(options, abort, progress);
  return writer.Run(tracks, still, path, title, error);
}

}  // namespace dvdv
