// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds the help viewer's table-of-contents parser with arbitrary sitemap text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ChmArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)platform::ParseSitemap(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
