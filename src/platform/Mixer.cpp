// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Mixer.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace platform::mixer {
namespace {

// Keeps a software mixer in one process-wide State: the installed layouts, the open handles and
// the volume values, which are stored in the layouts themselves. Callers open a device, find a
// line by index or a control by line id, then read or set values. Pointers into the layouts are
// used only while the mutex is held, since InstallLayout can replace them. The CD line functions
// need no handle and read the same values, so a volume set through SetControlValues shows in the
// next GetCdLineGain.
struct State {
  std::mutex mutex;
  std::vector<DeviceLayout> devices = DefaultLayout();
  std::map<Handle, uint32_t> open;  // handle -> device index
  Handle next = 1;
};

State& S() {
  static State state;
  return state;
}

// Line ids: destination d is (d + 1) << 16, its source s is ((d + 1) << 16) | (s + 1).
// A line's volume control has the line's id.
uint32_t DestinationLineId(uint32_t d) { return (d + 1) << 16; }
// A low half of 0 marks the destination itself: destination 0 has id 0x10000 and its second source
// 0x10002.
uint32_t SourceLineId(uint32_t d, uint32_t s) { return DestinationLineId(d) | (s + 1); }

// Leaves each source with exactly one value per channel, dropping surplus ones. ValueSource relies
// on this, as it checks a channel count against src->channels and not against the size of values.
void Normalise(std::vector<DeviceLayout>& devices) {
  for (auto& dev : devices)
    for (auto& dst : dev.destinations)
      for (auto& src : dst.sources) src.values.resize(src.channels, src.maximum);
}

// Finds the device of an open handle; the caller holds the mutex.
DeviceLayout* DeviceOf(State& s, Handle handle) {
  auto it = s.open.find(handle);
  if (it == s.open.end() || it->second >= s.devices.size()) return nullptr;
  return &s.devices[it->second];
}

SourceLayout* SourceOfControl(DeviceLayout& dev, uint32_t controlId) {
  // Undoes the line id: 0x10002 gives d = 0 and src = 1. An id below 0x10000 wraps d to
  // 0xffffffff, which the range test then rejects, and a low half of 0 names a destination, which
  // has no volume control here.
  uint32_t d = (controlId >> 16) - 1, src = (controlId & 0xffff) - 1;
  if ((controlId & 0xffff) == 0 || d >= dev.destinations.size()) return nullptr;
  auto& dst = dev.destinations[d];
  if (src >= dst.sources.size() || !dst.sources[src].hasVolume) return nullptr;
  return &dst.sources[src];
}

}  // namespace

std::vector<DeviceLayout> DefaultLayout() {
  SourceLayout wave;
  wave.name = "Wave";
  wave.componentType = kComponentTypeSrcWaveOut;
  SourceLayout cd;
  cd.name = "CD Audio";
  DestinationLayout speakers;
  speakers.name = "Speakers";
  speakers.sources = {wave, cd};
  DeviceLayout device;
  device.name = "Merivox mixer";
  device.destinations = {speakers};
  std::vector<DeviceLayout> devices{device};
  // The sources were given no values, so this call is what sets both lines to full volume, 65535
  // per channel.
  Normalise(devices);
  return devices;
}

void InstallLayout(std::vector<DeviceLayout> devices) {
  Normalise(devices);
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.devices = std::move(devices);
  // A handle maps to a device index, which could name a different device in the new layout. next
  // is not reset, so later Open calls do not reuse the old numbers.
  s.open.clear();
}

uint32_t GetNumDevices() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return static_cast<uint32_t>(s.devices.size());
}

Result Open(uint32_t device, Handle* handle) {
  if (!handle) return kMixerErrInvalidParameter;
  auto& s = S();
  std::lock_guard lock(s.mutex);
  *handle = 0;
  // The handle is already 0 here, so a caller that ignores the error holds a number that later
  // calls reject.
  if (device >= s.devices.size()) return kMixerErrBadDevice;
  *handle = s.next++;
  s.open[*handle] = device;
  return kMixerOk;
}

Result Close(Handle handle) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.open.erase(handle) ? kMixerOk : kMixerErrInvalidHandle;
}

Result GetDeviceCaps(Handle handle, DeviceCaps* caps) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  DeviceLayout* dev = DeviceOf(s, handle);
  if (!dev) return kMixerErrInvalidHandle;
  if (!caps) return kMixerErrInvalidParameter;
  caps->name = dev->name;
  caps->destinations = static_cast<uint32_t>(dev->destinations.size());
  return kMixerOk;
}

Result GetLineInfoByDestination(Handle handle, uint32_t destination, LineInfo* line) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  DeviceLayout* dev = DeviceOf(s, handle);
  if (!dev) return kMixerErrInvalidHandle;
  if (!line) return kMixerErrInvalidParameter;
  if (destination >= dev->destinations.size()) return kMixerErrInvalidLine;
  // controls is left at its default of 0, because volume controls exist on sources only.
  const auto& dst = dev->destinations[destination];
  *line = LineInfo{.destination = destination,
                   .lineId = DestinationLineId(destination),
                   .componentType = dst.componentType,
                   .channels = dst.channels,
                   .connections = static_cast<uint32_t>(dst.sources.size()),
                   .name = dst.name};
  return kMixerOk;
}

Result GetLineInfoBySource(Handle handle, uint32_t destination, uint32_t source, LineInfo* line) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  DeviceLayout* dev = DeviceOf(s, handle);
  if (!dev) return kMixerErrInvalidHandle;
  if (!line) return kMixerErrInvalidParameter;
  if (destination >= dev->destinations.size()) return kMixerErrInvalidLine;
  const auto& dst = dev->destinations[destination];
  if (source >= dst.sources.size()) return kMixerErrInvalidLine;
  const auto& src = dst.sources[source];
  *line = LineInfo{.destination = destination,
                   .source = source,
                   .lineId = SourceLineId(destination, source),
                   .componentType = src.componentType,
                   .channels = src.channels,
                   .controls = src.hasVolume ? 1u : 0u,
                   .name = src.name};
  return kMixerOk;
}

Result GetLineControlByType(Handle handle, uint32_t lineId, uint32_t controlType,
                            ControlInfo* control) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  DeviceLayout* dev = DeviceOf(s, handle);
  if (!dev) return kMixerErrInvalidHandle;
  if (!control) return kMixerErrInvalidParameter;
  if (controlType != kControlTypeVolume) return kMixerErrInvalidControl;
  // A volume control shares its line's id, so the line id can be looked up as a control id. A
  // destination's id and a source without volume both end in kMixerErrInvalidLine.
  SourceLayout* src = SourceOfControl(*dev, lineId);
  if (!src) return kMixerErrInvalidLine;
  *control = ControlInfo{.controlId = lineId,
                         .controlType = kControlTypeVolume,
                         .minimum = src->minimum,
                         .maximum = src->maximum,
                         .multipleItems = 0};
  return kMixerOk;
}

// The source whose control a value call names, after the checks both value calls make; the
// caller holds the state's lock.
namespace {
Result ValueSource(Handle handle, uint32_t controlId, uint32_t channels, uint32_t multipleItems,
                   const void* values, SourceLayout** source) {
  DeviceLayout* dev = DeviceOf(S(), handle);
  if (!dev) return kMixerErrInvalidHandle;
  SourceLayout* src = SourceOfControl(*dev, controlId);
  if (!src) return kMixerErrInvalidControl;
  // Fewer channels than the line has are accepted: on a stereo line, a count of 1 reads or writes
  // the first value alone.
  if (!values || multipleItems != 0 || channels == 0 || channels > src->channels)
    return kMixerErrInvalidParameter;
  // Tested last, so a failing line still reports a bad handle, control or argument as such.
  if (src->failing) return kMixerErrFailed;
  *source = src;
  return kMixerOk;
}
}  // namespace

Result GetControlValues(Handle handle, uint32_t controlId, uint32_t channels,
                        uint32_t multipleItems, uint32_t* values) {
  // Held until the values are copied, because src points into the layout.
  std::lock_guard lock(S().mutex);
  SourceLayout* src = nullptr;
  if (Result r = ValueSource(handle, controlId, channels, multipleItems, values, &src);
      r != kMixerOk)
    return r;
  std::copy_n(src->values.begin(), channels, values);
  return kMixerOk;
}

Result SetControlValues(Handle handle, uint32_t controlId, uint32_t channels,
                        uint32_t multipleItems, const uint32_t* values) {
  std::lock_guard lock(S().mutex);
  SourceLayout* src = nullptr;
  if (Result r = ValueSource(handle, controlId, channels, multipleItems, values, &src);
      r != kMixerOk)
    return r;
  // Values out of range are clamped, not refused: 70000 on a default line is stored as 65535.
  // Channels beyond the given count keep their old value.
  for (uint32_t c = 0; c < channels; ++c)
    src->values[c] = std::clamp(values[c], src->minimum, src->maximum);
  return kMixerOk;
}

namespace {
// The player's line, found as the grab page finds it; the caller holds the mutex.
const SourceLayout* CdLine(const State& s) {
  if (s.devices.empty()) return nullptr;
  for (const auto& dst : s.devices[0].destinations) {
    if (dst.componentType != kComponentTypeDstSpeakers) continue;
    // The first compact-disc source decides: when it has no volume the result is null, even if a
    // later source has one.
    for (const auto& src : dst.sources)
      if (src.componentType == kComponentTypeSrcCompactDisc) return src.hasVolume ? &src : nullptr;
    return nullptr;
  }
  return nullptr;
}
}  // namespace

std::vector<uint32_t> CdLineVolume() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  const SourceLayout* line = CdLine(s);
  return line ? line->values : std::vector<uint32_t>{};
}

CdLineGain GetCdLineGain() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  const SourceLayout* line = CdLine(s);
  // Returns the default gains, so samples stay unchanged without a line or a usable range. This
  // also keeps span from being zero in the division below.
  if (!line || line->values.empty() || line->maximum <= line->minimum) return {};
  auto gain = [line](uint32_t v) {
    // The product is computed in 64 bits, as a range wider than 16 bits would overflow 32. With
    // 0..65535, a volume of 65535 gives exactly 65536 and 32768 gives 32768 (rounded down from
    // 32768.5).
    uint64_t span = line->maximum - line->minimum;
    return static_cast<uint32_t>(
        (uint64_t{std::clamp(v, line->minimum, line->maximum)} - line->minimum) * 65536 / span);
  };
  uint32_t left = gain(line->values[0]);
  uint32_t right = line->values.size() > 1 ? gain(line->values[1]) : left;
  return {left, right};
}

}  // namespace platform::mixer
