// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/MediumLock.h"

#include <utility>

#include "kit/DriveHandle.h"
#include "kit/StarBurnBurn.h"

namespace kit {

// A non-null device_ marks the one object that owes the drive an unlock, so moves and Unlock take
// the pointer out with std::exchange and leave null behind.
MediumLock::MediumLock(Device* device)
    : device_(device), status_(Call(StarBurn_CdvdBurnerGrabber_Lock, device, true)) {}

MediumLock::MediumLock(MediumLock&& other) noexcept
    : device_(std::exchange(other.device_, nullptr)), status_(std::move(other.status_)) {}

MediumLock& MediumLock::operator=(MediumLock&& other) noexcept {
  if (this != &other) {
    // Gives back the lock already held here first; overwriting device_ would lose the pointer
    // needed to release it.
    Unlock();
    device_ = std::exchange(other.device_, nullptr);
    status_ = std::move(other.status_);
  }
  return *this;
}

void MediumLock::Unlock() {
  if (device_ == nullptr) return;
  (void)Call(StarBurn_CdvdBurnerGrabber_Lock, std::exchange(device_, nullptr), false);
}

}  // namespace kit
