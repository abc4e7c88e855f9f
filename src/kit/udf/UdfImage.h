// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A UDF 1.02 file system image with an ISO 9660 bridge, built from a directory tree. The image
// is never materialised: its metadata sectors are kept in memory and its file data is read from
// the files (or from the readers of files that exist only as streams) while the image is read,
// so writing a disc or an image file streams it.
//
// Layout (absolute 2048-byte sectors):
//   16-20    ISO 9660 primary volume descriptor and terminator, BEA01 NSR02 TEA01
//   32-47    main UDF volume descriptor sequence, 48-63 its reserve copy
//   64-65    logical volume integrity descriptor and terminator
//   66-255   ISO 9660 path tables and directories
//   256      first anchor; the partition begins at 257 with the file set descriptor and the
//            directories (their entries and identifiers)
//   281-     the files' data, one after the other in the order of the file nodes' identifiers
//   then     the files' entries (after the data, so that no number of files pushes the data)
//   last     the second anchor

#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/UniqueFd.h"
#include "kit/udf/UdfTree.h"

namespace kit::udf {

struct ImageOptions {
  std::string volumeLabel;
  std::time_t recordingTime = 0;  // 0: now
};

// The sector count Build gives an image of the DVD directories whose AUDIO_TS holds files of
// these sizes (their data from sector 281 on, then one entry each, then the last anchor): what a
// burn can know of its image before any file exists.
uint64_t ImageSectorsFor(const std::vector<uint64_t>& file_bytes);

class UdfImage {
 public:
  struct FileExtent {
    std::string path;       // the file on disk; empty for a streamed file
    std::string imagePath;  // "/AUDIO_TS/AUDIO_PP.IFO"
    uint32_t sector = 0;    // absolute sector of its first byte
    uint64_t bytes = 0;
  };

  // Builds the image of the tree under `root`. `videoTs` and `audioTs` must be directories
  // directly under the root. Returns null with `error` set when the tree cannot be imaged.
  static std::unique_ptr<UdfImage> Build(const UdfTreeItem& root, const UdfTreeItem& videoTs,
                                         const UdfTreeItem& audioTs, const ImageOptions& options,
                                         std::string* error);
  ~UdfImage();
  UdfImage(const UdfImage&) = delete;
  UdfImage& operator=(const UdfImage&) = delete;

  uint32_t SectorCount() const { return sectorCount_; }
  uint64_t Size_bytes() const { return static_cast<uint64_t>(sectorCount_) * 2048; }
  const std::vector<FileExtent>& Files() const { return files_; }

  // Fills `out` with the image bytes from `offset` on (clipped at the image's end: returns the
  // bytes delivered). Returns -1 with `error` set when a file cannot be read in full. A
  // streamed file's bytes can only be read in order, as its reader gives them.
  int64_t Read(uint64_t offset, std::span<uint8_t> out, std::string* error) const;

 private:
  UdfImage() = default;

  struct OpenFile {
    base::UniqueFd fd;
    FileContentReader read;  // instead of fd, for a streamed file
    uint32_t sector = 0;
    uint32_t sectors = 0;
    uint64_t bytes = 0;
    std::string path;
  };

  friend class ImageComposer;
  uint32_t sectorCount_ = 0;
  std::vector<uint8_t> head_;   // sectors 0 .. kFirstFileSector - 1
  uint32_t tailSector_ = 0;     // first sector after the file data
  std::vector<uint8_t> tail_;   // the files' entries and the last anchor
  std::vector<OpenFile> open_;  // in sector order; the image's own descriptors
  std::vector<FileExtent> files_;
};

}  // namespace kit::udf
