// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/StarBurnUdf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "base/InputFile.h"
#include "kit/udf/UdfFormat.h"

namespace {

// Upper-cases `name` and checks that it is an identifier both views can carry: ISO 9660 level 2
// d-characters, with one '.' for a file.
bool NormaliseName(const char* name, bool file, std::string* out) {
  // Every check runs on a local copy and `*out` is written only on success, so a refused name
  // leaves the caller's string as it was.
  if (name == nullptr) return false;
  std::string s(name);
  if (s.empty() || s.size() > kit::udf::kMaxNameChars) return false;
  int dots = 0;
  for (char& c : s) {
    // The cast to unsigned char matters because std::toupper is undefined for negative values,
    // which a plain char holding a byte above 127 can have.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c == '.') {
      ++dots;
    } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
      return false;
    }
  }
  // A directory may have no dot and a file at most one, never in front: "AUDIO_PP.IFO" passes as a
  // file, while "A.B.C" and ".IFO" fail.
  if (dots > (file ? 1 : 0) || s.front() == '.') return false;
  *out = std::move(s);
  return true;
}

// Returns a node to the unformatted state that the create functions demand. It drops the node's
// own parent pointer but does not touch the parent's child list, so a linked node has to go
// through Unlink first.
void ResetNode(kit::UdfTreeItem* node) {
  node->fd.reset();
  node->identifier = 0;
  node->name.clear();
  node->isDirectory = false;
  node->formatted = false;
  node->parent = nullptr;
  node->children.clear();
  node->path.clear();
  node->read = nullptr;
  node->size_bytes = 0;
}

// Removes the node from its parent's list and keeps the order of the remaining siblings.
// node->parent itself stays set until ResetNode clears it.
void Unlink(kit::UdfTreeItem* node) {
  if (node->parent == nullptr) return;
  auto& siblings = node->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
}

// Requiring an unformatted node keeps it from being linked into two directories, and requiring a
// formatted parent means the tree is built from the root downwards.
bool Attachable(const kit::UdfTreeItem* node, const kit::UdfTreeItem* parent) {
  return node != nullptr && !node->formatted && parent != nullptr && parent != node &&
         parent->formatted && parent->isDirectory;
}

}  // namespace

// All checks come before the first write, so a result of 1 leaves both node and parent unchanged.
// The tree holds plain pointers to caller-owned nodes, which must therefore stay at their
// addresses while linked.
int StarBurn_UdfTree_CreateDirectoryNode(kit::UdfTreeItem* node, uint32_t identifier,
                                         const char* name, kit::UdfTreeItem* parent) {
  if (node == nullptr || node->formatted) return 1;
  std::string upper;
  if (parent == nullptr) {
    if (name != nullptr && name[0] != '\0') return 1;  // only the root has no parent, and no name
  } else if (!Attachable(node, parent) || !NormaliseName(name, false, &upper)) {
    return 1;
  }
  ResetNode(node);
  node->identifier = identifier;
  node->name = upper;
  node->isDirectory = true;
  node->formatted = true;
  node->parent = parent;
  if (parent != nullptr) parent->children.push_back(node);
  return 0;
}

int StarBurn_UdfTree_CreateFileNode(kit::UdfTreeItem* node, uint32_t identifier, const char* name,
                                    const char* fullPath, kit::UdfTreeItem* parent) {
  std::string upper;
  if (!Attachable(node, parent) || !NormaliseName(name, true, &upper) || fullPath == nullptr)
    return 1;
  // Only a regular file, opened without waiting: a FIFO in the file set would hang the image.
  base::InputFile input = base::OpenInputFile(fullPath);
  if (!input) return 1;
  struct stat st {};
  // The size is taken from the open descriptor rather than the path, so it belongs to the very
  // file the node will hold. Failing here still closes the file through `input` and leaves the
  // node untouched.
  if (::fstat(input.fd.get(), &st) != 0) return 1;
  // Ownership leaves `input` here and passes to the node at fd.reset below; otherwise the file
  // would be closed on return.
  const int fd = input.fd.release();
  ResetNode(node);
  node->identifier = identifier;
  node->name = upper;
  node->formatted = true;
  node->parent = parent;
  node->path = fullPath;
  node->fd.reset(fd);
  node->size_bytes = static_cast<uint64_t>(st.st_size);
  parent->children.push_back(node);
  return 0;
}

// Works like the file variant but opens nothing: the node gets a reader instead of a descriptor
// and path, and the size is the caller's word, not checked here.
int StarBurn_UdfTree_CreateStreamFileNode(kit::UdfTreeItem* node, uint32_t identifier,
                                          const char* name, uint64_t size_bytes,
                                          kit::FileContentReader read, kit::UdfTreeItem* parent) {
  std::string upper;
  if (!Attachable(node, parent) || !NormaliseName(name, true, &upper) || !read) return 1;
  ResetNode(node);
  node->identifier = identifier;
  node->name = upper;
  node->formatted = true;
  node->parent = parent;
  node->read = std::move(read);
  node->size_bytes = size_bytes;
  parent->children.push_back(node);
  return 0;
}

int StarBurn_UdfImage_Build(kit::UdfTreeItem* root, kit::UdfTreeItem* videoTs,
                            kit::UdfTreeItem* audioTs, kit::UdfImage** image, char* exceptionText,
                            uint32_t exceptionText_bytes, const char* volumeLabel,
                            std::time_t recordingTime) {
  std::string error;
  // Cleared before the argument check, so the caller sees null after a missing argument too.
  if (image != nullptr) *image = nullptr;
  if (root == nullptr || videoTs == nullptr || audioTs == nullptr || image == nullptr ||
      volumeLabel == nullptr) {
    error = "missing argument";
  } else {
    kit::udf::ImageOptions options;
    options.volumeLabel = volumeLabel;
    options.recordingTime = recordingTime;
    *image = kit::udf::UdfImage::Build(*root, *videoTs, *audioTs, options, &error).release();
  }
  // Success is judged by the image pointer alone, not by whether `error` holds text.
  if (image != nullptr && *image != nullptr) return 0;
  if (exceptionText != nullptr && exceptionText_bytes > 0) {
    // Long text is cut to leave room for the terminator: with an 8-byte buffer, "missing argument"
    // becomes "missing". The test for a size above 0 keeps the subtraction from wrapping.
    const size_t n = std::min<size_t>(error.size(), exceptionText_bytes - 1);
    std::memcpy(exceptionText, error.data(), n);
    exceptionText[n] = '\0';
  }
  return 1;
}

void StarBurn_UdfTree_ReleaseFileNodes(kit::UdfTreeItem* nodes, uint32_t count) {
  if (nodes == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    kit::UdfTreeItem* node = &nodes[i];
    // Skipping unformatted nodes makes a second call over the same array harmless, and directories
    // are left to StarBurn_UdfImage_Release.
    if (!node->formatted || node->isDirectory) continue;
    // Unlinking needs the parent pointer that ResetNode clears, so it has to come first.
    Unlink(node);
    ResetNode(node);
  }
}

void StarBurn_UdfImage_Release(kit::UdfTreeItem* root, kit::UdfImage* image) {
  // A null image is fine for delete, so the tree can also be released after a failed build.
  delete image;
  if (root == nullptr || !root->formatted) return;
  // Unformat the directories depth first; file nodes still linked are only unlinked, since their
  // storage and release belong to the caller's file-node array.
  std::vector<kit::UdfTreeItem*> stack{root};
  std::vector<kit::UdfTreeItem*> dirs;
  while (!stack.empty()) {
    kit::UdfTreeItem* dir = stack.back();
    stack.pop_back();
    dirs.push_back(dir);
    for (kit::UdfTreeItem* child : dir->children) {
      if (child->isDirectory) {
        stack.push_back(child);
      } else {
        // With no parent, a later StarBurn_UdfTree_ReleaseFileNodes skips the unlinking and never
        // reaches into a directory that is already unformatted.
        child->parent = nullptr;
      }
    }
  }
  // ResetNode empties the child lists, so it waits until the walk has read them all.
  for (kit::UdfTreeItem* dir : dirs) ResetNode(dir);
}
