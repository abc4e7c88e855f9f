// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/WavSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"
#include "base/WavHeader.h"

namespace dvda {

namespace wav = base::wav;

namespace {
// Other rippers write a handful of chunks (LIST, fact, cue ...); a header that needs more
// than this many steps to reach "data" is not walked to the end.
constexpr int kMaxChunksWalked = 1024;
}  // namespace

WavSource::~WavSource() = default;

int WavSource::Open(const char* newPath) {
  openError = WavOpenError::kNone;
  if (newPath == nullptr) {
    openError = WavOpenError::kNoPath;
    return 1;
  }
  path = newPath;
  if (file.IsOpen()) {
    file.Seek(0);
  } else {
    unsigned refusedKind = 0;
    file = File::OpenForReading(path, &refusedKind);
    if (!file.IsOpen()) {
      openError = refusedKind != 0 ? WavOpenError::kNotRegularFile : WavOpenError::kCannotOpen;
      return 1;
    }
  }
  uint8_t header[wav::kCanonicalHeaderBytes] = {};
  const size_t got = file.Read(header, sizeof header);
  if (got < sizeof header || std::memcmp(header + wav::kRiffTag, "RIFF", 4) != 0 ||
      std::memcmp(header + wav::kWaveFmtTag, "WAVE", 4) != 0) {
    file.Close();
    openError = WavOpenError::kNotWav;
    return 1;
  }
  std::memcpy(header_.data(), header, header_.size());
  // Some tools put chunks of their own ("JUNK" to pad, "bext", ...) before "fmt ": the format
  // is then read where its chunk is.
  const bool fmtFirst = std::memcmp(header + wav::kFirstChunk, "fmt", 3) == 0;
  uint8_t format[wav::kFmtMinimumBytes] = {};
  if (fmtFirst) {
    std::memcpy(format, header + wav::kFirstChunk + wav::kChunkHeaderBytes, sizeof format);
  } else if (!ReadFormatChunk(format)) {
    file.Close();
    openError = WavOpenError::kNotWav;
    return 1;
  }
  channels = base::GetLE16(format + wav::kFmtChannels);
  sampleRate = base::GetLE32(format + wav::kFmtSampleRate);
  blockAlign = base::GetLE16(format + wav::kFmtBlockAlign);
  bitsPerSample = base::GetLE16(format + wav::kFmtBitsPerSample);
  dataSize = base::GetLE32(header + wav::kDataSize);

  audioOffset_bytes = wav::kCanonicalHeaderBytes;
  audioToEndOfFile = true;
  audioLength_bytes = 0;
  const bool canonical =
      fmtFirst && base::GetLE32(header + wav::kFmtChunkLength) == wav::kCanonicalFmtChunkLength &&
      std::memcmp(header + wav::kDataTag, "data", 4) == 0;
  // Any other layout (a longer format chunk, LIST or other chunks around the audio) is walked
  // chunk by chunk, so that no chunk bytes are packed as audio. A header without a findable
  // "data" chunk is read at the fixed offsets, as a canonical one is.
  if (!canonical)
    LocateDataChunk();
  else
    EndAudioBeforeTrailingChunks();
  struct stat st {};
  fileBytes = ::fstat(file.Descriptor(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  const uint64_t afterHeader = fileBytes > audioOffset_bytes ? fileBytes - audioOffset_bytes : 0;
  audioBytes = audioToEndOfFile ? afterHeader : std::min(afterHeader, audioLength_bytes);
  file.Close();

  const uint32_t frameBytes = uint32_t{bitsPerSample} * 2 / 8;
  if (frameBytes == 0 || sampleRate == 0) {
    openError = WavOpenError::kBadFormat;
    return 1;
  }
  const uint64_t frames = dataSize / frameBytes;
  duration = frames * 90000 / sampleRate;
  return 0;
}

bool WavSource::ReadFormatChunk(uint8_t* format) {
  uint64_t at = wav::kFirstChunk;
  for (int i = 0; i < kMaxChunksWalked; ++i) {
    uint8_t chunk[wav::kChunkHeaderBytes];
    if (!file.Seek(at) || file.Read(chunk, sizeof chunk) < sizeof chunk) return false;
    const uint32_t length = base::GetLE32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      return length >= wav::kFmtMinimumBytes &&
             file.Read(format, wav::kFmtMinimumBytes) == wav::kFmtMinimumBytes;
    }
    if (std::memcmp(chunk, "data", 4) == 0) return false;  // audio before its format
    at += wav::kChunkHeaderBytes + uint64_t{length} + (length & 1);
  }
  return false;
}

bool WavSource::LocateDataChunk() {
  uint64_t at = wav::kFirstChunk;
  for (int i = 0; i < kMaxChunksWalked; ++i) {
    uint8_t chunk[wav::kChunkHeaderBytes];
    if (!file.Seek(at) || file.Read(chunk, sizeof chunk) < sizeof chunk) return false;
    const uint32_t length = base::GetLE32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      audioOffset_bytes = at + wav::kChunkHeaderBytes;
      audioToEndOfFile = false;
      audioLength_bytes = length;
      dataSize = length;
      return true;
    }
    at += wav::kChunkHeaderBytes + uint64_t{length} + (length & 1);
  }
  return false;
}

// A canonical header followed by its data and then by a well-formed chain of chunks that ends
// exactly at the end of the file (a LIST chunk of tags, say): those chunks are not audio. Bytes
// after the data that do not form such a chain are read as audio, as with any canonical file.
void WavSource::EndAudioBeforeTrailingChunks() {
  struct stat st {};
  if (::fstat(file.Descriptor(), &st) != 0) return;
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  uint64_t at = wav::kCanonicalHeaderBytes + uint64_t{dataSize} + (dataSize & 1);
  if (at >= fileSize) return;
  for (int i = 0; i < kMaxChunksWalked; ++i) {
    uint8_t chunk[wav::kChunkHeaderBytes];
    if (fileSize - at < sizeof chunk || !file.Seek(at) ||
        file.Read(chunk, sizeof chunk) < sizeof chunk)
      return;
    for (int j = 0; j < 4; ++j)
      if (chunk[j] < 0x20 || chunk[j] > 0x7E) return;
    const uint32_t length = base::GetLE32(chunk + 4);
    const uint64_t end = at + wav::kChunkHeaderBytes + length;
    if (end > fileSize) return;
    at = end + (length & 1);
    if (end == fileSize || at == fileSize) {
      audioToEndOfFile = false;
      audioLength_bytes = dataSize;
      return;
    }
  }
}

bool WavSource::OpenAudio(bool unchanged) {
  file = File::OpenForReading(path);
  audioRead_bytes_ = 0;
  readPlannedOnly_ = unchanged;
  if (!file.IsOpen()) return false;
  if (unchanged) {
    struct stat st {};
    std::array<uint8_t, wav::kCanonicalHeaderBytes> header{};
    if (::fstat(file.Descriptor(), &st) != 0 || static_cast<uint64_t>(st.st_size) != fileBytes ||
        file.Read(header.data(), header.size()) != header.size() || header != header_) {
      file.Close();
      return false;
    }
  }
  if (!file.Seek(audioOffset_bytes)) {
    file.Close();
    return false;
  }
  return true;
}

size_t WavSource::ReadAudio(uint8_t* into, size_t bytes) {
  if (!file.IsOpen()) return 0;
  if (!audioToEndOfFile || readPlannedOnly_) {
    const uint64_t end = readPlannedOnly_ ? audioBytes : audioLength_bytes;
    const uint64_t left = end > audioRead_bytes_ ? end - audioRead_bytes_ : 0;
    if (bytes > left) bytes = static_cast<size_t>(left);
  }
  const size_t got = file.Read(into, bytes);
  audioRead_bytes_ += got;
  return got;
}

}  // namespace dvda
