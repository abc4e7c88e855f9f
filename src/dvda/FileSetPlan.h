// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plan of a file set: what AuthoringJob::CreateDVDAudio would write for the job's tracks,
// worked out from their WAV headers and file sizes before any audio is read. Every track's
// packs and times follow from its byte count, so the information files are complete and every
// file's size is known; only the audio object files' bytes remain to be packed.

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
  std::vector<uint64_t> aobBytes;
};

struct FileSetPlan {
  std::vector<TitleSetPlan> titleSets;   // title set g at g - 1
  std::vector<uint8_t> managerIfo;       // AUDIO_TS.IFO, and AUDIO_TS.BUP
  std::vector<uint8_t> playPointerFile;  // AUDIO_PP.IFO
  // The files in disc order with their sizes (names and sizes only: no paths, no readers).
  FileSet files;

  uint64_t TotalBytes() const;
};

}  // namespace dvda
