// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/CdImageWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/FileIo.h"
#include "base/OutputFile.h"
#include "kit/CueSheet.h"
#include "kit/DriveBackend.h"

namespace kit {

namespace {

std::string Msf(std::uint32_t sector) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", sector / (75 * 60), (sector / 75) % 60,
                sector % 75);
  return text;
}

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Status IoError(const std::string& path) {
  const int err = errno;
  return Status::Fail(kErrorFile, "cannot write " + path + ": " + std::strerror(err),
                      static_cast<std::uint32_t>(err));
}

}  // namespace

Status WriteCdImage(const std::string& cuePath, const std::vector<CdImageTrack>& tracks,
                    const std::function<bool()>& cancelled) {
  if (tracks.empty() || tracks.size() > 99)
    return Status::Fail(kErrorInvalidArgument, "a CD holds 1 to 99 tracks");
  // Named as the CD image drive reads it.
  const std::string binPath = CueDataFilePath(cuePath);
  if (binPath.empty())
    return Status::Fail(kErrorInvalidArgument, "the sheet's name must end in .cue");
  // The sheet names its data file relative to itself; quotes in the name would end the field.
  const std::string binName = BaseName(binPath);
  if (binName.find('"') != std::string::npos)
    return Status::Fail(kErrorInvalidArgument, "the image name must not contain '\"'");

  // Both files are written under temporary names and put in place together at the end, so that
  // a failed or cancelled run leaves an earlier image as it was.
  std::string error;
  auto bin = base::OutputFile::Open(binPath, &error);
  if (!bin) return Status::Fail(kErrorFile, error);
  auto sheet = base::OutputFile::Open(cuePath, &error);
  if (!sheet) return Status::Fail(kErrorFile, error);

  std::string cue = "FILE \"" + binName + "\" BINARY\n";
  std::vector<std::uint8_t> sector(base::kCdSector_bytes);
  std::uint32_t at = 0;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    char line[64];
    std::snprintf(line, sizeof line, "  TRACK %02zu %s\n", t + 1,
                  tracks[t].audio ? "AUDIO" : "MODE1/2352");
    cue += line;
    cue += "    INDEX 01 " + Msf(at) + "\n";
    for (std::uint32_t i = 0; i < tracks[t].sectors; ++i) {
      if (cancelled && cancelled()) return Status::Fail(kErrorCancelled, "cancelled");
      std::fill(sector.begin(), sector.end(), 0);
      if (tracks[t].fill) tracks[t].fill(i, sector.data());
      if (!base::WriteAll(bin->Descriptor(), sector.data(), sector.size())) return IoError(binPath);
    }
    at += tracks[t].sectors;
  }
  if (!base::WriteAll(sheet->Descriptor(), cue.data(), cue.size())) return IoError(cuePath);
  if (!bin->Commit(&error) || !sheet->Commit(&error)) return Status::Fail(kErrorFile, error);
  return Status::Ok();
}

}  // namespace kit
