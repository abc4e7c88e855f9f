// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the drive commands share: starting the kit with the image drives of the global options,
// the device list, and the drive picked by --drive N.

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "cli/CommandLine.h"
#include "devices/DeviceList.h"
#include "kit/Kit.h"

namespace cli {

// Discovers the drives (optical ones, then --cd-image, then --dvd-image drives). Failures are
// reported on standard error by the discovery itself; returns false then.
inline bool StartDrives(const GlobalOptions& global, devices::DeviceList* list) {
  kit::StartOptions options;
  options.cdImages = global.cdImages;
  options.dvdImages = global.dvdImages;
  const bool verbose = CurrentVerbosity() == Verbosity::Verbose;
  kit::SetDetailLines(verbose);
  if (devices::DiscoverDrives(options, list) != devices::Discovery::Ok) return false;
  if (verbose) {
    for (std::size_t i = 0; i < list->size(); ++i)
      std::fprintf(stderr, "merivox-cli: drive %zu: %s\n", i, (*list)[i].SelectorText().c_str());
  }
  return true;
}

// The entry at index, or a message naming the valid range.
inline std::optional<devices::DeviceEntry> PickDrive(const devices::DeviceList& list, int index) {
  try {
    return devices::GetSelectedDrive(list, index);
  } catch (const std::invalid_argument&) {
    std::fprintf(stderr, "merivox-cli: there is no drive %d (drives 0 to %zu; see 'drives')\n",
                 index, list.size() - 1);
    return std::nullopt;
  }
}

// Shuts the kit down when the command ends, whatever the way out.
struct KitSession {
  ~KitSession() { devices::ShutDownKit(); }
};

}  // namespace cli
