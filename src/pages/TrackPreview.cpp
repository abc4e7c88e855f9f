// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/TrackPreview.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <vector>

#include "compilation/TrackCheck.h"
#include "dvda/WavSource.h"

namespace pages {

namespace {

// A read-only stream over a track's audio; it ends with the track.
class PreviewStream final : public QIODevice {
 public:
  bool Open(const compilation::TrackFile& track, std::string* why) {
    const int failed = track.cueSheet.empty() ? source_.Open(track.path.c_str())
                                              : source_.Open(track.path.c_str(), track.range);
    if (failed != 0 || !source_.OpenAudio()) {
      // The one input check says why, in the words it uses everywhere.
      std::vector<compilation::TrackFile> records;
      const auto refusal =
          compilation::ReadTrackInput(track.path, compilation::Audience::Desktop, &records);
      *why = refusal ? refusal->WholeText() : track.path + ": cannot be read";
      return false;
    }
    wide_ = source_.bitsPerSample == 24;
    return open(QIODevice::ReadOnly);
  }
  const dvda::WavSource& source() const { return source_; }
  bool isSequential() const override { return true; }
  // Whether the output has been given the track's last byte.
  bool Delivered() const { return delivered_; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    if (maxSize <= 0) return 0;
    auto* out = reinterpret_cast<uint8_t*>(data);
    if (!wide_) {
      const std::size_t frame = source_.Format().Frame_bytes();
      const std::size_t want = static_cast<std::size_t>(maxSize) / frame * frame;
      const std::size_t got = source_.ReadAudio(out, want);
      delivered_ = delivered_ || (want > 0 && got == 0);
      return static_cast<qint64>(got);
    }
    // Each 3-byte little-endian sample becomes the high three bytes of a 32-bit one.
    const std::size_t samples =
        static_cast<std::size_t>(maxSize) / 4 / source_.channels * source_.channels;
    packed_.resize(samples * 3);
    const std::size_t got = source_.ReadAudio(packed_.data(), packed_.size()) / 3;
    delivered_ = delivered_ || (samples > 0 && got == 0);
    for (std::size_t i = 0; i < got; ++i) {
      out[4 * i] = 0;
      out[4 * i + 1] = packed_[3 * i];
      out[4 * i + 2] = packed_[3 * i + 1];
      out[4 * i + 3] = packed_[3 * i + 2];
    }
    return static_cast<qint64>(got) * 4;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  dvda::WavSource source_;
  bool wide_ = false;
  bool delivered_ = false;
  std::vector<uint8_t> packed_;
};

bool SameTrack(const compilation::TrackFile& a, const compilation::TrackFile& b) {
  return a.path == b.path && a.range == b.range && a.cueSheet == b.cueSheet;
}

}  // namespace

std::unique_ptr<QIODevice> OpenPreviewStream(const compilation::TrackFile& track,
                                             QAudioFormat* format, std::string* why) {
  auto stream = std::make_unique<PreviewStream>();
  if (!stream->Open(track, why)) return nullptr;
  const dvda::WavSource& source = stream->source();
  format->setSampleRate(static_cast<int>(source.sampleRate));
  format->setChannelCount(source.channels);
  format->setSampleFormat(source.bitsPerSample == 24 ? QAudioFormat::Int32 : QAudioFormat::Int16);
  return stream;
}

// How long the output may take, once it has the last byte, to play what it holds (a sound server
// can take a second or two to start a stream); a stream that never gets there is stopped then.
constexpr int kDrainLimit_ms = 5000;

TrackPreview::TrackPreview(QObject* parent) : QObject(parent) {
  // The output goes idle when it has been given the last byte, while it still holds the end of
  // the track: the preview stops once that has been played.
  drain_.setInterval(20);
  connect(&drain_, &QTimer::timeout, this, [this] {
    if (!sink_ || sink_->processedUSecs() >= duration_us_ || draining_.elapsed() > kDrainLimit_ms)
      Stop();
  });
}

TrackPreview::~TrackPreview() {
  sink_.reset();
  stream_.reset();
}

bool TrackPreview::OutputAvailable() { return !QMediaDevices::defaultAudioOutput().isNull(); }

bool TrackPreview::Play(const compilation::TrackFile& track, std::string* why) {
  Stop();
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) {
    *why = "No audio output device: the track cannot be played.";
    return false;
  }
  QAudioFormat format;
  std::unique_ptr<QIODevice> stream = OpenPreviewStream(track, &format, why);
  if (!stream) return false;
  if (!device.isFormatSupported(format)) {
    *why = "The audio output cannot play " + compilation::DescribeFormat(track.format) + ".";
    return false;
  }
  stream_ = std::move(stream);
  sink_ = std::make_unique<QAudioSink>(device, format);
  // The output runs dry at the end of the track (or when its file can no longer be read): the
  // preview stops then, once the sink has returned from its signal.
  const dvda::WavSource& source = static_cast<PreviewStream*>(stream_.get())->source();
  duration_us_ = static_cast<qint64>(source.audio_bytes / source.Format().Frame_bytes() *
                                     1'000'000 / source.sampleRate);
  // The end of the track (or a file that can no longer be read) lets the output run dry; an
  // output that fails stops. Either is handled once the sink has returned from its signal.
  QAudioSink* sink = sink_.get();
  connect(sink, &QAudioSink::stateChanged, this, [this, sink](QAudio::State state) {
    QMetaObject::invokeMethod(
        this,
        [this, sink, state] {
          if (sink_.get() != sink) return;
          if (state == QAudio::StoppedState) {
            Stop();
          } else if (state == QAudio::IdleState &&
                     static_cast<PreviewStream*>(stream_.get())->Delivered() &&
                     !drain_.isActive()) {
            draining_.start();
            drain_.start();
          }
        },
        Qt::QueuedConnection);
  });
  track_ = track;
  sink_->start(stream_.get());
  emit playingChanged(true);
  return true;
}

void TrackPreview::Stop() {
  drain_.stop();
  if (!sink_) return;
  sink_->disconnect(this);
  sink_->stop();
  sink_.reset();
  stream_.reset();
  track_ = {};
  emit playingChanged(false);
}

bool TrackPreview::IsPlaying(const compilation::TrackFile& track) const {
  return sink_ != nullptr && SameTrack(track_, track);
}

}  // namespace pages
