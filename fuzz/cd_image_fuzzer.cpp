// SPDX-License-Identifier: GPL-3.0-or-later
// Opens a CUE sheet made of the input as a CD image drive (beside a small BIN of 40 sectors) and
// reads what the kit would: the table of contents, both ways, and the first sectors of an audio
// track. Checks that every listed track ends at or after its start.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit/CdioDrive.h"
#include "kit/Kit.h"

namespace {

std::string Directory() {
  static const std::string dir = [] {
    std::string d = "/tmp/merivox-cue-fuzz-" + std::to_string(::getpid());
    ::mkdir(d.c_str(), 0700);
    std::FILE* bin = std::fopen((d + "/f.bin").c_str(), "wb");
    std::vector<std::uint8_t> sector(2352);
    for (int s = 0; s < 40; ++s) {
      for (std::size_t k = 0; k < sector.size(); ++k) sector[k] = static_cast<std::uint8_t>(s + k);
      std::fwrite(sector.data(), 1, sector.size(), bin);
    }
    std::fclose(bin);
    kit::InstallCdioLogHandler();
    return d;
  }();
  return dir;
}

}  // namespace

// libcdio's CUE parser drops a copied string on some malformed sheets; that is not ours to free.
// Only this target ignores leaks inside libcdio: the tests, which open and close every handle we
// make, keep checking ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcdio.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string cue = Directory() + "/f.cue";
  std::FILE* f = std::fopen(cue.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  kit::DriveDescriptor drive;
  drive.kind = kit::DriveKind::CdImage;
  drive.path = cue;
  std::unique_ptr<kit::DriveBackend> backend;
  if (!kit::OpenCdioDrive(drive, &backend).ok()) return 0;
  for (bool fast : {true, false}) {
    kit::TocInformation toc;
    if (!backend->ReadToc(fast, &toc).ok()) continue;
    if (toc.trackCount > kit::kMaxTracks) __builtin_trap();
    for (std::uint32_t i = 0; i < toc.trackCount; ++i) {
      const kit::TocTrack& t = toc.tracks[i];
      if (t.endSector < t.startSector) __builtin_trap();
    }
    if (!fast) continue;
    for (std::uint32_t i = 0; i < toc.trackCount; ++i) {
      const kit::TocTrack& t = toc.tracks[i];
      if (!t.audio) continue;
      std::unique_ptr<kit::AudioReader> reader;
      kit::AudioReadOptions options;
      options.sectorReads = 1;
      if (backend->OpenAudioReader(t.startSector, t.endSector, options, &reader).ok()) {
        std::vector<std::uint8_t> buffer(2 * 2352);
        reader->Read(buffer.data(), std::min<std::uint32_t>(2, t.SectorCount()));
      }
      break;
    }
  }
  return 0;
}
