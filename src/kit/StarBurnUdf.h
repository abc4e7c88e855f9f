// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kit's disc-image operations: the nodes of an image's directory tree, the UDF image built
// from them, and their release. Result 0 means success, as for every kit operation.
//
//   UdfTreeItem root, videoTs, audioTs, files[100];
//   StarBurn_UdfTree_CreateDirectoryNode(&root, 1, "", nullptr);
//   StarBurn_UdfTree_CreateDirectoryNode(&videoTs, 2, "VIDEO_TS", &root);
//   StarBurn_UdfTree_CreateDirectoryNode(&audioTs, 3, "AUDIO_TS", &root);
//   StarBurn_UdfTree_CreateFileNode(&files[0], 4, "AUDIO_PP.IFO", ".../AUDIO_PP.IFO", &audioTs);
//   StarBurn_UdfImage_Build(&root, &videoTs, &audioTs, &image, nullptr, 0, "MERIVOX_DVDA_1");
//   ... write the image ...
//   StarBurn_UdfTree_ReleaseFileNodes(files, 100);
//   StarBurn_UdfImage_Release(&root, image);

#include <cstdint>
#include <ctime>

#include "kit/udf/UdfImage.h"
#include "kit/udf/UdfTree.h"

namespace kit {
using UdfImage = udf::UdfImage;
}

// Formats `node` as a directory named `name` (upper-cased; empty for the root, which has no
// parent) and appends it to `parent`'s children. Names are 1 to 30 of A-Z, 0-9 and '_'.
int StarBurn_UdfTree_CreateDirectoryNode(kit::UdfTreeItem* node, uint32_t identifier,
                                         const char* name, kit::UdfTreeItem* parent);

// Formats `node` as the file `name` (upper-cased; as for directories, plus one '.') that refers
// to the file at `fullPath`, which it opens and holds open until the node is released.
int StarBurn_UdfTree_CreateFileNode(kit::UdfTreeItem* node, uint32_t identifier, const char* name,
                                    const char* fullPath, kit::UdfTreeItem* parent);

// Formats `node` as the file `name` (as for CreateFileNode) of `size_bytes` bytes that `read`
// produces while the image is read: a file that is never stored. The image reads it front to
// back, once, in the order of the file data.
int StarBurn_UdfTree_CreateStreamFileNode(kit::UdfTreeItem* node, uint32_t identifier,
                                          const char* name, uint64_t size_bytes,
                                          kit::FileContentReader read, kit::UdfTreeItem* parent);

// Builds the image of the tree (see UdfImage.h for its layout): the file data lie one after the
// other in the order of the file nodes' identifiers from sector 281 on. On failure `*image` is
// null and the reason is copied into `exceptionText` when one is given. The descriptors carry
// `recordingTime` (0: now), so that two builds of the same tree can be byte for byte equal.
int StarBurn_UdfImage_Build(kit::UdfTreeItem* root, kit::UdfTreeItem* videoTs,
                            kit::UdfTreeItem* audioTs, kit::UdfImage** image, char* exceptionText,
                            uint32_t exceptionText_bytes, const char* volumeLabel,
                            std::time_t recordingTime = 0);

// Releases the first `count` nodes of the array that are formatted file nodes: closes their files
// and unlinks them from their directories. Nodes never formatted are passed over.
void StarBurn_UdfTree_ReleaseFileNodes(kit::UdfTreeItem* nodes, uint32_t count);

// Frees the image and unformats the directory nodes under `root` (root included).
void StarBurn_UdfImage_Release(kit::UdfTreeItem* root, kit::UdfImage* image);
