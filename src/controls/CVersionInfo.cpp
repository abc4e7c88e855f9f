// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/CVersionInfo.h"

#include <cstdio>
#include <cstring>

#include "platform/FileVersionInfo.h"
#include "platform/Utf16.h"

namespace {
// Room of the query path, terminator included.
constexpr size_t kQueryPathChars = 256;
}  // namespace

// m_translations points into m_data, so the two must be reset together.
void CVersionInfo::Clear() {
  m_fixed = {};
  m_data.clear();
  m_translations = nullptr;
  m_translationIndex = 0;
  m_translationCount = 0;
  m_valid = false;
}

bool CVersionInfo::Open(const char* path) {
  if (path == nullptr) return false;
  Clear();
  if (auto data = platform::ReadFileVersionBlock(path); data && !data->empty()) {
    m_data = std::move(*data);
    if (auto root = platform::QueryVersionValue(m_data, "\\")) {
      if (auto fixed = platform::ReadFixedVersionInfo(root->bytes)) m_fixed = *fixed;
      // A block counts as valid only if its fixed part carries the expected signature; otherwise
      // m_fixed stays zeroed or is cleared again below.
      m_valid = m_fixed.signature == platform::kFixedVersionSignature;
    }
    if (m_valid) {
      if (auto table = platform::QueryVersionValue(m_data, "\\VarFileInfo\\Translation")) {
        m_translations = table->bytes.data();
        // Each entry takes 4 bytes, so 8 bytes give 2 entries; an incomplete one at the end is not
        // counted.
        m_translationCount = static_cast<uint32_t>(table->bytes.size() / 4);
      }
      if (m_translations != nullptr) return true;
    }
  }
  Clear();
  return false;
}

bool CVersionInfo::QueryString(const char* name, char* buffer, int size) const {
  if (!m_valid || name == nullptr || (buffer != nullptr && size <= 0)) return false;
  if (buffer != nullptr) std::memset(buffer, 0, static_cast<size_t>(size));

  uint16_t language = 0, codePage = 0;
  if (m_translationCount > m_translationIndex) {
    const uint8_t* entry = m_translations + 4 * m_translationIndex;
    language = static_cast<uint16_t>(entry[0] | (entry[1] << 8));
    codePage = static_cast<uint16_t>(entry[2] | (entry[3] << 8));
  }
  char path[kQueryPathChars];
  const int n =
      std::snprintf(path, sizeof path, "\\StringFileInfo\\%04X%04X\\%s", language, codePage, name);
  // snprintf returns the length the whole path needs, so a path that was cut off is refused
  // instead of looked up.
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return false;

  const auto value = platform::QueryVersionValue(m_data, path);
  if (!value) return false;
  if (buffer != nullptr) {
    const std::string text = platform::VersionTextToUtf8(*value);
    // The last byte stays zero from the memset and ends the string; with size 1 the result is an
    // empty string.
    const size_t length = platform::Utf8PrefixLength(text, static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), length);
  }
  return true;
}
