// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A count with its noun for messages: "1 track", "2 tracks", "0 tracks".

#include <cstddef>
#include <string>

namespace base {

inline std::string Counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace base
