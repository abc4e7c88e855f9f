#include "kit/CdImageWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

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

struct File {
  std::FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

Status IoError(const std::string& what, const std::string& path) {
  const int err = errno;
  return Status::Fail(kErrorFile, what + " " + path + ": " + std::strerror(err),
                      static_cast<std::uint32_t>(err));
}

}  // namespace

Status WriteCdImage(const std::string& cuePath, const std::vector<CdImageTrack>& tracks) {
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

  std::string cue = "FILE \"" + binName + "\" BINARY\n";
  File bin;
  bin.f = std::fopen(binPath.c_str(), "wb");
  if (!bin.f) return IoError("cannot create", binPath);
  std::vector<std::uint8_t> sector(kCdSectorBytes);
  std::uint32_t at = 0;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    char line[64];
    std::snprintf(line, sizeof line, "  TRACK %02zu %s\n", t + 1,
                  tracks[t].audio ? "AUDIO" : "MODE1/2352");
    cue += line;
    cue += "    INDEX 01 " + Msf(at) + "\n";
    for (std::uint32_t i = 0; i < tracks[t].sectors; ++i) {
      std::fill(sector.begin(), sector.end(), 0);
      if (tracks[t].fill) tracks[t].fill(i, sector.data());
      if (std::fwrite(sector.data(), 1, sector.size(), bin.f) != sector.size())
        return IoError("cannot write", binPath);
    }
    at += tracks[t].sectors;
  }
  if (std::fclose(bin.f) != 0) {
    bin.f = nullptr;
    return IoError("cannot write", binPath);
  }
  bin.f = nullptr;

  File sheet;
  sheet.f = std::fopen(cuePath.c_str(), "wb");
  if (!sheet.f) return IoError("cannot create", cuePath);
  if (std::fwrite(cue.data(), 1, cue.size(), sheet.f) != cue.size())
    return IoError("cannot write", cuePath);
  if (std::fclose(sheet.f) != 0) {
    sheet.f = nullptr;
    return IoError("cannot write", cuePath);
  }
  sheet.f = nullptr;
  return Status::Ok();
}

}  // namespace kit
