// SPDX-License-Identifier: GPL-3.0-or-later
#include "advice/UserAdvice.h"

#include <cstdio>

namespace advice {
namespace {

// Decimal gigabytes rounded to one place, so 4,700,372,992 bytes reads "4.7 GB". Even the largest
// 64-bit count takes fewer than 20 characters, so the buffer cannot cut it.
std::string Gigabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  return text;
}

}  // namespace

// `whatToDo` lands between a colon and the closing full stop, so pass a clause without a full stop
// of its own. Both sizes go through ReadableSize, each choosing its own unit.
std::string AdviceForTooBig(std::uint64_t needed_bytes, std::uint64_t room_bytes,
                            const std::string& where, const std::string& whatToDo) {
  return "The compilation needs " + ReadableSize(needed_bytes) + " but " + where +
         " has room for " + ReadableSize(room_bytes) + ": " + whatToDo + ".";
}

std::string AdviceForTooManyTracks(std::uint32_t tracks, std::uint32_t limit) {
  return "The compilation has " + std::to_string(tracks) +
         " tracks but a DVD-Audio disc lists at most " + std::to_string(limit) +
         ": remove a group or burn the groups on two discs.";
}

std::string AdviceForRefusedTrack(const std::string& path, const std::string& reason,
                                  Wording wording) {
  // The shared part ends without punctuation because each wording below adds its own "; ..."
  // ending. `reason` sits inside the parentheses, so it should be a bare phrase.
  const std::string line = path + " cannot go on the disc (" + reason +
                           "): the tracks must be WAV, AIFF or FLAC files of 16, 20 or 24 bits, "
                           "44.1 to 192 kHz, mono or stereo, one format a group";
  if (wording == Wording::CommandLine) return line + "; convert it or leave it out.";
  return line + "; delete its group, and rip the CD again or add the file again.";
}

std::string AdviceForGroupLimit(std::uint32_t limit, Wording wording) {
  const std::string most = "A DVD-Audio disc holds at most " + std::to_string(limit) + " groups";
  if (wording == Wording::CommandLine) return most + ": burn the other groups on a second disc.";
  return most +
         " and the compilation has them all: delete a group, or burn this compilation and start a "
         "new one.";
}

// Only zero is told apart: any other count gets the "too many" advice, so call this only for a
// count outside 1 to `limit`. With a limit of 99, 0 tracks asks for at least one and 120 asks for
// a split or for at most 99.
std::string AdviceForTrackCount(std::size_t tracks, std::uint32_t limit, Wording wording) {
  const std::string holds = "A group holds 1 to " + std::to_string(limit) +
                            " tracks but this one has " + std::to_string(tracks) + ": ";
  if (wording == Wording::CommandLine)
    return holds +
           (tracks == 0 ? "give it at least one WAV file." : "split it into smaller groups.");
  return holds + (tracks == 0 ? "select at least one track of the CD."
                              : "select at most " + std::to_string(limit) + " tracks of the CD.");
}

std::string AdviceForNoThread() {
  return "The system could not start another task for Merivox (too little memory or too many "
         "programs "
         "running): close some programs and try again.";
}

std::string AdviceForNoWorkingDirectory(const std::string& base) {
  return "Merivox could not create its working folder in " + base +
         ": check that you may write there and that the disk is not full, or set TMPDIR to another "
         "folder.";
}

std::string AdviceForNoLockFile(const std::string& base) {
  return "Without its working folder and its lock file in " + base +
         " Merivox cannot rip or burn, and it closes now: free some space or set TMPDIR, then "
         "start it again.";
}

std::string AdviceForOutputIsInput(const std::string& output, const std::string& track) {
  return "The disc image " + output + " is the track " + track +
         ": writing it would destroy the track; choose another DVD image drive.";
}

// Empty advice adds no newline, so the message does not end in a blank second line.
std::string WithAdvice(const std::string& text, const std::string& advice) {
  return advice.empty() ? text : text + "\n" + advice;
}

// The unit follows the unrounded count: 999,600,000 bytes is still below the gigabyte step and
// reads "1000 MB".
std::string ReadableSize(std::uint64_t bytes) {
  if (bytes >= 1'000'000'000) return Gigabytes(bytes);
  // Adding half a megabyte makes the integer division round to nearest: 700,600,000 becomes
  // 701,100,000 and gives "701 MB". The sum cannot overflow, as larger counts have already
  // returned.
  if (bytes >= 10'000'000) return std::to_string((bytes + 500'000) / 1'000'000) + " MB";
  // Below 10 MB a decimal is kept, since whole megabytes would be too coarse: 2,340,000 reads "2.3
  // MB" and zero reads "0.0 MB".
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

}  // namespace advice
