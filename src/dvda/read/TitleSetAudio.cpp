// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/read/TitleSetAudio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/ByteOrder.h"
#include "dvda/FileSet.h"
#include "dvda/PackFormat.h"
#include "dvda/SampleOrder.h"
#include "dvda/read/PackLayout.h"

namespace dvda {

namespace {

// Packs read at a time: 256 KiB, so that the packs are still in the processor's cache when
// their audio is copied out.
constexpr size_t kBufferPacks = 128;
constexpr uint8_t kWordLength = pack::WordLengthCode(16);
constexpr uint8_t kSamplingFrequency = pack::SamplingFrequencyCode(44100);

std::string Number(uint64_t value) { return std::to_string(value); }

}  // namespace

TitleSetAudio::TitleSetAudio(const FileSetReader& set, size_t index)
    : fileSet_(set),
      set_(set.TitleSets().at(index)),
      buffer_(new uint8_t[kBufferPacks * pack::kPackBytes]) {
  for (size_t i = 1; i < set_.tracks.size(); ++i)
    trackStartPacks_.push_back(set_.tracks[i].firstPack);
}

TitleSetAudio::~TitleSetAudio() = default;

std::string TitleSetAudio::PackPlace() const {
  const uint32_t file = std::max<uint32_t>(aobNumber_, 1);
  const uint64_t inFile = pack_ - uint64_t{pack::kPacksPerAobFile} * (file - 1);
  std::string place = AobFileName(set_.number, file) + ", sector " + Number(inFile) + " (pack " +
                      Number(pack_) + " of title set " + Number(set_.number);
  if (aob_) {
    if (const auto sector = aob_->SectorOf(static_cast<uint32_t>(inFile)))
      place += ", disc sector " + Number(*sector);
  }
  return place + ")";
}

bool TitleSetAudio::Fail(const std::string& field, const std::string& what) {
  if (error_.empty()) error_ = PackPlace() + ", " + field + ": " + what;
  return false;
}

bool TitleSetAudio::LoadPacks() {
  if (aob_ == nullptr || aobNextPack_ == aobPacks_) {
    ++aobNumber_;
    const std::string name = AobFileName(set_.number, aobNumber_);
    std::string why;
    aob_ = fileSet_.Source().Open(name, &why);
    if (!aob_) {
      error_ = name + ": " + why;
      return false;
    }
    aobPacks_ = aob_->Size_bytes() / pack::kPackBytes;
    aobNextPack_ = 0;
    if (aobPacks_ == 0) {
      error_ = name + ": holds no packs, the tables give more";
      return false;
    }
  }
  const size_t packs =
      static_cast<size_t>(std::min<uint64_t>(kBufferPacks, aobPacks_ - aobNextPack_));
  const size_t want = packs * pack::kPackBytes;
  size_t read =
      aob_->ReadAt(aobNextPack_ * pack::kPackBytes, buffer_.get(), want) / pack::kPackBytes;
  if (read < packs) {
    // Somewhere in the block a sector cannot be read: the packs before it are read one by one,
    // so that the reading goes on up to it and the message names that very sector.
    read = 0;
    while (read < packs && aob_->ReadAt((aobNextPack_ + read) * pack::kPackBytes,
                                        buffer_.get() + read * pack::kPackBytes,
                                        pack::kPackBytes) == pack::kPackBytes)
      ++read;
    if (read == 0) {
      pack_ = uint64_t{pack::kPacksPerAobFile} * (aobNumber_ - 1) + aobNextPack_;
      return Fail("audio", "cannot be read (a damaged or unreadable sector)");
    }
  }
  aobNextPack_ += read;
  bufferPacks_ = read;
  bufferAt_ = 0;
  return true;
}

bool TitleSetAudio::NextPack() {
  if (!error_.empty()) return false;
  const uint64_t next = havePack_ ? pack_ + 1 : 0;
  if (next >= set_.packCount) {
    pack_ = next;
    return Fail("audio", "lies beyond the title set's last pack");
  }
  if (havePack_ && bufferAt_ + 1 < bufferPacks_) {
    ++bufferAt_;
  } else if (!LoadPacks()) {
    return false;
  }
  pack_ = next;
  havePack_ = true;
  packBytes_ = buffer_.get() + bufferAt_ * pack::kPackBytes;
  consumed_ = 0;
  return CheckPack(packBytes_);
}

bool TitleSetAudio::CheckPack(const uint8_t* p) {
  const char* field = nullptr;
  if (!pack::ParsePack(p, &parsed_, &field)) return Fail(field, "malformed");
  const pack::ParsedPack& r = parsed_;
  const bool first = pack_ == 0;
  if (r.systemHeader != first)
    return Fail("system header", first ? "missing" : "present after the first pack");
  if (r.pstdExtension != first)
    return Fail("PES header flags", "the PES extension belongs to the first pack only");
  const uint32_t stuffing = pack::LpcmStuffing(pack_);
  if (r.stuffing_bytes != stuffing)
    return Fail("LPCM header length",
                Number(r.stuffing_bytes) + " stuffing bytes, expected " + Number(stuffing));
  if (r.wordLength != kWordLength || r.samplingFrequency != kSamplingFrequency)
    return Fail("LPCM audio format", "not 44.1 kHz 16-bit as the title set says");
  if (r.continuityCounter != expectedCounter_)
    return Fail("LPCM continuity counter",
                Number(r.continuityCounter) + ", expected " + Number(expectedCounter_));
  if (r.firstAccessUnit != pack::FirstAccessUnit(pack_))
    return Fail("LPCM first access unit pointer",
                Number(r.firstAccessUnit) + ", expected " + Number(pack::FirstAccessUnit(pack_)));
  const uint64_t pts = pack::PackPts_90kHz(pack_) & 0xFFFFFFFFu;  // written without bit 32
  if (r.pts_90kHz != pts)
    return Fail("presentation time stamp",
                Number(r.pts_90kHz) + ", the pack's audio starts at " + Number(pts));
  if (!first && r.scr_27MHz <= lastScr_27MHz_)
    return Fail("system clock reference",
                Number(r.scr_27MHz) + ", not after the last pack's " + Number(lastScr_27MHz_));
  lastScr_27MHz_ = r.scr_27MHz;

  // The counter runs from 0 again in the pack after the one where a track begins.
  bool restart = false;
  while (nextStart_ < trackStartPacks_.size() && trackStartPacks_[nextStart_] <= pack_) {
    restart = restart || trackStartPacks_[nextStart_] == pack_;
    ++nextStart_;
  }
  expectedCounter_ =
      restart ? 0 : static_cast<uint8_t>((expectedCounter_ + 1) % pack::kContinuityCounterLimit);
  return true;
}

int64_t TitleSetAudio::Read(uint8_t* into, size_t bytes) {
  if (!error_.empty()) return -1;
  const ReadTrack& track = Track();
  const uint64_t end = track.offset_bytes + track.bytes;
  bytes -= bytes % pack::kSampleFrameBytes;
  size_t done = 0;
  while (done < bytes && position_ < end) {
    if (!havePack_ || consumed_ == parsed_.payloadBytes) {
      if (!NextPack()) return -1;
    }
    const size_t take = static_cast<size_t>(
        std::min<uint64_t>({bytes - done, end - position_, parsed_.payloadBytes - consumed_}));
    CopySwapped16(into + done, packBytes_ + parsed_.payloadOffset + consumed_, take);
    consumed_ += take;
    done += take;
    position_ += take;
  }
  if (done == 0 && track_ + 1 == set_.tracks.size() && !fillerChecked_) {
    if (!CheckFiller()) return -1;
  }
  return static_cast<int64_t>(done);
}

bool TitleSetAudio::CheckFiller() {
  fillerChecked_ = true;
  // The last pack: the end of the last track's audio, then filler to the end of the pack (a
  // padding packet when there is room for its header and one byte, zero bytes otherwise).
  if (!havePack_ || consumed_ == parsed_.payloadBytes) {
    if (!NextPack()) return false;
  }
  if (pack_ + 1 != set_.packCount)
    return Fail("audio", "the title set's audio ends here, but the tables give " +
                             Number(set_.packCount) + " packs");
  const uint8_t* gap = packBytes_ + parsed_.payloadOffset + consumed_;
  const size_t bytes = parsed_.payloadBytes - consumed_;
  bool filler = true;
  if (bytes >= 7) {
    filler = gap[0] == 0 && gap[1] == 0 && gap[2] == 1 && gap[3] == pack::kStreamPadding &&
             base::GetBE16(gap + 4) == bytes - 6;
    for (size_t i = 6; filler && i < bytes; ++i) filler = gap[i] == 0xFF;
  } else {
    for (size_t i = 0; filler && i < bytes; ++i) filler = gap[i] == 0;
  }
  if (!filler)
    return Fail("padding after the last track",
                "not filler: the packed audio and the durations disagree (more audio than the "
                "tables give)");
  return true;
}

bool TitleSetAudio::NextTrack() {
  uint8_t scratch[8192];
  int64_t n;
  while ((n = Read(scratch, sizeof scratch)) > 0) {
  }
  if (n < 0 || track_ + 1 >= set_.tracks.size()) return false;
  ++track_;
  return true;
}

}  // namespace dvda
