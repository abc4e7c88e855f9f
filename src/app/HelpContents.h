#pragma once
// The help command: shows the table of contents of "Merivox.chm", which lies beside the
// program file whatever the current directory is.

#include <string>

#include "app/Commands.h"

class QWidget;

namespace app {

// The help file's path for a program file: the program's directory, its '/' kept, then the
// help file's name. An empty program path gives the bare name.
std::string HelpFilePathFor(const std::string& programFile);

// Opens the help viewer on the running program's help file, owned by the desktop. Returns the
// viewer window (null when the file could not be opened; the viewer has told the user).
QWidget* ShowHelpContents();

}  // namespace app
