// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps the medium in a drive locked (PREVENT ALLOW MEDIUM REMOVAL) while it lives: the lock is
// asked for when it is made and given back exactly once, by Unlock or by the destructor, on
// every path out of a burn.

#include "kit/StarBurn.h"
#include "kit/Status.h"

namespace kit {

class MediumLock {
 public:
  MediumLock() = default;
  // Locks the medium of device (which must outlive the lock); status() tells how that went. The
  // lock is given back even when locking failed: the drive may have taken it all the same.
  explicit MediumLock(Device* device);
  ~MediumLock() { Unlock(); }
  MediumLock(const MediumLock&) = delete;
  MediumLock& operator=(const MediumLock&) = delete;
  MediumLock(MediumLock&& other) noexcept;
  MediumLock& operator=(MediumLock&& other) noexcept;

  const Status& status() const { return status_; }
  bool held() const { return device_ != nullptr; }
  // Unlocks now (before an eject, say); later calls and the destructor do nothing.
  void Unlock();

 private:
  Device* device_ = nullptr;
  Status status_;
};

}  // namespace kit
