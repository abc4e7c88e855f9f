// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our stand-in for the shell's execute operation: the verb "open" opens a URL, a "mailto:"
// address or a file with the desktop's handler for it (QDesktopServices). Tests install a
// handler that records the requests instead.

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

inline constexpr int kSwShowNormal = 1;

struct ShellExecuteInfo {
  uint32_t size = sizeof(ShellExecuteInfo);
  void* owner = nullptr;  // the requesting window (a QWidget*), or null
  std::string verb;       // only "open" is known
  std::string file;       // URL, address or path
  int show = 0;
  // Out: greater than 32 when the target was handed to its handler.
  intptr_t instance = 0;
};

inline constexpr intptr_t kShellOpened = 42;
inline constexpr intptr_t kShellNoAssociation = 31;
inline constexpr intptr_t kShellFileNotFound = 2;

// True when the request was carried out; fills `instance` either way.
bool ShellExecuteEx(ShellExecuteInfo* info);

using ShellHandler = std::function<bool(ShellExecuteInfo&)>;
// Installs a handler (null restores the desktop's) and returns the one it replaces.
ShellHandler SetShellHandler(ShellHandler handler);

}  // namespace platform
