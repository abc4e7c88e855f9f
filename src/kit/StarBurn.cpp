// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's start-up, enumeration and drive-object operations (the reading side; grabbing is in
// GrabTrack.cpp).

#include "kit/StarBurn.h"

#include <cstring>

#include "kit/Device.h"
#include "kit/Kit.h"
#include "kit/Status.h"

namespace kit {

// Turns calls that name a drive by SCSI address or by object into work on the kit's drive list and
// the drive's backend. Operations that take an exception-text buffer end with a Status, which
// FillOutputs spreads over the caller's optional out-parameters and reduces to the returned
// number; ErrorText supplies the wording when a failed Status has none. Start-up has to come
// before finding, naming or creating drives, since those check IsStarted, while calls on an
// existing object go ahead without that check. The drive list and the fast-TOC setting belong to
// the process, not to one object.
const char* ErrorText(std::uint32_t error) {
  switch (error) {
    case kOk:
      return "success";
    case kErrorNotStarted:
      return "the drive kit is not started";
    case kErrorInvalidArgument:
      return "invalid argument";
    case kErrorNoDevice:
      return "no such drive";
    case kErrorNotReady:
      return "drive not ready";
    case kErrorNoToc:
      return "no table of contents";
    case kErrorNotAudio:
      return "not an audio track";
    case kErrorRead:
      return "read error";
    case kErrorFile:
      return "file error";
    case kErrorCancelled:
      return "cancelled";
    case kErrorNotSupported:
      return "not supported by this drive";
    case kErrorImage:
      return "unusable CD image";
    case kErrorCommand:
      return "command rejected by the drive";
    default:
      return "unknown error";
  }
}

// Runs on success as well as on failure, so outputs left over from an earlier call are
// overwritten: a successful Status leaves an empty string in the text buffer. Each output is
// skipped on its own when its pointer is null.
std::uint32_t FillOutputs(const Status& status, char* exceptionText,
                          std::uint32_t exceptionTextLength, std::uint32_t* systemError,
                          CdbFailure* cdbFailure) {
  if (systemError) *systemError = status.systemError;
  if (cdbFailure) *cdbFailure = status.cdb;
  // The length test also protects the subtraction below: with length 0, exceptionTextLength - 1
  // would wrap to a huge unsigned value.
  if (exceptionText && exceptionTextLength > 0) {
    const std::string text =
        status.ok() ? std::string() : (status.text.empty() ? ErrorText(status.error) : status.text);
    // Cuts the text to leave room for the zero. With a length of 8, "drive not ready" gives n = 7
    // and the caller reads "drive n".
    const std::size_t n = std::min<std::size_t>(text.size(), exceptionTextLength - 1);
    std::memcpy(exceptionText, text.data(), n);
    exceptionText[n] = '\0';
  }
  return status.error;
}

namespace {

// Takes no length, so every buffer passed in must hold kTextBufferSize bytes; longer text is cut
// to 1023 bytes plus the zero.
void CopyText(char* buffer, const std::string& text) {
  const std::size_t n = std::min(text.size(), kTextBufferSize - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

}  // namespace kit

using kit::FillOutputs;
using kit::Status;

std::uint32_t StarBurn_UpStartEx(const kit::StartOptions& options, char* exceptionText,
                                 std::uint32_t exceptionTextLength) {
  // Stopping comes before the new list is built, so a restart that fails leaves the kit stopped
  // instead of running on its old drives.
  StarBurn_DownShut();
  std::vector<kit::DriveDescriptor> drives;
  Status s = kit::BuildDriveList(options, &drives);
  // The list is handed over only once it has been built without error; a failed start drops it
  // with this function's local variable.
  if (s) kit::StartWithDrives(std::move(drives));
  return FillOutputs(s, exceptionText, exceptionTextLength, nullptr, nullptr);
}

void StarBurn_DownShut() { kit::Stop(); }

// A result of 0 can mean a kit that is not started, another device type, a null callback or simply
// no drives; the caller can't tell these apart from the number.
std::uint32_t StarBurn_FindDevice(std::uint8_t deviceType, bool stopAfterFirst,
                                  kit::Callback callback, void* context) {
  if (!kit::IsStarted() || deviceType != kit::kDeviceTypeCdDvd || !callback) return 0;
  std::uint32_t count = 0;
  for (const kit::DriveDescriptor& d : kit::Drives()) {
    // The record lives on the stack for one pass of the loop, so a callback that wants to keep the
    // address must copy it. Port 1, bus 0, target 2, LUN 0 arrives as {0, 1, 0, 2, 0}.
    std::uint8_t record[5] = {0, d.address.port, d.address.bus, d.address.target, d.address.lun};
    callback(kit::kReasonDeviceFound, context, record, nullptr);
    ++count;
    if (stopAfterFirst) break;
  }
  return count;
}

// Reports through the returned number alone, and deviceName is left untouched on every failure.
std::uint32_t StarBurn_GetDeviceNameByDeviceAddress(std::uint8_t port, std::uint8_t bus,
                                                    std::uint8_t target, std::uint8_t lun,
                                                    char* deviceName) {
  if (!deviceName) return kit::kErrorInvalidArgument;
  if (!kit::IsStarted()) return kit::kErrorNotStarted;
  auto drive = kit::FindDrive({port, bus, target, lun});
  if (!drive) return kit::kErrorNoDevice;
  kit::CopyText(deviceName, drive->path);
  return kit::kOk;
}

void StarBurn_SetFastReadTOC(bool on) { kit::SetFastToc(on); }

// Once device itself is known to be non-null, *device is cleared before anything can fail, so
// after an error the caller holds null and may still pass it to Destroy.
std::uint32_t StarBurn_CdvdBurnerGrabber_Create(kit::Device** device, char* exceptionText,
                                                std::uint32_t exceptionTextLength,
                                                std::uint32_t* systemError,
                                                kit::CdbFailure* cdbFailure, kit::Callback callback,
                                                void* context, std::uint8_t port, std::uint8_t bus,
                                                std::uint8_t target, std::uint8_t lun,
                                                std::uint32_t /*cacheSize_megabytes*/) {
  // Also used for the successful return at the end, where an Ok status clears the caller's outputs
  // and yields 0.
  auto fail = [&](Status s) {
    return FillOutputs(s, exceptionText, exceptionTextLength, systemError, cdbFailure);
  };
  if (!device) return fail(Status::Fail(kit::kErrorInvalidArgument, "no place for the object"));
  *device = nullptr;
  if (!kit::IsStarted()) return fail(Status::Fail(kit::kErrorNotStarted, "kit not started"));
  auto drive = kit::FindDrive({port, bus, target, lun});
  if (!drive) return fail(Status::Fail(kit::kErrorNoDevice, "no drive at that address"));
  std::unique_ptr<kit::DriveBackend> backend;
  // The backend is made from the descriptor before the descriptor is moved into the Device;
  // swapping the two would build it from a moved-from value. Until then the unique_ptr owns the
  // backend, so the early return below releases it.
  Status s = kit::CreateBackend(*drive, &backend);
  if (!s) return fail(s);
  *device = new kit::Device(std::move(*drive), std::move(backend), callback, context);
  return fail(Status::Ok());
}

// Takes the address of the caller's pointer so that it can null it; a second call with the same
// variable then deletes null, which does nothing. Other copies of the pointer are left dangling.
void StarBurn_CdvdBurnerGrabber_Destroy(kit::Device** device) {
  if (!device) return;
  delete *device;
  *device = nullptr;
}

std::uint32_t StarBurn_CdvdBurnerGrabber_GetDeviceInformation(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, char* vendor, char* product,
    char* revision, std::uint32_t* deviceType) {
  // All three text buffers are required and are checked before any is written, while deviceType
  // may be null.
  if (!device || !vendor || !product || !revision)
    return FillOutputs(Status::Fail(kit::kErrorInvalidArgument, "missing argument"), exceptionText,
                       exceptionTextLength, systemError, cdbFailure);
  // The answers come from the descriptor stored when the object was created, not from the backend.
  const kit::DriveDescriptor& d = device->descriptor();
  kit::CopyText(vendor, d.vendor);
  kit::CopyText(product, d.product);
  kit::CopyText(revision, d.revision);
  if (deviceType) *deviceType = kit::kDeviceTypeCdDvd;
  return FillOutputs(Status::Ok(), exceptionText, exceptionTextLength, systemError, cdbFailure);
}

std::uint32_t StarBurn_CdvdBurnerGrabber_TestUnitReady(kit::Device* device, char* exceptionText,
                                                       std::uint32_t exceptionTextLength,
                                                       std::uint32_t* systemError,
                                                       kit::CdbFailure* cdbFailure) {
  // A null object becomes an ordinary failed Status, so the outputs are filled in the same way as
  // for a failure in the drive.
  Status s = device ? device->backend().TestUnitReady()
                    : Status::Fail(kit::kErrorInvalidArgument, "no drive object");
  return FillOutputs(s, exceptionText, exceptionTextLength, systemError, cdbFailure);
}

std::uint32_t StarBurn_CdvdBurnerGrabber_SetSpeeds(kit::Device* device, char* exceptionText,
                                                   std::uint32_t exceptionTextLength,
                                                   std::uint32_t* systemError,
                                                   kit::CdbFailure* cdbFailure,
                                                   std::uint32_t readSpeed,
                                                   std::uint32_t writeSpeed) {
  Status s = device ? device->backend().SetSpeeds(readSpeed, writeSpeed)
                    : Status::Fail(kit::kErrorInvalidArgument, "no drive object");
  return FillOutputs(s, exceptionText, exceptionTextLength, systemError, cdbFailure);
}

std::uint32_t StarBurn_CdvdBurnerGrabber_GetTOCInformation(kit::Device* device, char* exceptionText,
                                                           std::uint32_t exceptionTextLength,
                                                           std::uint32_t* systemError,
                                                           kit::CdbFailure* cdbFailure,
                                                           kit::TocInformation* toc) {
  // The fast-TOC setting is looked up on each call, so a change made through
  // StarBurn_SetFastReadTOC also affects the next read of objects that already exist.
  Status s = (device && toc) ? device->backend().ReadToc(kit::FastToc(), toc)
                             : Status::Fail(kit::kErrorInvalidArgument, "missing argument");
  return FillOutputs(s, exceptionText, exceptionTextLength, systemError, cdbFailure);
}

bool kit::CdText::Empty() const {
  if (!albumTitle.empty() || !albumPerformer.empty()) return false;
  // Looks at all 99 slots because a CdText carries no track count; a single name, even at index 98
  // for track 99, makes it non-empty.
  for (std::size_t i = 0; i < kMaxTracks; ++i)
    if (!titles[i].empty() || !performers[i].empty()) return false;
  return true;
}

std::uint32_t StarBurn_CdvdBurnerGrabber_GetCdText(kit::Device* device, char* exceptionText,
                                                   std::uint32_t exceptionTextLength,
                                                   std::uint32_t* systemError,
                                                   kit::CdbFailure* cdbFailure, kit::CdText* text) {
  // Success doesn't mean that names were found; the caller can ask Empty() on the result.
  Status s = (device && text) ? device->backend().ReadCdText(text)
                              : Status::Fail(kit::kErrorInvalidArgument, "missing argument");
  return FillOutputs(s, exceptionText, exceptionTextLength, systemError, cdbFailure);
}

// Only sets the request on the object and doesn't wait for the running operation, so the object
// must not be destroyed until that operation has returned.
void StarBurn_CdvdBurnerGrabber_Cancel(kit::Device* device) {
  if (device) device->RequestCancel();
}
