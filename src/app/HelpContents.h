// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help command: shows the table of contents of "Merivox.chm", which lies beside the
// program file (a build tree) or in share/merivox of the program's prefix (an installed
// program), whatever the current directory is.

#include <string>

#include "app/Commands.h"

class QWidget;

namespace app {

// The help file's path for a program file: the program's directory, its '/' kept, then the
// help file's name, when that file exists; else the installed place (kInstalledHelpDir from
// the program's directory) when the file is there; else the first, so that the viewer names
// the place beside the program. An empty program path gives the bare name.
std::string HelpFilePathFor(const std::string& programFile);

// Opens the help viewer on the running program's help file, owned by the desktop. Returns the
// viewer window (null when the file could not be opened; the viewer has told the user).
QWidget* ShowHelpContents();

}  // namespace app
