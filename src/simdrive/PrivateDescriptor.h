// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The descriptors the simulation keeps open inside the programs it runs (the command log, a
// drive's BIN or backing file) live at high numbers: a program picks low numbers itself (a
// shell's `exec 3<FILE`, a dup2 onto a number it chose) and would otherwise replace one of them
// unknowingly, so that the simulation wrote its log into, or read its medium from, the
// program's file.

namespace simdrive {

// `fd` moved to a high number (close-on-exec), the original closed; `fd` itself when it cannot
// move (or is -1).
int MakePrivateDescriptor(int fd);

}  // namespace simdrive
