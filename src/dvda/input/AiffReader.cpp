// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/input/AiffReader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/ByteOrder.h"

namespace dvda {

namespace {

// Walks the chunks of an AIFF or AIFC file and gathers the format, the frame count, the place of
// the samples and the tags, in whatever order the chunks come. ReadHeader judges what it found
// only after the walk, since the format may follow the sound. What it leaves in format_,
// bigEndian_, audioOffset_bytes_ and audioLength_bytes_ describes the audio, and Finish gives the
// final result.
constexpr int kMaxChunksWalked = 1024;
constexpr std::uint64_t kChunkHeader_bytes = 8;
constexpr std::uint64_t kMaxText_bytes = 4096;

bool Tag(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// A chunk may claim any length, so at most kMaxText_bytes are read. The text shrinks to what the
// file really gave and ends at its first NUL; a short read is no error here.
std::string ReadText(File& file, std::uint64_t length) {
  std::string text(static_cast<std::size_t>(std::min(length, kMaxText_bytes)), '\0');
  text.resize(file.Read(text.data(), text.size()));
  text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
  return text;
}

}  // namespace

std::uint32_t ExtendedToRate(const std::uint8_t* b) {
  // 44100 is stored as exponent 0x400E and mantissa 0xAC44 followed by zeros: 16398 - 16383 = 15,
  // the shift below is 63 - 15 = 48, and the mantissa shifted down by 48 is 0xAC44 = 44100.
  const int exponent = ((b[0] & 0x7F) << 8 | b[1]) - 16383;
  std::uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = mantissa << 8 | b[2 + i];
  // An exponent of 0 to 31 keeps the shift between 32 and 63 and the result within 32 bits.
  if ((b[0] & 0x80) != 0 || exponent < 0 || exponent > 31 || mantissa == 0) return 0;
  const int shift = 63 - exponent;
  if ((mantissa & ((std::uint64_t{1} << shift) - 1)) != 0) return 0;  // a fraction
  return static_cast<std::uint32_t>(mantissa >> shift);
}

WavOpenError AiffReader::ReadHeader(File& file, std::uint64_t file_bytes, SourceInfo* info) {
  std::uint8_t form[12];
  if (!file.Seek(0) || file.Read(form, sizeof form) != sizeof form || !Tag(form, "FORM"))
    return WavOpenError::kNotWav;
  const bool compressed = Tag(form + 8, "AIFC");
  if (!compressed && !Tag(form + 8, "AIFF")) return WavOpenError::kNotWav;
  info->container = compressed ? "AIFC" : "AIFF";
  // Its sizes are 32-bit: beyond 4 GiB they have wrapped.
  if (file_bytes > 0xFFFFFFFFull + kChunkHeader_bytes) return WavOpenError::kOversizedPlainWav;

  bool haveFormat = false, haveSound = false;
  std::uint32_t frames = 0;
  std::uint16_t sample_bits = 0;
  std::uint64_t soundEnd = 0;
  bool isPcm = true;
  std::uint64_t at = 12;
  // Even an empty chunk moves `at` on by its header's 8 bytes, so the walk ends; the chunk limit
  // bounds the reads a file of tiny chunks can cause.
  for (int i = 0; i < kMaxChunksWalked && at + kChunkHeader_bytes <= file_bytes; ++i) {
    std::uint8_t chunk[kChunkHeader_bytes];
    if (!file.Seek(at) || file.Read(chunk, sizeof chunk) != sizeof chunk) break;
    const std::uint64_t length = base::GetBE32(chunk + 4);
    const std::uint64_t body = at + kChunkHeader_bytes;
    if (Tag(chunk, "COMM")) {
      std::uint8_t comm[22] = {};
      // AIFC adds a four-byte compression type after the 18 bytes both forms share.
      if (length < (compressed ? 22u : 18u)) return WavOpenError::kNotWav;
      const std::size_t take = compressed ? 22 : 18;
      if (file.Read(comm, take) != take) return WavOpenError::kNotWav;
      format_.channels = base::GetBE16(comm);
      frames = base::GetBE32(comm + 2);
      sample_bits = base::GetBE16(comm + 6);
      format_.sampleRate = ExtendedToRate(comm + 8);
      bigEndian_ = true;
      if (compressed) {
        if (Tag(comm + 18, "sowt"))
          bigEndian_ = false;
        else if (!Tag(comm + 18, "NONE") && !Tag(comm + 18, "twos"))
          isPcm = false;
      }
      haveFormat = true;
    } else if (Tag(chunk, "SSND")) {
      std::uint8_t ssnd[8];
      if (length < 8 || file.Read(ssnd, sizeof ssnd) != sizeof ssnd) return WavOpenError::kNotWav;
      // The sound chunk opens with an offset and a block size, 4 bytes each, and the samples start
      // `offset` bytes after them. With the chunk's body at byte 46 and an offset of 0, they start
      // at byte 54.
      audioOffset_bytes_ = body + 8 + base::GetBE32(ssnd);
      soundEnd = body + length;
      haveSound = true;
    } else if (Tag(chunk, "NAME")) {
      info->tags.title = ReadText(file, length);
    } else if (Tag(chunk, "AUTH")) {
      info->tags.artist = ReadText(file, length);
    }
    // Chunks start at even positions: a body of 5 bytes is followed by one pad byte that its
    // length does not count.
    at = body + length + (length & 1);
  }
  if (!haveFormat || (!haveSound && frames != 0)) return WavOpenError::kNotWav;
  if (!isPcm) return WavOpenError::kNotPcm;
  if (format_.channels == 0 || format_.sampleRate == 0 || sample_bits == 0)
    return WavOpenError::kBadFormat;
  // A sample of 17 to 24 bits fills three bytes, its bits at the top: 24-bit as it stands, but
  // for 20 bits, a width the discs carry as such.
  format_.bitsPerSample =
      static_cast<std::uint16_t>(sample_bits == 20 ? 20 : (sample_bits + 7) / 8 * 8);
  // Widths are rounded up to whole bytes: 12 becomes 16 and 17 becomes 24, while 20 stays 20. 8
  // and 32 stay as they are and are refused here.
  if (format_.bitsPerSample != 16 && format_.bitsPerSample != 20 && format_.bitsPerSample != 24)
    return WavOpenError::kUnsupportedWidth;
  if (format_.channels > 2) return WavOpenError::kTooManyChannels;
  if (!IsSupportedRate(format_.sampleRate)) return WavOpenError::kUnsupportedRate;
  // The product is taken in 64 bits, because a 32-bit frame count times the frame size can pass 4
  // GiB.
  audioLength_bytes_ = std::uint64_t{frames} * format_.Frame_bytes();
  if (!haveSound) audioOffset_bytes_ = 0;
  // The frames the format chunk counts must lie inside the sound chunk and the file.
  if (haveSound && audioOffset_bytes_ + audioLength_bytes_ > soundEnd)
    return WavOpenError::kDataBeyondFile;
  return Finish(file_bytes, info);
}

}  // namespace dvda
