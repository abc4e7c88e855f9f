// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/AobPacker.h"

#include <algorithm>
#include <cstdio>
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

// Bytes left after the pack header (in the first pack also the system header) and the PES
// header.
size_t RoomAfterPes(bool firstPack) {
  return firstPack ? pack::kPack_bytes - pack::kPackHeader_bytes - pack::kSystemHeader_bytes -
                         pack::kFirstPesHeader_bytes
                   : pack::kPack_bytes - pack::kPackHeader_bytes - pack::kOrdinaryPesHeader_bytes;
}

// Frame multiplier: 10 at 44.1/48 kHz, 20 at 88.2/96 kHz, 40 at 176.4/192 kHz.
uint32_t FrameMultiplier(uint32_t rate) {
  if (rate >= 176400) return 40;
  if (rate >= 88200) return 20;
  return 10;
}

}  // namespace

bool IsPackableFormat(uint32_t sampleRate, uint32_t bitsPerSample, uint32_t channels) {
  const bool rate = sampleRate == 44100 || sampleRate == 48000 || sampleRate == 88200 ||
                    sampleRate == 96000 || sampleRate == 176400 || sampleRate == 192000;
  return rate && (bitsPerSample == 16 || bitsPerSample == 20 || bitsPerSample == 24) &&
         (channels == 1 || channels == 2);
}

AudioFormat MakeAudioFormat(uint32_t sampleRate, uint32_t bitsPerSample, uint32_t channels) {
  AudioFormat f;
  f.sampleRate = sampleRate;
  f.bitsPerSample = bitsPerSample;
  f.channels = channels;
  // An LPCM audio frame lasts 1/1200 s at 48 kHz (40 sample frames), as long at the other rates.
  // Both sizes count the audio as a WAV file holds it, as the title set's audio bytes do.
  f.frameBytes = f.SampleFrame_bytes() * 4 * FrameMultiplier(sampleRate);
  f.bytesPerSecond = sampleRate * f.SampleFrame_bytes();
  f.codes = {pack::WordLengthCode(bitsPerSample), pack::SamplingFrequencyCode(sampleRate),
             pack::ChannelAssignmentCode(channels)};
  return f;
}

std::string DescribeFormat(uint32_t sampleRate, uint32_t bitsPerSample, uint32_t channels) {
  char text[96];
  const char* layout = channels == 1 ? "mono" : channels == 2 ? "stereo" : nullptr;
  char rate[32];
  if (sampleRate % 1000 == 0)
    std::snprintf(rate, sizeof rate, "%u kHz", sampleRate / 1000);
  else
    std::snprintf(rate, sizeof rate, "%.1f kHz", sampleRate / 1000.0);
  if (layout != nullptr)
    std::snprintf(text, sizeof text, "%u-bit %s %s", bitsPerSample, rate, layout);
  else
    std::snprintf(text, sizeof text, "%u-bit %s %u channels", bitsPerSample, rate, channels);
  return text;
}

uint32_t AobPacker::LpcmStuffing(bool firstPack, const AudioFormat& format) {
  const size_t room = RoomAfterPes(firstPack) - pack::kLpcmHeader_bytes;
  if (!firstPack && format.bitsPerSample == 16)
    return static_cast<uint32_t>(pack::kOrdinaryLpcmStuffing);
  return static_cast<uint32_t>(room % format.PackedGroup_bytes());
}

uint32_t AobPacker::Payload_bytes(bool firstPack, const AudioFormat& format) {
  return static_cast<uint32_t>(RoomAfterPes(firstPack) - pack::kLpcmHeader_bytes -
                               LpcmStuffing(firstPack, format));
}

uint32_t AobPacker::PayloadAudio_bytes(bool firstPack, const AudioFormat& format) {
  return static_cast<uint32_t>(format.Audio_bytes(Payload_bytes(firstPack, format)));
}

uint32_t AobPacker::PackHolding(uint64_t offset, const AudioFormat& format) {
  const uint64_t first = PayloadAudio_bytes(true, format);
  if (offset < first) return 0;
  return static_cast<uint32_t>(1 + (offset - first) / PayloadAudio_bytes(false, format));
}

uint64_t AobPacker::AudioBytesThrough(uint32_t pack, const AudioFormat& format) {
  return PayloadAudio_bytes(true, format) + uint64_t{pack} * PayloadAudio_bytes(false, format);
}

uint64_t AobPacker::Duration_90kHz(uint64_t audio_bytes, const AudioFormat& format) {
  return audio_bytes / format.SampleFrame_bytes() * pack::kPtsTicksPerSecond / format.sampleRate;
}

TitleSetTracks AobPacker::PlaceTracks(std::span<const uint64_t> trackAudio_bytes,
                                      const AudioFormat& format) {
  TitleSetTracks tracks;
  uint64_t end = 0;  // of the audio so far, in the title set's audio bytes
  for (size_t i = 0; i < trackAudio_bytes.size(); ++i) {
    TrackPlacement track;
    if (i == 0) {
      track.startPTS = pack::kFirstPts_90kHz;
    } else {
      // A track starts in the pack that holds the byte after its predecessor's end, at the
      // audio time of that pack's end.
      track.firstPack = PackHolding(end, format);
      track.startPTS = pack::kFirstPts_90kHz + AudioBytesThrough(track.firstPack, format) *
                                                   pack::kPtsTicksPerSecond / format.bytesPerSecond;
    }
    end += trackAudio_bytes[i];
    if (i + 1 < trackAudio_bytes.size()) {
      track.lastPack = PackHolding(end, format);
    } else {
      const uint64_t group = format.SampleGroup_bytes();
      const uint64_t completed = (end + group - 1) / group * group;
      track.lastPack = completed == 0
                           ? track.firstPack
                           : std::max(track.firstPack, PackHolding(completed - 1, format));
    }
    tracks.push_back(track);
  }
  return tracks;
}

AobPacker::AobPacker(std::vector<std::unique_ptr<WavSource>>& tracks, const AudioFormat& format,
                     Notify notify, bool unchanged)
    : tracks_(tracks),
      format_(format),
      notify_(std::move(notify)),
      unchanged_(unchanged),
      readBuffer_(new uint8_t[pack::kReadBuffer_bytes]()),
      placements_(tracks.size()),
      first_{LpcmStuffing(true, format), Payload_bytes(true, format),
             PayloadAudio_bytes(true, format)},
      ordinary_{LpcmStuffing(false, format), Payload_bytes(false, format),
                PayloadAudio_bytes(false, format)} {
  if (tracks_.empty()) endOfGroup_ = true;
}

// Leaves no track file open behind a group, finished or failed.
AobPacker::~AobPacker() {
  for (auto& source : tracks_) source->CloseAudio();
}

bool AobPacker::OpenTrack(WavSource* t) {
  trackDry_ = false;
  // Without `unchanged`, a file that cannot be opened contributes no audio.
  if (t->OpenAudio(unchanged_) || !unchanged_) return true;
  failure_ = t->path + " changed while it was burnt";
  failedTrack_ = t->path;
  return false;
}

bool AobPacker::TrackComplete(const WavSource* t) {
  placements_[currentTrack_].duration = Duration_90kHz(t->AudioBytesRead(), format_);
  if (std::string why; !t->AudioIntact(&why)) {
    failure_ = t->path + ": " + why;
    return false;
  }
  // After the last byte as before the first: a file rewritten in place meanwhile, even with its
  // size kept, is not the file the tables describe.
  if (!unchanged_ || (t->AudioBytesRead() == t->audio_bytes && t->StillAsOpened())) return true;
  failure_ = t->path + " changed while it was burnt";
  failedTrack_ = t->path;
  return false;
}

// Reads as much of the track as the buffer holds; a short read marks the track dry.
size_t AobPacker::ReadInto(WavSource* t) {
  const size_t room = pack::kReadBuffer_bytes - readAvail_;
  const size_t got = t->ReadAudio(readBuffer_.get() + readAvail_, room);
  if (got < room) trackDry_ = true;
  readAvail_ += static_cast<uint32_t>(got);
  return got;
}

bool AobPacker::NextPack(uint8_t* d) {
  if (endOfGroup_ || !failure_.empty()) return false;
  const uint32_t n = packCount_;
  const uint64_t b = groupAudioBytes_;
  const bool firstPack = n == 0;
  const PackSizes& sizes = firstPack ? first_ : ordinary_;
  // The first frame boundary at or after the pack's first audio byte.
  const uint64_t frameStart = CeilToFrame(b, format_.frameBytes);
  // Its time, plus 585.
  const uint64_t packPTS =
      firstPack
          ? pack::kFirstPts_90kHz
          : pack::kFirstPts_90kHz + frameStart * pack::kPtsTicksPerSecond / format_.bytesPerSecond;
  const uint64_t packSCR = pack::PackScr_27MHz(
      n, first_.payloadAudio_bytes, ordinary_.payloadAudio_bytes, format_.bytesPerSecond);

  const uint32_t stuffing = sizes.stuffing_bytes;
  const uint32_t payload = sizes.payload_bytes;  // in the pack
  const uint32_t payloadAudio = sizes.payloadAudio_bytes;
  groupAudioBytes_ = b + payloadAudio;
  // The counter of this pack; a track that begins in it restarts the count at the next.
  const uint8_t counter = continuityCounter_;
  continuityCounter_ = static_cast<uint8_t>(continuityCounter_ + 1);
  if (continuityCounter_ == pack::kContinuityCounterLimit) continuityCounter_ = 0;
  const uint32_t audio = GatherAudio(payloadAudio);
  if (!failure_.empty()) return false;
  const uint32_t packed = static_cast<uint32_t>(format_.Packed_bytes(audio));

  // The group's last pack ends its audio packet after the audio; the rest is a padding packet
  // of its own, or, with no room for one, stuffing of the PES header, so that no player takes
  // it for audio.
  const uint32_t gap = payload - packed;
  const uint32_t pesStuffing = gap < pack::kPesPrefix_bytes ? gap : 0;
  const uint32_t padding = gap - pesStuffing;

  pack::WritePackHeader(d, packSCR);
  size_t at = pack::kPackHeader_bytes;
  if (firstPack) {
    pack::WriteSystemHeader(d + at);
    at += pack::kSystemHeader_bytes;
  }
  at += pack::WritePesHeader(d + at, firstPack, packPTS, pesStuffing, padding);
  // Distance from the pointer's last byte to the first audio byte that starts a frame.
  const uint32_t firstAccessUnit =
      stuffing + 7 + static_cast<uint32_t>(format_.Packed_bytes(frameStart - b));
  at += pack::WriteLpcmHeader(d + at, counter, stuffing, firstAccessUnit, format_.codes);

  CopyToPackOrder(d + at, readBuffer_.get() + readPos_, audio, format_.bitsPerSample,
                  format_.channels);
  readAvail_ -= audio;
  readPos_ += audio;
  at += packed;
  if (padding > 0) pack::WritePaddingPacket(d + at, padding);
  ++packCount_;
  return true;
}

// Makes the read buffer hold the pack's audio at readPos_ and returns how many bytes of it the
// pack carries: `p`, or less in the group's last pack. Moves through the tracks and sends the
// TrackStarted and TrackProgress notifications.
uint32_t AobPacker::GatherAudio(uint32_t p) {
  const uint32_t n = packCount_;
  WavSource* t = &Current();
  // Exactly a payload left of the last track: read on, to learn whether the group ends here.
  const bool mayEndHere = IsLastTrack() && readAvail_ == p && !trackDry_;
  if (p > readAvail_ || mayEndHere) {
    // Refill: keep the unpacked rest, then read as much as the buffer holds.
    std::memmove(readBuffer_.get(), readBuffer_.get() + readPos_, readAvail_);
    readPos_ = 0;
    if (!firstTrackStarted_) {
      firstTrackStarted_ = true;
      if (!OpenTrack(t)) return 0;
      placements_[0].startPTS = pack::kFirstPts_90kHz;
      notify_(TrackStarted, t->path.c_str());
      trackBytesDone_ = 0;
    }
    ReadInto(t);
    trackBytesDone_ += p;

    // The track ran out inside this pack: the next ones continue it.
    while (readAvail_ < p && !IsLastTrack()) {
      if (!TrackComplete(t)) return 0;
      t->CloseAudio();
      const TrackProgressInfo finished{t->dataSize, t->dataSize};
      notify_(TrackProgress, &finished);
      ++currentTrack_;
      WavSource* u = &Current();
      trackBytesDone_ = p - readAvail_;  // the bytes of u this pack will carry
      notify_(TrackStarted, u->path.c_str());
      placements_[currentTrack_ - 1].lastPack = n;
      placements_[currentTrack_].firstPack = n;
      // Audio time at the end of the pack in which the track begins.
      placements_[currentTrack_].startPTS = pack::kFirstPts_90kHz + groupAudioBytes_ *
                                                                        pack::kPtsTicksPerSecond /
                                                                        format_.bytesPerSecond;
      if (!OpenTrack(u)) return 0;
      continuityCounter_ = 0;
      ReadInto(u);
      t = u;
    }
  } else {
    trackBytesDone_ += p;
  }

  uint32_t audio = p;
  if (IsLastTrack() && trackDry_ && readAvail_ <= p) {
    // The group's audio ends in this pack: it is completed with zero bytes to a whole sample
    // group (an odd frame count gets one zero frame), which the payloads always have room for.
    if (!TrackComplete(t)) return 0;
    const uint32_t group = format_.SampleGroup_bytes();
    const uint64_t total = groupAudioBytes_ - p + readAvail_;
    const uint32_t zeros = static_cast<uint32_t>((group - total % group) % group);
    std::memset(readBuffer_.get() + readPos_ + readAvail_, 0, zeros);
    audio = std::min(p, readAvail_ + zeros);
    readAvail_ = audio;
    t->CloseAudio();
    placements_[currentTrack_].lastPack = n;
    endOfGroup_ = true;
    trackBytesDone_ = t->dataSize;
  }
  const TrackProgressInfo progress{t->dataSize, trackBytesDone_};
  notify_(TrackProgress, &progress);
  return audio;
}

}  // namespace dvda
