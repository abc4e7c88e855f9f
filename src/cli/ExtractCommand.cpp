// merivox-cli extract SOURCE --output DIR [--group G]: each track of a DVD-Audio file set as a
// canonical WAV file (DIR/G-TT.wav, 44.1 kHz 16-bit stereo), byte for byte the WAV file the
// disc was made from when that file's header told its true length.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/UniqueFd.h"
#include "base/WavHeader.h"
#include "cli/Command.h"
#include "cli/DiscSource.h"
#include "cli/ProgressBar.h"
#include "dvda/read/TitleSetAudio.h"

namespace cli {
namespace {

constexpr const char* kUsage = "extract SOURCE --output DIR [--group G]";
constexpr size_t kChunkBytes = 1 << 20;

struct ExtractArguments {
  std::string path, drive, output;
  uint32_t group = 0;  // 0: all
};

bool Parse(std::vector<std::string> args, ExtractArguments& out, std::string& error) {
  if (!TakeSource(args, &out.path, &out.drive, &error)) return false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--output" || a == "--group") && i + 1 >= args.size()) {
      error = a == "--output" ? "--output needs a directory" : "--group needs a group number";
      return false;
    }
    if (a == "--output") {
      out.output = args[++i];
    } else if (a == "--group") {
      const std::string& g = args[++i];
      if (g.size() != 1 || g[0] < '1' || g[0] > '9') {
        error = "--group takes a group number, 1 to 9";
        return false;
      }
      out.group = static_cast<uint32_t>(g[0] - '0');
    } else {
      error = "unexpected argument '" + a + "'";
      return false;
    }
  }
  if (out.output.empty()) {
    error = "--output DIR is missing";
    return false;
  }
  return true;
}

// The files this run has made: finished ones under their names, the one being written under a
// temporary name beside it. Whatever the run did not finish is removed, so that a failed or
// stopped run leaves no WAV file that could pass for a whole track.
struct Outputs {
  std::vector<std::string> finished;
  std::string partial;
  bool keep = false;
  ~Outputs() {
    if (!partial.empty()) ::unlink(partial.c_str());
    if (!keep)
      for (const std::string& f : finished) ::unlink(f.c_str());
  }
};

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int Run(const GlobalOptions& global, const std::vector<std::string>& args) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf(
        "usage: merivox-cli %s\n\n"
        "Writes each track of the DVD-Audio file set in SOURCE (a directory holding\n"
        "AUDIO_TS, a disc image, or --drive N) as a canonical WAV file DIR/G-TT.wav\n"
        "(44.1 kHz, 16-bit, stereo); --group G takes group G only. DIR is created when\n"
        "missing; a WAV file that exists already is not overwritten. A file set whose\n"
        "tables, files or packs disagree is refused.\n",
        kUsage);
    return 0;
  }
  ExtractArguments a;
  std::string error;
  if (!Parse(args, a, error)) {
    std::fprintf(stderr, "merivox-cli extract: %s\nusage: merivox-cli %s\n", error.c_str(), kUsage);
    return 2;
  }
  while (a.output.size() > 1 && a.output.back() == '/') a.output.pop_back();
  auto set = OpenDiscSource(global, a.path, a.drive, "extract");
  if (!set) return 1;
  if (!set->Problems().empty()) {
    std::fprintf(stderr, "merivox-cli extract: %s cannot be read exactly: %s\n",
                 a.drive.empty() ? a.path.c_str() : ("drive " + a.drive).c_str(),
                 set->Problems().front().c_str());
    return 1;
  }
  const auto& titleSets = set->TitleSets();
  if (a.group > titleSets.size()) {
    std::fprintf(stderr, "merivox-cli extract: the disc has no group %u (groups 1 to %zu)\n",
                 a.group, titleSets.size());
    return 1;
  }
  if (::mkdir(a.output.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "merivox-cli extract: cannot create %s: %s\n", a.output.c_str(),
                 std::strerror(errno));
    return 1;
  }

  uint64_t total = 0, done = 0;
  for (const dvda::ReadTitleSet& ts : titleSets)
    if (a.group == 0 || ts.number == a.group) total += ts.audio_bytes;
  InterruptStop stop;
  ProgressBar bar;
  Outputs outputs;
  auto buffer = std::make_unique<uint8_t[]>(kChunkBytes);
  auto fail = [&](const std::string& text) {
    bar.Finish();
    std::fprintf(stderr, "merivox-cli extract: %s\n", text.c_str());
    return 1;
  };

  for (size_t g = 0; g < titleSets.size(); ++g) {
    if (a.group != 0 && titleSets[g].number != a.group) continue;
    dvda::TitleSetAudio audio(*set, g);
    for (;;) {
      const dvda::ReadTrack& track = audio.Track();
      char name[32];
      std::snprintf(name, sizeof name, "%u-%02u.wav", titleSets[g].number, track.number);
      const std::string target = a.output + "/" + name;
      struct stat st {};
      if (::lstat(target.c_str(), &st) == 0) return fail(target + " exists; not overwritten");
      outputs.partial = a.output + "/." + name + ".XXXXXX";
      const int fd = ::mkstemp(outputs.partial.data());
      if (fd < 0) {
        outputs.partial.clear();
        return fail("cannot create a file in " + a.output + ": " + std::strerror(errno));
      }
      base::UniqueFd file(fd);
      ::fchmod(fd, 0644);
      const auto header = base::MakeWavHeader(static_cast<uint32_t>(track.bytes));
      bool written = WriteAll(fd, header.data(), header.size());
      int64_t n = 0;
      while (written && (n = audio.Read(buffer.get(), kChunkBytes)) > 0) {
        written = WriteAll(fd, buffer.get(), static_cast<size_t>(n));
        done += static_cast<uint64_t>(n);
        bar.Update(total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total),
                   "group " + std::to_string(titleSets[g].number) + ", track " +
                       std::to_string(track.number));
        if (stop.flag()->load()) return fail("stopped; the extracted files are removed");
      }
      if (n < 0) return fail(audio.Error());
      if (!written || !file.Close())
        return fail("cannot write " + target + ": " + std::strerror(errno));
      // Renamed into place only when whole, and never over a file that appeared meanwhile.
      if (::renameat2(AT_FDCWD, outputs.partial.c_str(), AT_FDCWD, target.c_str(),
                      RENAME_NOREPLACE) != 0)
        return fail("cannot create " + target + ": " + std::strerror(errno));
      outputs.partial.clear();
      outputs.finished.push_back(target);
      if (!audio.NextTrack()) {
        if (!audio.Error().empty()) return fail(audio.Error());
        break;
      }
    }
  }
  bar.Finish();
  outputs.keep = true;
  for (const std::string& f : outputs.finished) std::printf("%s\n", f.c_str());
  return 0;
}

const CommandRegistration registration{
    {"extract", kUsage, "write a DVD-Audio disc's tracks as WAV files", &Run}};

}  // namespace
}  // namespace cli
