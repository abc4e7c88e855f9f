// SPDX-License-Identifier: GPL-3.0-or-later
#include "compilation/TrackCheck.h"

#include <strings.h>
#include <unistd.h>

#include <filesystem>

#include "base/InputFile.h"
#include "dvda/AobPacker.h"
#include "dvda/WavSource.h"
#include "dvda/input/AlbumCue.h"

namespace compilation {

namespace {

using dvda::WavOpenError;

constexpr std::size_t kMaxCueSheetBytes = 1 << 20;

struct Reason {
  std::string why;
  std::string advice;
};

Reason Explain(WavOpenError error, const std::string& path) {
  switch (error) {
    case WavOpenError::kNone:
    case WavOpenError::kNoPath:
    case WavOpenError::kCannotOpen:
    case WavOpenError::kNotRegularFile:
      return {base::OpenInputFile(path).Reason(),
              "Check that the file is there, that it is a file and not a folder, and that you "
              "may read it."};
    case WavOpenError::kNotWav:
      return {"not an audio file that Merivox reads",
              "Merivox takes WAV, RF64/BW64, AIFF/AIFC and FLAC files, and CUE sheets that name "
              "one such file for a whole album."};
    case WavOpenError::kBadFormat:
      return {"its format header contradicts itself",
              "The file is damaged or was written wrongly: write it again from its source."};
    case WavOpenError::kNotPcm:
      return {"not PCM audio (floating-point or compressed samples)",
              "Convert it to 16-bit or 24-bit PCM (WAV, AIFF or FLAC) first."};
    case WavOpenError::kUnsupportedWidth:
      return {"neither 16-bit nor 24-bit audio",
              "A DVD-Audio disc carries 16-bit or 24-bit samples (20-bit ones in a 24-bit file): "
              "convert it to one of them."};
    case WavOpenError::kUnsupportedRate:
      return {"not 44.1, 48, 88.2, 96, 176.4 or 192 kHz",
              "A DVD-Audio disc carries only these sample rates: convert it to one of them."};
    case WavOpenError::kTooManyChannels:
      return {"more than two channels",
              "Merivox puts mono and stereo tracks on the disc: mix the file down to stereo "
              "first."};
    case WavOpenError::kDataBeyondFile:
      return {"its header claims more audio than the file holds",
              "The file was cut short, or the program that wrote it did not finish it: copy or "
              "write it again from its source."};
    case WavOpenError::kOversizedPlainWav:
      return {"over 4 GiB in a file whose 32-bit sizes cannot describe it",
              "Save it as RF64/BW64 or FLAC, which hold files of any size, or split it."};
    case WavOpenError::kUnknownLength:
      return {"its header does not say how long its audio is",
              "Encode it again from its source with flac, which writes the length."};
    case WavOpenError::kDamaged:
      return {"its audio cannot be decoded",
              "The file is damaged: encode it again from its source."};
    case WavOpenError::kOutsideFile:
      return {"a track of its CUE sheet lies beyond the end of the audio file",
              "Mend the sheet's INDEX times, or give the audio file itself."};
  }
  return {"cannot be used", {}};
}

bool EndsWithCue(const std::string& path) {
  return path.size() > 4 && ::strcasecmp(path.c_str() + path.size() - 4, ".cue") == 0;
}

TrackFile RecordOf(const dvda::WavSource& source, std::uint32_t number) {
  TrackFile record;
  record.number = number;
  record.path = source.path;
  record.size = source.audioBytes;
  record.userFile = true;
  record.format = source.Format();
  record.container = source.container;
  record.tags = source.tags;
  record.range = source.range;
  return record;
}

InputRefusal Refusal(const std::string& path, const Reason& reason) {
  return {path + ": " + reason.why, reason.advice};
}

std::optional<InputRefusal> ReadCueSheet(const std::string& path, std::vector<TrackFile>* records) {
  const Reason badSheet{
      "",
      "A CUE sheet here names one audio file (WAV, FLAC, ...) for the whole album, with a "
      "TRACK and an INDEX 01 for each track: mend the sheet, or give the audio files "
      "themselves."};
  const base::InputFile input = base::OpenInputFile(path);
  if (!input) return Refusal(path, Explain(WavOpenError::kCannotOpen, path));
  std::string text(kMaxCueSheetBytes + 1, '\0');
  std::size_t got = 0;
  for (ssize_t n;
       got < text.size() && (n = ::read(input.fd.get(), text.data() + got, text.size() - got)) > 0;)
    got += static_cast<std::size_t>(n);
  text.resize(got);
  dvda::AlbumCue cue;
  if (const std::string fault = dvda::ParseAlbumCue(text, &cue); !fault.empty())
    return InputRefusal{path + ": " + fault, badSheet.advice};

  const std::filesystem::path named(cue.file);
  const std::string audio =
      named.is_absolute() ? cue.file : (std::filesystem::path(path).parent_path() / named).string();
  dvda::WavSource source;
  if (source.Open(audio.c_str()) != 0) {
    InputRefusal refusal = Refusal(audio, Explain(source.openError, audio));
    refusal.text += " (named by " + path + ")";
    return refusal;
  }
  std::string fault;
  const std::vector<dvda::FrameRange> ranges = dvda::AlbumTrackRanges(
      cue, source.sampleRate, source.audioBytes / source.Format().FrameBytes(), &fault);
  if (ranges.empty()) return InputRefusal{path + ": " + fault, badSheet.advice};
  const TrackFile whole = RecordOf(source, 0);
  const std::uint32_t frameBytes = source.Format().FrameBytes();
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    TrackFile record = whole;
    record.number = static_cast<std::uint32_t>(records->size() + 1);
    record.range = ranges[i];
    record.size = ranges[i].count * frameBytes;
    record.tags = cue.tracks[i].tags;
    record.cueSheet = path;
    records->push_back(std::move(record));
  }
  return std::nullopt;
}

}  // namespace

std::string AdviceForDamagedAudio() {
  return "The file is damaged, so nothing was written: encode it again from its source (flac "
         "-t tests a FLAC file).";
}

std::string DescribeFormat(const dvda::SourceFormat& format) {
  return dvda::DescribeFormat(format.sampleRate, format.bitsPerSample, format.channels);
}

std::optional<InputRefusal> ReadTrackInput(const std::string& path, Audience,
                                           std::vector<TrackFile>* records) {
  if (EndsWithCue(path)) {
    std::vector<TrackFile> added = *records;
    if (auto refusal = ReadCueSheet(path, &added)) return refusal;
    *records = std::move(added);
    return std::nullopt;
  }
  dvda::WavSource source;
  if (source.Open(path.c_str()) != 0) return Refusal(path, Explain(source.openError, path));
  records->push_back(RecordOf(source, static_cast<std::uint32_t>(records->size() + 1)));
  return std::nullopt;
}

std::optional<InputRefusal> CheckGroupFormat(std::span<const TrackFile> group,
                                             const TrackFile& next, std::uint32_t groupNumber,
                                             Audience audience) {
  if (group.empty() || group.front().format == next.format) return std::nullopt;
  const TrackFile& first = group.front();
  InputRefusal refusal;
  refusal.text = next.path + ": " + DescribeFormat(next.format) + ", but group " +
                 std::to_string(groupNumber) + " is " + DescribeFormat(first.format) +
                 " (its first track, " + std::filesystem::path(first.path).filename().string() +
                 ")";
  refusal.advice = audience == Audience::Desktop
                       ? "A group plays in one format: add this file to a new group, or convert it "
                         "to the group's format."
                       : "A group plays in one format: give this file a --group of its own, or "
                         "convert it to the group's format.";
  return refusal;
}

std::optional<InputRefusal> ReadGroupInputs(const std::vector<std::string>& paths,
                                            std::uint32_t groupNumber, Audience audience,
                                            std::vector<TrackFile>* records) {
  for (const std::string& path : paths) {
    const std::size_t before = records->size();
    if (auto refusal = ReadTrackInput(path, audience, records)) return refusal;
    for (std::size_t i = before; i < records->size(); ++i) {
      if (auto refusal = CheckGroupFormat(*records, (*records)[i], groupNumber, audience)) {
        records->resize(before);
        return refusal;
      }
    }
  }
  return std::nullopt;
}

std::string TrackLabel(const TrackFile& track) {
  std::string label = std::filesystem::path(track.path).filename().string();
  if (!track.cueSheet.empty()) label += " #" + std::to_string(track.number);
  if (!track.tags.title.empty()) {
    label += ": " + track.tags.title;
    if (!track.tags.artist.empty()) label += " (" + track.tags.artist + ")";
  } else if (!track.tags.artist.empty()) {
    label += ": " + track.tags.artist;
  }
  return label;
}

}  // namespace compilation
