// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drive discovery and selection: starts the kit, builds the device list in the order the kit
// reports the drives, and hands out copies of the selected entry. Filling the drive selector is
// the frame's: it shows SelectorTexts() and selects item 0.

#include <cstdint>
#include <string>
#include <vector>

#include "devices/DeviceEntry.h"
#include "kit/StarBurn.h"

namespace devices {

inline constexpr const char* kKitStartError = "StarBurn initialization error";
inline constexpr const char* kNoDevicesError = "Not find devices";
// The plain second line under kNoDevicesError.
inline constexpr const char* kNoDevicesAdvice =
    "No CD or DVD drive was found: connect a drive (and check that you may use it), or start "
    "Merivox "
    "with --cd-image FILE.cue or --dvd-image FILE.iso.";
inline constexpr const char* kErrorCaption = "Error";

using DeviceList = std::vector<DeviceEntry>;

enum class Discovery {
  Ok,              // the kit runs and the list holds at least one drive
  KitStartFailed,  // "StarBurn initialization error" was shown
  NoDevices,       // "Not find devices" was shown
};

// Starts the kit with the image drives of options and fills list (cleared first). On failure
// shows the error box (caption "Error", error icon) through platform::ShowMessageBox and returns
// what failed; the caller then closes. When the kit cannot start because of a CD image, the box
// says which file and why on a second line.
Discovery DiscoverDrives(const kit::StartOptions& options, DeviceList* list);

// The kit's enumeration callback; context is the DeviceList to append to. Reasons other than
// the device-found one are ignored; a drive whose object or name cannot be had is left out.
void OnDeviceFound(std::uint32_t reason, void* context, void* addressRecord, void* unused);

// A copy of entry index; std::invalid_argument for an index outside the list.
DeviceEntry GetSelectedDrive(const DeviceList& list, int index);

std::vector<std::string> SelectorTexts(const DeviceList& list);

// Shuts the kit down; harmless when it was not started.
void ShutDownKit();

}  // namespace devices
