// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A track of the compilation heard through the machine's default audio output (Qt Multimedia).
// Its file is read as the burn reads it (any container the program takes, a CUE sheet's range
// of an album's file) and played at its own rate and channel count, so what is heard is what
// goes onto the disc.

#include <QAudioFormat>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "compilation/TrackFile.h"

class QAudioSink;
class QIODevice;

namespace pages {

// The track's audio as an output takes it, and its format: 16-bit samples as the file holds
// them, 24-bit ones widened to 32 bits (the output's formats have no 24-bit one). Null, with the
// reason in *why, when the file cannot be read.
std::unique_ptr<QIODevice> OpenPreviewStream(const compilation::TrackFile& track,
                                             QAudioFormat* format, std::string* why);

class TrackPreview : public QObject {
  Q_OBJECT

 public:
  explicit TrackPreview(QObject* parent = nullptr);
  ~TrackPreview() override;

  // Whether the machine has an audio output to play on.
  static bool OutputAvailable();

  // Plays `track` from its start, stopping what played before; false, with the reason in *why,
  // when its file cannot be read or the output cannot play its format.
  bool Play(const compilation::TrackFile& track, std::string* why);
  // Stops playing (nothing happens when nothing plays).
  void Stop();
  bool Playing() const { return sink_ != nullptr; }
  // Whether `track` is the one playing.
  bool IsPlaying(const compilation::TrackFile& track) const;

 signals:
  // Playing started or stopped (also at the end of the track).
  void playingChanged(bool playing);

 private:
  std::unique_ptr<QIODevice> stream_;
  std::unique_ptr<QAudioSink> sink_;
  compilation::TrackFile track_;
  qint64 duration_us_ = 0;  // of the playing track
  QTimer drain_;            // while the output plays what it holds after the last byte
  QElapsedTimer draining_;
};

}  // namespace pages
