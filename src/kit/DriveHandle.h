// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// C++ owners over the kit's drive objects: a handle that destroys its object exactly once, and
// Call, which runs one of the kit's drive operations and returns what the four failure
// out-values (exception text and its length, system error, sense data) would have said as one
// Status. The C-style operations of StarBurn.h and StarBurnBurn.h stay the kit's boundary; these
// only spare their callers the bookkeeping.
//
//   kit::DriveHandle drive;
//   if (kit::Status s = kit::OpenDrive(address, &drive); !s) return Fail(s.text);
//   if (!kit::Call(StarBurn_CdvdBurnerGrabber_TestUnitReady, drive.get())) ...

#include <cstdint>
#include <memory>
#include <utility>

#include "kit/Drive.h"
#include "kit/StarBurn.h"
#include "kit/Status.h"

namespace kit {

struct DriveDeleter {
  void operator()(Device* device) const { StarBurn_CdvdBurnerGrabber_Destroy(&device); }
};

// Owns one drive object of StarBurn_CdvdBurnerGrabber_Create.
using DriveHandle = std::unique_ptr<Device, DriveDeleter>;

// Creates the drive object for the drive at the address into *drive (which releases what it held
// first). callback and context (both may be null) receive the object's progress reports. On
// failure *drive is empty and the status says why.
Status OpenDrive(const DriveAddress& address, DriveHandle* drive, Callback callback = nullptr,
                 void* context = nullptr);

// Runs a drive operation (StarBurn_CdvdBurnerGrabber_...) on device with the operation's own
// arguments and returns its result, failure text, system error and sense data as a Status.
template <typename... Params, typename... Args>
Status Call(std::uint32_t (*operation)(Device*, char*, std::uint32_t, std::uint32_t*, CdbFailure*,
                                       Params...),
            Device* device, Args&&... args) {
  Status status;
  char text[kTextBufferSize] = {};
  status.error = operation(device, text, sizeof text, &status.systemError, &status.cdb,
                           std::forward<Args>(args)...);
  if (!status.ok()) status.text = text;
  return status;
}

}  // namespace kit
