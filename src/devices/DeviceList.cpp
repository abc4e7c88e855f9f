// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceList.h"

#include <cstdio>
#include <stdexcept>

#include "kit/DriveHandle.h"
#include "platform/MessageBox.h"

namespace devices {

namespace {

// Shortens the text in place, so it must be zero-terminated. The n > 0 test stops an empty or
// all-blank text from being read before its start.
void TrimTrailingBlanks(char* text) {
  std::size_t n = std::char_traits<char>::length(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

void ShowError(const std::string& text) {
  platform::MessageBoxRequest box;
  box.text = text;
  box.caption = kErrorCaption;
  box.icon = platform::Icon::Error;
  platform::ShowMessageBox(box);
}

}  // namespace

// Runs once per report during StarBurn_FindDevice in DiscoverDrives. Each early return leaves the
// list as it was, so an entry is appended complete or not at all.
void OnDeviceFound(std::uint32_t reason, void* context, void* addressRecord, void*) {
  if (reason != kit::kReasonDeviceFound || !context || !addressRecord) return;
  auto* list = static_cast<DeviceList*>(context);
  // The record is read as single bytes: port, bus, target and lun are bytes 1 to 4, and byte 0 is
  // not used.
  const auto* address = static_cast<const std::uint8_t*>(addressRecord);

  kit::DriveHandle device;
  if (!kit::OpenDrive({address[1], address[2], address[3], address[4]}, &device)) return;

  // The buffers start zeroed because the result of the information call is dropped: if it writes
  // nothing, they are empty strings and the drive is still listed, its name a single blank.
  char vendor[kit::kTextBufferSize] = {};
  char product[kit::kTextBufferSize] = {};
  char revision[kit::kTextBufferSize] = {};
  std::uint32_t deviceType = 0;
  (void)kit::Call(StarBurn_CdvdBurnerGrabber_GetDeviceInformation, device.get(), vendor, product,
                  revision, &deviceType);
  TrimTrailingBlanks(vendor);
  TrimTrailingBlanks(product);
  TrimTrailingBlanks(revision);

  char deviceName[kit::kTextBufferSize] = {};
  if (StarBurn_GetDeviceNameByDeviceAddress(address[1], address[2], address[3], address[4],
                                            deviceName) != kit::kOk)
    return;

  DeviceEntry entry;
  // "%s %s" of vendor and product, in a field of 100 characters with its terminator.
  entry.name = (std::string(vendor) + " " + product).substr(0, 99);
  // The kit's device name is the device path itself (no prefix before it on this system).
  entry.drive = deviceName;
  entry.port = address[1];
  entry.bus = address[2];
  entry.target = address[3];
  entry.lun = address[4];
  list->push_back(std::move(entry));
}

Discovery DiscoverDrives(const kit::StartOptions& options, DeviceList* list) {
  // Cleared before the kit starts, so a failed start leaves an empty list rather than drives from
  // an earlier search.
  list->clear();
  char detail[kit::kTextBufferSize] = {};
  if (StarBurn_UpStartEx(options, detail, sizeof detail) != kit::kOk) {
    std::string text = kKitStartError;
    // The kit's detail text goes on a second line, and only when it wrote one.
    if (detail[0]) text += std::string("\n") + detail;
    ShowError(text);
    return Discovery::KitStartFailed;
  }
  StarBurn_FindDevice(kit::kDeviceTypeCdDvd, false, OnDeviceFound, list);
  if (list->empty()) {
    ShowError(std::string(kNoDevicesError) + "\n" + kNoDevicesAdvice);
    return Discovery::NoDevices;
  }
  return Discovery::Ok;
}

// Returns a copy, so the caller's entry outlives a later clearing of the list. The negative test
// must come before the cast, which would turn -1 into a huge index.
DeviceEntry GetSelectedDrive(const DeviceList& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size())
    throw std::invalid_argument("drive selector index outside the device list");
  return list[static_cast<std::size_t>(index)];
}

// Keeps the list's order, so the position of a text is the index GetSelectedDrive expects.
std::vector<std::string> SelectorTexts(const DeviceList& list) {
  std::vector<std::string> texts;
  for (const DeviceEntry& e : list) texts.push_back(e.SelectorText());
  return texts;
}

void ShutDownKit() { StarBurn_DownShut(); }

}  // namespace devices
