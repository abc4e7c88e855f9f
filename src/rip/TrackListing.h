// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the grab page lists a disc: the record of each audio track of a table of contents, the
// texts of its list columns and the summary of a selection.

#include <cstdint>
#include <string>
#include <vector>

#include "kit/StarBurn.h"
#include "rip/TrackInfo.h"

namespace rip {

// The record of the table's track at position p (from 0): track number p + 1, the start and
// end times, the length from the sector count (last + 1 - first), the size (end sector - start
// sector) x block size.
TrackInfo MakeTrackInfo(uint32_t position, const kit::TocTrack& track);

// The records of the table's audio tracks, in disc order (data tracks get none).
std::vector<TrackInfo> ListAudioTracks(const kit::TocInformation& toc);

// The list's five columns: "N", "Start", "Stop", "Length", "Size".
struct TrackRowTexts {
  std::string number, start, stop, length, size;
};
TrackRowTexts RowTexts(const TrackInfo& track);

// "%d %03d KB" of size / 1024000 and (size mod 1024000) / 1024.
std::string SizeText(uint32_t size);

// "No tracks selected", or "%i Tracks, MM:SS.hh (%d %03d KB)" (the one-track form
// "%i Track, ...") for the selected records; the time is the sum of their lengths.
std::string SummaryText(const std::vector<const TrackInfo*>& selected);

}  // namespace rip
