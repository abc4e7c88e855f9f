// SPDX-License-Identifier: GPL-3.0-or-later
// The tray, the lock and readiness: TEST UNIT READY, START STOP UNIT, PREVENT ALLOW MEDIUM
// REMOVAL, GET EVENT STATUS NOTIFICATION, MECHANISM STATUS.

#include <vector>

#include "simdrive/MmcCommon.h"
#include "simdrive/MmcDrive.h"

namespace simdrive {

using namespace mmc;

namespace {
constexpr std::uint32_t kTrayClose_ms = 1000;
}  // namespace

ScsiReply MmcDrive::TestUnitReady(const CommandIo&) { return DiscReadable() ? Good() : NotReady(); }

ScsiReply MmcDrive::PreventAllowMediumRemoval(const CommandIo& io) {
  state_->prevent = io.cdb[4] & 0x01;
  return Good();
}

ScsiReply MmcDrive::StartStopUnit(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  const bool loadEject = cdb[4] & 0x02, start = cdb[4] & 0x01;
  if (!loadEject) return Good();
  if (start) {  // load: close the tray
    ScsiReply r = Good();
    if (state_->trayOpen) {
      state_->trayOpen = 0;
      state_->closePending = 0;
      if (state_->discPresent) {
        state_->uaAsc = sense::kMediumMayHaveChanged.asc;
        state_->uaAscq = sense::kMediumMayHaveChanged.ascq;
        state_->mediaEvent = 2;
      }
      // Moving the tray in takes a drive about a second; with Immed the command returns at once.
      if (!(cdb[1] & 0x01)) r.settle_ms = kTrayClose_ms;
    }
    return r;
  }
  if (state_->prevent) return Check(sense::kMediumRemovalPrevented);
  if (!state_->trayOpen && state_->discPresent) state_->mediaEvent = 3;
  state_->trayOpen = 1;
  state_->closePending = 0;
  return Good();
}

ScsiReply MmcDrive::GetEventStatus(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  if (!(cdb[1] & 0x01)) return Check(sense::kInvalidFieldInCdb);  // only polled operation
  std::vector<std::uint8_t> d(4, 0);
  d[3] = 0x10;  // supported classes: media
  if (cdb[4] & 0x10) {
    d.resize(8, 0);
    PutBE16(&d[0], 6);
    d[2] = 0x04;  // media class
    d[4] = state_->mediaEvent;
    d[5] = static_cast<std::uint8_t>((state_->trayOpen ? 0x01 : 0) |
                                     (state_->discPresent && !state_->trayOpen ? 0x02 : 0));
    state_->mediaEvent = 0;
  } else {
    PutBE16(&d[0], 2);
    d[2] = 0x80;  // no event available
  }
  return Deliver(d, data, length, GetBE16(cdb + 7));
}

ScsiReply MmcDrive::MechanismStatus(const CommandIo& io) {
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  std::vector<std::uint8_t> d(8, 0);
  d[1] = state_->trayOpen ? 0x10 : 0x00;  // door open
  return Deliver(d, data, length, 8);
}

}  // namespace simdrive
