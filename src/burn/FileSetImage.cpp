// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/FileSetImage.h"

namespace burn {

// Turns a file set's and a zone's files into one common list type, then hands such a list to an
// image handle and has it built. The order of the list is kept throughout, since Add is called
// entry by entry. BuildDiscImage takes any list, so one that joins both overloads' results gives a
// disc with both directories.
std::vector<kit::ImageFile> ImageFilesOf(const dvda::FileSet& files) {
  std::vector<kit::ImageFile> listed;
  listed.reserve(files.size());
  for (const dvda::FileSetFile& file : files)
    listed.push_back({.directory = kit::ImageDirectory::kAudioTs,
                      .name = file.name,
                      .size_bytes = file.size_bytes,
                      .path = file.path,
                      .read = file.read});
  return listed;
}

std::vector<kit::ImageFile> ImageFilesOf(const std::vector<dvdv::ZoneFile>& zone) {
  std::vector<kit::ImageFile> listed;
  listed.reserve(zone.size());
  // Zone entries carry just a path and leave read empty, while the set's entries pass on both.
  for (const dvdv::ZoneFile& file : zone)
    listed.push_back({.directory = kit::ImageDirectory::kVideoTs,
                      .name = file.name,
                      .size_bytes = file.size_bytes,
                      .path = file.path,
                      .read = {}});
  return listed;
}

kit::Status BuildDiscImage(const std::vector<kit::ImageFile>& files, std::time_t recordingTime,
                           kit::ImageHandle* image) {
  if (files.empty()) return kit::Status::Fail(kit::kErrorInvalidArgument, "the file set is empty");
  // The first Add that fails returns its status and Build is not reached.
  for (const kit::ImageFile& file : files) {
    if (const kit::Status added = image->Add(file); !added) return added;
  }
  return image->Build(kDiscVolumeLabel, recordingTime);
}

kit::Status BuildFileSetImage(const dvda::FileSet& files, std::time_t recordingTime,
                              kit::ImageHandle* image) {
  return BuildDiscImage(ImageFilesOf(files), recordingTime, image);
}

}  // namespace burn
