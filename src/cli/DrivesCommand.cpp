// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli drives: the device list, as the drive selector shows it, with each entry's index.

#include <cstdio>

#include "cli/Command.h"
#include "cli/DriveSelection.h"

namespace cli {
namespace {

int Run(const GlobalOptions& global, const std::vector<std::string>& args) {
  const OptionTable table{
      "drives",
      "drives",
      "Lists the drives: index, a tab, the drive (device node or image file), two\n"
      "blanks, vendor and product. Optical drives come first, then the CD image\n"
      "drives of --cd-image, then the DVD image drives of --dvd-image.\n",
      {}};
  if (const auto exit = ParseCommandOptions(table, args)) return *exit;
  KitSession kit;
  devices::DeviceList list;
  if (!StartDrives(global, &list)) return 1;
  for (std::size_t i = 0; i < list.size(); ++i)
    std::printf("%zu\t%s\n", i, list[i].SelectorText().c_str());
  return 0;
}

const CommandRegistration registration{
    {"drives", "drives", "list the CD/DVD drives and image drives with their index", &Run}};

}  // namespace
}  // namespace cli
