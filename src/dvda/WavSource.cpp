// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/WavSource.h"

#include <sys/stat.h>

#include <algorithm>

namespace dvda {

namespace {

// Reads audio files in two stages. Open picks a reader from the first bytes, takes format, length
// and tags from the header and closes the file again; OpenAudio reopens it by path and ReadAudio
// then hands out the selected range piece by piece. The stages share reader_, range and
// audio_bytes, so OpenAudio fails until an Open has succeeded.
bool SizeOf(const File& file, uint64_t* bytes) {
  struct stat st {};
  if (::fstat(file.Descriptor(), &st) != 0) return false;
  *bytes = static_cast<uint64_t>(st.st_size);
  return true;
}

}  // namespace

bool WavSource::StampOf(int fd, Stamp* stamp) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  *stamp = {static_cast<uint64_t>(st.st_dev),         static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size),        static_cast<int64_t>(st.st_mtim.tv_sec),
            static_cast<int64_t>(st.st_mtim.tv_nsec), static_cast<int64_t>(st.st_ctim.tv_sec),
            static_cast<int64_t>(st.st_ctim.tv_nsec)};
  return true;
}

// The stamp shows whether the open file differs from the one Open examined; the stat by name then
// shows whether path still leads to that same file or has been replaced.
bool WavSource::StillAsOpened() const {
  Stamp now;
  if (!file.IsOpen() || !StampOf(file.Descriptor(), &now) || now != stamp_) return false;
  struct stat named {};
  return ::stat(path.c_str(), &named) == 0 && static_cast<uint64_t>(named.st_dev) == now.device &&
         static_cast<uint64_t>(named.st_ino) == now.inode;
}

WavSource::WavSource() = default;
WavSource::~WavSource() = default;

int WavSource::Open(const char* newPath) { return Open(newPath, FrameRange{}); }

int WavSource::Open(const char* newPath, const FrameRange& frames) {
  openError = WavOpenError::kNone;
  reader_.reset();
  auto fail = [this](WavOpenError why) {
    file.Close();
    reader_.reset();
    openError = why;
    return 1;
  };
  if (newPath == nullptr) return fail(WavOpenError::kNoPath);
  path = newPath;
  // A file that is already open is read as it is, and path then only serves later reopening.
  if (!file.IsOpen()) {
    unsigned refusedKind = 0;
    file = File::OpenForReading(path, &refusedKind);
    if (!file.IsOpen())
      return fail(refusedKind != 0 ? WavOpenError::kNotRegularFile : WavOpenError::kCannotOpen);
  }
  // The stamp is taken before the header is read, so that a change during parsing can still show
  // up in StillAsOpened.
  if (!SizeOf(file, &file_bytes) || !StampOf(file.Descriptor(), &stamp_) || !file.Seek(0))
    return fail(WavOpenError::kCannotOpen);
  head_bytes_ = file.Read(head_.data(), head_.size());
  reader_ = ReaderFor(head_.data(), head_bytes_);
  if (!reader_) return fail(WavOpenError::kNotWav);
  SourceInfo info;
  if (const WavOpenError why = reader_->ReadHeader(file, file_bytes, &info);
      why != WavOpenError::kNone)
    return fail(why);
  file.Close();

  const uint32_t frameBytes = info.format.Frame_bytes();
  const uint64_t file_frames = info.audio_bytes / frameBytes;
  // Subtracting instead of adding first and count avoids overflow. With 1000 frames, first 900
  // allows a count up to 100; count 0 means up to the end, and is refused at first 1000.
  if (frames.first > file_frames || frames.count > file_frames - frames.first ||
      (frames.count == 0 && frames.first > 0 && frames.first == file_frames))
    return fail(WavOpenError::kOutsideFile);
  range = frames;
  channels = info.format.channels;
  sampleRate = info.format.sampleRate;
  bitsPerSample = info.format.bitsPerSample;
  // A range ends on a whole frame; a whole file gives its data as it stands.
  if (frames.count != 0)
    audio_bytes = frames.count * frameBytes;
  else
    audio_bytes = info.audio_bytes - frames.first * frameBytes;
  dataSize = audio_bytes;
  container = info.container;
  tags = std::move(info.tags);
  // Divides first, so a partial frame at the end does not count: 176,402 bytes of 4-byte frames at
  // 44,100 Hz are 44,100 frames, or 90,000 ticks.
  duration = dataSize / frameBytes * 90000 / sampleRate;
  return 0;
}

bool WavSource::OpenAudio(bool unchanged) {
  audioRead_bytes_ = 0;
  if (!reader_) return false;
  file = File::OpenForReading(path);
  if (!file.IsOpen()) return false;
  if (unchanged) {
    std::array<uint8_t, kHead_bytes> head{};
    // Besides the stamp, the first bytes must equal those Open kept.
    if (!StillAsOpened() || file.Read(head.data(), head_bytes_) != head_bytes_ || head != head_) {
      file.Close();
      return false;
    }
  }
  if (!reader_->StartAudio(file, range.first)) {
    file.Close();
    return false;
  }
  return true;
}

size_t WavSource::ReadAudio(uint8_t* into, size_t bytes) {
  if (!file.IsOpen() || !reader_) return 0;
  // The min keeps the subtraction from going below zero. With 1000 bytes in the range and 900
  // delivered, a request for 2048 is cut to 100, so chunks after the audio are not returned as
  // samples.
  const uint64_t left = audio_bytes - std::min(audio_bytes, audioRead_bytes_);
  const size_t got =
      reader_->ReadAudio(file, into, static_cast<size_t>(std::min<uint64_t>(bytes, left)));
  audioRead_bytes_ += got;
  return got;
}

}  // namespace dvda
