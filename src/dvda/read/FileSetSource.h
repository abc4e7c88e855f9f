// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a DVD-Audio file set is read from: the AUDIO_TS directory under a directory, or the UDF
// file system of a disc image or of the disc in a drive (through libudfread). The reader sees
// the files of AUDIO_TS by name, their sizes, and on a disc the sectors they lie on.
//
//   std::string error;
//   auto source = dvda::OpenFileSetSource("/media/disc.iso", &error);   // or a directory
//   auto file = source->Open("AUDIO_TS.IFO", &error);

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace dvda {

class SourceFile {
 public:
  virtual ~SourceFile() = default;
  virtual uint64_t Size_bytes() const = 0;
  // Reads `bytes` from `offset`; returns the bytes read, fewer only at the file's end or when the
  // medium cannot be read (a damaged sector).
  virtual size_t ReadAt(uint64_t offset, void* into, size_t bytes) = 0;
  // The disc sector of the file's 2048-byte block `block`, on a source with sectors.
  virtual std::optional<uint32_t> SectorOf(uint32_t block) const = 0;
};

class FileSetSource {
 public:
  virtual ~FileSetSource() = default;
  // AUDIO_TS/name, or null with the reason in *error ("no such file" when there is none).
  virtual std::unique_ptr<SourceFile> Open(const std::string& name, std::string* error) = 0;
  virtual bool Exists(const std::string& name) = 0;
  // Whether files have disc sectors (an image or a disc, not a directory).
  virtual bool HasSectors() const = 0;
  // What was opened, for messages: the path given.
  virtual const std::string& Path() const = 0;
};

// A directory holding AUDIO_TS. Files are opened without blocking and must be regular files.
std::unique_ptr<FileSetSource> OpenDirectorySource(const std::string& directory,
                                                   std::string* error);
// A disc image file or a drive's device node, read as a UDF file system.
std::unique_ptr<FileSetSource> OpenUdfSource(const std::string& path, std::string* error);
// A directory as OpenDirectorySource, anything else as OpenUdfSource.
std::unique_ptr<FileSetSource> OpenFileSetSource(const std::string& path, std::string* error);

}  // namespace dvda
