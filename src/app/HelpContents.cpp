#include "app/HelpContents.h"

#include "platform/FileVersionInfo.h"
#include "platform/HtmlHelpQt.h"

namespace app {

std::string HelpFilePathFor(const std::string& programFile) {
  std::string path = programFile;
  while (!path.empty() && path.back() != '/') path.pop_back();
  return path + kHelpFileName;
}

QWidget* ShowHelpContents() {
  return platform::HtmlHelp(nullptr, HelpFilePathFor(platform::ModuleFileName()),
                            platform::kHelpDisplayToc, 0);
}

}  // namespace app
