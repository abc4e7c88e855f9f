// SPDX-License-Identifier: GPL-3.0-or-later
#include "advice/InputAdvice.h"

namespace advice {

namespace {

// The two texts shown for one problem. The reason is a lower-case fragment without a full stop,
// fit to follow a file's name; the advice is whole sentences. Both must be non-null, since the
// functions below build a std::string straight from them.
struct Lines {
  const char* reason;
  const char* advice;
};

// Keeps both texts of a problem in one case, so they cannot drift apart. The pointers outlive the
// call because they point to string literals; text built at run time could not be returned this
// way. The switch has no default, which lets a compiler warn about an enumerator without a case.
Lines LinesOf(InputProblem problem) {
  switch (problem) {
    case InputProblem::kCannotRead:
      return {"cannot be read",
              "Check that the file is there, that it is a file and not a folder, and that you "
              "may read it."};
    case InputProblem::kNotAudio:
      return {"not an audio file that Merivox reads",
              "Merivox takes WAV, RF64/BW64, AIFF/AIFC and FLAC files, and CUE sheets that name "
              "one such file for a whole album."};
    case InputProblem::kContradiction:
      return {"its format header contradicts itself",
              "The file is damaged or was written wrongly: write it again from its source."};
    case InputProblem::kNotPcm:
      return {"not PCM audio (floating-point or compressed samples)",
              "Convert it to 16-bit, 20-bit or 24-bit PCM (WAV, AIFF or FLAC) first."};
    case InputProblem::kWidth:
      return {"not 16-bit, 20-bit or 24-bit audio",
              "A DVD-Audio disc carries 16-bit, 20-bit or 24-bit samples: convert it to one of "
              "them."};
    case InputProblem::kRate:
      return {"not 44.1, 48, 88.2, 96, 176.4 or 192 kHz",
              "A DVD-Audio disc carries only these sample rates: convert it to one of them."};
    case InputProblem::kChannels:
      return {"more than two channels",
              "Merivox puts mono and stereo tracks on the disc: mix the file down to stereo "
              "first."};
    case InputProblem::kDataBeyondFile:
      return {"its header claims more audio than the file holds",
              "The file was cut short, or the program that wrote it did not finish it: copy or "
              "write it again from its source."};
    // A 32-bit size field ends at 4,294,967,295 bytes, one short of 4 GiB, hence the advice to
    // change the container or split the file.
    case InputProblem::kOversized:
      return {"over 4 GiB in a file whose 32-bit sizes cannot describe it",
              "Save it as RF64/BW64 or FLAC, which hold files of any size, or split it."};
    case InputProblem::kUnknownLength:
      return {"its header does not say how long its audio is",
              "Encode it again from its source with flac, which writes the length."};
    case InputProblem::kUndecodable:
      return {"its audio cannot be decoded",
              "The file is damaged: encode it again from its source."};
    case InputProblem::kBadCueSheet:
      return {"not a CUE sheet of one album",
              "A CUE sheet here names one audio file (WAV, FLAC, ...) for the whole album, with "
              "a TRACK and an INDEX 01 for each track: mend the sheet, or give the audio files "
              "themselves."};
  }
  // Reached only by a value that no case handles. The advice is then empty, so AdviceForInput can
  // return an empty string.
  return {"cannot be used", ""};
}

}  // namespace

std::string InputReason(InputProblem problem) { return LinesOf(problem).reason; }
std::string AdviceForInput(InputProblem problem) { return LinesOf(problem).advice; }

// Any wording other than Desktop gets the text that names the --group option.
std::string AdviceForFormatDiffers(Wording wording) {
  return wording == Wording::Desktop
             ? "A group plays in one format: add this file to a new group, or convert it to the "
               "group's format."
             : "A group plays in one format: give this file a --group of its own, or convert it "
               "to the group's format.";
}

// The text states that nothing was written, so it suits only a caller for which that holds.
std::string AdviceForDamagedAudio() {
  return "The file is damaged, so nothing was written: encode it again from its source (flac -t "
         "tests a FLAC file).";
}

}  // namespace advice
