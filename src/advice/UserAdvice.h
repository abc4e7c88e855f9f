// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What went wrong, in a user's words, and what to do about it: the second line that every
// failure message adds under its own first line. The lines for what the program finds itself (a
// full disc, a refused track, a working folder that cannot be made) are here, so that the
// desktop program and merivox-cli say the same thing; the lines that read a drive's answers are
// the kit's (kit/FailureAdvice.h).

#include <cstddef>
#include <cstdint>
#include <string>

namespace advice {

// The planned image does not fit. `where` names what would hold it ("the DVD+R in /dev/sr0",
// "the file system of /out.iso"), `whatToDo` the way out.
std::string AdviceForTooBig(std::uint64_t needed_bytes, std::uint64_t room_bytes,
                            const std::string& where, const std::string& whatToDo);
// More tracks than one disc lists.
std::string AdviceForTooManyTracks(std::uint32_t tracks, std::uint32_t limit);
// Whose words a line is in: the desktop program's user rips CDs into groups and deletes them;
// merivox-cli's user names WAV files and groups on the command line.
enum class Wording { Desktop, CommandLine };

// A track the authoring refuses, with the engine's reason ("not 44.1 kHz").
std::string AdviceForRefusedTrack(const std::string& path, const std::string& reason,
                                  Wording wording = Wording::Desktop);
// The compilation holds `limit` groups already.
std::string AdviceForGroupLimit(std::uint32_t limit, Wording wording);
// A group of `tracks` tracks, outside 1 to `limit`.
std::string AdviceForTrackCount(std::size_t tracks, std::uint32_t limit, Wording wording);
// The system refused to start the worker thread.
std::string AdviceForNoThread();
// The run's working directory, or its lock file, could not be created in `base`.
std::string AdviceForNoWorkingDirectory(const std::string& base);
std::string AdviceForNoLockFile(const std::string& base);
// The output of the burn is one of its tracks.
std::string AdviceForOutputIsInput(const std::string& output, const std::string& track);

// The two lines of a failure message: the program's own text, then the advice (the text alone
// when there is none).
std::string WithAdvice(const std::string& text, const std::string& advice);

// Sizes as a user reads them: "4.9 GB", "700 MB" (decimal units, as discs are sold).
std::string ReadableSize(std::uint64_t bytes);

}  // namespace advice
