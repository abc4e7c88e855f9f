#include "cli/CommandLine.h"

namespace cli {

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& argv,
                                            ParseError* error) {
  CommandLine line;
  size_t i = 0;
  for (; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a == "--cd-image" || a == "--dvd-image") {
      if (i + 1 >= argv.size() || argv[i + 1].empty()) {
        if (error) error->message = a + " needs a file name";
        return std::nullopt;
      }
      (a == "--cd-image" ? line.global.cdImages : line.global.dvdImages).push_back(argv[++i]);
    } else if (a == "--help" || a == "-h") {
      line.help = true;
    } else if (!a.empty() && a[0] == '-') {
      if (error) error->message = "unknown option " + a;
      return std::nullopt;
    } else {
      break;
    }
  }
  if (i < argv.size()) {
    line.command = argv[i];
    line.args.assign(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end());
  }
  return line;
}

}  // namespace cli
