// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How verify and burn --verify print a comparison of a disc with its WAV files.

#include "dvda/read/Verification.h"

namespace cli {

// One line per compared track on standard output ("1-03  identical", or where it first
// differs), then the outcome; a comparison that could not finish goes to standard error.
// True when every track is identical.
bool PrintVerification(const dvda::Verification& result, const char* command);

// The same as one JSON document on standard output (see the man page); the comparison that
// could not finish is its "error". True when every track is identical.
bool PrintVerificationJson(const dvda::Verification& result);

}  // namespace cli
