// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/AobPacker.h"

#include <cstring>

#include "dvda/AuthoringJob.h"
#include "dvda/PackFormat.h"
#include "dvda/PackHeaders.h"
#include "dvda/SampleOrder.h"

namespace dvda {

namespace {

uint64_t CeilToFrame(uint64_t bytes, uint32_t frameBytes) {
  return (bytes + frameBytes - 1) / frameBytes * frameBytes;
}

// Stuffing bytes of the LPCM header: the first pack of a group stuffs so that its payload holds
// whole two-channel sample frames; every other pack stuffs 8 bytes.
uint32_t LpcmStuffing(bool firstPack, size_t roomAfterPes, uint32_t bitsPerSample) {
  return firstPack
             ? static_cast<uint32_t>((roomAfterPes - pack::kLpcmHeaderBytes) % (bitsPerSample / 4))
             : static_cast<uint32_t>(pack::kOrdinaryLpcmStuffing);
}

// Bytes left after the pack header (in the first pack also the system header) and the PES
// header.
size_t RoomAfterPes(bool firstPack) {
  return firstPack ? pack::kPackBytes - pack::kPackHeaderBytes - pack::kSystemHeaderBytes -
                         pack::kFirstPesHeaderBytes
                   : pack::kPackBytes - pack::kPackHeaderBytes - pack::kOrdinaryPesHeaderBytes;
}

}  // namespace

uint32_t AobPacker::PayloadBytes(bool firstPack, uint32_t bitsPerSample) {
  const size_t room = RoomAfterPes(firstPack);
  return static_cast<uint32_t>(room - pack::kLpcmHeaderBytes -
                               LpcmStuffing(firstPack, room, bitsPerSample));
}

uint32_t AobPacker::PackHolding(uint64_t offset, uint32_t bitsPerSample) {
  const uint64_t first = PayloadBytes(true, bitsPerSample);
  if (offset < first) return 0;
  return static_cast<uint32_t>(1 + (offset - first) / PayloadBytes(false, bitsPerSample));
}

uint64_t AobPacker::AudioBytesThrough(uint32_t pack, uint32_t bitsPerSample) {
  return PayloadBytes(true, bitsPerSample) + uint64_t{pack} * PayloadBytes(false, bitsPerSample);
}

AobPacker::AobPacker(std::vector<std::unique_ptr<WavSource>>& tracks, const AudioFormat& format,
                     Notify notify, bool unchanged)
    : tracks_(tracks),
      format_(format),
      notify_(std::move(notify)),
      unchanged_(unchanged),
      readBuffer_(new uint8_t[pack::kReadBufferBytes]()) {
  if (tracks_.empty()) endOfGroup_ = true;
}

// Leaves no track file open behind a group, finished or failed.
AobPacker::~AobPacker() {
  for (auto& source : tracks_) source->CloseAudio();
}

bool AobPacker::OpenTrack(WavSource* t) {
  // Without `unchanged`, a file that cannot be opened contributes no audio.
  if (t->OpenAudio(unchanged_) || !unchanged_) return true;
  failure_ = t->path + " changed while it was burnt";
  return false;
}

bool AobPacker::TrackComplete(const WavSource* t) {
  if (!unchanged_ || t->AudioBytesRead() == t->audioBytes) return true;
  failure_ = t->path + " changed while it was burnt";
  return false;
}

bool AobPacker::NextPack(uint8_t* d) {
  if (endOfGroup_ || !failure_.empty()) return false;
  const uint32_t n = packCount_;
  const uint64_t b = groupAudioBytes_;
  const bool firstPack = n == 0;
  const uint32_t frameBytes = format_.frameBytes;
  // Time of the first frame boundary at or after the pack's first audio byte, plus 585.
  const uint64_t packPTS = firstPack ? pack::kFirstPts_90kHz
                                     : pack::kFirstPts_90kHz + CeilToFrame(b, frameBytes) *
                                                                   pack::kPtsTicksPerSecond /
                                                                   format_.bytesPerSecond;
  const uint64_t packSCR = pack::PackScr_27MHz(n, format_.bitsPerSample, format_.bytesPerSecond);

  pack::WritePackHeader(d, packSCR);
  size_t room = pack::kPackBytes - pack::kPackHeaderBytes;  // A: bytes left at the pack's end
  if (firstPack) {
    pack::WriteSystemHeader(d + pack::kPackHeaderBytes);
    room -= pack::kSystemHeaderBytes;
  }
  room -= pack::WritePesHeader(d + pack::kPackBytes - room, firstPack, packPTS);

  const uint32_t stuffing = LpcmStuffing(b == 0, room, format_.bitsPerSample);
  // Distance from the pointer's last byte to the first audio byte that starts a frame.
  const uint32_t firstAccessUnit =
      stuffing + 7 + static_cast<uint32_t>(CeilToFrame(b, frameBytes) - b);
  room -= pack::WriteLpcmHeader(d + pack::kPackBytes - room, continuityCounter_, stuffing,
                                firstAccessUnit, format_.codes);
  continuityCounter_ = static_cast<uint8_t>(continuityCounter_ + 1);
  if (continuityCounter_ == pack::kContinuityCounterLimit) continuityCounter_ = 0;

  const uint32_t payload = static_cast<uint32_t>(room);
  groupAudioBytes_ = b + payload;
  FillAudio(d + pack::kPackBytes - payload, payload);
  ++packCount_;
  return failure_.empty();
}

void AobPacker::FillAudio(uint8_t* e, uint32_t p) {
  const uint32_t n = packCount_;
  WavSource* t = &Current();
  uint32_t audioInPack = p;  // the rest is filler, which is not byte-swapped
  if (p <= readAvail_) {
    trackBytesDone_ += p;
  } else {
    // Refill: keep the unpacked rest, then read as much as the buffer holds.
    std::memmove(readBuffer_.get(), readBuffer_.get() + readPos_, readAvail_);
    readPos_ = 0;
    if (!firstTrackStarted_) {
      firstTrackStarted_ = true;
      if (!OpenTrack(t)) return;
      t->startPTS = pack::kFirstPts_90kHz;
      notify_(TrackStarted, t->path.c_str());
      trackBytesDone_ = 0;
    }
    readAvail_ += static_cast<uint32_t>(
        t->ReadAudio(readBuffer_.get() + readAvail_, pack::kReadBufferBytes - readAvail_));
    trackBytesDone_ += p;

    // The track ran out inside this pack: the next ones continue it.
    while (readAvail_ < p && !IsLastTrack()) {
      if (!TrackComplete(t)) return;
      t->CloseAudio();
      const TrackProgressInfo finished{t->dataSize, t->dataSize};
      notify_(TrackProgress, &finished);
      ++currentTrack_;
      WavSource* u = &Current();
      trackBytesDone_ = p - readAvail_;  // the bytes of u this pack will carry
      notify_(TrackStarted, u->path.c_str());
      t->lastPack = n;
      u->firstPack = n;
      // Audio time at the end of the pack in which the track begins.
      u->startPTS = pack::kFirstPts_90kHz +
                    groupAudioBytes_ * pack::kPtsTicksPerSecond / format_.bytesPerSecond;
      if (!OpenTrack(u)) return;
      continuityCounter_ = 0;
      readAvail_ += static_cast<uint32_t>(
          u->ReadAudio(readBuffer_.get() + readAvail_, pack::kReadBufferBytes - readAvail_));
      t = u;
    }

    // The group's audio is exhausted: fill the rest of the last pack.
    if (readAvail_ < p) {
      if (!TrackComplete(t)) return;
      const uint32_t gap = p - readAvail_;
      pack::WriteFiller(readBuffer_.get() + readAvail_, gap);
      t->CloseAudio();
      t->lastPack = n;
      audioInPack = readAvail_;
      readAvail_ = p;
      endOfGroup_ = true;
      trackBytesDone_ = t->dataSize;
    }
  }

  const uint8_t* from = readBuffer_.get() + readPos_;
  if (format_.bitsPerSample == 16) {
    CopySwapped16(e, from, audioInPack);
    std::memcpy(e + audioInPack, from + audioInPack, p - audioInPack);
  } else {
    std::memcpy(e, from, p);
  }
  readAvail_ -= p;
  readPos_ += p;

  const TrackProgressInfo progress{t->dataSize, trackBytesDone_};
  notify_(TrackProgress, &progress);
}

}  // namespace dvda
