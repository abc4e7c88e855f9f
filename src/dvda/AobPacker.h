// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The packs of one title set, built one after the other: the group's audio, all tracks one
// after the other without gaps, cut into pack payloads, with the headers that make each pack a
// program stream pack. The authoring job writes them into .AOB files; a burn hands them to the
// disc writer as it asks for them. The packer records where each track lies (firstPack,
// lastPack, startPTS) in its WavSource and reports its progress through `notify`.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dvda/TrackPlacement.h"
#include "dvda/WavSource.h"

namespace dvda {

// The job's audio format, as the packs carry it.
struct AudioFormat {
  uint32_t sampleRate = 44100;
  uint32_t bitsPerSample = 16;
  uint32_t frameBytes = 160;  // bytes of one two-channel LPCM audio frame
  uint32_t bytesPerSecond = 176400;
  FormatCodes codes;
};

class AobPacker {
 public:
  // code and data as the job's notifications (GroupStarted is the caller's).
  using Notify = std::function<void(int32_t code, const void* data)>;

  // Audio bytes a pack carries: the first pack of a title set holds the system header and the
  // longer PES header, and stuffs its LPCM header to whole sample frames.
  static uint32_t PayloadBytes(bool firstPack, uint32_t bitsPerSample);
  // The pack whose payload holds byte `offset` of the title set's audio (the end of the audio
  // belongs to the pack that holds its last byte's successor, as the packing finds it).
  static uint32_t PackHolding(uint64_t offset, uint32_t bitsPerSample);
  // The audio bytes of the packs 0 .. pack.
  static uint64_t AudioBytesThrough(uint32_t pack, uint32_t bitsPerSample);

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
  bool Finished() const { return endOfGroup_; }
  uint32_t PacksBuilt() const { return packCount_; }
  const std::string& Failure() const { return failure_; }

 private:
  void FillAudio(uint8_t* e, uint32_t p);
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
  bool endOfGroup_ = false;
  std::string failure_;
};

}  // namespace dvda
