// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/Device.h"

#include "kit/BurnBackend.h"

namespace kit {

Device::Device(DriveDescriptor descriptor, std::unique_ptr<DriveBackend> backend, Callback callback,
               void* context)
    : descriptor_(std::move(descriptor)),
      backend_(std::move(backend)),
      callback_(callback),
      context_(context) {}

// The reading side goes first: the burning side may still have to unlock the medium, which
// the kernel lets an ordinary user do only while nothing else holds the drive open.
Device::~Device() { backend_.reset(); }

}  // namespace kit
