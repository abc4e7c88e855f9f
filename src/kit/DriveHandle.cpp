// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/DriveHandle.h"

namespace kit {

// Collects the Create call's error number, system error and sense data straight into one Status,
// and copies the text buffer only on failure. The raw pointer gets its owner only after success,
// so a failed call leaves *drive empty.
Status OpenDrive(const DriveAddress& address, DriveHandle* drive, Callback callback,
                 void* context) {
  if (drive == nullptr) return Status::Fail(kErrorInvalidArgument, "no place for the object");
  drive->reset();
  Device* device = nullptr;
  Status status;
  char text[kTextBufferSize] = {};
  status.error = StarBurn_CdvdBurnerGrabber_Create(&device, text, sizeof text, &status.systemError,
                                                   &status.cdb, callback, context, address.port,
                                                   address.bus, address.target, address.lun, 1);
  if (!status.ok()) {
    status.text = text;
    return status;
  }
  drive->reset(device);
  return status;
}

}  // namespace kit
