// SPDX-License-Identifier: GPL-3.0-or-later
#include "rip/TrackListing.h"

#include <cstdio>

#include "base/DiscTime.h"

namespace rip {
namespace {

// Turns a disc's table of contents into one record per audio track, and those records into the
// texts of the list's columns and of the selection summary. Times are kept as frames, 75 to the
// second, and go through the shared time helpers when shown, while sizes are formatted here.
template <typename... Args>
std::string Format(const char* format, Args... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

TrackInfo MakeTrackInfo(uint32_t position, const kit::TocTrack& t) {
  TrackInfo info;
  info.trackNumber = position + 1;
  info.startMinute = t.startMinute;
  info.startSecond = t.startSecond;
  info.startFrame = t.startFrame;
  info.endMinute = t.endMinute;
  info.endSecond = t.endSecond;
  info.endFrame = t.endFrame;
  // The length counts the track's sectors, its last one included.
  info.length_frames = t.SectorCount();
  // Split by 6000 hundredths to the minute: 15000 frames are 200 seconds, or 20000 hundredths,
  // which gives 3 minutes, 20 seconds and 0 hundredths.
  const std::uint64_t length = base::FramesToHundredths(info.length_frames);
  info.length_minutes = static_cast<uint32_t>(length / 6000);
  info.length_seconds = static_cast<uint32_t>(length % 6000 / 100);
  info.length_hundredths = static_cast<uint32_t>(length % 100);
  info.size = (t.endSector - t.startSector) * t.blockSize;
  return info;
}

std::vector<TrackInfo> ListAudioTracks(const kit::TocInformation& toc) {
  std::vector<TrackInfo> tracks;
  // The position in the whole table is passed on, not the count of audio tracks: when track 1
  // holds data, the first record has number 2.
  for (uint32_t p = 0; p < toc.trackCount && p < kit::kMaxTracks; ++p)
    if (toc.tracks[p].audio) tracks.push_back(MakeTrackInfo(p, toc.tracks[p]));
  return tracks;
}

// 1024000 bytes are 1000 KB, so the space only groups the digits: 52428800 bytes are 51200 KB and
// read "51 200 KB". The zero padding keeps 51005 KB as "51 005 KB".
std::string SizeText(uint32_t size) {
  return Format("%d %03d KB", static_cast<int>(size / 1024000),
                static_cast<int>((size % 1024000) / 1024));
}

TrackRowTexts RowTexts(const TrackInfo& t) {
  return {Format("%i", static_cast<int>(t.trackNumber)),
          base::HundredthsText(base::MsfToFrames(t.startMinute, t.startSecond, t.startFrame)),
          base::HundredthsText(base::MsfToFrames(t.endMinute, t.endSecond, t.endFrame)),
          base::HundredthsText(t.length_frames), SizeText(t.size)};
}

std::string SummaryText(const std::vector<const TrackInfo*>& selected) {
  if (selected.empty()) return "No tracks selected";
  std::uint64_t frames = 0;
  uint32_t size = 0;
  // The pointers must not be null and must stay valid for the call.
  for (const TrackInfo* t : selected) {
    frames += t->length_frames;
    size += t->size;
  }
  // The total is converted once, from the summed frames, so that no rounding adds up.
  return Format(selected.size() == 1 ? "%i Track, " : "%i Tracks, ",
                static_cast<int>(selected.size())) +
         base::HundredthsText(frames) + " (" + SizeText(size) + ")";
}

}  // namespace rip
