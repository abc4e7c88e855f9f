// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plan of a file set: what AuthoringJob::CreateDVDAudio writes for the job's tracks, worked
// out from their headers and file sizes before any audio is read. Every track's packs and times
// follow from its byte count (AobPacker::PlaceTracks), so the information files are complete
// and every file's size is known; only the audio object files' bytes remain to be packed, from
// the very files the plan was made from (the packing fails when one changed). Authoring writes
// from it and a burn streams from it.
//
// Per title set the plan gives its format and each track's placement: its first and last pack
// within the title set, its start time and its duration (90 kHz ticks); the title set's first
// sector on the disc follows from the files before it (FileSetPlan::files, in disc order).

#include <cstdint>
#include <vector>

#include "dvda/AobPacker.h"
#include "dvda/FileSet.h"
#include "dvda/TrackPlacement.h"

namespace dvda {

struct TitleSetPlan {
  AudioFormat format;
  TitleSetTracks tracks;  // as the packing will place them
  uint32_t packCount = 0;
  std::vector<uint8_t> ifo;  // ATS_nn_0.IFO, and ATS_nn_0.BUP
  // Bytes of the title set's audio object files in order.
  std::vector<uint64_t> aob_bytes;

  // Takes the format and the tracks' placements and works out the rest; false when they make
  // no title set (no track, more than 99, more audio objects than a title set holds).
  bool Place(const AudioFormat& format, TitleSetTracks tracks);
};

// What a file of the plan holds.
struct PlannedContent {
  enum class Kind { kPlayPointers, kManager, kTitleSetInfo, kAudioObject };
  Kind kind = Kind::kPlayPointers;
  uint32_t titleSet = 0;  // 1..9 for a title set's files
  uint32_t aob = 0;       // 1.. for an audio object file
};

struct FileSetPlan {
  std::vector<TitleSetPlan> titleSets;   // title set g at g - 1
  std::vector<uint8_t> managerIfo;       // AUDIO_TS.IFO, and AUDIO_TS.BUP
  std::vector<uint8_t> playPointerFile;  // AUDIO_PP.IFO
  // The files in disc order with their sizes (names and sizes only: no paths, no readers), and
  // what each holds, at the same index.
  FileSet files;
  std::vector<PlannedContent> contents;

  uint64_t Total_bytes() const;
  // Builds the manager, the play pointer file and the file list from the title sets; false when
  // they do not fit (more tracks than the play pointer file lists).
  bool PlanManagerFiles();
};

}  // namespace dvda
