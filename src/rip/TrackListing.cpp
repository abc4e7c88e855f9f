#include "rip/TrackListing.h"

#include <cstdio>

namespace rip {
namespace {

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
  // The frame is the third part unconverted, so the subtraction borrows in hundreds.
  uint32_t length = static_cast<uint32_t>(EndTime(info)) - static_cast<uint32_t>(StartTime(info));
  info.lengthMinutes = length / 6000;
  info.lengthSeconds = (length % 6000) / 100;
  info.lengthHundredths = length % 100;
  info.size = (t.endSector - t.startSector) * t.blockSize;
  return info;
}

std::vector<TrackInfo> ListAudioTracks(const kit::TocInformation& toc) {
  std::vector<TrackInfo> tracks;
  for (uint32_t p = 0; p < toc.trackCount && p < kit::kMaxTracks; ++p)
    if (toc.tracks[p].audio) tracks.push_back(MakeTrackInfo(p, toc.tracks[p]));
  return tracks;
}

std::string SizeText(uint32_t size) {
  return Format("%d %03d KB", static_cast<int>(size / 1024000),
                static_cast<int>((size % 1024000) / 1024));
}

TrackRowTexts RowTexts(const TrackInfo& t) {
  return {Format("%i", static_cast<int>(t.trackNumber)),
          Format("%02u:%02u.%02u", unsigned{t.startMinute}, unsigned{t.startSecond},
                 unsigned{t.startFrame}),
          Format("%02u:%02u.%02u", unsigned{t.endMinute}, unsigned{t.endSecond},
                 unsigned{t.endFrame}),
          Format("%02ld:%02ld.%02ld", long{t.lengthMinutes}, long{t.lengthSeconds},
                 long{t.lengthHundredths}),
          SizeText(t.size)};
}

std::string SummaryText(const std::vector<const TrackInfo*>& selected) {
  if (selected.empty()) return "No tracks selected";
  uint32_t total = 0, size = 0;
  for (const TrackInfo* t : selected) {
    total += (t->lengthMinutes * 60 + t->lengthSeconds) * 100 + t->lengthHundredths;
    size += t->size;
  }
  return Format(selected.size() == 1 ? "%i Track, %02ld:%02ld.%02ld (%d %03d KB)"
                                     : "%i Tracks, %02ld:%02ld.%02ld (%d %03d KB)",
                static_cast<int>(selected.size()), long{total / 6000}, long{(total % 6000) / 100},
                long{total % 100}, static_cast<int>(size / 1024000),
                static_cast<int>((size % 1024000) / 1024));
}

}  // namespace rip
