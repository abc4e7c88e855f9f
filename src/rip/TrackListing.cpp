// SPDX-License-Identifier: GPL-3.0-or-later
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
  return {
      Format("%i", static_cast<int>(t.trackNumber)),
      Format("%02u:%02u.%02u", unsigned{t.startMinute}, unsigned{t.startSecond},
             unsigned{t.startFrame}),
      Format("%02u:%02u.%02u", unsigned{t.endMinute}, unsigned{t.endSecond}, unsigned{t.endFrame}),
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

namespace {

// A table-of-contents time (absolute, with the lead-in) of a sector in page time.
std::uint64_t SectorPageTime(std::uint64_t sector) {
  const std::uint64_t absolute = sector + 150;
  return absolute / 4500 * 6000 + absolute / 75 % 60 * 100 + absolute % 75;
}

std::string PageTimeText(std::uint64_t t) {
  return Format("%02llu:%02llu.%02llu", static_cast<unsigned long long>(t / 6000),
                static_cast<unsigned long long>(t % 6000 / 100),
                static_cast<unsigned long long>(t % 100));
}

std::string WideSizeText(std::uint64_t size) {
  return Format("%llu %03llu KB", static_cast<unsigned long long>(size / 1024000),
                static_cast<unsigned long long>(size % 1024000 / 1024));
}

}  // namespace

TocListing ListToc(const kit::TocInformation& toc) {
  TocListing listing;
  std::uint64_t totalTime = 0, totalSize = 0, count = 0;
  for (uint32_t p = 0; p < toc.trackCount && p < kit::kMaxTracks; ++p) {
    const kit::TocTrack& t = toc.tracks[p];
    if (!t.audio) continue;
    const std::uint64_t start = SectorPageTime(t.startSector), end = SectorPageTime(t.endSector);
    // As the page does it: the frame is the third part unconverted, so the subtraction borrows
    // in hundreds; the size counts end - start sectors.
    const std::uint64_t length = end - start;
    const std::uint64_t size = std::uint64_t{t.endSector - t.startSector} * t.blockSize;
    listing.rows.push_back({Format("%i", static_cast<int>(p + 1)), PageTimeText(start),
                            PageTimeText(end), PageTimeText(length), WideSizeText(size)});
    totalTime += length;
    totalSize += size;
    ++count;
  }
  if (count == 0) {
    listing.summary = "No tracks selected";
  } else {
    listing.summary = Format(count == 1 ? "%i Track, " : "%i Tracks, ", static_cast<int>(count)) +
                      PageTimeText(totalTime) + " (" + WideSizeText(totalSize) + ")";
  }
  return listing;
}

}  // namespace rip
