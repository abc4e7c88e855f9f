// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A DVD-Audio file set read back: the manager (AUDIO_TS.IFO), each title set's information file
// (ATS_nn_0.IFO) and the play pointer file (AUDIO_PP.IFO), parsed and checked against each
// other, against the sizes of all files and, on a disc or image, against the sectors the files
// lie on. The audio itself is read, pack by pack and checked as it goes, by TitleSetAudio.
//
//   std::string error;
//   auto set = dvda::FileSetReader::Open(dvda::OpenFileSetSource(path, &error), &error);
//   if (!set) ... error ...;  for (const std::string& p : set->Problems()) ...
//
// A track's PCM length follows from its duration in the tables: a duration is the floor of
// frames × 90000 / rate, and below 90 kHz a sample frame lasts longer than one 90 kHz tick, so
// exactly one whole number of frames gives each stored duration. Above 90 kHz a duration leaves
// two or three frame counts; the tracks' last packs in the tables and the end of the title set's
// last audio packet narrow them (a trailing zero frame there is taken for the completion of an
// odd count). Where they still leave a choice, a boundary between two tracks may be placed up
// to two frames from where it was (each track's endSpread_frames says by how much the tables
// leave its end open): the tracks' audio together is exact. The track
// starts where the one before it ends, and the sectors, pack numbers and start times the tables
// record must be the ones that lengths give; where they are not, the files the disc was made
// from did not hold what their headers said, and the audio cannot be cut into tracks exactly.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dvda/AobPacker.h"
#include "dvda/TrackPlacement.h"
#include "dvda/read/FileSetSource.h"

namespace dvda {

struct ReadTrack {
  uint32_t number = 0;  // within its title set, from 1
  uint64_t duration_90kHz = 0;
  uint64_t startPts_90kHz = 0;  // as the tables hold it
  uint32_t firstPack = 0;       // within the title set, as the tables hold them
  uint32_t lastPack = 0;
  uint64_t offset_bytes = 0;  // where its PCM starts in the title set's audio
  uint64_t bytes = 0;         // its PCM: whole sample frames
  uint32_t firstSector = 0;   // disc sectors of its first and last pack
  uint32_t lastSector = 0;
  // The frames by which the tables leave this track's end open (above 90 kHz only): its end
  // lies within that many frames of where `bytes` puts it, on one side or the other. 0: exact.
  uint64_t endSpread_frames = 0;
};

struct ReadTitleSet {
  uint32_t number = 0;  // 1..9
  AudioFormat format;   // of its audio, from its information file
  std::vector<ReadTrack> tracks;
  uint32_t packCount = 0;     // from the tables: the last track's last pack + 1
  uint32_t aobFileCount = 0;  // ATS_nn_1.AOB ...
  uint64_t audio_bytes = 0;   // PCM of all its tracks
};

class FileSetReader {
 public:
  // Reads and checks the information files. Null, with what is wrong and where in *error, when
  // the tracks cannot be known at all (a file missing or of the wrong size, a signature, a
  // count out of range, an audio format the engine does not write).
  static std::unique_ptr<FileSetReader> Open(std::unique_ptr<FileSetSource> source,
                                             std::string* error);

  const std::vector<ReadTitleSet>& TitleSets() const { return titleSets_; }
  uint32_t TrackCount() const;
  // Each disagreement found, as "FILE, sector N, FIELD: what"; empty when all agree.
  const std::vector<std::string>& Problems() const { return problems_; }
  FileSetSource& Source() const { return *source_; }

 private:
  FileSetReader() = default;
  bool ReadTitleSetInfo(uint32_t g, std::string* error);
  struct FrameRange {
    uint64_t lowest = 0, highest = 0;  // the frame counts a track's duration leaves
  };
  // Each track's frame count, and into *endSpreads the frames by which the tables leave each
  // track's end open.
  std::vector<uint64_t> TrackFrames(const ReadTitleSet& set, const std::vector<FrameRange>& ranges,
                                    std::vector<uint64_t>* endSpreads);
  std::vector<FormatCodes> Codes() const;
  void CheckManager(const std::vector<uint8_t>& amg);
  void CheckPlayPointers();
  void CheckAudioFiles(const ReadTitleSet& set);
  void CheckSectors();
  std::vector<TitleSetTracks> Placements() const;
  void Problem(std::string text) { problems_.push_back(std::move(text)); }

  std::unique_ptr<FileSetSource> source_;
  std::vector<ReadTitleSet> titleSets_;
  std::vector<std::string> problems_;
};

}  // namespace dvda
