// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The open descriptions of the simulated device nodes, as the kernel counts opens of a device:
// each open() of /dev/srN opens the drive's state file through a link of its own
// (DIR/opens/srN.PID.SEQ, removed at once), so that every descriptor that refers to that open,
// in whatever process it was duplicated or inherited into, shows the same name under
// /proc/PID/fd, and opens can be counted from what the processes hold, not from what they
// told us. A process that ends without closing its descriptors closes them as the kernel does.

#include <string>

namespace simdrive {

// Opens drive `index`'s state file as a new open description; the descriptor, or -1 with errno.
// `openFile` is the C library's open(), as the preloaded library cannot call its own.
int OpenDescription(const std::string& dir, int index, int flags,
                    int (*openFile)(const char*, int, ...));

// How many open descriptions of drive `index` some process of this machine holds.
int CountDescriptions(const std::string& dir, int index);

}  // namespace simdrive
