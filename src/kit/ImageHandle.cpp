// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/ImageHandle.h"

namespace kit {

// Lays out a fixed directory skeleton, hangs file nodes under it and turns the tree into an image.
// Each child is created with its parent's address, so the root comes first. Files are added before
// Build, which takes the whole tree through its three directories.
ImageHandle::ImageHandle() {
  StarBurn_UdfTree_CreateDirectoryNode(&root_, 1, "", nullptr);
  StarBurn_UdfTree_CreateDirectoryNode(&videoTs_, 2, "VIDEO_TS", &root_);
  StarBurn_UdfTree_CreateDirectoryNode(&audioTs_, 3, "AUDIO_TS", &root_);
}

ImageHandle::~ImageHandle() {
  for (auto& file : files_) StarBurn_UdfTree_ReleaseFileNodes(file.get(), 1);
  // image_ is still null here if Build was never called or failed.
  StarBurn_UdfImage_Release(&root_, image_);
}

Status ImageHandle::AddFile(const std::string& name, const std::string& path,
                            ImageDirectory directory) {
  // Allocated on its own so the node's address stays the same when files_ grows and moves its
  // pointers.
  auto node = std::make_unique<UdfTreeItem>();
  if (StarBurn_UdfTree_CreateFileNode(node.get(), nextIdentifier_, name.c_str(), path.c_str(),
                                      Directory(directory)) != 0)
    return Status::Fail(kErrorFile, "cannot open " + path);
  // Advances only on success: if the node numbered 5 fails, the next one added gets 5 again.
  ++nextIdentifier_;
  files_.push_back(std::move(node));
  return Status::Ok();
}

Status ImageHandle::AddStream(const std::string& name, std::uint64_t size_bytes,
                              FileContentReader read, ImageDirectory directory) {
  auto node = std::make_unique<UdfTreeItem>();
  if (StarBurn_UdfTree_CreateStreamFileNode(node.get(), nextIdentifier_, name.c_str(), size_bytes,
                                            std::move(read), Directory(directory)) != 0)
    return Status::Fail(kErrorInvalidArgument, "cannot add " + name + " to the image");
  ++nextIdentifier_;
  files_.push_back(std::move(node));
  return Status::Ok();
}

Status ImageHandle::Add(const ImageFile& file) {
  // A reader wins over a path when both are set; size_bytes is unused for a path.
  return file.read ? AddStream(file.name, file.size_bytes, file.read, file.directory)
                   : AddFile(file.name, file.path, file.directory);
}

Status ImageHandle::Build(const std::string& volumeLabel, std::time_t recordingTime) {
  // A failed Build leaves image_ null, so another call passes this check.
  if (image_ != nullptr) return Status::Fail(kErrorInvalidArgument, "the image is already built");
  char reason[256] = {};
  if (StarBurn_UdfImage_Build(&root_, &videoTs_, &audioTs_, &image_, reason, sizeof reason,
                              volumeLabel.c_str(), recordingTime) != 0)
    return Status::Fail(kErrorImage, reason);
  return Status::Ok();
}

}  // namespace kit
