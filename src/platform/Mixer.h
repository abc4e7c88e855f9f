// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our audio mixer: devices with destination lines (what is heard: the speakers), each fed by
// source lines (the CD player, the wave output, ...), and volume controls on the lines with one
// unsigned value per channel. The desktop program has one device, 0, whose speakers destination
// has a compact-disc source: that line's volume is the CD player's output volume (two channels,
// 0..65535). Other layouts (a mono line, no compact-disc line, no mixer at all) can be installed,
// as different machines have them.
//
// Calls return kMixerOk (0) or an error; handles are opaque non-zero numbers.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::mixer {

inline constexpr uint32_t kComponentTypeDstSpeakers = 4;
inline constexpr uint32_t kComponentTypeDstHeadphones = 5;
inline constexpr uint32_t kComponentTypeSrcCompactDisc = 0x1005;
inline constexpr uint32_t kComponentTypeSrcWaveOut = 0x1008;
inline constexpr uint32_t kControlTypeVolume = 0x50030001;

enum Result : uint32_t {
  kMixerOk = 0,
  kMixerErrBadDevice = 2,
  kMixerErrInvalidHandle = 5,
  kMixerErrInvalidParameter = 11,
  kMixerErrInvalidLine = 1024,
  kMixerErrInvalidControl = 1025,
  kMixerErrFailed = 1026,
};

using Handle = uintptr_t;

struct DeviceCaps {
  std::string name;
  uint32_t destinations = 0;
};

struct LineInfo {
  uint32_t destination = 0;
  uint32_t source = 0;  // index among its destination's sources; 0 for a destination
  uint32_t lineId = 0;
  uint32_t componentType = 0;
  uint32_t channels = 0;
  uint32_t connections = 0;  // number of sources of a destination; 0 for a source
  uint32_t controls = 0;
  std::string name;
};

struct ControlInfo {
  uint32_t controlId = 0;
  uint32_t controlType = 0;
  uint32_t minimum = 0;
  uint32_t maximum = 0;
  uint32_t multipleItems = 0;
};

uint32_t GetNumDevices();
Result Open(uint32_t device, Handle* handle);
Result Close(Handle handle);
Result GetDeviceCaps(Handle handle, DeviceCaps* caps);
Result GetLineInfoByDestination(Handle handle, uint32_t destination, LineInfo* line);
Result GetLineInfoBySource(Handle handle, uint32_t destination, uint32_t source, LineInfo* line);
Result GetLineControlByType(Handle handle, uint32_t lineId, uint32_t controlType,
                            ControlInfo* control);
// values holds channels values (one per channel; multiple-item controls are not supported).
Result GetControlValues(Handle handle, uint32_t controlId, uint32_t channels,
                        uint32_t multipleItems, uint32_t* values);
Result SetControlValues(Handle handle, uint32_t controlId, uint32_t channels,
                        uint32_t multipleItems, const uint32_t* values);

// The layout of the machine's mixers.
struct SourceLayout {
  std::string name;
  uint32_t componentType = kComponentTypeSrcCompactDisc;
  uint32_t channels = 2;
  bool hasVolume = true;
  uint32_t minimum = 0;
  uint32_t maximum = 65535;
  std::vector<uint32_t> values;  // one per channel; filled with maximum when shorter
  bool failing = false;          // every get or set of its volume fails (a broken driver)
};
struct DestinationLayout {
  std::string name;
  uint32_t componentType = kComponentTypeDstSpeakers;
  uint32_t channels = 2;
  std::vector<SourceLayout> sources;
};
struct DeviceLayout {
  std::string name;
  std::vector<DestinationLayout> destinations;
};

// The desktop program's layout: device 0 with speakers fed by the wave output and the CD
// player, both stereo at full volume.
std::vector<DeviceLayout> DefaultLayout();

// Replaces the machine's mixers (open handles become invalid).
void InstallLayout(std::vector<DeviceLayout> devices);

// The current values of a line's volume, found as the player's volume is found: device 0, its
// first speakers destination, that destination's first compact-disc source. Empty when there is
// no such line.
std::vector<uint32_t> CdLineVolume();

// What the CD player scales its samples by, per channel, 0..65536 (65536 = unchanged): the
// compact-disc line's volume relative to its range; a mono line sets both channels; without a
// compact-disc line the player plays at full volume.
struct CdLineGain {
  uint32_t left = 65536;
  uint32_t right = 65536;
};
CdLineGain GetCdLineGain();

}  // namespace platform::mixer
