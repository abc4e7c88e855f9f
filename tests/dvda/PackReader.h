#pragma once
// An independent reader of the packs the engine writes, following the MPEG-2 program stream
// layout (ISO/IEC 13818-1) rather than the writer's own offsets.

#include <cstdint>
#include <cstring>
#include <vector>

namespace dvda::test {

struct PackView {
  const uint8_t* p;  // 2048 bytes

  bool HasSystemHeader() const { return p[14] == 0 && p[15] == 0 && p[16] == 1 && p[17] == 0xBB; }
  size_t PesOffset() const { return HasSystemHeader() ? 14 + 6 + ((p[18] << 8) | p[19]) : 14; }
  const uint8_t* Pes() const { return p + PesOffset(); }
  const uint8_t* Lpcm() const { return Pes() + 9 + Pes()[8]; }
  size_t LpcmBytes() const { return 4 + ((Lpcm()[2] << 8) | Lpcm()[3]); }
  size_t PayloadOffset() const { return static_cast<size_t>(Lpcm() - p) + LpcmBytes(); }
  size_t PayloadBytes() const { return 2048 - PayloadOffset(); }
  const uint8_t* Payload() const { return p + PayloadOffset(); }
  uint8_t ContinuityCounter() const { return Lpcm()[1]; }

  // System clock reference: 33-bit base × 300 + 9-bit extension, markers skipped.
  uint64_t Scr() const {
    const uint8_t* h = p + 4;
    uint64_t base = (uint64_t{h[0] & 0x38u} >> 3) << 30 | uint64_t{h[0] & 0x03u} << 28 |
                    uint64_t{h[1]} << 20 | uint64_t{h[2] & 0xF8u} << 12 |
                    uint64_t{h[2] & 0x03u} << 13 | uint64_t{h[3]} << 5 | uint64_t{h[4]} >> 3;
    uint64_t ext = uint64_t{h[4] & 0x03u} << 7 | uint64_t{h[5]} >> 1;
    return base * 300 + ext;
  }
  uint64_t Pts() const {
    const uint8_t* t = Pes() + 9;
    return uint64_t{t[0] & 0x0Eu} << 29 | uint64_t{t[1]} << 22 | uint64_t{t[2]} >> 1 << 15 |
           uint64_t{t[3]} << 7 | uint64_t{t[4]} >> 1;
  }
};

inline size_t PackCount(const std::vector<uint8_t>& aob) { return aob.size() / 2048; }
inline PackView Pack(const std::vector<uint8_t>& aob, size_t k) { return {aob.data() + 2048 * k}; }

// Every payload byte of the stream, 16-bit pairs turned back into little-endian file order.
inline std::vector<uint8_t> PayloadsInFileOrder(const std::vector<uint8_t>& aob) {
  std::vector<uint8_t> out;
  for (size_t k = 0; k < PackCount(aob); ++k) {
    PackView v = Pack(aob, k);
    const uint8_t* a = v.Payload();
    for (size_t i = 0; i + 1 < v.PayloadBytes(); i += 2) {
      out.push_back(a[i + 1]);
      out.push_back(a[i]);
    }
  }
  return out;
}

}  // namespace dvda::test
