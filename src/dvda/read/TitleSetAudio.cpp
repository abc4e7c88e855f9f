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
constexpr size_t kBuffer_packs = 128;

std::string Number(uint64_t value) { return std::to_string(value); }

}  // namespace

TitleSetAudio::TitleSetAudio(const FileSetReader& set, size_t index,
                             const std::vector<uint64_t>& track_bytes)
    : fileSet_(set),
      set_(set.TitleSets().at(index)),
      layout_(set_.format),
      tracks_(set_.tracks),
      buffer_(new uint8_t[kBuffer_packs * pack::kPack_bytes]) {
  for (size_t i = 1; i < set_.tracks.size(); ++i)
    trackStart_packs_.push_back(set_.tracks[i].firstPack);
  if (track_bytes.size() != tracks_.size()) return;
  // The other split must be one the tables cannot tell apart from theirs.
  const AudioFormat& f = set_.format;
  uint64_t sum = 0;
  for (uint64_t bytes : track_bytes) sum += bytes;
  // The tables cannot tell a group that ends in a silent frame from one a frame shorter that the
  // packer completed with a zero frame: the lengths may claim that frame, within the same last
  // sample group.
  const uint64_t group = f.SampleGroup_bytes();
  if (sum < set_.audio_bytes || (sum + group - 1) / group != (set_.audio_bytes + group - 1) / group)
    return;
  const TitleSetTracks places = AobPacker::PlaceTracks(track_bytes, f);
  for (size_t i = 0; i < tracks_.size(); ++i) {
    const ReadTrack& t = tracks_[i];
    if (track_bytes[i] % f.SampleFrame_bytes() != 0 ||
        AobPacker::Duration_90kHz(track_bytes[i], f) != t.duration_90kHz ||
        places[i].firstPack != t.firstPack || places[i].lastPack != t.lastPack ||
        (places[i].startPTS & 0xFFFFFFFFu) != t.startPts_90kHz)
      return;
  }
  uint64_t offset = 0;
  for (size_t i = 0; i < tracks_.size(); ++i) {
    tracks_[i].offset_bytes = offset;
    tracks_[i].bytes = track_bytes[i];
    offset += track_bytes[i];
  }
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

// Keeps the first message, and returns false so that a check can return its result directly.
bool TitleSetAudio::Fail(const std::string& field, const std::string& what) {
  if (error_.empty()) error_ = PackPlace() + ", " + field + ": " + what;
  return false;
}

bool TitleSetAudio::LoadPacks() {
  if (aob_ == nullptr || aobNextPack_ == aob_packs_) {
    ++aobNumber_;
    const std::string name = AobFileName(set_.number, aobNumber_);
    std::string why;
    aob_ = fileSet_.Source().Open(name, &why);
    if (!aob_) {
      error_ = name + ": " + why;
      return false;
    }
    aob_packs_ = aob_->Size_bytes() / pack::kPack_bytes;
    aobNextPack_ = 0;
    if (aob_packs_ == 0) {
      error_ = name + ": holds no packs, the tables give more";
      return false;
    }
  }
  const size_t packs =
      static_cast<size_t>(std::min<uint64_t>(kBuffer_packs, aob_packs_ - aobNextPack_));
  const size_t want = packs * pack::kPack_bytes;
  size_t read =
      aob_->ReadAt(aobNextPack_ * pack::kPack_bytes, buffer_.get(), want) / pack::kPack_bytes;
  if (read < packs) {
    // Somewhere in the block a sector cannot be read: the packs before it are read one by one,
    // so that the reading goes on up to it and the message names that very sector.
    read = 0;
    while (read < packs && aob_->ReadAt((aobNextPack_ + read) * pack::kPack_bytes,
                                        buffer_.get() + read * pack::kPack_bytes,
                                        pack::kPack_bytes) == pack::kPack_bytes)
      ++read;
    if (read == 0) {
      pack_ = uint64_t{pack::kPacksPerAobFile} * (aobNumber_ - 1) + aobNextPack_;
      return Fail("audio", "cannot be read (a damaged or unreadable sector)");
    }
  }
  aobNextPack_ += read;
  buffer_packs_ = read;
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
  if (havePack_ && bufferAt_ + 1 < buffer_packs_) {
    ++bufferAt_;
  } else if (!LoadPacks()) {
    return false;
  }
  pack_ = next;
  havePack_ = true;
  pack_bytes_ = buffer_.get() + bufferAt_ * pack::kPack_bytes;
  consumed_ = 0;
  return CheckPack(pack_bytes_);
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
  const uint32_t stuffing = layout_.LpcmStuffing(pack_);
  if (r.stuffing_bytes != stuffing)
    return Fail("LPCM header length",
                Number(r.stuffing_bytes) + " stuffing bytes, expected " + Number(stuffing));
  const FormatCodes& codes = set_.format.codes;
  if (r.wordLength != codes.wordLength || r.samplingFrequency != codes.samplingFrequency ||
      r.channelAssignment != codes.channelAssignment)
    return Fail("LPCM audio format",
                "not " +
                    DescribeFormat(set_.format.sampleRate, set_.format.bitsPerSample,
                                   set_.format.channels) +
                    " as the title set says");
  // Only the title set's last pack ends its audio early (a padding packet or PES header stuffing
  // after it); every other pack carries a full payload of whole sample groups.
  const bool lastPack = pack_ + 1 == set_.packCount;
  if (!lastPack && (r.padding_bytes != 0 || r.pesStuffing_bytes != 0))
    return Fail("PES packet length", "the audio packet ends before the pack does");
  if (r.payload_bytes + r.pesStuffing_bytes + r.padding_bytes != layout_.Payload_bytes(pack_) ||
      r.payload_bytes % set_.format.PackedGroup_bytes() != 0)
    return Fail("PES packet length",
                Number(r.payload_bytes) + " audio bytes: not whole sample groups of a full pack");
  if (r.continuityCounter != expectedCounter_)
    return Fail("LPCM continuity counter",
                Number(r.continuityCounter) + ", expected " + Number(expectedCounter_));
  if (r.firstAccessUnit != layout_.FirstAccessUnit(pack_))
    return Fail("LPCM first access unit pointer",
                Number(r.firstAccessUnit) + ", expected " + Number(layout_.FirstAccessUnit(pack_)));
  const uint64_t pts = layout_.PackPts_90kHz(pack_) & 0xFFFFFFFFu;  // written without bit 32
  if (r.pts_90kHz != pts)
    return Fail("presentation time stamp",
                Number(r.pts_90kHz) + ", the pack's audio starts at " + Number(pts));
  if (!first && r.scr_27MHz <= lastScr_27MHz_)
    return Fail("system clock reference",
                Number(r.scr_27MHz) + ", not after the last pack's " + Number(lastScr_27MHz_));
  lastScr_27MHz_ = r.scr_27MHz;

  // The counter runs from 0 again in the pack after the one where a track begins.
  bool restart = false;
  while (nextStart_ < trackStart_packs_.size() && trackStart_packs_[nextStart_] <= pack_) {
    restart = restart || trackStart_packs_[nextStart_] == pack_;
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
  const AudioFormat& format = set_.format;
  const size_t group = format.SampleGroup_bytes();
  const size_t packedGroup = format.PackedGroup_bytes();
  bytes -= bytes % format.SampleFrame_bytes();
  size_t done = 0;
  while (done < bytes && position_ < end) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(bytes - done, end - position_));
    size_t take = 0;
    if (groupAt_ < group_bytes_) {
      take = std::min(want, group_bytes_ - groupAt_);
      std::memcpy(into + done, group_ + groupAt_, take);
      groupAt_ += take;
    } else {
      if (!havePack_ || consumed_ == parsed_.payload_bytes) {
        if (!NextPack()) return -1;
        continue;  // a last pack may hold no audio
      }
      // consumed_ counts the pack's bytes, `take` and the positions WAV bytes.
      const uint8_t* from = pack_bytes_ + parsed_.payloadOffset + consumed_;
      const size_t avail =
          static_cast<size_t>(format.Audio_bytes(parsed_.payload_bytes - consumed_));
      if (format.bitsPerSample == 16) {
        take = std::min(want, avail);
        CopySwapped16(into + done, from, take);
        consumed_ += take;
      } else if (std::min(want, avail) >= group) {
        take = std::min(want, avail) / group * group;
        CopyFromPackOrder(into + done, from, take, format.bitsPerSample, format.channels);
        consumed_ += static_cast<size_t>(format.Packed_bytes(take));
      } else {
        // Less than a sample group wanted (the end of a track or of the caller's buffer): the
        // group is turned back whole, and delivered from the side.
        CopyFromPackOrder(group_, from, group, format.bitsPerSample, format.channels);
        consumed_ += packedGroup;
        groupAt_ = 0;
        group_bytes_ = group;
        continue;
      }
    }
    done += take;
    position_ += take;
  }
  if (done == 0 && track_ + 1 == tracks_.size() && !fillerChecked_) {
    if (!CheckFiller()) return -1;
  }
  return static_cast<int64_t>(done);
}

bool TitleSetAudio::CheckFiller() {
  fillerChecked_ = true;
  // After the last track: the zero bytes that complete its sample group, and nothing more; the
  // audio packet ends there and with it the title set's last pack.
  const size_t group = set_.format.SampleGroup_bytes();
  const size_t completion = static_cast<size_t>((group - position_ % group) % group);
  size_t rest = group_bytes_ - groupAt_;
  bool zeros = true;
  for (size_t i = groupAt_; i < group_bytes_; ++i) zeros = zeros && group_[i] == 0;
  if (!havePack_ || (consumed_ == parsed_.payload_bytes && pack_ + 1 < set_.packCount)) {
    if (!NextPack()) return false;
  }
  if (pack_ + 1 != set_.packCount)
    return Fail("audio", "the title set's audio ends here, but the tables give " +
                             Number(set_.packCount) + " packs");
  const uint8_t* tail = pack_bytes_ + parsed_.payloadOffset + consumed_;
  const size_t more = parsed_.payload_bytes - consumed_;
  for (size_t i = 0; i < more; ++i) zeros = zeros && tail[i] == 0;
  rest += static_cast<size_t>(set_.format.Audio_bytes(more));
  if (rest != completion || !zeros)
    return Fail("audio after the last track",
                Number(rest) + " more bytes" + (zeros ? "" : ", not zero") +
                    ": the packed audio and the durations disagree (more audio than the tables "
                    "give)");
  return true;
}

bool TitleSetAudio::NextTrack() {
  uint8_t scratch[8192];
  int64_t n;
  while ((n = Read(scratch, sizeof scratch)) > 0) {
  }
  if (n < 0 || track_ + 1 >= tracks_.size()) return false;
  ++track_;
  return true;
}

}  // namespace dvda
