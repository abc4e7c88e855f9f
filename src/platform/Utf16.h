// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 <-> UTF-16 conversion for the version block's text. Malformed input becomes U+FFFD.

#include <string>
#include <string_view>

namespace platform {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The longest prefix of `utf8` of at most `max_bytes` bytes that does not cut a character.
size_t Utf8PrefixLength(std::string_view utf8, size_t max_bytes);

}  // namespace platform
