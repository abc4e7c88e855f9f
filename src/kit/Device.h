// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kit's drive object (what StarBurn_CdvdBurnerGrabber_Create hands out): the drive's
// descriptor, its reading backend, the progress callback with its context and the cancel mark.
// Burning keeps its own per-object state here too; it adds members beside the reading ones.

#include <atomic>
#include <cstdint>
#include <memory>

#include "kit/Drive.h"
#include "kit/DriveBackend.h"
#include "kit/StarBurn.h"

namespace kit {

class BurnBackend;  // the burning side, BurnBackend.h

class Device {
 public:
  Device(DriveDescriptor descriptor, std::unique_ptr<DriveBackend> backend, Callback callback,
         void* context);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const DriveDescriptor& descriptor() const { return descriptor_; }
  DriveBackend& backend() { return *backend_; }

  // Calls the progress callback given at creation, if any.
  void Report(std::uint32_t reason, void* data1, void* data2) const {
    if (callback_) callback_(reason, context_, data1, data2);
  }

  // The cancel mark: set from any thread, cleared by an operation when it starts.
  void RequestCancel() { cancelRequested_.store(true, std::memory_order_release); }
  void ClearCancel() { cancelRequested_.store(false, std::memory_order_release); }
  bool CancelRequested() const { return cancelRequested_.load(std::memory_order_acquire); }
  const std::atomic<bool>* CancelMark() const { return &cancelRequested_; }

  // The burning side, made by the first burning operation (StarBurnBurn.cpp); null until then.
  std::unique_ptr<BurnBackend>& burnBackend() { return burnBackend_; }

 private:
  DriveDescriptor descriptor_;
  std::unique_ptr<DriveBackend> backend_;
  Callback callback_ = nullptr;
  void* context_ = nullptr;
  std::atomic<bool> cancelRequested_{false};
  std::unique_ptr<BurnBackend> burnBackend_;
};

}  // namespace kit
