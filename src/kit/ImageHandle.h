// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Owns a DVD image's directory tree and the image built from it: the root with VIDEO_TS and
// AUDIO_TS (identifiers 1, 2, 3), the file nodes under them (4, 5, ... in the order they are
// added, which is the order of their data in the image) and the UdfImage. The destructor
// releases the file nodes (closing their files) and then the image and the directories, exactly
// once; the image reads the files' data, so it never outlives them.
//
//   kit::ImageHandle tree;
//   tree.AddFile("AUDIO_PP.IFO", dir + "/AUDIO_PP.IFO");
//   if (kit::Status s = tree.Build("MERIVOX_DVDA_1"); !s) ... s.text ...
//   ... write tree.image() ...

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "kit/StarBurnUdf.h"
#include "kit/Status.h"

namespace kit {

// The two directories under the image's root.
enum class ImageDirectory { kVideoTs, kAudioTs };

// One file of an image: where it goes and under what name, its size, and where its bytes come
// from (the file at `path`, or `read` when it is set).
struct ImageFile {
  ImageDirectory directory = ImageDirectory::kAudioTs;
  std::string name;
  std::uint64_t size_bytes = 0;
  std::string path;
  FileContentReader read;
};

class ImageHandle {
 public:
  ImageHandle();
  ~ImageHandle();
  ImageHandle(const ImageHandle&) = delete;
  ImageHandle& operator=(const ImageHandle&) = delete;

  // A file node under AUDIO_TS (or `directory`) for the file at path, held open until the
  // handle goes. Fails (and adds nothing) when the name is not a valid image name or the file
  // cannot be opened.
  Status AddFile(const std::string& name, const std::string& path,
                 ImageDirectory directory = ImageDirectory::kAudioTs);
  // A file node under AUDIO_TS (or `directory`) whose `size_bytes` bytes `read` produces while
  // the image is read (see StarBurn_UdfTree_CreateStreamFileNode).
  Status AddStream(const std::string& name, std::uint64_t size_bytes, FileContentReader read,
                   ImageDirectory directory = ImageDirectory::kAudioTs);
  // AddStream when the file has a reader, else AddFile.
  Status Add(const ImageFile& file);
  std::size_t fileCount() const { return files_.size(); }
  // The file nodes in the order they were added.
  const std::vector<std::unique_ptr<UdfTreeItem>>& files() const { return files_; }

  // Builds the image of the tree, its descriptors dated `recordingTime` (0: now); on failure
  // image() stays null and the status says why.
  Status Build(const std::string& volumeLabel, std::time_t recordingTime = 0);
  UdfImage* image() const { return image_; }

 private:
  UdfTreeItem* Directory(ImageDirectory directory) {
    return directory == ImageDirectory::kVideoTs ? &videoTs_ : &audioTs_;
  }

  UdfTreeItem root_, videoTs_, audioTs_;
  std::vector<std::unique_ptr<UdfTreeItem>> files_;
  std::uint32_t nextIdentifier_ = 4;
  UdfImage* image_ = nullptr;
};

}  // namespace kit
