// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sense key, additional sense code and qualifier of each error the simulated drives
// report, by the name the SCSI and MMC command sets give it.

#include <cstdint>

namespace simdrive {

struct SenseCode {
  std::uint8_t key, asc, ascq;
};

namespace sense {

// NOT READY
inline constexpr SenseCode kBecomingReady{0x2, 0x04, 0x01};
inline constexpr SenseCode kNoMediumTrayClosed{0x2, 0x3A, 0x01};
inline constexpr SenseCode kNoMediumTrayOpen{0x2, 0x3A, 0x02};
// MEDIUM ERROR
inline constexpr SenseCode kWriteError{0x3, 0x0C, 0x00};
inline constexpr SenseCode kUnrecoveredReadError{0x3, 0x11, 0x00};
// ILLEGAL REQUEST
inline constexpr SenseCode kParameterListLengthError{0x5, 0x1A, 0x00};
inline constexpr SenseCode kInvalidOperationCode{0x5, 0x20, 0x00};
inline constexpr SenseCode kLbaOutOfRange{0x5, 0x21, 0x00};
inline constexpr SenseCode kInvalidAddressForWrite{0x5, 0x21, 0x02};
inline constexpr SenseCode kInvalidFieldInCdb{0x5, 0x24, 0x00};
inline constexpr SenseCode kInvalidFieldInParameterList{0x5, 0x26, 0x00};
inline constexpr SenseCode kCommandSequenceError{0x5, 0x2C, 0x00};
inline constexpr SenseCode kCannotReadIncompatibleFormat{0x5, 0x30, 0x02};
inline constexpr SenseCode kCannotWriteIncompatibleFormat{0x5, 0x30, 0x05};
inline constexpr SenseCode kMediumRemovalPrevented{0x5, 0x53, 0x02};
inline constexpr SenseCode kIllegalModeForTrack{0x5, 0x64, 0x00};
inline constexpr SenseCode kNoMoreTrackReservations{0x5, 0x72, 0x05};
// UNIT ATTENTION
inline constexpr SenseCode kMediumMayHaveChanged{0x6, 0x28, 0x00};
inline constexpr SenseCode kPowerOnReset{0x6, 0x29, 0x00};

inline constexpr std::uint8_t kNotReady = 0x2;
inline constexpr std::uint8_t kUnitAttention = 0x6;
inline constexpr std::uint8_t kMediumNotPresent =
    0x3A;  // the additional sense code, tray either way

}  // namespace sense
}  // namespace simdrive
