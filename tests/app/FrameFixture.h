// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for tests and shots of the real frame: a DVD image drive to start the kit with, WAV
// files of a given length, and groups appended to the frame's compilation as the grab page
// appends them.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/WavHeader.h"
#include "compilation/Compilation.h"
#include "compilation/TrackCheck.h"
#include "compilation/TrackFile.h"

namespace frame_fixture {

// A canonical 44-byte RIFF WAVE header (PCM, 2 channels, 44100 Hz, 16 bits) and data_bytes of a
// quiet ramp, written to path. Returns the file size in bytes.
inline std::uint32_t WriteWav(const std::string& path, std::uint32_t data_bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const auto header = base::MakeWavHeader(data_bytes);
  std::fwrite(header.data(), 1, header.size(), f);
  std::vector<unsigned char> data(data_bytes);
  for (std::uint32_t i = 0; i < data_bytes; ++i)
    data[i] = static_cast<unsigned char>((i / 4) & 0x3f);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  return 44 + data_bytes;
}

// Appends a group of tracks numbered 1..sizes.size() whose WAV files are written into dir, each
// record with its file's format as the grab page reads it.
// recordedSizes, when given, are the sizes the records claim (the grab page takes them from the
// table of contents); by default each record carries its file's real size.
inline bool AppendWavGroup(compilation::Compilation& c, const std::string& dir, int groupTag,
                           const std::vector<std::uint32_t>& data_bytes,
                           const std::vector<std::uint32_t>& recordedSizes = {}) {
  std::vector<compilation::TrackFile> records;
  for (std::size_t i = 0; i < data_bytes.size(); ++i) {
    compilation::TrackFile t;
    t.number = static_cast<std::uint32_t>(i + 1);
    t.path = dir + "/g" + std::to_string(groupTag) + "t" + std::to_string(i + 1) + ".wav";
    t.size = WriteWav(t.path, data_bytes[i]);
    if (i < recordedSizes.size()) t.size = recordedSizes[i];
    compilation::ReadGrabbedTrackFormat(&t);
    records.push_back(t);
  }
  return c.AppendGroup(records);
}

// Runs the event loop until done() holds or timeout_ms have passed; returns done().
inline bool WaitFor(const std::function<bool()>& done, int timeout_ms = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace frame_fixture
