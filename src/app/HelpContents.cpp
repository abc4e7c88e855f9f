// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HelpContents.h"

#include <sys/stat.h>

#include "platform/FileVersionInfo.h"
#include "platform/ui/HtmlHelpQt.h"

namespace app {

namespace {
// Turns the program's own path into a help file path by probing the disk, then hands the result to
// the viewer.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

std::string HelpFilePathFor(const std::string& programFile) {
  std::string directory = programFile;
  while (!directory.empty() && directory.back() != '/') directory.pop_back();
  const std::string beside = directory + kHelpFileName;
  // Without a slash there is no directory to search from, so the bare name goes back and the disk
  // is not probed.
  if (directory.empty() || IsRegularFile(beside)) return beside;
  // For /usr/bin/merivox this gives /usr/bin/../share/merivox/Merivox.chm; the ".." stays in the
  // string for the system to resolve.
  const std::string installed = directory + kInstalledHelpDir + kHelpFileName;
  return IsRegularFile(installed) ? installed : beside;
}

QWidget* ShowHelpContents() {
  return platform::HtmlHelp(nullptr, HelpFilePathFor(platform::ModuleFileName()),
                            platform::kHelpDisplayToc, 0);
}

}  // namespace app
