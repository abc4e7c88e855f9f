// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's tests look into the packs it writes through the reader that reads discs back
// (dvda/read/PackParser.h), which follows the MPEG-2 program stream layout (ISO/IEC 13818-1)
// rather than the writer's own offsets.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dvda/read/PackParser.h"

namespace dvda::test {

struct PackView {
  const uint8_t* p;  // 2048 bytes

  pack::ParsedPack Fields() const {
    pack::ParsedPack fields;
    const char* field = nullptr;
    if (!pack::ParsePack(p, &fields, &field)) ADD_FAILURE() << "malformed pack: " << field;
    return fields;
  }
  bool HasSystemHeader() const { return Fields().systemHeader; }
  size_t PesOffset() const { return Fields().pesOffset; }
  const uint8_t* Pes() const { return p + PesOffset(); }
  const uint8_t* Lpcm() const { return p + Fields().lpcmOffset; }
  size_t Lpcm_bytes() const { return Fields().payloadOffset - Fields().lpcmOffset; }
  size_t PayloadOffset() const { return Fields().payloadOffset; }
  size_t Payload_bytes() const { return Fields().payload_bytes; }
  const uint8_t* Payload() const { return p + PayloadOffset(); }
  uint8_t ContinuityCounter() const { return Fields().continuityCounter; }
  // The clock alone, read from the pack header, so that a lone header can be decoded too.
  uint64_t Scr() const { return pack::ReadScr_27MHz(p); }
  uint64_t Pts() const { return Fields().pts_90kHz; }
};

inline size_t PackCount(const std::vector<uint8_t>& aob) { return aob.size() / 2048; }
inline PackView Pack(const std::vector<uint8_t>& aob, size_t k) { return {aob.data() + 2048 * k}; }

// Every payload byte of the stream, 16-bit pairs turned back into little-endian file order.
inline std::vector<uint8_t> PayloadsInFileOrder(const std::vector<uint8_t>& aob) {
  std::vector<uint8_t> out;
  for (size_t k = 0; k < PackCount(aob); ++k) {
    const pack::ParsedPack fields = Pack(aob, k).Fields();
    const uint8_t* a = aob.data() + 2048 * k + fields.payloadOffset;
    for (size_t i = 0; i + 1 < fields.payload_bytes; i += 2) {
      out.push_back(a[i + 1]);
      out.push_back(a[i]);
    }
  }
  return out;
}

}  // namespace dvda::test
