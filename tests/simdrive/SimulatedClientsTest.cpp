// SPDX-License-Identifier: GPL-3.0-or-later
// Programs that nobody here wrote, run through merivox-simdrive as on real drives: readers of a
// pressed audio CD (cd-info, cdparanoia, icedax, cdrdao, whipper) and burners of an ISO image
// onto each blank writable DVD (growisofs, xorriso, xorriso's cdrecord, cdrskin, wodim), as an
// ordinary user's program and as the administrator's. A client that is not installed is
// skipped (scripts/install-deps installs them); a case a client cannot do itself is left out
// below with its reason. A command the drives do not model shows in the drive log.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "simdrive/SimRun.h"
#include "support/CdImageFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using ClientRun = simdrive_test::Run;
using testing_support::ReadFileBytes;

bool Installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Under root, an ordinary user's run is one as the user nobody (setpriv), so that the clients
// take their own unprivileged paths too; otherwise the drives are told to treat the program as
// an ordinary user's (--unprivileged).
bool AsNobody() {
  static const bool nobody = ::geteuid() == 0 && Installed("setpriv");
  return nobody;
}

// Lets the user nobody into the test's folder and its files.
void OpenUp(const fs::path& dir) {
  if (!AsNobody()) return;
  std::error_code ec;
  fs::permissions(dir, fs::perms::all, ec);
  for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
    fs::permissions(e.path(),
                    e.is_directory() ? fs::perms::all
                                     : fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::group_write |
                                           fs::perms::others_read | fs::perms::others_write,
                    ec);
  }
}

// `command` run in `cwd` (which it writes into) under the simulated drives, as an ordinary
// user's program or as root's.
ClientRun InFolder(const fs::path& dir, const fs::path& cwd, const std::vector<std::string>& drives,
                   std::vector<std::string> command, bool unprivileged) {
  fs::create_directories(cwd);
  command.insert(command.begin(), {"sh", "-c", "cd \"$0\" && exec \"$@\"", cwd.string()});
  const fs::path log = dir / "log";
  fs::remove(log);
  testing_support::CliOptions options;
  if (unprivileged && AsNobody()) {
    OpenUp(dir);
    options.wrapper = {"setpriv", "--reuid=nobody",       "--regid=nogroup",       "--clear-groups",
                       "env",     "HOME=" + cwd.string(), "TMPDIR=" + dir.string()};
  }
  const auto simulated = simdrive_test::UnderSimulatedDrives(drives, log, unprivileged);
  options.wrapper.insert(options.wrapper.end(), simulated.begin(), simulated.end());
  ClientRun r;
  static_cast<testing_support::CliResult&>(r) = testing_support::RunProgram(dir, command, options);
  r.log = simdrive_test::ReadText(log);
  return r;
}

std::string WhoLabel(bool unprivileged) {
  return !unprivileged ? "root" : AsNobody() ? "the user nobody" : "an ordinary user's program";
}

// The PCM of a WAV with a plain 44-byte header.
std::vector<std::uint8_t> Pcm(const fs::path& wav) {
  auto bytes = ReadFileBytes(wav);
  return bytes.size() < 44 ? std::vector<std::uint8_t>{}
                           : std::vector<std::uint8_t>(bytes.begin() + 44, bytes.end());
}

// Three audio tracks with pregaps before the second and third, a catalogue number, ISRCs and
// titles: disc.cue over disc.bin.
struct AudioDisc {
  static constexpr std::uint32_t kSectors[3] = {300, 450, 200};
  std::string cue;
  std::vector<std::uint8_t> bin;

  explicit AudioDisc(const fs::path& dir) {
    testing_support::MakeCdImage(dir, {{true, 300}, {true, 450}, {true, 200}}, "disc");
    bin = ReadFileBytes(dir / "disc.bin");
    cue = (dir / "named.cue").string();
    std::ofstream out(cue);
    out << "CATALOG 1234567890123\nTITLE \"Simulated Album\"\nPERFORMER \"The Band\"\n"
           "FILE \"disc.bin\" BINARY\n"
           "  TRACK 01 AUDIO\n    TITLE \"First Song\"\n    ISRC GBAYE0000001\n"
           "    INDEX 01 00:00:00\n"
           "  TRACK 02 AUDIO\n    TITLE \"Second Song\"\n    ISRC GBAYE0000002\n"
           "    INDEX 00 00:03:00\n    INDEX 01 00:04:00\n"
           "  TRACK 03 AUDIO\n    TITLE \"Third Song\"\n    ISRC GBAYE0000003\n"
           "    INDEX 00 00:09:00\n    INDEX 01 00:10:00\n";
  }
  std::vector<std::uint8_t> Track(int n) const {
    std::size_t from = 0;
    for (int i = 0; i < n - 1; ++i) from += kSectors[i] * 2352u;
    return {bin.begin() + static_cast<long>(from),
            bin.begin() + static_cast<long>(from + kSectors[n - 1] * 2352u)};
  }
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct Reader {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  // Checks what the client printed and wrote into `cwd`.
  std::function<void(const ClientRun&, const fs::path& cwd, const AudioDisc&)> check;
};

TEST(SimulatedClients, ReadersReadTheAudioCdAsFromARealDrive) {
  testing_support::TempDir dir;
  const AudioDisc disc(dir.path());
  const std::vector<Reader> readers = {
      {"cd-info",
       "cd-info",
       {"--no-cddb", "--no-device-info", "/dev/sr0"},
       [](const ClientRun& r, const fs::path&, const AudioDisc&) {
         EXPECT_EQ(r.status, 0) << r.err;
         for (const char* part :
              {"  1: 00:02:00  000000 audio", "  2: 00:06:00  000300 audio",
               "  3: 00:12:00  000750 audio", "170: 00:14:50  000950 leadout",
               "Media Catalog Number (MCN): 1234567890123", "TRACK  2 ISRC: GBAYE0000002",
               "TITLE: Simulated Album", "TITLE: Second Song", "PERFORMER: The Band"})
           EXPECT_TRUE(Has(r.out, part)) << part << "\n" << r.out;
       }},
      {"cdparanoia",
       "cdparanoia",
       {"-B", "-d", "/dev/sr0"},
       [](const ClientRun& r, const fs::path& cwd, const AudioDisc& d) {
         EXPECT_EQ(r.status, 0) << r.err;
         for (int t = 1; t <= 3; ++t) {
           char name[32];
           std::snprintf(name, sizeof name, "track%02d.cdda.wav", t);
           EXPECT_TRUE(Pcm(cwd / name) == d.Track(t)) << name;
         }
       }},
      {"icedax",
       "icedax",
       {"-B", "-D", "/dev/sr0"},
       [](const ClientRun& r, const fs::path& cwd, const AudioDisc& d) {
         EXPECT_EQ(r.status, 0) << r.err;
         for (int t = 1; t <= 3; ++t) {
           char name[32];
           std::snprintf(name, sizeof name, "audio_%02d.wav", t);
           EXPECT_TRUE(Pcm(cwd / name) == d.Track(t)) << name;
         }
         EXPECT_TRUE(Has(r.err + r.out, "'Second Song'")) << r.err;  // from the CD-Text
       }},
      {"cdrdao",
       "cdrdao",
       {"read-toc", "--device", "/dev/sr0", "disc.toc"},
       [](const ClientRun& r, const fs::path& cwd, const AudioDisc&) {
         EXPECT_EQ(r.status, 0) << r.err;
         const std::string toc = simdrive_test::ReadText(cwd / "disc.toc");
         EXPECT_TRUE(Has(toc, "CATALOG \"1234567890123\"")) << toc;
         EXPECT_TRUE(Has(toc, "TITLE \"Second Song\"")) << toc;
         // Both pregaps of one second, found from the Q subchannel; track 1 has none.
         const auto first = toc.find("START 00:01:00");
         ASSERT_NE(first, std::string::npos) << toc;
         EXPECT_NE(toc.find("START 00:01:00", first + 1), std::string::npos) << toc;
         EXPECT_TRUE(Has(toc, "FILE \"data.wav\" 0 00:03:00")) << toc;
       }},
      {"whipper",
       "whipper",
       {"cd", "-d", "/dev/sr0", "info"},
       [](const ClientRun& r, const fs::path&, const AudioDisc&) {
         // whipper then looks the disc up, which fails without a network: the IDs it printed
         // before are what it read. freedb: digit sums of 2, 6 and 12 s, 12 s long, 3 tracks.
         const std::string all = r.out + r.err;
         EXPECT_TRUE(Has(all, "CDDB disc id: 0b000c03")) << all;
         EXPECT_TRUE(Has(all, "toc=1+3+1100+150+450+900")) << all;
         EXPECT_TRUE(Has(all, "MusicBrainz disc id ")) << all;
       }},
  };
  for (const Reader& reader : readers) {
    if (!Installed(reader.program)) {
      std::printf("skipping %s: not installed (scripts/install-deps installs it)\n", reader.name);
      continue;
    }
    for (bool unprivileged : {true, false}) {
      SCOPED_TRACE(std::string(reader.name) + " as " + WhoLabel(unprivileged));
      const fs::path cwd = dir.path() / (std::string(reader.name) + (unprivileged ? "-u" : "-r"));
      std::vector<std::string> command{reader.program};
      command.insert(command.end(), reader.args.begin(), reader.args.end());
      const ClientRun r =
          InFolder(dir.path(), cwd, {"audio-cd:" + disc.cue}, command, unprivileged);
      reader.check(r, cwd, disc);
      // A gap shows in the log: name every command the drive did not model.
      for (const auto& line : simdrive_test::Lines(r.log)) {
        if (Has(line, "(not modelled)")) std::printf("%s: %s\n", reader.name, line.c_str());
      }
    }
  }
}

struct Writer {
  const char* name;
  const char* program;
  std::vector<std::string> args;  // "IMAGE" stands for the image's path
  bool writesTheImage;            // false: it makes its own ISO of the image's files
  std::vector<std::pair<std::string, std::string>> excluded;  // medium, the client's reason
  const char* notAsNobody = nullptr;  // why the client cannot burn as the user nobody
};

TEST(SimulatedClients, BurnersWriteEachBlankDvdAndRefuseAFinalizedOne) {
  testing_support::TempDir dir;
  OpenUp(dir.path());  // the writers' own folders below it are opened up as they are used
  const fs::path files = dir.path() / "files";
  fs::create_directories(files);
  {
    std::ofstream out(files / "data.bin", std::ios::binary);
    for (int i = 0; i < 600000; ++i) out.put(static_cast<char>((i * 131) ^ (i >> 9)));
  }
  const std::string image = (dir.path() / "image.iso").string();
  if (!Installed("genisoimage")) GTEST_SKIP() << "genisoimage makes the image";
  ASSERT_EQ(
      std::system(("genisoimage -quiet -R -o '" + image + "' '" + files.string() + "'").c_str()),
      0);
  const auto image_bytes = ReadFileBytes(image);
  const auto data_bytes = ReadFileBytes(files / "data.bin");
  const std::vector<Writer> writers = {
      {"growisofs", "growisofs", {"-Z", "/dev/sr0=IMAGE"}, true, {}},
      {"xorriso", "xorriso", {"-outdev", "/dev/sr0", "-map", files.string(), "/"}, false, {}},
      {"xorriso -as cdrecord", "xorriso", {"-as", "cdrecord", "dev=/dev/sr0", "IMAGE"}, true, {}},
      {"cdrskin", "cdrskin", {"dev=/dev/sr0", "gracetime=0", "IMAGE"}, true, {}},
      {"wodim",
       "wodim",
       {"dev=/dev/sr0", "gracetime=2", "IMAGE"},
       true,
       {{"dvd+rw",
         "wodim has no DVD+RW driver ('wodim driver=help' offers the DVD-R(W) driver "
         "mmc_mdvd), which writes to the blank DVD+RW without formatting it"}},
       "wodim locks its memory and says 'Cannot raise RLIMIT_MEMLOCK limits' and 'Cannot get "
       "mmap' for its FIFO: it burns as root or with a memory-lock limit no test can grant"},
  };
  const std::vector<std::string> media = {"dvd-r", "dvd+r", "dvd-rw", "dvd+rw"};
  // Each writer in a thread of its own, in a folder of its own: the burns mostly wait (for the
  // tray, the clients' own pauses), so they overlap well even on few cores.
  auto burnAll = [&](const Writer& writer, const fs::path& base) {
    fs::create_directories(base);
    auto command = [&](const std::string& imagePath) {
      std::vector<std::string> c{writer.program};
      for (std::string a : writer.args) {
        if (const auto at = a.find("IMAGE"); at != std::string::npos) a.replace(at, 5, imagePath);
        c.push_back(a);
      }
      return c;
    };
    for (const std::string& medium : media) {
      std::string reason;
      for (const auto& [m, why] : writer.excluded) {
        if (m == medium) reason = why;
      }
      if (!reason.empty()) {
        std::printf("%s onto %s left out: %s\n", writer.name, medium.c_str(), reason.c_str());
        continue;
      }
      for (bool unprivileged : {true, false}) {
        if (unprivileged && AsNobody() && writer.notAsNobody) {
          std::printf("%s onto %s as the user nobody left out: %s\n", writer.name, medium.c_str(),
                      writer.notAsNobody);
          continue;
        }
        SCOPED_TRACE(std::string(writer.name) + " onto " + medium + " as " +
                     WhoLabel(unprivileged));
        const fs::path disc = base / "disc.img";
        fs::remove(disc);
        const ClientRun r = InFolder(base, base / "work", {"blank:" + medium + ":" + disc.string()},
                                     command(image), unprivileged);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const auto written = ReadFileBytes(disc);
        if (writer.writesTheImage) {
          ASSERT_GE(written.size(), image_bytes.size());
          EXPECT_TRUE(std::equal(image_bytes.begin(), image_bytes.end(), written.begin()));
        } else {
          // Its own image of the files: the file comes back out of the medium as it went in.
          const fs::path out = base / "extracted.bin";
          fs::remove(out);
          ASSERT_EQ(std::system(("xorriso -indev stdio:'" + disc.string() +
                                 "' -osirrox on -extract /data.bin '" + out.string() +
                                 "' >/dev/null 2>&1")
                                    .c_str()),
                    0);
          EXPECT_TRUE(ReadFileBytes(out) == data_bytes);
        }
        // The media information after the burn: written, with the medium's data readable.
        const ClientRun info =
            InFolder(base, base / "work", {"written:" + medium + ":" + disc.string()},
                     {"xorriso", "-outdev", "/dev/sr0", "-toc"}, unprivileged);
        EXPECT_TRUE(Has(info.out + info.err, "is written")) << info.out << info.err;
        for (const auto& line : simdrive_test::Lines(r.log)) {
          if (Has(line, "(not modelled)")) std::printf("%s: %s\n", writer.name, line.c_str());
        }
      }
    }
    // A finalized write-once disc is refused, its contents left as they were.
    for (const std::string medium : {"dvd-r", "dvd+r"}) {
      SCOPED_TRACE(std::string(writer.name) + " onto a finalized " + medium);
      const fs::path disc = base / "final.img";
      {
        std::ofstream out(disc, std::ios::binary | std::ios::trunc);
        out << std::string(32 * 2048, 'F');
      }
      const ClientRun r = InFolder(base, base / "work", {"written:" + medium + ":" + disc.string()},
                                   command(image), !(AsNobody() && writer.notAsNobody));
      EXPECT_NE(r.status, 0) << r.out << r.err;
      EXPECT_EQ(ReadFileBytes(disc), std::vector<std::uint8_t>(32 * 2048, 'F'));
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < writers.size(); ++i) {
    if (!Installed(writers[i].program)) {
      std::printf("skipping %s: not installed (scripts/install-deps installs it)\n",
                  writers[i].name);
      continue;
    }
    threads.emplace_back(burnAll, std::cref(writers[i]),
                         dir.path() / ("writer" + std::to_string(i)));
  }
  for (auto& t : threads) t.join();
}

}  // namespace
