// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/input/WavReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "base/WavHeader.h"

namespace dvda {

namespace wav = base::wav;

namespace {

// Other rippers and editors write a handful of chunks (LIST, fact, bext, JUNK ...); a file that
// needs more steps than this is not walked to the end.
constexpr int kMaxChunksWalked = 1024;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The KSDATAFORMAT_SUBTYPE_PCM GUID after its first two bytes (which repeat the format code).
constexpr std::uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::uint32_t kNoSize32 = 0xFFFFFFFF;  // RF64: the real size is in "ds64"
constexpr std::uint64_t kMaxInfoText_bytes = 4096;

bool Tag(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// The text of an INFO entry, without its terminating NULs.
std::string InfoText(const std::vector<std::uint8_t>& body, std::size_t at, std::size_t length) {
  std::string text(reinterpret_cast<const char*>(body.data() + at), length);
  text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
  return text;
}

void ReadInfoList(File& file, std::uint64_t at, std::uint64_t length, SourceTags* tags) {
  if (length < 4 || length > kMaxInfoText_bytes * 8) return;
  std::vector<std::uint8_t> body(static_cast<std::size_t>(length));
  if (!file.Seek(at) || file.Read(body.data(), body.size()) != body.size()) return;
  if (!Tag(body.data(), "INFO")) return;
  for (std::size_t p = 4; p + wav::kChunkHeader_bytes <= body.size();) {
    const std::uint32_t n = base::GetLE32(body.data() + p + 4);
    const std::size_t text = p + wav::kChunkHeader_bytes;
    if (n > body.size() - text) return;
    if (Tag(body.data() + p, "INAM")) tags->title = InfoText(body, text, n);
    if (Tag(body.data() + p, "IART")) tags->artist = InfoText(body, text, n);
    p = text + n + (n & 1);
  }
}

}  // namespace

WavOpenError WavReader::ReadHeader(File& file, std::uint64_t file_bytes, SourceInfo* info) {
  std::uint8_t riff[12];
  if (!file.Seek(0) || file.Read(riff, sizeof riff) != sizeof riff) return WavOpenError::kNotWav;
  const bool wide = Tag(riff, "RF64") || Tag(riff, "BW64");
  if ((!wide && !Tag(riff, "RIFF")) || !Tag(riff + 8, "WAVE")) return WavOpenError::kNotWav;
  // A plain RIFF file cannot give the size of anything beyond 4 GiB: its sizes have wrapped.
  if (!wide && file_bytes > std::uint64_t{kNoSize32} + wav::kChunkHeader_bytes)
    return WavOpenError::kOversizedPlainWav;

  std::uint64_t wideData_bytes = 0;
  bool haveFormat = false, haveData = false;
  std::uint16_t code = 0, blockAlign = 0, valid_bits = 0;
  bool extensible = false;
  std::uint64_t at = wav::kFirstChunk;
  for (int i = 0; i < kMaxChunksWalked && at + wav::kChunkHeader_bytes <= file_bytes; ++i) {
    std::uint8_t chunk[wav::kChunkHeader_bytes];
    if (!file.Seek(at) || file.Read(chunk, sizeof chunk) != sizeof chunk) break;
    std::uint64_t length = base::GetLE32(chunk + 4);
    const std::uint64_t body = at + wav::kChunkHeader_bytes;
    if (wide && Tag(chunk, "ds64") && length >= 16) {
      std::uint8_t ds64[16];
      if (file.Read(ds64, sizeof ds64) != sizeof ds64) return WavOpenError::kNotWav;
      wideData_bytes = base::GetLE32(ds64 + 8) | std::uint64_t{base::GetLE32(ds64 + 12)} << 32;
    } else if (std::memcmp(chunk, "fmt", 3) == 0) {  // some writers put no blank after "fmt"
      std::uint8_t fmt[40] = {};
      if (length < wav::kFmtMinimum_bytes) return WavOpenError::kNotWav;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(length, 40));
      if (file.Read(fmt, take) != take) return WavOpenError::kNotWav;
      code = base::GetLE16(fmt);
      format_.channels = base::GetLE16(fmt + wav::kFmtChannels);
      format_.sampleRate = base::GetLE32(fmt + wav::kFmtSampleRate);
      blockAlign = base::GetLE16(fmt + wav::kFmtBlockAlign);
      format_.bitsPerSample = base::GetLE16(fmt + wav::kFmtBitsPerSample);
      valid_bits = format_.bitsPerSample;
      extensible = code == kFormatExtensible;
      if (extensible) {
        // cbSize, valid bits, channel mask, then the sub-format's GUID.
        if (take < 40 || std::memcmp(fmt + 26, kPcmGuidTail, sizeof kPcmGuidTail) != 0)
          return take < 40 ? WavOpenError::kBadFormat : WavOpenError::kNotPcm;
        code = base::GetLE16(fmt + 24);
        valid_bits = base::GetLE16(fmt + 18);
        if (valid_bits == 0) valid_bits = format_.bitsPerSample;
      }
      haveFormat = true;
    } else if (Tag(chunk, "data")) {
      if (!haveFormat) return WavOpenError::kNotWav;  // audio before its format
      if (wide && length == kNoSize32) length = wideData_bytes;
      audioOffset_bytes_ = body;
      audioLength_bytes_ = length;
      haveData = true;
      // The data may well run to the end of the file; chunks after it are only looked at for tags.
      if (length > file_bytes - body) break;
    } else if (Tag(chunk, "LIST")) {
      ReadInfoList(file, body, length, &info->tags);
    }
    at = body + length + (length & 1);
  }
  if (!haveFormat || !haveData) return WavOpenError::kNotWav;

  info->container = wide ? (Tag(riff, "BW64") ? "BW64" : "RF64") : "WAV";
  if (code != wav::kFormatPcm) return WavOpenError::kNotPcm;
  if (format_.channels == 0 || format_.sampleRate == 0) return WavOpenError::kBadFormat;
  // A plain PCM header of 20 bits per sample holds them in three bytes, at the top (as its
  // block alignment says): 20-bit audio. WAVE_FORMAT_EXTENSIBLE names its container's width
  // there, and 20 valid bits of a 24-bit container stay 24-bit audio, exactly as they stand.
  const bool plain20 = format_.bitsPerSample == 20 && !extensible;
  if (format_.bitsPerSample != 16 && format_.bitsPerSample != 24 && !plain20)
    return WavOpenError::kUnsupportedWidth;
  if (valid_bits > format_.bitsPerSample) return WavOpenError::kBadFormat;
  if (format_.channels > 2) return WavOpenError::kTooManyChannels;
  if (blockAlign != format_.Frame_bytes()) return WavOpenError::kBadFormat;
  if (!IsSupportedRate(format_.sampleRate)) return WavOpenError::kUnsupportedRate;
  return Finish(file_bytes, info);
}

}  // namespace dvda
