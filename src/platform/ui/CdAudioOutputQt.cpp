// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/CdAudioOutputQt.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <memory>

#include "platform/Mci.h"

namespace platform {
namespace {

// A read-only stream over the device's feed; it ends where the play range ends.
class FeedStream final : public QIODevice {
 public:
  explicit FeedStream(std::shared_ptr<MciPcmFeed> feed) : feed_(std::move(feed)) {
    open(QIODevice::ReadOnly);
  }
  // The sink only pulls bytes in order, so the stream offers no size and no seeking.
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    if (maxSize <= 0) return 0;
    return static_cast<qint64>(
        feed_->Read(reinterpret_cast<uint8_t*>(data), static_cast<size_t>(maxSize)));
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::shared_ptr<MciPcmFeed> feed_;
};

class QtOutput final : public MciPcmOutput {
 public:
  QtOutput(const QAudioDevice& device, const QAudioFormat& format, std::shared_ptr<MciPcmFeed> feed)
      : stream_(std::move(feed)), sink_(device, format) {
    // Starting the sink on a device puts it in pull mode: from here it calls readData() whenever
    // its buffer has room.
    sink_.start(&stream_);
  }
  ~QtOutput() override { sink_.stop(); }

 private:
  // Declared before sink_ so that it is built first and destroyed last; the sink holds a pointer
  // to it while it plays.
  FeedStream stream_;
  QAudioSink sink_;
};

}  // namespace

void InstallQtCdAudioOutput() {
  // Asked anew at each probe, so a device plugged in or removed later changes the answer.
  SetMciSoundOutputProbe([] { return !QMediaDevices::defaultAudioOutput().isNull(); });
  SetMciPcmOutputFactory([](std::shared_ptr<MciPcmFeed> feed) -> std::unique_ptr<MciPcmOutput> {
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return nullptr;  // no sound card: play silently
    QAudioFormat format;
    // CD audio as it lies on the disc: 44100 x 2 channels x 2 bytes = 176400 bytes a second, with
    // no conversion on the way.
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return nullptr;
    return std::make_unique<QtOutput>(device, format, std::move(feed));
  });
}

}  // namespace platform
