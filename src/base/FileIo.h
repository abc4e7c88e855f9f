// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole reads and writes on a file descriptor: the system may move fewer bytes than asked, or
// be interrupted by a signal, and every caller wants all of them or a reason.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace base {

// Writes all `size` bytes at `bytes`, going on after interrupted and partial writes. False with
// errno set when it cannot; a write that takes no byte and names no error counts as EIO, so
// that a failure is never reported as "Success" and the loop always ends.
bool WriteAll(int fd, const void* bytes, std::size_t size);

// Reads up to `size` bytes into `into` (from `offset` on for ReadAllAt), going on after
// interrupted and partial reads: the bytes read, fewer only at the file's end or on an error
// (errno set then, 0 at the end).
std::size_t ReadAll(int fd, void* into, std::size_t size);
std::size_t ReadAllAt(int fd, void* into, std::size_t size, std::uint64_t offset);

}  // namespace base
