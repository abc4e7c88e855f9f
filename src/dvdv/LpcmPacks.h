// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The DVD-Video LPCM packets of a program stream, mended pack by pack as the muxer writes
// them. libavformat's DVD muxer cuts an LPCM stream's packets at whole multiples of one frame's
// bytes (channels x width); 24-bit samples are stored in groups of two frames, and a player
// reads each packet from its first byte as the start of a group. The muxer is therefore told of
// twice the channels, which makes its cuts fall between groups, and the channel count in each
// LPCM packet's header is set back to the true one here.

#include <cstddef>
#include <cstdint>

namespace dvdv {

inline constexpr size_t kDvdPack_bytes = 2048;

// Sets the channel count of every LPCM packet (private stream 1, substreams 0xA0-0xA7) in the
// `kDvdPack_bytes` of `pack` to `channels`. False if the pack is not a whole MPEG-2 pack of
// well-formed packets.
bool SetLpcmChannels(uint8_t* pack, uint16_t channels);

}  // namespace dvdv
