// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/VersionBlock.h"

#include <cstring>

#include "base/ByteOrder.h"
#include "platform/Utf16.h"

namespace platform {
namespace {

// Builds and reads a version block, a tree of nodes that each hold a length, a value length, a
// type, a zero-terminated UTF-16 key, a value and child nodes. BuildVersionBlock assembles
// BuildNode objects, which WriteNode turns into bytes recursively. QueryVersionValue goes the
// other way, following a backslash-separated path through the bytes with ParseNode.
// ReadFixedVersionInfo and VersionTextToUtf8 then decode a value found that way.
constexpr uint16_t kBinary = 0;
constexpr uint16_t kText = 1;
constexpr size_t kNodeHeader_bytes = 6;

// Rounds up to a multiple of 4: 10 becomes 12, and 12 stays.
constexpr size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

struct BuildNode {
  std::string key;
  uint16_t type = kText;
  std::vector<uint8_t> value;
  // Bytes for a binary node, 16-bit units including the terminator for a text node.
  uint16_t valueLength = 0;  // units as stored in the header
  std::vector<BuildNode> children;
};

void AppendText(std::vector<uint8_t>& out, std::string_view utf8) {
  for (char16_t unit : Utf8ToUtf16(utf8)) base::AppendLE16(out, unit);
  base::AppendLE16(out, 0);
}

// Aligns relative to the start of out, which matches Align4 in ParseNode because the root is
// written at offset 0.
void PadTo4(std::vector<uint8_t>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

// Writes one node and its children; false when a node outgrows its 16-bit length.
bool WriteNode(std::vector<uint8_t>& out, const BuildNode& node) {
  const size_t start = out.size();
  base::AppendLE16(out, 0);  // length, patched below
  base::AppendLE16(out, node.valueLength);
  base::AppendLE16(out, node.type);
  AppendText(out, node.key);
  PadTo4(out);
  out.insert(out.end(), node.value.begin(), node.value.end());
  for (const BuildNode& child : node.children) {
    // Padding goes before a child and not after it, so a child's length leaves out the filler up
    // to its next sibling and the reader has to align child->end itself.
    PadTo4(out);
    if (!WriteNode(out, child)) return false;
  }
  const size_t length = out.size() - start;
  // The node's bytes are already in out at this point; BuildVersionBlock discards them and returns
  // an empty vector.
  if (length > 0xFFFF) return false;
  base::PutLE16(&out[start], static_cast<uint16_t>(length));
  return true;
}

BuildNode TextNode(std::string key, std::string_view text) {
  BuildNode node{std::move(key), kText, {}, 0, {}};
  AppendText(node.value, text);
  // "1.0" counts as 4 units. A text too long for this cast also takes the node past 0xFFFF bytes,
  // so WriteNode refuses it.
  node.valueLength = static_cast<uint16_t>(node.value.size() / 2);
  return node;
}

std::string Hex4(uint16_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, v >>= 4) s[i] = kDigits[v & 0xF];
  return s;
}

struct NodeView {
  size_t end = 0;
  std::u16string key;
  uint16_t type = 0;
  size_t valueStart = 0;
  size_t value_bytes = 0;
  size_t childrenStart = 0;
};

// Parses the node at `start`, which must lie wholly before `limit`.
std::optional<NodeView> ParseNode(std::span<const uint8_t> b, size_t start, size_t limit) {
  if (start + kNodeHeader_bytes > limit) return std::nullopt;
  const size_t length = base::GetLE16(&b[start]);
  // Refusing lengths below the header size also keeps the sibling loop in QueryVersionValue
  // moving: a length of 0 would leave it at the same offset forever.
  if (length < kNodeHeader_bytes || start + length > limit) return std::nullopt;
  NodeView node;
  node.end = start + length;
  const uint16_t valueLength = base::GetLE16(&b[start + 2]);
  node.type = base::GetLE16(&b[start + 4]);
  size_t at = start + kNodeHeader_bytes;
  for (;; at += 2) {
    if (at + 2 > node.end) return std::nullopt;  // key without terminator
    const uint16_t unit = base::GetLE16(&b[at]);
    if (unit == 0) break;
    node.key.push_back(static_cast<char16_t>(unit));
  }
  node.value_bytes = node.type == kText ? size_t{valueLength} * 2 : valueLength;
  node.valueStart = Align4(at + 2);
  if (node.value_bytes == 0) {
    // A node may end right after its key, before the aligned start: with key "A" at offset 0 it
    // ends at 10, while Align4 gives 12. Pulling the start back keeps the empty value inside the
    // block.
    node.valueStart = std::min(node.valueStart, node.end);
  } else if (node.valueStart + node.value_bytes > node.end) {
    return std::nullopt;
  }
  // This can lie past node.end when there are no children; the loop in QueryVersionValue then does
  // not run.
  node.childrenStart = Align4(node.valueStart + node.value_bytes);
  return node;
}

bool KeyMatches(const std::u16string& key, std::string_view name) {
  const std::string key8 = Utf16ToUtf8(key);
  if (key8.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    // Folds ASCII letters only; other characters must match byte for byte.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(key8[i]) != lower(name[i])) return false;
  }
  return true;
}

}  // namespace

FixedVersionInfo MakeFixedVersionInfo(uint16_t major, uint16_t minor, uint16_t release,
                                      uint16_t build) {
  FixedVersionInfo f;
  f.signature = kFixedVersionSignature;
  f.structVersion = 0x00010000;
  // Version 1.2, release 3, build 4 gives 0x00010002 here and 0x00040003 below, with build in the
  // high half.
  f.fileVersionMS = f.productVersionMS = (uint32_t{major} << 16) | minor;
  f.fileVersionLS = f.productVersionLS = (uint32_t{build} << 16) | release;
  f.fileFlagsMask = 0x3F;
  f.fileType = 1;  // an application
  return f;
}

std::vector<uint8_t> BuildVersionBlock(const VersionBlockContents& contents) {
  BuildNode root{std::string(kVersionRootKey), kBinary, {}, 0, {}};
  const FixedVersionInfo& f = contents.fixed;
  for (uint32_t v : {f.signature, f.structVersion, f.fileVersionMS, f.fileVersionLS,
                     f.productVersionMS, f.productVersionLS, f.fileFlagsMask, f.fileFlags, f.fileOS,
                     f.fileType, f.fileSubtype, f.fileDateMS, f.fileDateLS}) {
    base::AppendLE32(root.value, v);
  }
  root.valueLength = static_cast<uint16_t>(root.value.size());

  // The table's key is the first translation with its low half in front: 0x04B00409 gives
  // "040904B0", and no translations give "00000000". All strings go into this one table, even when
  // several translations are listed.
  const uint32_t first = contents.translations.empty() ? 0 : contents.translations.front();
  BuildNode table{Hex4(static_cast<uint16_t>(first)) + Hex4(static_cast<uint16_t>(first >> 16)),
                  kText,
                  {},
                  0,
                  {}};
  for (const auto& [name, value] : contents.strings)
    table.children.push_back(TextNode(name, value));
  BuildNode stringInfo{"StringFileInfo", kText, {}, 0, {}};
  stringInfo.children.push_back(std::move(table));
  root.children.push_back(std::move(stringInfo));

  if (!contents.translations.empty()) {
    BuildNode var{"Translation", kBinary, {}, 0, {}};
    for (uint32_t t : contents.translations) base::AppendLE32(var.value, t);
    var.valueLength = static_cast<uint16_t>(var.value.size());
    BuildNode varInfo{"VarFileInfo", kText, {}, 0, {}};
    varInfo.children.push_back(std::move(var));
    root.children.push_back(std::move(varInfo));
  }

  std::vector<uint8_t> out;
  if (!WriteNode(out, root)) return {};
  return out;
}

std::optional<VersionValue> QueryVersionValue(std::span<const uint8_t> block,
                                              std::string_view path) {
  std::optional<NodeView> node = ParseNode(block, 0, block.size());
  if (!node) return std::nullopt;
  // Leading, repeated and trailing backslashes are skipped, so an empty path or a lone backslash
  // yields the root's own value.
  size_t pos = 0;
  while (pos < path.size()) {
    if (path[pos] == '\\') {
      ++pos;
      continue;
    }
    const size_t stop = std::min(path.find('\\', pos), path.size());
    const std::string_view name = path.substr(pos, stop - pos);
    pos = stop;
    std::optional<NodeView> found;
    for (size_t at = node->childrenStart; at + kNodeHeader_bytes <= node->end;) {
      std::optional<NodeView> child = ParseNode(block, at, node->end);
      // One malformed child ends the whole query, because its length is needed to find the next
      // sibling.
      if (!child) return std::nullopt;
      if (KeyMatches(child->key, name)) {
        found = std::move(child);
        break;
      }
      at = Align4(child->end);
    }
    if (!found) return std::nullopt;
    node = std::move(found);
  }
  return VersionValue{block.subspan(node->valueStart, node->value_bytes), node->type == kText};
}

std::optional<FixedVersionInfo> ReadFixedVersionInfo(std::span<const uint8_t> value) {
  if (value.size() < kFixedVersionInfo_bytes) return std::nullopt;
  // The values are read in the order BuildVersionBlock writes them, and the positional initialiser
  // below needs the struct's fields declared in that same order.
  uint32_t v[13];
  for (size_t i = 0; i < 13; ++i) v[i] = base::GetLE32(&value[i * 4]);
  return FixedVersionInfo{v[0], v[1], v[2], v[3],  v[4],  v[5], v[6],
                          v[7], v[8], v[9], v[10], v[11], v[12]};
}

std::string VersionTextToUtf8(const VersionValue& value) {
  std::u16string units;
  // Stops at the first zero unit or when fewer than two bytes remain, so a missing terminator or
  // an odd last byte does no harm.
  for (size_t at = 0; at + 2 <= value.bytes.size(); at += 2) {
    const uint16_t unit = base::GetLE16(&value.bytes[at]);
    if (unit == 0) break;
    units.push_back(static_cast<char16_t>(unit));
  }
  return Utf16ToUtf8(units);
}

}  // namespace platform
