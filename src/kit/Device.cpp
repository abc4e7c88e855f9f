#include "kit/Device.h"

#include "kit/BurnBackend.h"

namespace kit {

Device::Device(DriveDescriptor descriptor, std::unique_ptr<DriveBackend> backend,
               Callback callback, void* context)
    : descriptor_(std::move(descriptor)),
      backend_(std::move(backend)),
      callback_(callback),
      context_(context) {}

Device::~Device() = default;

}  // namespace kit
