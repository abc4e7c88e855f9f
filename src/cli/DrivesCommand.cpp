// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli drives: the device list, as the drive selector shows it, with each entry's index.

#include <cstdio>

#include "cli/Command.h"
#include "cli/DriveSelection.h"
#include "cli/Json.h"
#include "kit/Kit.h"

namespace cli {
namespace {

// Discovers the drives and prints them as tab-separated lines or as one JSON object. The printed
// index is the entry's position in the list StartDrives fills, the number PickDrive takes, so
// entries must be printed in list order. Only the JSON form has a kind, which KindName gets by
// looking up the entry's address in the kit; an address the kit doesn't find reads "unknown".
const char* KindName(devices::DeviceEntry& entry) {
  const auto drive = kit::FindDrive(entry.Address());
  if (!drive) return "unknown";
  switch (drive->kind) {
    case kit::DriveKind::Optical:
      return "optical";
    case kit::DriveKind::CdImage:
      return "cd-image";
    case kit::DriveKind::DvdImage:
      return "dvd-image";
  }
  return "unknown";
}

int Run(const GlobalOptions& global, const std::vector<std::string>& args) {
  bool json = false;
  const OptionTable table{
      "drives",
      "drives [--json]",
      "Lists the drives: index, a tab, the drive (device node or image file), two\n"
      "blanks, vendor and product. Optical drives come first, then the CD image\n"
      "drives of --cd-image, then the DVD image drives of --dvd-image.\n",
      {JsonOption(&json)}};
  if (const auto exit = ParseCommandOptions(table, args)) return *exit;
  // Declared before the discovery so that its destructor shuts the kit down on the failure return
  // too, and before the list so that the list is destroyed while the kit still runs.
  KitSession kit;
  devices::DeviceList list;
  if (!StartDrives(global, &list)) return 1;
  if (json) {
    JsonWriter out;
    out.BeginObject().Key("drives").BeginArray();
    for (std::size_t i = 0; i < list.size(); ++i) {
      out.BeginObject()
          .Key("index")
          .Number(i)
          .Key("drive")
          .String(list[i].drive)
          .Key("name")
          .String(list[i].name)
          .Key("kind")
          .String(KindName(list[i]))
          .EndObject();
    }
    out.EndArray().EndObject();
    std::fputs(out.Text().c_str(), stdout);
    return 0;
  }
  for (std::size_t i = 0; i < list.size(); ++i)
    std::printf("%zu\t%s\n", i, list[i].SelectorText().c_str());
  return 0;
}

const CommandRegistration registration{{"drives", "drives [--json]",
                                        "list the CD/DVD drives and image drives with their index",
                                        &Run}};

}  // namespace
}  // namespace cli
