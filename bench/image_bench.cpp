// SPDX-License-Identifier: GPL-3.0-or-later
// Disc-image writing against a plain copy of the same bytes, measured in one run.
//
// Writes a DVD-Audio-shaped file set (the play pointer and information files and two title sets
// of .AOB files, 512 MB by default), then runs pairs of
//   - the image of that file set streamed into a file, as `merivox-cli image` writes it,
//   - the image written through the kit onto a DVD image drive (libburn's stdio pseudo-drive),
//     as the burn thread writes it, and
//   - a copy of the same files into one file with 4 MiB reads and writes,
// and prints each image time over the copy time: the median over the pairs and its spread (a
// shared machine makes single pairs stray). Exits 1 when either median is above 1.1.
//
//   image_bench [--megabytes N] [--pairs N] [--dir DIR]
//
// DIR defaults to the temporary directory; a tmpfs such as /dev/shm keeps the disk's write-back
// out of the figures.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "kit/DriveHandle.h"
#include "kit/ImageHandle.h"
#include "kit/Kit.h"
#include "kit/StarBurnBurn.h"
#include "kit/StarBurnUdf.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDescription =
    "Writes the disc image of a file set (streamed, and through a DVD image drive) in pairs\n"
    "with a plain copy of the same bytes, and prints the time ratios.\n"
    "Exits 1 when a median is above its target.\n";

constexpr double kRatioTarget = 1.1;
constexpr size_t kBlockBytes = 4 << 20;

bool WriteFile(const fs::path& path, uint64_t bytes, uint32_t seed) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::vector<uint8_t> block(kBlockBytes);
  uint32_t x = seed;
  for (auto& b : block) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  for (uint64_t done = 0; done < bytes;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), bytes - done));
    if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) return false;
    done += n;
  }
  return ::close(fd) == 0;
}

double Seconds(const std::function<bool()>& work) {
  const auto start = std::chrono::steady_clock::now();
  if (!work()) {
    std::fprintf(stderr, "image_bench: a run failed\n");
    std::exit(2);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool BuildImage(const std::vector<fs::path>& files, kit::ImageHandle& tree) {
  for (const fs::path& f : files)
    if (!tree.AddFile(f.filename().string(), f.string())) return false;
  return tree.Build("MERIVOX_DVDA_1").ok();
}

bool StreamImage(const std::vector<fs::path>& files, const fs::path& out) {
  kit::ImageHandle tree;
  if (!BuildImage(files, tree)) return false;
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::vector<uint8_t> buffer(kBlockBytes);
  std::string error;
  for (uint64_t offset = 0; offset < tree.image()->SizeBytes();) {
    const int64_t n = tree.image()->Read(offset, buffer, &error);
    if (n <= 0 || ::write(fd, buffer.data(), static_cast<size_t>(n)) != n) return false;
    offset += static_cast<uint64_t>(n);
  }
  return ::close(fd) == 0;
}

bool BurnImage(const std::vector<fs::path>& files, const fs::path& out) {
  kit::ImageHandle tree;
  if (!BuildImage(files, tree)) return false;
  kit::StartOptions options;
  options.sysfsRoot = "";
  options.dvdImages = {out.string()};
  if (StarBurn_UpStartEx(options, nullptr, 0) != 0) return false;
  const kit::DriveAddress a = kit::Drives().at(0).address;
  bool ok = false;
  {
    kit::DriveHandle device;
    ok = kit::OpenDrive(a, &device).ok();
    ok = ok && kit::Call(StarBurn_CdvdBurnerGrabber_TrackAtOnceFromFile, device.get(), tree.image(),
                         1, false, false, 1, 5)
                   .ok();
    ok = ok && kit::Call(StarBurn_CdvdBurnerGrabber_CloseSession, device.get()).ok();
  }
  StarBurn_DownShut();
  return ok;
}

bool CopyFiles(const std::vector<fs::path>& files, const fs::path& out) {
  std::vector<uint8_t> buffer(kBlockBytes);
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  for (const fs::path& f : files) {
    const int in = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    for (;;) {
      const ssize_t n = ::read(in, buffer.data(), buffer.size());
      if (n < 0) return false;
      if (n == 0) break;
      if (::write(fd, buffer.data(), static_cast<size_t>(n)) != n) return false;
    }
    ::close(in);
  }
  return ::close(fd) == 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The spread of a ratio over the pairs: lowest, quartiles and highest. The machine may be
// shared, so single pairs can stray far from the median.
std::string Spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const auto at = [&](double q) {
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
  };
  char text[96];
  std::snprintf(text, sizeof text, "lowest %.3f, quartiles %.3f-%.3f, highest %.3f", v.front(),
                at(0.25), at(0.75), v.back());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t megabytes = 512;
  int pairs = 15;
  std::string dirText;
  {
    bench::BenchOptions options{megabytes, pairs, &dirText};
    if (const int exit =
            bench::ParseBenchOptions(argc, argv, "image_bench", kDescription, &options);
        exit >= 0)
      return exit;
    megabytes = options.megabytes;
    pairs = options.pairs;
  }
  const fs::path base = dirText.empty() ? fs::temp_directory_path() : fs::path(dirText);
  const fs::path dir = base / ("merivox-image-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "AUDIO_TS");
  const uint64_t aob = megabytes * 1000000 / 2 / 2048 * 2048;
  std::vector<std::pair<std::string, uint64_t>> set = {
      {"AUDIO_PP.IFO", 131072}, {"AUDIO_TS.IFO", 6144}, {"AUDIO_TS.BUP", 6144},
      {"ATS_01_0.IFO", 6144},   {"ATS_01_1.AOB", aob},  {"ATS_01_0.BUP", 6144},
      {"ATS_02_0.IFO", 6144},   {"ATS_02_1.AOB", aob},  {"ATS_02_0.BUP", 6144}};
  std::vector<fs::path> files;
  uint32_t seed = 1;
  for (const auto& [name, bytes] : set) {
    files.push_back(dir / "AUDIO_TS" / name);
    if (!WriteFile(files.back(), bytes, seed++)) {
      std::fprintf(stderr, "image_bench: cannot write %s\n", files.back().c_str());
      return 2;
    }
  }
  std::vector<double> streamRatios, burnRatios;
  for (int p = 0; p < pairs; ++p) {
    const double copy = Seconds([&] { return CopyFiles(files, dir / "copy.bin"); });
    fs::remove(dir / "copy.bin");
    const double stream = Seconds([&] { return StreamImage(files, dir / "stream.iso"); });
    fs::remove(dir / "stream.iso");
    const double burn = Seconds([&] { return BurnImage(files, dir / "burn.iso"); });
    fs::remove(dir / "burn.iso");
    std::printf("pair %d: copy %.3f s, image stream %.3f s, image through the kit %.3f s\n", p + 1,
                copy, stream, burn);
    streamRatios.push_back(stream / copy);
    burnRatios.push_back(burn / copy);
  }
  fs::remove_all(dir);
  const double stream = Median(streamRatios), burn = Median(burnRatios);
  std::printf("image stream / copy: %s\n", Spread(streamRatios).c_str());
  std::printf("image through the kit / copy: %s\n", Spread(burnRatios).c_str());
  std::printf(
      "%llu MB, median of %d pairs: image stream / copy = %.3f, image through the kit / copy = "
      "%.3f "
      "(target <= %.2f)\n",
      static_cast<unsigned long long>(megabytes), pairs, stream, burn, kRatioTarget);
  return stream <= kRatioTarget && burn <= kRatioTarget ? 0 : 1;
}
