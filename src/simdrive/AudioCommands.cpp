// SPDX-License-Identifier: GPL-3.0-or-later
// A pressed CD's audio commands and subchannel: PLAY AUDIO(10) and MSF, PAUSE/RESUME, STOP
// PLAY/SCAN, READ SUB-CHANNEL (current position, media catalogue number, ISRC) and the Q
// subchannel READ CD returns beside a sector. Q comes from the CUE sheet: each track's index 0
// (its pregap, from INDEX 00) and index 1, its ISRC and the disc's CATALOG. Playing goes
// through no loudspeaker: the position moves at 75 sectors a second from where play started.

#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "simdrive/CdText.h"
#include "simdrive/MmcCommon.h"
#include "simdrive/MmcDrive.h"

namespace simdrive {

using namespace mmc;

namespace {

enum PlayState : std::uint32_t { kNotPlaying = 0, kPlaying = 1, kPaused = 2, kPlayDone = 3 };

std::uint64_t Monotonic_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

std::uint8_t Bcd(std::uint32_t v) { return static_cast<std::uint8_t>((v / 10 % 10) << 4 | v % 10); }

void PutMsfOfLength(std::uint8_t* p, std::uint32_t sectors) {  // M, S, F of a length
  p[0] = static_cast<std::uint8_t>(sectors / 4500);
  p[1] = static_cast<std::uint8_t>(sectors / 75 % 60);
  p[2] = static_cast<std::uint8_t>(sectors % 75);
}

}  // namespace

MmcDrive::QPosition MmcDrive::PositionAt(std::uint32_t sector) const {
  QPosition q;
  q.absolute = sector;
  if (!cd_) return q;
  for (std::size_t i = 0; i < cd_->tracks.size(); ++i) {
    const CueTrack& t = cd_->tracks[i];
    const CueTrack* next = i + 1 < cd_->tracks.size() ? &cd_->tracks[i + 1] : nullptr;
    // The next track's pregap lies in this track's sectors; it belongs to the next track.
    if (next && next->pregapStart && sector >= *next->pregapStart && sector < next->startSector) {
      q = {next->number, 0, static_cast<std::uint8_t>(next->audio ? 0x00 : 0x04), sector,
           next->startSector - sector};
      return q;
    }
    if (i == 0 && t.pregapStart && sector >= *t.pregapStart && sector < t.startSector) {
      q = {t.number, 0, static_cast<std::uint8_t>(t.audio ? 0x00 : 0x04), sector,
           t.startSector - sector};
      return q;
    }
    if (sector >= t.startSector && sector < t.startSector + t.sectors) {
      q = {t.number, 1, static_cast<std::uint8_t>(t.audio ? 0x00 : 0x04), sector,
           sector - t.startSector};
      return q;
    }
  }
  return q;
}

namespace {
// A 6-bit ISRC character: digits 0 to 9, letters 0x11 on.
std::uint8_t IsrcCode(char c) {
  return static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 0x11 : (c - '0') & 0x3F);
}
}  // namespace

void MmcDrive::QFrame(std::uint32_t sector, std::uint8_t* q) const {
  const QPosition p = PositionAt(sector);
  std::memset(q, 0, 12);
  // Once in every hundred frames of a track's own sectors the Q subchannel carries the disc's
  // catalogue number (mode 2) or the track's ISRC (mode 3) instead of the position.
  const CueTrack* track = nullptr;
  if (cd_) {
    for (const auto& t : cd_->tracks) {
      if (t.number == p.track) track = &t;
    }
  }
  std::uint8_t abs[4];
  PutMsf(abs, p.absolute);
  if (p.index == 1 && cd_ && sector % 100 == 70 && cd_->catalog.size() == 13) {
    q[0] = static_cast<std::uint8_t>(p.control << 4 | 0x02);
    for (int i = 0; i < 13; ++i) {
      const auto digit = static_cast<std::uint8_t>((cd_->catalog[i] - '0') & 0x0F);
      q[1 + i / 2] |= static_cast<std::uint8_t>(i % 2 ? digit : digit << 4);
    }
    q[9] = Bcd(abs[3]);
  } else if (p.index == 1 && track && sector % 100 == 20 && track->isrc.size() == 12) {
    q[0] = static_cast<std::uint8_t>(p.control << 4 | 0x03);
    std::uint32_t bits = 0;  // five 6-bit characters, then two zero bits
    for (int i = 0; i < 5; ++i) bits = bits << 6 | IsrcCode(track->isrc[i]);
    bits <<= 2;
    PutBE32(q + 1, bits);
    for (int i = 0; i < 7; ++i) {
      const auto digit = static_cast<std::uint8_t>((track->isrc[5 + i] - '0') & 0x0F);
      q[5 + i / 2] |= static_cast<std::uint8_t>(i % 2 ? digit : digit << 4);
    }
    q[9] = Bcd(abs[3]);
  } else {
    // Mode 1: control and ADR, track, index, relative time, zero, absolute time; in BCD.
    std::uint8_t rel[3];
    PutMsfOfLength(rel, p.relative);
    q[0] = static_cast<std::uint8_t>(p.control << 4 | 0x01);
    q[1] = Bcd(p.track);
    q[2] = Bcd(p.index);
    q[3] = Bcd(rel[0]);
    q[4] = Bcd(rel[1]);
    q[5] = Bcd(rel[2]);
    q[7] = Bcd(abs[1]);
    q[8] = Bcd(abs[2]);
    q[9] = Bcd(abs[3]);
  }
  const std::uint16_t crc = Crc16(q, 10);
  q[10] = static_cast<std::uint8_t>(crc >> 8);
  q[11] = static_cast<std::uint8_t>(crc);
}

void MmcDrive::Subchannel(std::uint32_t sector, std::uint8_t selection, std::uint8_t* out) const {
  std::uint8_t q[12];
  QFrame(sector, q);
  if (selection == 2) {  // formatted Q: the twelve bytes and four of padding
    std::memset(out, 0, 16);
    std::memcpy(out, q, 12);
    return;
  }
  std::memset(out, 0, 96);
  if (selection != 1) return;  // R-W only, deinterleaved: no R-W data on this disc
  // Raw P-W: byte i holds bit i of each channel, P in bit 7 and Q in bit 6. P is set in a
  // pause (index 0).
  const bool pause = PositionAt(sector).index == 0;
  for (int i = 0; i < 96; ++i) {
    const bool bit = (q[i / 8] >> (7 - i % 8)) & 1;
    out[i] = static_cast<std::uint8_t>((pause ? 0x80 : 0) | (bit ? 0x40 : 0));
  }
}

std::uint32_t MmcDrive::PlayPosition() const {
  if (state_->playState != kPlaying) return state_->playAt;
  const std::uint64_t sectors = (Monotonic_ms() - state_->playStart_ms) * 75 / 1000;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{state_->playAt} + sectors, state_->playEnd));
}

ScsiReply MmcDrive::StartPlay(std::uint32_t from, std::uint32_t sectors) {
  if (!cd_) return Check(sense::kIllegalModeForTrack);
  if (sectors == 0) return Good();
  const CueTrack* t = TrackAt(from);
  if (!t || std::uint64_t{from} + sectors > Recorded_sectors()) return Check(sense::kLbaOutOfRange);
  if (!t->audio) return Check(sense::kIllegalModeForTrack);
  state_->playAt = from;
  state_->playEnd = from + sectors;
  state_->playStart_ms = Monotonic_ms();
  state_->playState = kPlaying;
  return Good();
}

ScsiReply MmcDrive::PlayAudio10(const CommandIo& io) {
  return StartPlay(GetBE32(io.cdb + 2), GetBE16(io.cdb + 7));
}

ScsiReply MmcDrive::PlayAudioMsf(const CommandIo& io) {
  auto lba = [](const std::uint8_t* m) {
    return (std::uint32_t{m[0]} * 60 + m[1]) * 75 + m[2] - kCdLeadIn;
  };
  const std::uint32_t from = lba(io.cdb + 3), to = lba(io.cdb + 6);
  if (to < from) return Check(sense::kInvalidFieldInCdb);
  return StartPlay(from, to - from);
}

ScsiReply MmcDrive::PauseResume(const CommandIo& io) {
  const bool resume = io.cdb[8] & 0x01;
  if (state_->playState == kNotPlaying || state_->playState == kPlayDone)
    return Check(sense::kCommandSequenceError);
  if (!resume && state_->playState == kPlaying) {
    state_->playAt = PlayPosition();
    state_->playState = kPaused;
  } else if (resume && state_->playState == kPaused) {
    state_->playStart_ms = Monotonic_ms();
    state_->playState = kPlaying;
  }
  return Good();
}

ScsiReply MmcDrive::StopPlayScan(const CommandIo&) {
  if (state_->playState == kPlaying) state_->playAt = PlayPosition();
  state_->playState = kNotPlaying;
  return Good();
}

ScsiReply MmcDrive::ReadSubChannel(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  const bool msf = cdb[1] & 0x02, subQ = cdb[2] & 0x40;
  const std::uint8_t format = cdb[3];
  // Audio status: playing, paused, completed, or none; a completed play is reported once.
  std::uint8_t status = 0x15;
  if (state_->playState == kPlaying) {
    status = PlayPosition() >= state_->playEnd ? 0x13 : 0x11;
    if (status == 0x13) {
      state_->playAt = state_->playEnd;
      state_->playState = kPlayDone;
    }
  } else if (state_->playState == kPaused) {
    status = 0x12;
  } else if (state_->playState == kPlayDone) {
    status = 0x13;
    state_->playState = kNotPlaying;
  }
  std::vector<std::uint8_t> d(4, 0);
  d[1] = status;
  if (subQ) {
    if (format == 0x01) {  // current position
      const std::uint32_t at = PlayPosition();
      const QPosition p = PositionAt(at);
      std::uint8_t e[12] = {0x01, static_cast<std::uint8_t>(p.control | 0x10), p.track, p.index};
      PutAddress(e + 4, p.absolute, msf);
      if (msf) {
        e[8] = 0;
        PutMsfOfLength(e + 9, p.relative);
      } else {
        PutBE32(e + 8, p.relative);
      }
      d.insert(d.end(), e, e + 12);
    } else if (format == 0x02 || format == 0x03) {  // catalogue number, a track's ISRC
      std::uint8_t e[20] = {format};
      std::string text;
      if (format == 0x02 && cd_) text = cd_->catalog;
      if (format == 0x03 && cd_) {
        for (const auto& t : cd_->tracks) {
          if (t.number == cdb[6]) {
            text = t.isrc;
            e[1] = static_cast<std::uint8_t>(0x10 | (t.audio ? 0x00 : 0x04));
            e[2] = t.number;
          }
        }
      }
      const std::size_t width = format == 0x02 ? 13 : 12;
      if (text.size() == width) {
        e[4] = 0x80;  // valid
        std::memcpy(e + 5, text.data(), width);
      }
      d.insert(d.end(), e, e + 20);
    } else {
      return Check(sense::kInvalidFieldInCdb);
    }
  }
  PutBE16(&d[2], static_cast<std::uint32_t>(d.size() - 4));
  return Deliver(d, io.data, io.length, GetBE16(cdb + 7));
}

ScsiReply MmcDrive::ReadBuffer(const CommandIo& io) {
  const std::uint8_t mode = io.cdb[1] & 0x1F;
  std::vector<std::uint8_t> d;
  constexpr std::uint32_t kBuffer_bytes = 2u << 20;
  if (mode == 0x03) {  // descriptor: no offset boundary, the buffer's capacity
    d = {0, static_cast<std::uint8_t>(kBuffer_bytes >> 16), 0, 0};
  } else if (mode == 0x00) {  // header (the buffer's capacity) and data
    d.assign(4 + std::min<std::uint32_t>(Get24(io.cdb + 6), kBuffer_bytes), 0);
    d[1] = static_cast<std::uint8_t>(kBuffer_bytes >> 16);
  } else if (mode == 0x02) {  // data: the buffer holds nothing a program wrote into it
    d.assign(Get24(io.cdb + 6), 0);
  } else {
    return Check(sense::kInvalidFieldInCdb);
  }
  return Deliver(d, io.data, io.length, Get24(io.cdb + 6));
}

}  // namespace simdrive
