// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli image: the disc image of an authored file set, built by the builder a burn uses
// (the same files in the same order, the same volume label) and streamed into a file.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/FileIdentity.h"
#include "base/FileIo.h"
#include "base/OutputFile.h"
#include "burn/FileSetImage.h"
#include "cli/Command.h"
#include "cli/Interruption.h"
#include "cli/ProgressBar.h"
#include "dvda/FileSet.h"
#include "dvda/read/FileSetReader.h"

namespace cli {
namespace {

constexpr const char* kUsage = "image DIR OUT.iso";

int Run(const GlobalOptions&, const std::vector<std::string>& args) {
  const std::string description =
      std::string("Writes the disc image (UDF with an ISO 9660 bridge, label ") +
      burn::kDiscVolumeLabel +
      ") of the\nDVD-Audio file set in DIR (DIR/AUDIO_TS, as 'author' writes it) into OUT.iso,\n"
      "with the DVD-Video zone in DIR/VIDEO_TS when 'author' made one.\n";
  OptionTable table{"image", kUsage, description.c_str(), {}};
  table.minOperands = table.maxOperands = 2;
  table.operandsMissing = "DIR and OUT.iso are needed";
  std::vector<std::string> operands;
  if (const auto exit = ParseCommandOptions(table, args, &operands)) return *exit;
  if (operands[0].empty() || operands[1].empty()) return UsageError(table, "an empty file name");
  std::string dir = operands[0];
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::string& out = operands[1];

  kit::ImageHandle tree;
  std::string error;
  const dvda::FileSet files = dvda::FindFileSet(dir, &error);
  if (files.empty()) {
    std::fprintf(stderr, "merivox-cli image: %s\n", error.c_str());
    return 1;
  }
  // The tables must find every file they name, of the size they imply: an image of a set with
  // a file missing or cut short would be a disc no player reads.
  {
    auto set = dvda::FileSetReader::Open(dvda::OpenDirectorySource(dir, &error), &error);
    if (!set) {
      std::fprintf(stderr, "merivox-cli image: %s is not a whole DVD-Audio file set: %s\n",
                   dir.c_str(), error.c_str());
      return 1;
    }
    bool whole = true;
    for (const std::string& problem : set->Problems()) {
      // Missing files and files of another size than the tables give; disagreements inside the
      // tables are for 'verify' to report.
      if (problem.find(": no such file") == std::string::npos &&
          problem.find(", size: ") == std::string::npos)
        continue;
      std::fprintf(stderr, "merivox-cli image: %s is not a whole DVD-Audio file set: %s\n",
                   dir.c_str(), problem.c_str());
      whole = false;
    }
    if (!whole) return 1;
  }
  // The DVD-Video zone, when the set has one, follows the set's files.
  const std::vector<dvdv::ZoneFile> zone = dvdv::FindZoneFiles(dir + "/" + dvda::kVideoTsDirectory);
  if (std::string why; !zone.empty() && !dvdv::IsWholeZone(zone, &why)) {
    std::fprintf(stderr, "merivox-cli image: %s/VIDEO_TS is not a whole DVD-Video zone: %s\n",
                 dir.c_str(), why.c_str());
    return 1;
  }
  std::vector<kit::ImageFile> imageFiles = burn::ImageFilesOf(files);
  for (kit::ImageFile& file : burn::ImageFilesOf(zone)) imageFiles.push_back(std::move(file));
  if (const kit::Status built = burn::BuildDiscImage(imageFiles, 0, &tree); !built) {
    std::fprintf(stderr, "merivox-cli image: %s\n", built.text.c_str());
    return 1;
  }

  // The image must not replace a file it is built from.
  for (const kit::ImageFile& file : imageFiles) {
    if (base::SameFile(file.path, out)) {
      std::fprintf(stderr,
                   "merivox-cli image: %s is one of the files the image is built from (%s)\n",
                   out.c_str(), file.path.c_str());
      return 1;
    }
  }
  // Before the temporary file exists: a signal from here on removes it.
  Interruption interruption;
  auto output = base::OutputFile::Open(out, &error);
  if (!output) {
    std::fprintf(stderr, "merivox-cli image: %s\n", error.c_str());
    return 1;
  }
  const int fd = output->Descriptor();
  ProgressBar bar;
  std::vector<std::uint8_t> buffer(4 << 20);
  const std::uint64_t size = tree.image()->Size_bytes();
  std::uint64_t offset = 0;
  while (offset < size && error.empty()) {
    if (Interruption::Requested()) {
      error = "interrupted";
      break;
    }
    const std::int64_t n = tree.image()->Read(offset, buffer, &error);
    if (n <= 0) break;
    if (!base::WriteAll(fd, buffer.data(), static_cast<size_t>(n))) {
      error = std::string("cannot write ") + out + ": " + std::strerror(errno);
      break;
    }
    offset += static_cast<std::uint64_t>(n);
    bar.Update(offset, size, "writing the image");
  }
  bar.Finish();
  if (error.empty() && offset != size) error = "the image is incomplete";
  // A previous image at OUT stays as it was unless this one is complete.
  if (!error.empty() || !output->Commit(&error)) {
    std::fprintf(stderr, "merivox-cli image: %s\n", error.c_str());
    return 1;
  }
  if (CurrentVerbosity() != Verbosity::Quiet)
    std::printf("Disc image of %u sectors written to %s\n", tree.image()->SectorCount(),
                out.c_str());
  return 0;
}

const CommandRegistration registration{
    {"image", kUsage, "write the disc image (UDF/ISO 9660) of an authored file set", &Run}};

}  // namespace
}  // namespace cli
