// SPDX-License-Identifier: GPL-3.0-or-later
// Every audio format a disc carries, end to end: files of each rate, width and channel count
// are authored and imaged by merivox-cli, read back by inspect and extract sample for sample
// (above 90 kHz, where the tables time a track less finely than a frame, the tracks together),
// and decoded by VLC (an outside player) to exactly the input, followed by one zero frame where
// a group's frame count is odd (the packs carry samples in groups of two frames). Some tables
// are also burnt onto a blank DVD-R in a simulated drive and read back from it.
//
// VLC does not decode 20-bit groups: its DVD-Audio LPCM decoder counts 2 bytes a 20-bit sample
// (so each packet plays as 25 % more frames than it holds) and takes every second frame's low
// four bits from the next group's bytes. The 20-bit rows go through everything else, and
// tests/dvda/PcmDvdDecoderTest.cpp decodes the 20-bit layout with libavcodec's DVD LPCM decoder.
//
// The table is a list of groups, each with its format, its tracks' frame counts and the writer
// of its input files; a new container is one more writer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "dvda/WavFixture.h"
#include "simdrive/SimRun.h"
#include "support/CliRun.h"
#include "support/VlcDecode.h"

namespace {

namespace fs = std::filesystem;
using dvda::test::ScratchDir;
using Bytes = std::vector<uint8_t>;

struct Format {
  uint32_t rate;
  uint16_t bits;
  uint16_t channels;
  // In a WAV file: 20 bits take three bytes, their bits at the top.
  uint32_t Frame_bytes() const { return uint32_t{channels} * ((bits + 7u) / 8u); }
  std::string Text() const {
    const std::string khz =
        rate % 1000 == 0 ? std::to_string(rate / 1000)
                         : std::to_string(rate / 1000) + "." + std::to_string(rate % 1000 / 100);
    return std::to_string(bits) + "-bit " + khz + " kHz " + (channels == 1 ? "mono" : "stereo");
  }
};

// Writes `audio` (little-endian interleaved samples) as an input file of `format`.
using InputWriter = std::function<void(const std::string& path, const Bytes& audio, Format)>;

// A plain PCM WAV at 16 and 20 bits (the latter three bytes a sample, as its block alignment
// says), WAVE_FORMAT_EXTENSIBLE at 24 (as recorders write them), or at 24 with 20 valid bits.
void WriteWavWithValidBits(const std::string& path, const Bytes& audio, Format f,
                           uint16_t valid_bits) {
  Bytes file;
  auto tag = [&](const char* t) { file.insert(file.end(), t, t + 4); };
  auto le16 = [&](uint32_t v) { base::AppendLE16(file, static_cast<uint16_t>(v)); };
  auto le32 = [&](uint32_t v) { base::AppendLE32(file, v); };
  const bool extensible = f.bits == 24;
  const uint32_t fmt_bytes = extensible ? 40 : 16;
  tag("RIFF");
  le32(static_cast<uint32_t>(4 + 8 + fmt_bytes + 8 + audio.size()));
  tag("WAVE");
  tag("fmt ");
  le32(fmt_bytes);
  le16(extensible ? 0xFFFE : 1);
  le16(f.channels);
  le32(f.rate);
  le32(f.rate * f.Frame_bytes());
  le16(f.Frame_bytes());
  le16(f.bits);
  if (extensible) {
    le16(22);
    le16(valid_bits != 0 ? valid_bits : f.bits);
    le32(f.channels == 1 ? 0x4 : 0x3);
    const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    file.insert(file.end(), pcm, pcm + 16);
  }
  tag("data");
  le32(static_cast<uint32_t>(audio.size()));
  file.insert(file.end(), audio.begin(), audio.end());
  dvda::test::WriteBytes(path, file);
}

void WriteWavFile(const std::string& path, const Bytes& audio, Format f) {
  WriteWavWithValidBits(path, audio, f, 0);
}

// WAVE_FORMAT_EXTENSIBLE at any width, as some editors write even 16-bit files.
void WriteExtensibleWav(const std::string& path, const Bytes& audio, Format f) {
  WriteWavFile(path + ".tmp", audio, f);
  Bytes file = dvda::test::RiffFile(
      {dvda::test::Chunk("fmt ", dvda::test::FmtBody({f.channels, f.rate, f.bits}, true)),
       dvda::test::Chunk("data", audio)});
  dvda::test::WriteBytes(path, file);
  fs::remove(path + ".tmp");
}

// AIFF (big-endian samples) or AIFC with little-endian "sowt" samples.
void WriteAiff(const std::string& path, const Bytes& audio, Format f, bool sowt) {
  auto be32 = [](Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const uint32_t sample_bytes = (f.bits + 7u) / 8u;
  Bytes stored = audio;
  if (!sowt)
    for (size_t i = 0; i + sample_bytes <= stored.size(); i += sample_bytes)
      std::reverse(stored.begin() + static_cast<long>(i),
                   stored.begin() + static_cast<long>(i + sample_bytes));
  Bytes comm = {0, static_cast<uint8_t>(f.channels)};
  be32(comm, static_cast<uint32_t>(audio.size() / f.Frame_bytes()));
  comm.insert(comm.end(), {0, static_cast<uint8_t>(f.bits)});
  int top = 31;
  while ((f.rate >> top) == 0) --top;
  // The rate as an 80-bit extended number: exponent, then the mantissa with its integer bit.
  comm.insert(comm.end(),
              {static_cast<uint8_t>((16383 + top) >> 8), static_cast<uint8_t>(16383 + top)});
  const uint64_t mantissa = uint64_t{f.rate} << (63 - top);
  for (int i = 7; i >= 0; --i) comm.push_back(static_cast<uint8_t>(mantissa >> (8 * i)));
  if (sowt) comm.insert(comm.end(), {'s', 'o', 'w', 't', 0, 0});
  Bytes body = {'A', 'I', 'F', sowt ? uint8_t{'C'} : uint8_t{'F'}};
  auto chunk = [&](const char* tag, const Bytes& b) {
    body.insert(body.end(), tag, tag + 4);
    be32(body, static_cast<uint32_t>(b.size()));
    body.insert(body.end(), b.begin(), b.end());
    if (b.size() & 1) body.push_back(0);
  };
  chunk("COMM", comm);
  Bytes ssnd(8, 0);
  ssnd.insert(ssnd.end(), stored.begin(), stored.end());
  chunk("SSND", ssnd);
  Bytes file = {'F', 'O', 'R', 'M'};
  be32(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  dvda::test::WriteBytes(path, file);
}

// FLAC by the flac encoder, from a WAV of ours (a missing encoder fails the authoring). The
// encoder takes 20-bit audio as 20 valid bits of a 24-bit container.
void WriteFlac(const std::string& path, const Bytes& audio, Format f) {
  if (f.bits == 20)
    WriteWavWithValidBits(path + ".wav", audio, {f.rate, 24, f.channels}, 20);
  else
    WriteWavFile(path + ".wav", audio, f);
  testing_support::RunProgram(fs::path(path).parent_path(),
                              {"flac", "-s", "-f", "-o", path, path + ".wav"});
  fs::remove(path + ".wav");
}

bool HaveFlac() { return std::system("flac --version >/dev/null 2>&1") == 0; }

struct Group {
  Format format;
  std::vector<uint64_t> frames;  // per track
  InputWriter write = WriteWavFile;
  // The tracks as one file of the writer's and a CUE sheet naming it, which is what is given;
  // every track but the last then holds whole CD frames (1/75 s).
  bool albumCue = false;
};

// The CUE sheet of an album whose tracks have these frame counts, naming `file`.
std::string AlbumCueSheet(const std::string& file, const std::vector<uint64_t>& frames,
                          uint32_t rate) {
  std::string sheet = "PERFORMER \"Somebody\"\nFILE \"" + file + "\" WAVE\n";
  uint64_t at = 0;
  for (size_t t = 0; t < frames.size(); ++t) {
    const uint64_t cd = at / (rate / 75);
    char line[128];
    std::snprintf(line, sizeof line, "  TRACK %02zu AUDIO\n    INDEX 01 %02llu:%02llu:%02llu\n",
                  t + 1, static_cast<unsigned long long>(cd / 75 / 60),
                  static_cast<unsigned long long>(cd / 75 % 60),
                  static_cast<unsigned long long>(cd % 75));
    sheet += line;
    at += frames[t];
  }
  return sheet;
}

// The data chunk of a WAV file (to the end of the file when its size is not filled in), and its
// format fields: the width its valid bits, the container's width apart.
Bytes DataChunk(const Bytes& wav, Format* format = nullptr, uint16_t* formatCode = nullptr,
                uint16_t* container_bits = nullptr) {
  for (size_t at = 12; at + 8 <= wav.size();) {
    const uint32_t n = base::GetLE32(wav.data() + at + 4);
    if (std::equal(wav.begin() + at, wav.begin() + at + 4, "fmt ") && format != nullptr) {
      const uint8_t* f = wav.data() + at + 8;
      const uint16_t code = base::GetLE16(f);
      const uint16_t container = base::GetLE16(f + 14);
      const uint16_t valid = code == 0xFFFE && n >= 40 ? base::GetLE16(f + 18) : container;
      *format = {base::GetLE32(f + 4), valid, base::GetLE16(f + 2)};
      if (formatCode != nullptr) *formatCode = code;
      if (container_bits != nullptr) *container_bits = container;
    }
    if (std::equal(wav.begin() + at, wav.begin() + at + 4, "data")) {
      const size_t end = n == 0 || at + 8 + n > wav.size() ? wav.size() : at + 8 + n;
      return Bytes(wav.begin() + static_cast<long>(at) + 8, wav.begin() + static_cast<long>(end));
    }
    at += 8 + n + (n & 1);
  }
  return {};
}

Bytes DecodeWithVlc(const fs::path& scratch, const fs::path& aob, Format f, std::string* log) {
  const fs::path out = scratch / "vlc" /
                       (aob.parent_path().parent_path().filename().string() + "-" +
                        aob.filename().string() + ".wav");
  return testing_support::DecodeAobWithVlc(aob, out, f.bits, f.channels, log);
}

// The tables' input audio: any bytes, but none below a 20-bit sample's 20 bits.
Bytes InputAudio(uint64_t bytes, Format f, uint8_t seed) {
  Bytes audio = dvda::test::PatternAudio(bytes, seed);
  if (f.bits == 20)
    for (size_t i = 0; i < audio.size(); i += 3) audio[i] &= 0xF0;
  return audio;
}

// Burns the inputs (`inputs`: the groups as author took them) onto a blank DVD-R in a simulated
// drive, verifying it there, and extracts the disc read back through the drive into `out`.
void BurnAndExtract(const fs::path& dir, const std::vector<std::string>& inputs,
                    const fs::path& out) {
  const fs::path medium = dir / "medium";
  std::vector<std::string> burn = {"burn", "--drive", "0", "--verify"};
  burn.insert(burn.end(), inputs.begin(), inputs.end());
  auto r = simdrive_test::Simulated(dir, {"blank:dvd-r:" + medium.string()}, "merivox-cli", burn);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = simdrive_test::Simulated(dir, {"written:dvd-r:" + medium.string()}, "merivox-cli",
                               {"extract", "--drive", "0", "--output", out.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

void RunTable(const std::vector<Group>& groups, bool burn = false) {
  ScratchDir dir;
  // Readable and writable by VLC's user.
  fs::permissions(dir.path(), fs::perms::all);
  fs::create_directory(dir / "vlc");
  fs::permissions(dir / "vlc", fs::perms::all);

  std::vector<std::vector<Bytes>> audio(groups.size());
  std::vector<std::string> args{"author", "--output", dir / "set"};
  for (size_t g = 0; g < groups.size(); ++g) {
    args.push_back("--group");
    Bytes album;
    for (size_t t = 0; t < groups[g].frames.size(); ++t) {
      const Format f = groups[g].format;
      audio[g].push_back(InputAudio(groups[g].frames[t] * f.Frame_bytes(), f,
                                    static_cast<uint8_t>(g * 13 + t * 5 + 1)));
      const std::string path = dir / ("in-" + std::to_string(g + 1) + "-" + std::to_string(t + 1));
      if (groups[g].albumCue) {
        album.insert(album.end(), audio[g].back().begin(), audio[g].back().end());
        continue;
      }
      groups[g].write(path, audio[g].back(), f);
      args.push_back(path);
    }
    if (groups[g].albumCue) {
      const std::string name = "album-" + std::to_string(g + 1);
      groups[g].write(dir / name, album, groups[g].format);
      dvda::test::WriteBytes(dir / name + ".cue", [&] {
        const std::string sheet = AlbumCueSheet(name, groups[g].frames, groups[g].format.rate);
        return Bytes(sheet.begin(), sheet.end());
      }());
      args.push_back(dir / name + ".cue");
    }
  }
  const auto author = testing_support::RunCli(dir.path(), args);
  ASSERT_EQ(author.status, 0) << author.err;
  const auto image = testing_support::RunCli(dir.path(), {"image", dir / "set", dir / "disc.iso"});
  ASSERT_EQ(image.status, 0) << image.err;

  const auto inspect = testing_support::RunCli(dir.path(), {"inspect", dir / "disc.iso"});
  EXPECT_EQ(inspect.status, 0) << inspect.out << inspect.err;
  for (const Group& g : groups)
    EXPECT_NE(inspect.out.find(", " + g.format.Text() + "\n"), std::string::npos)
        << g.format.Text() << "\n"
        << inspect.out;

  // verify holds the disc against the inputs track by track: their lengths settle what the
  // tables leave open above 90 kHz.
  std::vector<std::string> verify{"verify", dir / "disc.iso"};
  verify.insert(verify.end(), args.begin() + 3, args.end());
  const auto verified = testing_support::RunCli(dir.path(), verify);
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;

  const auto extract =
      testing_support::RunCli(dir.path(), {"extract", dir / "disc.iso", "--output", dir / "out"});
  ASSERT_EQ(extract.status, 0) << extract.err;
  // The burnt disc, read back through the drive, gives back the image's tracks byte for byte.
  if (burn) {
    BurnAndExtract(dir.path(), std::vector<std::string>(args.begin() + 3, args.end()),
                   dir / "burnt");
    for (const auto& entry : fs::directory_iterator(dir / "out"))
      EXPECT_TRUE(dvda::test::ReadBytes(entry.path()) ==
                  dvda::test::ReadBytes(dir / "burnt" / entry.path().filename()))
          << entry.path().filename() << " from the burnt disc";
  }
  const bool vlc = testing_support::VlcAvailable();
  for (size_t g = 0; g < groups.size(); ++g) {
    const Format f = groups[g].format;
    SCOPED_TRACE(f.Text() + ", frames " + std::to_string(groups[g].frames[0]) + " + ...");
    Bytes all, extractedAll;
    for (size_t t = 0; t < audio[g].size(); ++t) {
      char name[48];
      std::snprintf(name, sizeof name, "%zu-%02zu.wav", g + 1, t + 1);
      Format got{};
      uint16_t code = 0, container = 0;
      const Bytes extracted =
          DataChunk(dvda::test::ReadBytes(dir / "out/" + name), &got, &code, &container);
      EXPECT_EQ(got.Text(), f.Text()) << name;
      EXPECT_EQ(code, f.bits == 16 ? 1 : 0xFFFE) << name;
      EXPECT_EQ(container, f.bits == 16 ? 16 : 24) << name;
      if (f.rate < 90000) {
        EXPECT_TRUE(extracted == audio[g][t])
            << name << ": " << extracted.size() << " bytes, the input " << audio[g][t].size();
      } else {
        // Above 90 kHz a duration in 90 kHz ticks leaves two or three frame counts, and the
        // tables hold nothing finer: a boundary between two tracks may move by up to two frames
        // (one tick), while the tracks' audio together stays exact.
        const int64_t off = static_cast<int64_t>(extracted.size() / f.Frame_bytes()) -
                            static_cast<int64_t>(audio[g][t].size() / f.Frame_bytes());
        EXPECT_LE(std::abs(off), 2) << name;
      }
      all.insert(all.end(), audio[g][t].begin(), audio[g][t].end());
      extractedAll.insert(extractedAll.end(), extracted.begin(), extracted.end());
    }
    EXPECT_TRUE(extractedAll == all) << extractedAll.size() << " bytes, the input " << all.size();
    if (!vlc || f.bits == 20) continue;  // see the top of the file
    uint64_t frames = 0;
    for (uint64_t n : groups[g].frames) frames += n;
    Bytes expected = all;
    if (frames % 2 == 1) expected.resize(all.size() + f.Frame_bytes(), 0);
    std::string log;
    const std::string aob = dir / "set/AUDIO_TS/ATS_0" + std::to_string(g + 1) + "_1.AOB";
    fs::permissions(dir / "set", fs::perms::all, fs::perm_options::add);
    fs::permissions(dir / "set/AUDIO_TS", fs::perms::all, fs::perm_options::add);
    const Bytes decoded = DecodeWithVlc(dir.path(), aob, f, &log);
    EXPECT_TRUE(decoded == expected)
        << "VLC gave " << decoded.size() << " bytes, expected " << expected.size() << "\n"
        << log;
  }
  if (!vlc) GTEST_SKIP() << "cvlc (and runuser, as root) not installed: the VLC half not run";
}

// Each rate with each width and channel count; two tracks a group, the first of an odd frame
// count (a sample group runs on into the next track), the whole group of an odd count in every
// other row. About 40 ms of audio a track.
std::vector<Group> EveryFormat() {
  std::vector<Group> groups;
  int row = 0;
  for (uint32_t rate : {44100u, 48000u, 88200u, 96000u, 176400u, 192000u})
    for (uint16_t bits : {uint16_t{16}, uint16_t{20}, uint16_t{24}})
      for (uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        const uint64_t first = rate / 25 + 1;
        const uint64_t second = rate / 25 + (row % 2 == 0 ? 1 : 0);
        groups.push_back({{rate, bits, channels}, {first, second}});
        ++row;
      }
  return groups;
}

TEST(FormatTable, EveryFormatReadsAndPlaysBackExactly) {
  const std::vector<Group> all = EveryFormat();
  for (size_t from = 0; from < all.size(); from += 8)
    RunTable(std::vector<Group>(all.begin() + static_cast<long>(from),
                                all.begin() + static_cast<long>(std::min(all.size(), from + 8))));
}

// The other containers, and an album as one FLAC file with its CUE sheet: each a group of its
// own on one disc.
TEST(FormatTable, EveryContainerReadsAndPlaysBackExactly) {
  using namespace std::placeholders;
  std::vector<Group> groups = {
      {{44100, 16, 2}, {4411, 4410}, WriteExtensibleWav},
      {{96000, 24, 2}, {3841, 3840}, std::bind(WriteAiff, _1, _2, _3, false)},
      {{48000, 16, 1}, {1921, 1920}, std::bind(WriteAiff, _1, _2, _3, true)},
  };
  if (HaveFlac()) {
    groups.push_back({{96000, 24, 2}, {3841, 3840}, WriteFlac});
    groups.push_back({{44100, 16, 2}, {4411, 4410}, WriteFlac});
    // Tracks of 3 and 2 CD frames' time, and a last one of no whole number of them.
    groups.push_back({{96000, 24, 2}, {1280 * 3, 1280 * 2, 1921}, WriteFlac, true});
  }
  RunTable(groups);

  // 20 bits in each container that carries them as such; and 20 valid bits of a 24-bit
  // WAVE_FORMAT_EXTENSIBLE container, which stay 24-bit audio byte for byte, whatever lies
  // below the 20 bits.
  groups = {
      {{48000, 20, 2}, {1921, 1920}, std::bind(WriteAiff, _1, _2, _3, false)},
      {{88200, 20, 1}, {3529, 3528}, std::bind(WriteAiff, _1, _2, _3, true)},
      {{44100, 24, 2}, {4411, 4410}, std::bind(WriteWavWithValidBits, _1, _2, _3, 20)},
  };
  if (HaveFlac()) {
    groups.push_back({{96000, 20, 2}, {3841, 3840}, WriteFlac});
    groups.push_back({{192000, 20, 1}, {7680 * 2, 7681}, WriteFlac, true});
  }
  RunTable(groups);
  if (!HaveFlac()) GTEST_SKIP() << "flac not installed: the FLAC rows not run";
}

// A few rows burnt onto a blank DVD-R in a simulated drive (verified there by the burn) and read
// back through the drive: each width, a low and a high rate, mono and stereo, odd frame counts,
// a plain WAV, an AIFF and a FLAC file.
TEST(FormatTable, ABurntDiscReadsBackExactly) {
  using namespace std::placeholders;
  std::vector<Group> groups = {
      {{44100, 16, 2}, {1765, 1764}},
      {{48000, 20, 1}, {1921, 1920}},
      {{176400, 24, 1}, {7057, 7056}},
      {{192000, 20, 2}, {7681, 7680}, std::bind(WriteAiff, _1, _2, _3, false)},
  };
  if (HaveFlac()) groups.push_back({{96000, 20, 2}, {3841, 3841}, WriteFlac});
  RunTable(groups, true);
  if (!HaveFlac()) GTEST_SKIP() << "flac not installed: the FLAC row not run";
}

}  // namespace
