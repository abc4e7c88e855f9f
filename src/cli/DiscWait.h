// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A command that reads a CD (toc, rip) waits for its drive as a burn does: while the drive says
// it is becoming ready (a disc just inserted, still spinning up) it says once a second on
// standard error that it waits, with the burn's own log line, and goes on as soon as the drive is
// ready. After kReadyLimit it gives up with the burn's "is not ready" line; Ctrl-C (or SIGTERM,
// SIGHUP) ends the wait at once. A drive without a disc is not waited for: the command's own read
// then says so.

#include <chrono>
#include <string>

#include "kit/DriveHandle.h"

namespace cli {

inline constexpr std::chrono::seconds kReadyLimit{60};

// Ok once `device` is ready or when it fails otherwise; the not-ready failure naming `drive`
// after the limit; cancelled when the user asked the command to stop.
kit::Status WaitUntilReady(kit::Device* device, const std::string& drive);

}  // namespace cli
