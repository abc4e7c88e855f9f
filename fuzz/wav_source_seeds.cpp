// Writes the seed corpus of the WAV reader's fuzz target into the directory given: the
// canonical header the ripper writes, and the other layouts the reader walks.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Le16(Bytes& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Le32(Bytes& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Tag(Bytes& v, const char* tag) { v.insert(v.end(), tag, tag + 4); }

void Chunk(Bytes& v, const char* tag, const Bytes& body) {
  Tag(v, tag);
  Le32(v, static_cast<uint32_t>(body.size()));
  v.insert(v.end(), body.begin(), body.end());
  if (body.size() & 1) v.push_back(0);
}

Bytes Fmt(uint16_t channels, uint32_t rate, uint16_t bits, size_t extra) {
  Bytes f;
  Le16(f, 1);
  Le16(f, channels);
  Le32(f, rate);
  Le32(f, rate * channels * bits / 8);
  Le16(f, static_cast<uint16_t>(channels * bits / 8));
  Le16(f, bits);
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
  Tag(v, "RIFF");
  Le32(v, static_cast<uint32_t>(4 + chunks.size()));
  Tag(v, "WAVE");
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
  {  // canonical CD audio
    Bytes c;
    Chunk(c, "fmt ", Fmt(2, 44100, 16, 0));
    Chunk(c, "data", Audio(4000));
    seeds.emplace_back("canonical", Riff(c));
  }
  {  // a header whose data length overstates the file
    Bytes c;
    Chunk(c, "fmt ", Fmt(2, 44100, 16, 0));
    Tag(c, "data");
    Le32(c, 0xFFFFFFF0u);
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
  {  // a short, cut header
    Bytes c;
    Chunk(c, "fmt ", Fmt(2, 44100, 16, 0));
    Bytes v = Riff(c);
    seeds.emplace_back("cut", v);
  }
  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return 1;
  }
  return 0;
}
