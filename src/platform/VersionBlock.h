// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program file's version block: a tree of nodes laid out like a Windows version resource
// (VS_VERSIONINFO), so the reader keeps its query paths ("\", "\VarFileInfo\Translation",
// "\StringFileInfo\040904B0\Comments"). The build writes one into every program file
// (see FileVersionInfo.h); this header builds and queries such blocks.
//
// Node layout, all little-endian, every node starting on a 32-bit boundary:
//   u16 length        bytes of the whole node, children included
//   u16 value length  bytes for a binary value, UTF-16 units (with the terminator) for text
//   u16 type          0 binary, 1 text
//   UTF-16 key, zero-terminated, padded to 32 bits
//   value, padded to 32 bits
//   children

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

inline constexpr uint32_t kFixedVersionSignature = 0xFEEF04BD;
inline constexpr std::string_view kVersionRootKey = "VS_VERSION_INFO";

// The fixed part of the block (the root node's value), 52 bytes.
struct FixedVersionInfo {
  uint32_t signature = 0;
  uint32_t structVersion = 0;
  uint32_t fileVersionMS = 0;
  uint32_t fileVersionLS = 0;
  uint32_t productVersionMS = 0;
  uint32_t productVersionLS = 0;
  uint32_t fileFlagsMask = 0;
  uint32_t fileFlags = 0;
  uint32_t fileOS = 0;
  uint32_t fileType = 0;
  uint32_t fileSubtype = 0;
  uint32_t fileDateMS = 0;
  uint32_t fileDateLS = 0;
};
inline constexpr size_t kFixedVersionInfo_bytes = 13 * 4;

// A translation entry: language id in the low half, code page in the high half.
constexpr uint32_t MakeTranslation(uint16_t language, uint16_t codePage) {
  return uint32_t{language} | (uint32_t{codePage} << 16);
}
inline constexpr uint32_t kEnglishUnicode = MakeTranslation(0x0409, 0x04B0);

struct VersionBlockContents {
  FixedVersionInfo fixed;
  // The translation table; the string table is keyed by the first entry ("%04X%04X" of its
  // language and code page). An empty table writes no VarFileInfo node at all.
  std::vector<uint32_t> translations{kEnglishUnicode};
  // Name and value (UTF-8) of each string of the string table, in order.
  std::vector<std::pair<std::string, std::string>> strings;
};

// A fixed block with the signature set and the product and file versions filled in. The build
// number goes into the high word of the least significant half and the release into its low
// word, so the About box reads them back as major.minor.release.build.
FixedVersionInfo MakeFixedVersionInfo(uint16_t major, uint16_t minor, uint16_t release,
                                      uint16_t build);

std::vector<uint8_t> BuildVersionBlock(const VersionBlockContents& contents);

struct VersionValue {
  std::span<const uint8_t> bytes;  // the value as stored (text: UTF-16LE with its terminator)
  bool text = false;
};

// Looks a value up by its path: "\" is the root's value (the fixed block), "\A\B" the value
// of child B of child A. Keys compare without regard to ASCII case, as the original reader
// did. Returns nothing for a path that does not exist or a block that is malformed.
std::optional<VersionValue> QueryVersionValue(std::span<const uint8_t> block,
                                              std::string_view path);

// The fixed block read from a root value; nothing when the value is too short.
std::optional<FixedVersionInfo> ReadFixedVersionInfo(std::span<const uint8_t> value);

// A text value converted to UTF-8, without its terminator.
std::string VersionTextToUtf8(const VersionValue& value);

}  // namespace platform
