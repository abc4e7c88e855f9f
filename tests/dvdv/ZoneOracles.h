// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Outside readers of a DVD-Video zone for the tests: lsdvd (libdvdread) for titles and
// chapters, VLC (libdvdnav) for what a player plays, sox for a reference resampling; and the
// small WAV and signal helpers their comparisons need. A test skips when a reader is missing.

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dvda/WavFixture.h"
#include "support/CliRun.h"

namespace dvdv::test {

inline bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// A tone per channel (the right channel an octave above the left) that rises by 300 Hz a
// second from `hz`, half scale, as little-endian samples of `bits` (16 or 24): never periodic,
// so that a comparison finds one alignment only.
inline std::vector<uint8_t> Sine(uint32_t rate, uint16_t bits, uint16_t channels, double seconds,
                                 double hz) {
  const uint32_t bytes = bits / 8;
  const auto frames = static_cast<size_t>(seconds * rate);
  std::vector<uint8_t> a(frames * channels * bytes);
  size_t at = 0;
  for (size_t i = 0; i < frames; ++i) {
    for (uint16_t c = 0; c < channels; ++c) {
      const double t = static_cast<double>(i) / rate;
      const double v = 0.5 * std::sin(2 * M_PI * (c + 1) * (hz * t + 150 * t * t));
      const auto s = static_cast<int32_t>(std::lround(v * ((1 << (bits - 1)) - 1)));
      for (uint32_t b = 0; b < bytes; ++b) a[at++] = static_cast<uint8_t>(s >> (8 * b));
    }
  }
  return a;
}

struct WavData {
  uint32_t rate = 0;
  uint16_t channels = 0, bits = 0;
  std::vector<uint8_t> audio;
  // Sample i (interleaved) as a fraction of full scale.
  double At(size_t i) const {
    const size_t b = bits / 8;
    int32_t v = 0;
    for (size_t k = 0; k < b; ++k)
      v |= static_cast<int32_t>(audio[i * b + k]) << (8 * k + 32 - 8 * b);
    return v / 2147483648.0;
  }
  size_t Samples() const { return bits ? audio.size() / (bits / 8) : 0; }
};

// The PCM of a WAV file of plain chunks (what VLC and sox write).
inline WavData ReadWav(const std::string& path) {
  const std::vector<uint8_t> f = dvda::test::ReadBytes(path);
  WavData w;
  auto u32 = [&](size_t at) {
    return uint32_t{f[at]} | uint32_t{f[at + 1]} << 8 | uint32_t{f[at + 2]} << 16 |
           uint32_t{f[at + 3]} << 24;
  };
  for (size_t at = 12; at + 8 <= f.size();) {
    const std::string tag(f.begin() + at, f.begin() + at + 4);
    const size_t size = u32(at + 4);
    if (tag == "fmt ") {
      w.channels = static_cast<uint16_t>(f[at + 10] | f[at + 11] << 8);
      w.rate = u32(at + 12);
      w.bits = static_cast<uint16_t>(f[at + 22] | f[at + 23] << 8);
    } else if (tag == "data") {
      const size_t end = std::min(f.size(), at + 8 + size);
      w.audio.assign(f.begin() + at + 8, f.begin() + end);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return w;
}

// The signal-to-noise ratio (dB) of `got` against `want` over `frames` sample frames of `want`
// from `from`, with `got` shifted by the best of `center` - `radius` .. `center` + `radius`
// frames (got[i + shift] against want[i]); the best shift into `bestShift`.
inline double WindowSnr(const WavData& want, const WavData& got, long from, long frames,
                        long center, long radius, long* bestShift = nullptr) {
  const long ch = want.channels;
  const long want_frames = static_cast<long>(want.Samples()) / ch;
  const long got_frames = static_cast<long>(got.Samples()) / ch;
  double best = -1e9;
  for (long shift = center - radius; shift <= center + radius; ++shift) {
    double signal = 0, noise = 0;
    for (long i = from; i < from + frames && i < want_frames; ++i) {
      const long j = i + shift;
      if (j < 0 || j >= got_frames) {
        noise = 1e30;
        break;
      }
      for (long c = 0; c < ch; ++c) {
        const double s = want.At(i * ch + c), d = got.At(j * ch + c) - s;
        signal += s * s;
        noise += d * d;
      }
    }
    const double snr = noise == 0 ? 200.0 : 10 * std::log10(signal / noise);
    if (signal > 0 && snr > best) {
      best = snr;
      if (bestShift != nullptr) *bestShift = shift;
    }
  }
  return best;
}

// What VLC plays from dvd://`where` (a VIDEO_TS's parent folder or an image file), from the
// first-play program on, decoded into `outWav` at the stream's own rate and width. VLC refuses
// to run as root, so it runs as nobody; `where` and the output folder must be open to it.
inline testing_support::CliResult PlayDvdWithVlc(const std::filesystem::path& scratch,
                                                 const std::string& where,
                                                 const std::string& outWav, int bits,
                                                 int channels) {
  const std::string sout = "#transcode{acodec=" + std::string(bits > 16 ? "s24l" : "s16l") +
                           ",channels=" + std::to_string(channels) +
                           "}:std{access=file,mux=wav,dst=" + outWav + "}";
  return testing_support::RunProgram(
      scratch, {"runuser", "-u", "nobody", "--", "cvlc", "-q", "--intf", "dummy", "--no-video",
                "dvd://" + where, "--sout", sout, "vlc://quit"});
}

// Opens a folder tree to the unprivileged user the player runs as.
inline void OpenToEveryone(const std::filesystem::path& dir) {
  std::filesystem::permissions(dir, std::filesystem::perms::all,
                               std::filesystem::perm_options::add);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    std::filesystem::permissions(entry.path(),
                                 entry.is_directory() ? std::filesystem::perms::all
                                                      : std::filesystem::perms::owner_all |
                                                            std::filesystem::perms::group_read |
                                                            std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
  }
}

struct ListedTitle {
  std::vector<double> chapter_seconds;
};

// The titles lsdvd lists in `dir`, with their chapters' lengths (the listing, with the audio
// streams' formats, into `output`).
inline std::vector<ListedTitle> ListWithLsdvd(const std::filesystem::path& scratch,
                                              const std::string& dir, std::string* output) {
  const auto r = testing_support::RunProgram(scratch, {"lsdvd", "-a", "-c", dir});
  *output = r.out;
  std::vector<ListedTitle> titles;
  const std::regex title(R"(^Title: \d+,)"),
      chapter(R"(Chapter: \d+, Length: (\d+):(\d+):(\d+\.\d+))");
  std::stringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, title)) titles.emplace_back();
    if (std::regex_search(line, m, chapter) && !titles.empty())
      titles.back().chapter_seconds.push_back(std::stod(m[1]) * 3600 + std::stod(m[2]) * 60 +
                                              std::stod(m[3]));
  }
  return titles;
}

}  // namespace dvdv::test
