// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Constants of the audio object (.AOB) pack stream: MPEG-2 program stream packs
// (ISO/IEC 13818-1, 2.5.3) of 2048 bytes, each carrying one private stream 1 packet with a
// linear PCM private header and audio.

#include <cstddef>
#include <cstdint>

namespace dvda::pack {

inline constexpr size_t kPack_bytes = 2048;

// A title set's audio is split into .AOB files of at most this many packs (0x7FFF0), so that
// no file exceeds 1,073,709,056 bytes.
inline constexpr uint32_t kPacksPerAobFile = 524272;

// Packs are collected and written this many at a time (2 MiB per write).
inline constexpr uint32_t kPacksPerWrite = 1024;
inline constexpr size_t kPackBuffer_bytes = kPacksPerWrite * kPack_bytes;
// WAV audio is read 256 KiB at a time: small enough to stay in the processor's cache between
// the read and the packing (with 2 MiB every audio byte went through main memory once more).
inline constexpr size_t kReadBuffer_bytes = 262144;

// Time stamp (90 kHz) of the first audio frame of a title set.
inline constexpr uint64_t kFirstPts_90kHz = 585;
inline constexpr uint64_t kPtsTicksPerSecond = 90000;

// Start codes (ISO/IEC 13818-1, table 2-18 and 2-33).
inline constexpr uint8_t kPackStartCode[4] = {0x00, 0x00, 0x01, 0xBA};
inline constexpr uint8_t kStreamPrivate1 = 0xBD;
inline constexpr uint8_t kStreamPadding = 0xBE;

// Pack header bytes 10..13: program mux rate 25200 units of 50 bytes/s (1,260,000 bytes per
// second) with its marker bits, then reserved bits and no pack stuffing.
inline constexpr uint8_t kMuxRateAndStuffing[4] = {0x01, 0x89, 0xC3, 0xF8};

// The system header of the first pack of a title set (ISO/IEC 13818-1, 2.5.3.5): header length
// 12, rate bound 25200, audio bound 1, system audio lock, stream 0xB8 (all audio streams) with a
// buffer bound of 64 × 128 bytes and private stream 1 with 10 × 1024 bytes.
inline constexpr uint8_t kSystemHeader[18] = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x0C, 0x80, 0xC4, 0xE1,
                                              0x04, 0xA0, 0x7F, 0xB8, 0xC0, 0x40, 0xBD, 0xE0, 0x0A};

inline constexpr size_t kPackHeader_bytes = 14;
inline constexpr size_t kSystemHeader_bytes = sizeof(kSystemHeader);
inline constexpr size_t kFirstPesHeader_bytes = 17;     // with the P-STD buffer extension
inline constexpr size_t kOrdinaryPesHeader_bytes = 14;  // PTS only
inline constexpr size_t kLpcmHeader_bytes = 12;         // before its stuffing
// 16-bit packs other than the first stuff their LPCM header with 8 bytes (2000 audio bytes);
// wider samples stuff only what whole sample groups leave over.
inline constexpr size_t kOrdinaryLpcmStuffing = 8;
// Start code, stream id and length of a PES packet (the padding packet that ends a group).
inline constexpr size_t kPesPrefix_bytes = 6;

// LPCM private header constants.
inline constexpr uint8_t kLpcmSubStream = 0xA0;
inline constexpr uint8_t kContinuityCounterLimit = 32;

// Codes of the audio format, shared by the LPCM header and the information files: the value's
// code in the high nibble, 0xF in the low one.
inline constexpr uint8_t WordLengthCode(uint32_t bitsPerSample) {
  return bitsPerSample == 24 ? 0x2F : bitsPerSample == 20 ? 0x1F : 0x0F;
}
inline constexpr uint8_t SamplingFrequencyCode(uint32_t sampleRate) {
  switch (sampleRate) {
    case 48000:
      return 0x0F;
    case 88200:
      return 0x9F;
    case 96000:
      return 0x1F;
    case 176400:
      return 0xAF;
    case 192000:
      return 0x2F;
    default:
      return 0x8F;  // 44100
  }
}

// Channel assignment codes (LPCM header, title set attributes, play pointers).
inline constexpr uint8_t ChannelAssignmentCode(uint32_t channels) {
  return channels == 1 ? 0x00 : 0x01;
}

// The pack clock: the first four packs follow the mux rate, from pack 4 on the clock advances
// by the playing time of each pack's audio (27 MHz ticks per second × payload bytes / byte
// rate).
inline constexpr double kScrPerMuxPack_27MHz = 43885.71428571428;  // 2048 bytes at mux rate
inline constexpr double kScrAtPack4Base_27MHz = 175542.85714285713;
inline constexpr double kScrTicksPerSecond = 27000000.0;
inline constexpr double kScrPack4Adjust = 42.85;

}  // namespace dvda::pack
