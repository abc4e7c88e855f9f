// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plain lines under the refusals of the user's own audio files (the one input check of the
// desktop program and merivox-cli): what is wrong with a file, in the user's words, and what to
// do about it.

#include <string>

#include "advice/UserAdvice.h"

namespace advice {

// What stops a file from going on the disc, as the input check finds it.
enum class InputProblem {
  kCannotRead,      // missing, not a file, not readable
  kNotAudio,        // no container Merivox reads
  kContradiction,   // a format header that contradicts itself
  kNotPcm,          // floating-point or compressed samples
  kWidth,           // not 16, 20 or 24 bits
  kRate,            // not one of the six rates
  kChannels,        // more than two channels
  kDataBeyondFile,  // the header claims more audio than the file holds
  kOversized,       // over 4 GiB in a file of 32-bit sizes
  kUnknownLength,   // no length in the header
  kUndecodable,     // damaged audio
  kBadCueSheet,     // a CUE sheet that cannot be an album
};

// The first line's reason ("more than two channels") and the line under it.
std::string InputReason(InputProblem problem);
std::string AdviceForInput(InputProblem problem);
// A file of another format than its group's first track.
std::string AdviceForFormatDiffers(Wording wording);
// A track whose audio turned out not to be what its file promised while it was read.
std::string AdviceForDamagedAudio();

}  // namespace advice
