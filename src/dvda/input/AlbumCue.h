// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CUE sheet of an album rip: one audio file (WAV, FLAC, ...) for the whole album and the
// points at which its tracks begin. Each track runs from its INDEX 01 to the next track's INDEX 01
// (a gap before a track, its INDEX 00, stays with the track before, as it plays on the CD), the
// first from the start of the file so that no audio is left out, the last to the end of the file.

#include <cstdint>
#include <string>
#include <vector>

#include "dvda/input/SourceFormat.h"

namespace dvda {

struct AlbumCueTrack {
  std::uint32_t number = 0;
  std::uint64_t start_cdFrames = 0;  // INDEX 01, in CD frames of 1/75 s
  SourceTags tags;                   // TITLE and PERFORMER (the album's PERFORMER when it has none)
};

struct AlbumCue {
  std::string file;  // as the FILE line names it
  SourceTags tags;   // the album's TITLE and PERFORMER
  std::vector<AlbumCueTrack> tracks;
};

// Reads a sheet's text; empty on success, otherwise what is wrong with it ("line 7: ...").
std::string ParseAlbumCue(const std::string& text, AlbumCue* cue);

// The frames of each track in a file of `file_frames` frames at `sampleRate`; empty with `fault`
// set when a track would be empty or begin beyond the file.
std::vector<FrameRange> AlbumTrackRanges(const AlbumCue& cue, std::uint32_t sampleRate,
                                         std::uint64_t file_frames, std::string* fault);

}  // namespace dvda
