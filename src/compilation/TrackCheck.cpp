// SPDX-License-Identifier: GPL-3.0-or-later
#include "compilation/TrackCheck.h"

#include <strings.h>
#include <unistd.h>

#include <filesystem>

#include "advice/InputAdvice.h"
#include "base/InputFile.h"
#include "dvda/AobPacker.h"
#include "dvda/WavSource.h"
#include "dvda/input/AlbumCue.h"

namespace compilation {

namespace {

using dvda::WavOpenError;

constexpr std::size_t kMaxCueSheet_bytes = 1 << 20;

using advice::InputProblem;

struct Reason {
  std::string why;
  std::string advice;
};

Reason Lines(InputProblem problem) {
  return {advice::InputReason(problem), advice::AdviceForInput(problem)};
}

Reason Explain(WavOpenError error, const std::string& path) {
  switch (error) {
    case WavOpenError::kNone:
    case WavOpenError::kNoPath:
    case WavOpenError::kCannotOpen:
    case WavOpenError::kNotRegularFile:
      // What the system says of it: "No such file or directory", "a FIFO, not a regular file".
      return {base::OpenInputFile(path).Reason(),
              advice::AdviceForInput(InputProblem::kCannotRead)};
    case WavOpenError::kNotWav:
      return Lines(InputProblem::kNotAudio);
    case WavOpenError::kBadFormat:
      return Lines(InputProblem::kContradiction);
    case WavOpenError::kNotPcm:
      return Lines(InputProblem::kNotPcm);
    case WavOpenError::kUnsupportedWidth:
      return Lines(InputProblem::kWidth);
    case WavOpenError::kUnsupportedRate:
      return Lines(InputProblem::kRate);
    case WavOpenError::kTooManyChannels:
      return Lines(InputProblem::kChannels);
    case WavOpenError::kDataBeyondFile:
      return Lines(InputProblem::kDataBeyondFile);
    case WavOpenError::kOversizedPlainWav:
      return Lines(InputProblem::kOversized);
    case WavOpenError::kUnknownLength:
      return Lines(InputProblem::kUnknownLength);
    case WavOpenError::kDamaged:
      return Lines(InputProblem::kUndecodable);
    case WavOpenError::kOutsideFile:
      return {"a track of its CUE sheet lies beyond the end of the audio file",
              advice::AdviceForInput(InputProblem::kBadCueSheet)};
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
  record.size = source.audio_bytes;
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
  const Reason badSheet{"", advice::AdviceForInput(InputProblem::kBadCueSheet)};
  const base::InputFile input = base::OpenInputFile(path);
  if (!input) return Refusal(path, Explain(WavOpenError::kCannotOpen, path));
  std::string text(kMaxCueSheet_bytes + 1, '\0');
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
      cue, source.sampleRate, source.audio_bytes / source.Format().Frame_bytes(), &fault);
  if (ranges.empty()) return InputRefusal{path + ": " + fault, badSheet.advice};
  const TrackFile whole = RecordOf(source, 0);
  const std::uint32_t frameBytes = source.Format().Frame_bytes();
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    TrackFile record = whole;
    record.number = static_cast<std::uint32_t>(records->size() + 1);
    record.range = ranges[i];
    record.size = ranges[i].count * frameBytes;
    record.tags = cue.tracks[i].tags;
    record.cueSheet = path;
    record.albumTitle = cue.tags.title;
    records->push_back(std::move(record));
  }
  return std::nullopt;
}

}  // namespace

std::string AdviceForDamagedAudio() { return advice::AdviceForDamagedAudio(); }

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

bool ReadGrabbedTrackFormat(TrackFile* record) {
  dvda::WavSource source;
  if (source.Open(record->path.c_str()) != 0) return false;
  record->format = source.Format();
  record->container = source.container;
  return true;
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
  refusal.advice = advice::AdviceForFormatDiffers(
      audience == Audience::Desktop ? advice::Wording::Desktop : advice::Wording::CommandLine);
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
