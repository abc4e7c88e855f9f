// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The packs of one title set, built one after the other: the group's audio, all tracks one
// after the other without gaps, cut into pack payloads, with the headers that make each pack a
// program stream pack. The authoring job writes them into .AOB files; a burn hands them to the
// disc writer as it asks for them. The packer finds where each track lies as it packs
// (Placements: first and last pack, start time, duration: what AobPacker::PlaceTracks works out
// beforehand from the byte counts) and reports its progress through `notify`.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dvda/TrackPlacement.h"
#include "dvda/WavSource.h"

namespace dvda {

// A title set's audio format, as the packs carry it.
struct AudioFormat {
  uint32_t sampleRate = 44100;
  uint32_t bitsPerSample = 16;
  uint32_t channels = 2;
  uint32_t frameBytes = 160;  // bytes of one LPCM audio frame (access unit)
  uint32_t bytesPerSecond = 176400;
  FormatCodes codes;

  // Bytes of one sample as a WAV file holds it: a 20-bit sample fills three bytes, its bits at
  // the top and the lowest four zero.
  uint32_t Sample_bytes() const { return (bitsPerSample + 7) / 8; }
  // Bytes of one sample of every channel, as a WAV file holds them.
  uint32_t SampleFrame_bytes() const { return channels * Sample_bytes(); }
  // The packs carry samples in groups of two sample frames; every payload holds whole groups.
  // The audio's positions and sizes count the group as a WAV file holds it ...
  uint32_t SampleGroup_bytes() const { return 2 * SampleFrame_bytes(); }
  // ... and a pack holds it in this many bytes: fewer at 20 bits, where each sample takes two
  // and a half.
  uint32_t PackedGroup_bytes() const { return channels * bitsPerSample / 4; }
  // Pack bytes of `audio_bytes` of WAV audio (whole sample groups where the two differ), and
  // back.
  uint64_t Packed_bytes(uint64_t audio_bytes) const {
    if (PackedGroup_bytes() == SampleGroup_bytes()) return audio_bytes;
    return audio_bytes / SampleGroup_bytes() * PackedGroup_bytes();
  }
  uint64_t Audio_bytes(uint64_t packed_bytes) const {
    if (PackedGroup_bytes() == SampleGroup_bytes()) return packed_bytes;
    return packed_bytes / PackedGroup_bytes() * SampleGroup_bytes();
  }
  bool operator==(const AudioFormat& other) const {
    return sampleRate == other.sampleRate && bitsPerSample == other.bitsPerSample &&
           channels == other.channels;
  }
};

// Whether the packs can carry audio of this rate, width and channel count: 44.1, 48, 88.2, 96,
// 176.4 or 192 kHz, 16, 20 or 24 bits, one or two channels.
bool IsPackableFormat(uint32_t sampleRate, uint32_t bitsPerSample, uint32_t channels);
// The format with its derived sizes and codes (for a packable rate, width and channel count).
AudioFormat MakeAudioFormat(uint32_t sampleRate, uint32_t bitsPerSample, uint32_t channels);
// "24-bit 96 kHz stereo"
std::string DescribeFormat(uint32_t sampleRate, uint32_t bitsPerSample, uint32_t channels);

class AobPacker {
 public:
  // code and data as the job's notifications (GroupStarted is the caller's).
  using Notify = std::function<void(int32_t code, const void* data)>;

  // Audio bytes a full pack carries: the first pack of a title set holds the system header and
  // the longer PES header; both stuff their LPCM header to whole sample groups.
  static uint32_t Payload_bytes(bool firstPack, const AudioFormat& format);
  // The same audio counted as a WAV file holds it (more than Payload_bytes at 20 bits): the
  // measure of the title set's audio bytes below.
  static uint32_t PayloadAudio_bytes(bool firstPack, const AudioFormat& format);
  // The LPCM header's stuffing bytes in such a pack.
  static uint32_t LpcmStuffing(bool firstPack, const AudioFormat& format);
  // The pack whose payload holds byte `offset` of the title set's audio (the end of the audio
  // belongs to the pack that holds its last byte's successor, as the packing finds it).
  static uint32_t PackHolding(uint64_t offset, const AudioFormat& format);
  // The audio bytes of the packs 0 .. pack.
  static uint64_t AudioBytesThrough(uint32_t pack, const AudioFormat& format);
  // Where the packing places tracks of these audio byte counts (the title set's tracks in
  // order): first and last pack and start time; the duration is the caller's. The title set's
  // audio ends with its last track, completed with zero bytes to a whole sample group, in the
  // pack that holds its last byte (the last pack holds a padding packet after the audio when
  // the audio does not fill it).
  // Playing time (90 kHz ticks, rounded down) of a track of this many audio bytes: its whole
  // sample frames.
  static uint64_t Duration_90kHz(uint64_t audio_bytes, const AudioFormat& format);
  static TitleSetTracks PlaceTracks(std::span<const uint64_t> trackAudio_bytes,
                                    const AudioFormat& format);

  // `tracks` are the group's, in order (1 to 99). `unchanged`: every track must deliver the
  // audio its file held when it was added, no more and no less (see WavSource::OpenAudio);
  // otherwise the packing fails naming the file.
  AobPacker(std::vector<std::unique_ptr<WavSource>>& tracks, const AudioFormat& format,
            Notify notify, bool unchanged);
  ~AobPacker();
  AobPacker(const AobPacker&) = delete;
  AobPacker& operator=(const AobPacker&) = delete;

  // Builds the next pack into `d` (2048 bytes). False once the last pack was built or when the
  // packing failed (Failure() then says why).
  bool NextPack(uint8_t* d);
  const AudioFormat& Format() const { return format_; }
  // Where the tracks went, as far as they have been packed; the durations are those of the
  // audio read.
  const TitleSetTracks& Placements() const { return placements_; }
  // The file of the track that failed the packing, when it did.
  const std::string& FailedTrack() const { return failedTrack_; }
  bool Finished() const { return endOfGroup_; }
  uint32_t PacksBuilt() const { return packCount_; }
  const std::string& Failure() const { return failure_; }

 private:
  uint32_t GatherAudio(uint32_t p);
  size_t ReadInto(WavSource* t);
  bool OpenTrack(WavSource* t);
  bool TrackComplete(const WavSource* t);
  WavSource& Current() { return *tracks_[currentTrack_]; }
  bool IsLastTrack() const { return currentTrack_ + 1 >= tracks_.size(); }

  std::vector<std::unique_ptr<WavSource>>& tracks_;
  AudioFormat format_;
  Notify notify_;
  bool unchanged_ = false;

  std::unique_ptr<uint8_t[]> readBuffer_;  // audio read, not yet packed
  uint32_t readAvail_ = 0;
  uint32_t readPos_ = 0;
  size_t currentTrack_ = 0;
  uint32_t packCount_ = 0;
  uint64_t groupAudioBytes_ = 0;
  uint64_t trackBytesDone_ = 0;
  uint8_t continuityCounter_ = 0;
  bool firstTrackStarted_ = false;
  bool trackDry_ = false;  // the current track's last read came back short
  bool endOfGroup_ = false;
  std::string failure_;
  std::string failedTrack_;
  TitleSetTracks placements_;
  // The sizes of the first and of every other pack, worked out once (NextPack runs for each).
  struct PackSizes {
    uint32_t stuffing_bytes = 0;      // of the LPCM header
    uint32_t payload_bytes = 0;       // after the LPCM header
    uint32_t payloadAudio_bytes = 0;  // of WAV audio they carry
  };
  PackSizes first_, ordinary_;
};

}  // namespace dvda
