// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one check of the audio files a user gives as tracks, for the desktop program and for every
// command of merivox-cli: each file is opened as the engine will read it (WAV, RF64/BW64, AIFF,
// AIFC, FLAC, or a CUE sheet of one such file for a whole album, whose tracks it gives), its
// header is checked against the file, and a group takes one format, its first track's. A refusal
// names the file and what is wrong with it, and says under it what to do.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compilation/Compilation.h"
#include "compilation/TrackFile.h"

namespace compilation {

// Who reads a refusal: the desktop program's user (who adds files to groups and can start a new
// group) or merivox-cli's (who names files after --group).
enum class Audience { Desktop, CommandLine };

struct InputRefusal {
  std::string text;    // "PATH: more than two channels"
  std::string advice;  // the plain line under it
  // Both lines, as a message box or stderr shows them.
  std::string WholeText() const { return advice.empty() ? text : text + "\n" + advice; }
};

// Reads one file given as a track (a CUE sheet gives one record per track) and appends its
// records to `records`, numbered on from those there; a refusal leaves `records` as it was.
std::optional<InputRefusal> ReadTrackInput(const std::string& path, Audience audience,
                                           std::vector<TrackFile>* records);

// A grabbed track's format and container, read from its WAV file as a user's file is read, so
// that the compilation page shows every track's format the same way. False, and the record as
// it was, when the file cannot be read as a track.
bool ReadGrabbedTrackFormat(TrackFile* record);

// The format check of a group: `next` must have the format of the group's first track.
// `groupNumber` is the group as the user sees it (1 to 9).
std::optional<InputRefusal> CheckGroupFormat(std::span<const TrackFile> group,
                                             const TrackFile& next, std::uint32_t groupNumber,
                                             Audience audience);

// Reads the files of one group in order, as ReadTrackInput and CheckGroupFormat do, the group
// being `groupNumber`; stops at the first refusal.
std::optional<InputRefusal> ReadGroupInputs(const std::vector<std::string>& paths,
                                            std::uint32_t groupNumber, Audience audience,
                                            std::vector<TrackFile>* records);

// The plain line under a failure of a track whose audio turned out not to be what its file
// promised while it was read (a FLAC stream's MD5 signature, a damaged frame).
std::string AdviceForDamagedAudio();

// A format as the user reads it: "24-bit 96 kHz stereo".
std::string DescribeFormat(const dvda::SourceFormat& format);

// How the compilation page and the command line name a track: its file's name, then its title
// and artist where it has them ("03.flac: So What (Miles Davis)"); a CUE sheet's track adds its
// number in the sheet.
std::string TrackLabel(const TrackFile& track);

}  // namespace compilation
