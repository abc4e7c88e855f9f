// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the simulated drive's command families share: the sector sizes, building replies, and
// CD addresses.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/ByteOrder.h"
#include "simdrive/MmcDrive.h"
#include "simdrive/SenseCodes.h"

namespace simdrive::mmc {

using base::GetBE16;
using base::GetBE32;
using base::PutBE16;
using base::PutBE32;

inline constexpr std::uint32_t kUser_bytes = 2048;
inline constexpr std::uint32_t kRaw_bytes = 2352;
inline constexpr std::uint32_t kSample_bytes = 4;       // a stereo sample of CD audio
inline constexpr std::uint32_t kDvdBlock_sectors = 16;  // the 32 KiB ECC block of DVD-R and DVD+R
inline constexpr std::uint32_t kCdLeadIn = 150;         // 00:02:00 is sector 0

inline ScsiReply Good(std::uint32_t transferred = 0) {
  ScsiReply r;
  r.transferred = transferred;
  return r;
}

inline ScsiReply Check(SenseCode code) {
  ScsiReply r;
  r.status = 2;
  r.key = code.key;
  r.asc = code.asc;
  r.ascq = code.ascq;
  return r;
}

// A medium error at `sector`, after `transferred` bytes of the command's data.
inline ScsiReply MediumError(SenseCode code, std::uint32_t sector, std::uint32_t transferred) {
  ScsiReply r = Check(code);
  r.information = sector;
  r.transferred = transferred;
  return r;
}

// Copies what fits of a reply built in `full` into the caller's buffer: no more than the
// caller's buffer holds nor the command's allocation length asks for.
inline ScsiReply Deliver(const std::vector<std::uint8_t>& full, std::uint8_t* data,
                         std::uint32_t length, std::uint32_t allocation) {
  const std::uint32_t n =
      std::min<std::uint32_t>({static_cast<std::uint32_t>(full.size()), length, allocation});
  if (n) std::memcpy(data, full.data(), n);
  return Good(n);
}

inline void PutMsf(std::uint8_t* p, std::uint32_t lba) {  // 0, M, S, F of absolute time
  const std::uint32_t a = lba + kCdLeadIn;
  p[0] = 0;
  p[1] = static_cast<std::uint8_t>(a / 4500);
  p[2] = static_cast<std::uint8_t>(a / 75 % 60);
  p[3] = static_cast<std::uint8_t>(a % 75);
}

inline void PutAddress(std::uint8_t* p, std::uint32_t lba, bool msf) {
  if (msf) {
    PutMsf(p, lba);
  } else {
    PutBE32(p, lba);
  }
}

inline std::uint32_t Get24(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

}  // namespace simdrive::mmc
