// The packs of one title set: the group's audio, all tracks one after the other without gaps,
// cut into pack payloads, with the headers that make each pack a program stream pack.

#include <cstring>

#include "dvda/AuthoringJob.h"
#include "dvda/PackFormat.h"
#include "dvda/PackHeaders.h"

namespace dvda {

namespace {

// Copies `bytes` of little-endian 16-bit samples, storing each big-endian. An odd last byte
// is copied as it is. This runs over every byte of the audio, so it works on 32 bytes at a
// time (vector extensions of GCC and Clang; SSE2 or NEON code on the usual targets).
void CopySwapped16(uint8_t* to, const uint8_t* from, size_t bytes) {
  using Lanes = uint16_t __attribute__((vector_size(16)));
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    Lanes a, b;
    std::memcpy(&a, from + i, 16);
    std::memcpy(&b, from + i + 16, 16);
    a = (a << 8) | (a >> 8);
    b = (b << 8) | (b >> 8);
    std::memcpy(to + i, &a, 16);
    std::memcpy(to + i + 16, &b, 16);
  }
  for (; i + 2 <= bytes; i += 2) {
    to[i] = from[i + 1];
    to[i + 1] = from[i];
  }
  if (i < bytes) to[i] = from[i];
}

uint64_t CeilToFrame(uint64_t bytes, uint32_t frameBytes) {
  return (bytes + frameBytes - 1) / frameBytes * frameBytes;
}

}  // namespace

void AuthoringJob::BuildPack(uint8_t* d, bool& isFirstPack, bool& endOfGroup) {
  const uint32_t n = packCount;
  const uint64_t b = groupAudioBytes;
  // Time of the first frame boundary at or after the pack's first audio byte, plus 585.
  packPTS = n == 0 ? pack::kFirstPts_90kHz
                   : pack::kFirstPts_90kHz +
                         CeilToFrame(b, frameBytes) * pack::kPtsTicksPerSecond / bytesPerSecond;
  packSCR = pack::PackScr_27MHz(n, bitsPerSample, bytesPerSecond);

  pack::WritePackHeader(d, packSCR);
  size_t room = pack::kPackBytes - pack::kPackHeaderBytes;  // A: bytes left at the pack's end
  if (isFirstPack) {
    pack::WriteSystemHeader(d + pack::kPackHeaderBytes);
    room -= pack::kSystemHeaderBytes;
  }
  room -= pack::WritePesHeader(d + pack::kPackBytes - room, isFirstPack, packPTS);
  isFirstPack = false;

  // The first pack of a group stuffs its LPCM header so that its payload holds whole
  // two-channel sample frames; every other pack stuffs 8 bytes.
  const uint32_t stuffing =
      b == 0 ? static_cast<uint32_t>((room - pack::kLpcmHeaderBytes) % (bitsPerSample / 4))
             : static_cast<uint32_t>(pack::kOrdinaryLpcmStuffing);
  // Distance from the pointer's last byte to the first audio byte that starts a frame.
  const uint32_t firstAccessUnit =
      stuffing + 7 + static_cast<uint32_t>(CeilToFrame(b, frameBytes) - b);
  room -= pack::WriteLpcmHeader(d + pack::kPackBytes - room, continuityCounter, stuffing,
                                firstAccessUnit, Codes());
  continuityCounter = static_cast<uint8_t>(continuityCounter + 1);
  if (continuityCounter == pack::kContinuityCounterLimit) continuityCounter = 0;

  const uint32_t payload = static_cast<uint32_t>(room);
  groupAudioBytes = b + payload;
  FillAudio(d + pack::kPackBytes - payload, payload, endOfGroup);
}

void AuthoringJob::FillAudio(uint8_t* e, uint32_t p, bool& endOfGroup) {
  const uint32_t n = packCount;
  WavSource* t = &Current();
  uint32_t audioInPack = p;  // the rest is filler, which is not byte-swapped
  if (p <= readAvail) {
    trackBytesDone += p;
  } else {
    // Refill: keep the unpacked rest, then read as much as the buffer holds.
    std::memmove(readBuffer.get(), readBuffer.get() + readPos, readAvail);
    readPos = 0;
    if (!firstTrackStarted_) {
      firstTrackStarted_ = true;
      t->OpenAudio();  // a file that cannot be opened contributes no audio
      t->startPTS = pack::kFirstPts_90kHz;
      Notify(TrackStarted, t->path.c_str());
      trackBytesDone = 0;
    }
    readAvail += static_cast<uint32_t>(
        t->ReadAudio(readBuffer.get() + readAvail, pack::kReadBufferBytes - readAvail));
    trackBytesDone += p;

    // The track ran out inside this pack: the next ones continue it.
    while (readAvail < p && !IsLastTrack()) {
      t->CloseAudio();
      const TrackProgressInfo finished{t->dataSize, t->dataSize};
      Notify(TrackProgress, &finished);
      ++currentTrack;
      WavSource* u = &Current();
      trackBytesDone = p - readAvail;  // the bytes of u this pack will carry
      Notify(TrackStarted, u->path.c_str());
      t->lastPack = n;
      u->firstPack = n;
      // Audio time at the end of the pack in which the track begins.
      u->startPTS =
          pack::kFirstPts_90kHz + groupAudioBytes * pack::kPtsTicksPerSecond / bytesPerSecond;
      u->OpenAudio();
      continuityCounter = 0;
      readAvail += static_cast<uint32_t>(
          u->ReadAudio(readBuffer.get() + readAvail, pack::kReadBufferBytes - readAvail));
      t = u;
    }

    // The group's audio is exhausted: fill the rest of the last pack.
    if (readAvail < p) {
      const uint32_t gap = p - readAvail;
      pack::WriteFiller(readBuffer.get() + readAvail, gap);
      t->CloseAudio();
      t->lastPack = n;
      audioInPack = readAvail;
      readAvail = p;
      endOfGroup = true;
      trackBytesDone = t->dataSize;
    }
  }

  const uint8_t* from = readBuffer.get() + readPos;
  if (bitsPerSample == 16) {
    CopySwapped16(e, from, audioInPack);
    std::memcpy(e + audioInPack, from + audioInPack, p - audioInPack);
  } else {
    std::memcpy(e, from, p);
  }
  readAvail -= p;
  readPos += p;

  const TrackProgressInfo progress{t->dataSize, trackBytesDone};
  Notify(TrackProgress, &progress);
}

}  // namespace dvda
