// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A node of the directory tree of a disc image: a directory, or a file that refers to a file on
// disk. The caller owns the nodes' storage (the burn thread keeps them in fixed arrays); the
// kit's node operations fill them in and link them to their parents, and the file-node release
// closes the files they hold open.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/UniqueFd.h"

namespace kit {

// Produces a file's bytes from `offset` on into `out`: the bytes given (fewer only at the
// file's end), or -1 with `error` set.
using FileContentReader =
    std::function<int64_t(uint64_t offset, std::span<uint8_t> out, std::string* error)>;

struct UdfTreeItem {
  UdfTreeItem() = default;
  UdfTreeItem(const UdfTreeItem&) = delete;  // parents and children point at each other
  UdfTreeItem& operator=(const UdfTreeItem&) = delete;

  uint32_t identifier = 0;
  std::string name;  // upper-cased; empty for the root
  bool isDirectory = false;
  bool formatted = false;
  UdfTreeItem* parent = nullptr;
  std::vector<UdfTreeItem*> children;  // in the order of their creation

  // File nodes only: the file on disk, held open from node creation until release; or, for a
  // file that exists only as a stream, the reader of its bytes (path then empty, fd -1).
  std::string path;
  base::UniqueFd fd;
  FileContentReader read;
  uint64_t size_bytes = 0;
};

}  // namespace kit
