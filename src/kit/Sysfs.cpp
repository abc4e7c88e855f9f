// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/Sysfs.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace kit {

namespace fs = std::filesystem;

namespace {

// A sysfs attribute's text without its closing newline; INQUIRY's blank padding is kept.
std::optional<std::string> ReadAttribute(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
  return text;
}

// Accepts only text that is a decimal number from end to end: blanks, signs, trailing characters,
// an empty string or a value too large for unsigned all give nullopt.
std::optional<unsigned> ParseNumber(std::string_view text) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Tries the resolved directory name first, then the class entries. Filesystem errors go into `ec`
// instead of being thrown, and a directory that cannot be opened simply yields no entries.
std::optional<DriveAddress> AddressOf(const fs::path& deviceDir) {
  std::error_code ec;
  // The device link points at the SCSI device's directory, named host:channel:target:lun.
  const fs::path target = fs::canonical(deviceDir, ec);
  if (!ec) {
    if (auto a = ParseScsiAddress(target.filename().string())) return a;
  }
  // Otherwise its scsi_device class entry carries the same name.
  for (const auto& entry : fs::directory_iterator(deviceDir / "scsi_device", ec)) {
    if (auto a = ParseScsiAddress(entry.path().filename().string())) return a;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DriveAddress> ParseScsiAddress(const std::string& text) {
  unsigned parts[4];
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    // The first three parts end at a colon and the fourth takes all the rest. So "1:0:2:0:7"
    // leaves "0:7" for the last part, which ParseNumber refuses, and "1:0:2" fails for want of a
    // third colon.
    const std::size_t colon = i < 3 ? text.find(':', at) : text.size();
    if (colon == std::string::npos) return std::nullopt;
    auto n = ParseNumber(std::string_view(text).substr(at, colon - at));
    // Each part has to fit the 8-bit fields of DriveAddress; without the limit the casts below
    // would turn 256 into 0.
    if (!n || *n > 255) return std::nullopt;
    parts[i] = *n;
    at = colon + 1;
  }
  return DriveAddress{static_cast<std::uint8_t>(parts[0]), static_cast<std::uint8_t>(parts[1]),
                      static_cast<std::uint8_t>(parts[2]), static_cast<std::uint8_t>(parts[3])};
}

std::vector<DriveDescriptor> FindOpticalDrives(const std::string& root) {
  std::vector<std::pair<unsigned, DriveDescriptor>> found;
  // An empty root would make the path below relative to the working directory.
  if (root.empty()) return {};
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(root) / "class" / "block", ec)) {
    const std::string name = entry.path().filename().string();
    // At least one character must follow "sr"; ParseNumber then rejects names whose remainder is
    // not a number.
    if (name.size() < 3 || name.compare(0, 2, "sr") != 0) continue;
    auto index = ParseNumber(std::string_view(name).substr(2));
    if (!index) continue;
    const fs::path device = entry.path() / "device";
    auto type = ReadAttribute(device / "type");
    // An empty optional compares unequal to 5, so an unparsable type is skipped like a wrong one.
    if (!type || ParseNumber(*type) != 5u) continue;
    auto address = AddressOf(device);
    if (!address) continue;
    DriveDescriptor d;
    d.kind = DriveKind::Optical;
    d.address = *address;
    d.path = "/dev/" + name;
    // A missing identification attribute becomes an empty string and does not exclude the drive.
    // The widths 8, 16 and 4 are those of the INQUIRY fields.
    d.vendor = InquiryField(ReadAttribute(device / "vendor").value_or(""), 8);
    d.product = InquiryField(ReadAttribute(device / "model").value_or(""), 16);
    d.revision = InquiryField(ReadAttribute(device / "rev").value_or(""), 4);
    found.emplace_back(*index, std::move(d));
  }
  // Directory iteration has no defined order, and sorting by number rather than name puts sr2
  // before sr10.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<DriveDescriptor> drives;
  for (auto& [index, d] : found) drives.push_back(std::move(d));
  return drives;
}

}  // namespace kit
