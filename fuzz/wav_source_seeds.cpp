// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus of the WAV reader's fuzz target into the directory given: the
// canonical header the ripper writes, and the other layouts the reader walks.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "base/WavHeader.h"

namespace {

using Bytes = std::vector<uint8_t>;

using base::AppendLE16;
using base::AppendLE32;
using base::AppendTag;

void Chunk(Bytes& v, const char* tag, const Bytes& body) {
  AppendTag(v, tag);
  AppendLE32(v, static_cast<uint32_t>(body.size()));
  v.insert(v.end(), body.begin(), body.end());
  if (body.size() & 1) v.push_back(0);
}

Bytes Fmt(uint16_t channels, uint32_t rate, uint16_t bits, size_t extra) {
  Bytes f;
  AppendLE16(f, 1);
  AppendLE16(f, channels);
  AppendLE32(f, rate);
  AppendLE32(f, rate * channels * bits / 8);
  AppendLE16(f, static_cast<uint16_t>(channels * bits / 8));
  AppendLE16(f, bits);
  f.resize(f.size() + extra, 0);
  return f;
}

Bytes Audio(size_t bytes) {
  Bytes a(bytes);
  for (size_t i = 0; i < bytes; ++i) a[i] = static_cast<uint8_t>(i * 7);
  return a;
}

Bytes Riff(const Bytes& chunks) {
  Bytes v;
  AppendTag(v, "RIFF");
  AppendLE32(v, static_cast<uint32_t>(4 + chunks.size()));
  AppendTag(v, "WAVE");
  v.insert(v.end(), chunks.begin(), chunks.end());
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  std::vector<std::pair<std::string, Bytes>> seeds;
  {  // canonical CD audio: the header the ripper writes
    const auto header = base::MakeWavHeader(4000);
    Bytes v(header.begin(), header.end());
    const Bytes a = Audio(4000);
    v.insert(v.end(), a.begin(), a.end());
    seeds.emplace_back("canonical", v);
  }
  {  // a header whose data length overstates the file
    Bytes c;
    Chunk(c, "fmt ", Fmt(2, 44100, 16, 0));
    AppendTag(c, "data");
    AppendLE32(c, 0xFFFFFFF0u);
    const Bytes a = Audio(100);
    c.insert(c.end(), a.begin(), a.end());
    seeds.emplace_back("overstated", Riff(c));
  }
  {  // an extensible format chunk and a LIST before the audio, a chunk after it
    Bytes c;
    Chunk(c, "fmt ", Fmt(2, 96000, 24, 24));
    Chunk(c, "LIST", Bytes{'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 'c', 0});
    Chunk(c, "fact", Bytes{1, 2, 3, 4});
    Chunk(c, "data", Audio(601));
    Chunk(c, "cue ", Bytes(28, 0));
    seeds.emplace_back("chunks", Riff(c));
  }
  {  // odd-length chunk before the audio
    Bytes c;
    Chunk(c, "fmt ", Fmt(1, 8000, 8, 2));
    Chunk(c, "junk", Bytes(7, 0xAA));
    Chunk(c, "data", Audio(33));
    seeds.emplace_back("odd", Riff(c));
  }
  {  // padding and metadata before the format chunk, as editors and recorders write them
    Bytes c;
    Chunk(c, "JUNK", Bytes(28, 0));
    Chunk(c, "bext", Bytes(13, 'b'));
    Chunk(c, "fmt ", Fmt(2, 44100, 16, 0));
    Chunk(c, "data", Audio(400));
    seeds.emplace_back("junk-first", Riff(c));
  }
  {  // a short, cut header
    Bytes c;
    Chunk(c, "fmt ", Fmt(2, 44100, 16, 0));
    Bytes v = Riff(c);
    seeds.emplace_back("cut", v);
  }
  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) return 1;
  }
  return 0;
}
