// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/FileSetImage.h"

namespace kit {

// Files with a read function go in as streams of their stated size, the others by their path on
// disk. The first one refused ends the work before anything is built.
Status BuildFileSetImage(const dvda::FileSet& files, std::time_t recordingTime,
                         ImageHandle* image) {
  if (files.empty()) return Status::Fail(kErrorInvalidArgument, "the file set is empty");
  for (const dvda::FileSetFile& file : files) {
    const Status added = file.read ? image->AddStream(file.name, file.sizeBytes, file.read)
                                   : image->AddFile(file.name, file.path);
    if (!added) return added;
  }
  return image->Build(kDiscVolumeLabel, recordingTime);
}

}  // namespace kit
