// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the kit makes sure of in a CUE sheet before libcdio's BIN/CUE driver reads it.
//
// libcdio 2.1 (Debian 12) trusts the sheet more than it should: it files the last track's
// length at a place in its track table computed from the first track's number, outside the
// table unless the sheet starts at track 1 (a crash or quiet memory damage), and it reads the
// sectors from the file named like the sheet with ".bin" for ".cue", whatever the FILE line
// says. So a sheet is let through only when it is a text of reasonable size whose TRACK numbers
// run 01, 02, 03, ... in order, whose INDEX times lie inside the data file, and whose one FILE
// line names a BINARY file that is that file. A UTF-8 byte order mark at its start is taken.

#include <string>

namespace kit {

// The BIN file libcdio reads for a sheet: its path with "bin" for its "cue" (or "BIN" for
// "CUE"); empty when the name ends in neither, which libcdio refuses.
std::string CueDataFilePath(const std::string& cuePath);

// Whether the sheet starts with a UTF-8 byte order mark, which libcdio does not take.
bool CueSheetHasByteOrderMark(const std::string& cuePath);

// Empty when libcdio may open the sheet (a byte order mark aside); otherwise why not, in words that
// follow the sheet's name in a failure text ("line 2: track 05 where track 01 was expected").
std::string CueSheetFault(const std::string& cuePath);

}  // namespace kit
