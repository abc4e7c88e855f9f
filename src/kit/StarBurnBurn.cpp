// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/StarBurnBurn.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include "kit/Device.h"
#include "kit/Status.h"

namespace kit {
namespace {

// Runs burning operations on a drive object: each StarBurn_ function passes a lambda to
// OnBurnSide, which fetches the device's BurnBackend, runs the lambda on it and turns the
// resulting Status into the common outputs. The backend is made on first use, by the factory given
// to SetBurnBackendFactory or else by libburn, and then stays on the device for later calls.
// Writing an image takes the longest path: the medium's profile decides the padding,
// PaddedImageSource feeds image and zeros to the backend, and the backend's reports are thinned
// out before they reach the device's callback.
std::mutex& FactoryMutex() {
  static std::mutex mutex;
  return mutex;
}
// Hands out the shared factory without locking, so hold FactoryMutex while reading or assigning
// it. Being a function-local static, it is built on first use and is ready even for a caller that
// runs during static initialization.
BurnBackendFactory& Factory() {
  static BurnBackendFactory factory;
  return factory;
}

// The object's burning side, made on first use.
Status BurnSide(Device* device, BurnBackend** backend) {
  // This check covers every entry point: their lambdas use the device only after BurnSide has
  // succeeded.
  if (device == nullptr) return Status::Fail(kErrorInvalidArgument, "no drive object");
  // The backend is created once per device and kept there, so a factory installed later does not
  // change a device that already has one. The caller gets a borrowed pointer; the device remains
  // the owner.
  if (!device->burnBackend()) {
    Status s = CreateBurnBackend(device->descriptor(), &device->burnBackend());
    if (!s) return s;
  }
  *backend = device->burnBackend().get();
  return Status::Ok();
}

constexpr std::uint64_t kSector_bytes = 2048;
constexpr std::uint64_t kDvdBlock_sectors = 16;  // one 32 KiB ECC block

// The image followed by the zero sectors that complete its last 32 KiB block. The writer may
// read it on a thread of its own, so it only notes when the padding begins and ends; the
// operation reports that on its own thread.
class PaddedImageSource final : public TrackSource {
 public:
  PaddedImageSource(const udf::UdfImage& image, std::uint64_t padding_sectors)
      : image_(image), padding_sectors_(padding_sectors) {}

  // Padding counts as part of the track: an image of 100 sectors with 12 of padding gives 112 *
  // 2048 = 229376 bytes.
  std::uint64_t Size_bytes() const override {
    return image_.Size_bytes() + padding_sectors_ * kSector_bytes;
  }
  bool PaddingStarted() const { return paddingStarted_.load(); }
  bool PaddingDone() const { return paddingDone_.load(); }

  // Returns the number of bytes delivered, or 0 at the end of the track. One call never mixes
  // image and padding, so a reader must accept short reads. With 100 image sectors and 12 of
  // padding, a 32768-byte read at 196608 asks the image for the last 8192 bytes, and the next
  // read, at 204800, gives 24576 zeros.
  std::int64_t Read(std::uint64_t offset, std::span<std::uint8_t> out,
                    std::string* error) override {
    const std::uint64_t image_bytes = image_.Size_bytes();
    const std::uint64_t size = Size_bytes();
    if (offset >= size) return 0;
    // The subtraction cannot wrap, because offsets at or past the end have already returned.
    std::uint64_t n = std::min<std::uint64_t>(out.size(), size - offset);
    if (offset < image_bytes) {
      // Cut at the end of the image, so that the padding starts with a call of its own and its
      // flag is set at the right moment.
      n = std::min(n, image_bytes - offset);
      return image_.Read(offset, out.first(n), error);
    }
    paddingStarted_.store(true);
    std::memset(out.data(), 0, n);
    // Set only by the read that reaches the last byte. Without padding this point is never
    // reached, since the offset check returns first, and both flags stay false.
    if (offset + n == size) paddingDone_.store(true);
    return static_cast<std::int64_t>(n);
  }

 private:
  // Held by reference, so the image must outlive this source.
  const udf::UdfImage& image_;
  std::uint64_t padding_sectors_;
  std::atomic<bool> paddingStarted_{false};
  std::atomic<bool> paddingDone_{false};
};

}  // namespace

// Several profiles share one code, so a code cannot be turned back into the exact profile.
std::uint32_t DiscTypeOfProfile(std::uint16_t profile) {
  switch (profile) {
    case 0x0008:
      return kDiscTypeCdRom;
    case 0x0009:
      return kDiscTypeCdR;
    case 0x000A:
      return kDiscTypeCdRw;
    case 0x0010:
      return kDiscTypeDvdRom;
    case 0x0011:
      return kDiscTypeDvdR;
    case 0x0012:
      return kDiscTypeDvdRam;
    case 0x0013:
      return kDiscTypeDvdRwOverwrite;
    case 0x0014:
      return kDiscTypeDvdRwSequential;
    case 0x0015:
    case 0x0016:
      return kDiscTypeDvdRDualLayer;
    case 0x001A:
      return kDiscTypeDvdPlusRw;
    case 0x001B:
      return kDiscTypeDvdPlusR;
    case 0x002A:
      return kDiscTypeDvdPlusRwDualLayer;
    case 0x002B:
      return kDiscTypeDvdPlusRDualLayer;
    case 0x0040:
    case 0x0041:
    case 0x0042:
    case 0x0043:
      return kDiscTypeBluRay;
    case 0x0050:
    case 0x0051:
    case 0x0052:
    case 0x0053:
      return kDiscTypeHdDvd;
    default:
      return kDiscTypeNone;
  }
}

// The answer decides whether TrackAtOnceFromFile pads the track; for a profile not listed here,
// such as 0x001A or the CD ones, the image is written at its own length.
bool ProfileIsSequentialDvd(std::uint16_t profile) {
  return profile == 0x0011 || profile == 0x0014 || profile == 0x0015 || profile == 0x001B ||
         profile == 0x002B;
}

Status CreateBurnBackend(const DriveDescriptor& drive, std::unique_ptr<BurnBackend>* backend) {
  BurnBackendFactory factory;
  {
    // The factory is copied under the lock and called after it is released. Opening a drive
    // therefore does not hold up other threads, and a factory may itself call
    // SetBurnBackendFactory without deadlocking.
    std::lock_guard lock(FactoryMutex());
    factory = Factory();
  }
  // An empty factory means libburn, so setting an empty one restores the default.
  return factory ? factory(drive, backend) : CreateLibburnBackend(drive, backend);
}

void SetBurnBackendFactory(BurnBackendFactory factory) {
  std::lock_guard lock(FactoryMutex());
  Factory() = std::move(factory);
}

}  // namespace kit

using kit::BurnBackend;
using kit::Status;

namespace {

// Runs `step` on the object's burning side and fills the common out-values.
template <typename Step>
std::uint32_t OnBurnSide(kit::Device* device, char* exceptionText,
                         std::uint32_t exceptionTextLength, std::uint32_t* systemError,
                         kit::CdbFailure* cdbFailure, Step step) {
  // When no backend can be had, the step is skipped and that failure takes the same way out
  // through FillOutputs as a failure of the step itself.
  BurnBackend* backend = nullptr;
  Status s = kit::BurnSide(device, &backend);
  // BurnSide sets `backend` whenever it succeeds; the analyzer loses that through the copy of
  // the status.
  if (s) s = step(*backend);  // NOLINT(clang-analyzer-core.NonNullParamChecker)
  return kit::FillOutputs(s, exceptionText, exceptionTextLength, systemError, cdbFailure);
}

}  // namespace

std::uint32_t StarBurn_CdvdBurnerGrabber_GetMediaTrayStatus(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, std::uint8_t* mediaPresent,
    std::uint8_t* trayOpen) {
  return OnBurnSide(device, exceptionText, exceptionTextLength, systemError, cdbFailure,
                    [&](BurnBackend& b) {
                      // Checked inside the step, so that a missing argument is reported through
                      // the common outputs like any other failure.
                      if (mediaPresent == nullptr || trayOpen == nullptr)
                        return Status::Fail(kit::kErrorInvalidArgument, "missing argument");
                      // Both start as false and are copied out whether or not the query succeeds,
                      // so the caller must look at the result before trusting the two bytes.
                      bool present = false, open = false;
                      Status s = b.GetMediaTrayStatus(&present, &open);
                      *mediaPresent = present ? 1 : 0;
                      *trayOpen = open ? 1 : 0;
                      return s;
                    });
}

std::uint32_t StarBurn_CdvdBurnerGrabber_Lock(kit::Device* device, char* exceptionText,
                                              std::uint32_t exceptionTextLength,
                                              std::uint32_t* systemError,
                                              kit::CdbFailure* cdbFailure, bool lock) {
  return OnBurnSide(device, exceptionText, exceptionTextLength, systemError, cdbFailure,
                    [&](BurnBackend& b) { return b.LockMedium(lock); });
}

std::uint32_t StarBurn_CdvdBurnerGrabber_SetBUP(kit::Device* device, char* exceptionText,
                                                std::uint32_t exceptionTextLength,
                                                std::uint32_t* systemError,
                                                kit::CdbFailure* cdbFailure, bool on) {
  return OnBurnSide(device, exceptionText, exceptionTextLength, systemError, cdbFailure,
                    [&](BurnBackend& b) { return b.SetUnderrunProtection(on); });
}

std::uint32_t StarBurn_CdvdBurnerGrabber_GetDiscInformation(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, kit::DiscInformation* info) {
  return OnBurnSide(device, exceptionText, exceptionTextLength, systemError, cdbFailure,
                    [&](BurnBackend& b) {
                      if (info == nullptr)
                        return Status::Fail(kit::kErrorInvalidArgument, "missing argument");
                      *info = {};
                      // The structure was cleared just before, so fields the backend leaves alone
                      // read as zero and not as leftovers of an earlier call.
                      return b.GetDiscInformation(info);
                    });
}

std::uint32_t StarBurn_CdvdBurnerGrabber_GetInsertedDiscType(kit::Device* device,
                                                             char* exceptionText,
                                                             std::uint32_t exceptionTextLength,
                                                             std::uint32_t* systemError,
                                                             kit::CdbFailure* cdbFailure) {
  std::uint16_t profile = 0;
  const std::uint32_t result =
      OnBurnSide(device, exceptionText, exceptionTextLength, systemError, cdbFailure,
                 [&](BurnBackend& b) { return b.GetProfile(&profile); });
  // The return value is a type code here, not an error number. A failed query and an unknown
  // profile both give kDiscTypeNone; only the other outputs can tell them apart.
  return result == kit::kOk ? kit::DiscTypeOfProfile(profile) : kit::kDiscTypeNone;
}

std::uint32_t StarBurn_CdvdBurnerGrabber_GetTrackInformation(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, std::uint8_t trackNumber,
    kit::TrackInformation* info) {
  return OnBurnSide(device, exceptionText, exceptionTextLength, systemError, cdbFailure,
                    [&](BurnBackend& b) {
                      if (info == nullptr)
                        return Status::Fail(kit::kErrorInvalidArgument, "missing argument");
                      *info = {};
                      return b.GetTrackInformation(trackNumber, info);
                    });
}

std::uint32_t StarBurn_CdvdBurnerGrabber_Blank(kit::Device* device, char* exceptionText,
                                               std::uint32_t exceptionTextLength,
                                               std::uint32_t* systemError,
                                               kit::CdbFailure* cdbFailure, bool minimal) {
  return OnBurnSide(device, exceptionText, exceptionTextLength, systemError, cdbFailure,
                    [&](BurnBackend& b) {
                      // A cancel mark set earlier stops the operation here, before the backend is
                      // asked to erase anything; the callback below lets the backend notice one
                      // set while it runs.
                      if (device->CancelRequested())
                        return Status::Fail(kit::kErrorCancelled, "cancelled");
                      kit::BurnControl control;
                      control.cancelled = [device] { return device->CancelRequested(); };
                      // A callback that does nothing, so the backend has something to call; the
                      // object's own callback hears nothing of the blanking through it.
                      control.report = [](std::uint32_t, std::int64_t, std::int64_t) {};
                      return b.Blank(minimal, control);
                    });
}

std::uint32_t StarBurn_CdvdBurnerGrabber_SendOPC(kit::Device* device, char* exceptionText,
                                                 std::uint32_t exceptionTextLength,
                                                 std::uint32_t* systemError,
                                                 kit::CdbFailure* cdbFailure) {
  return OnBurnSide(device, exceptionText, exceptionTextLength, systemError, cdbFailure,
                    [&](BurnBackend& b) { return b.SendOpc(); });
}

std::uint32_t StarBurn_CdvdBurnerGrabber_TrackAtOnceFromFile(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, kit::UdfImage* image,
    std::uint32_t /*dataMode*/, bool testWrite, bool nextSession, std::uint32_t writeReport_seconds,
    std::uint32_t bufferReport_seconds) {
  return OnBurnSide(
      device, exceptionText, exceptionTextLength, systemError, cdbFailure, [&](BurnBackend& b) {
        if (image == nullptr) return Status::Fail(kit::kErrorInvalidArgument, "no image");
        if (device->CancelRequested()) return Status::Fail(kit::kErrorCancelled, "cancelled");
        // The profile is needed before anything is written, because the padding and thus the
        // announced total depend on it.
        std::uint16_t profile = 0;
        Status s = b.GetProfile(&profile);
        if (!s) return s;

        const std::uint64_t image_sectors = image->SectorCount();
        // Sectors missing from the last block of 16. For 100 sectors, 100 % 16 = 4 and 16 - 4 =
        // 12. For 96 the inner part gives 16, which the outer modulo turns into 0, so that a full
        // block is not padded by another one.
        const std::uint64_t padding =
            kit::ProfileIsSequentialDvd(profile)
                ? (kit::kDvdBlock_sectors - image_sectors % kit::kDvdBlock_sectors) %
                      kit::kDvdBlock_sectors
                : 0;
        // The callback receives the addresses of these two locals, so its pointers must not be
        // kept after the operation returns.
        std::int64_t total = static_cast<std::int64_t>(image_sectors + padding);
        std::int64_t written = 0;
        auto report = [&](std::uint32_t reason) { device->Report(reason, &total, &written); };

        kit::PaddedImageSource source(*image, padding);
        bool paddingStartSent = false;
        bool paddingDoneSent = false;
        // Turns the source's flags into callbacks, each sent at most once. It runs only when the
        // backend reports, so both may go out together, still in order. For 100 sectors and 12 of
        // padding, the start is reported at 100 of 112 and the end at 112 of 112.
        auto reportPadding = [&] {
          std::int64_t at = static_cast<std::int64_t>(image_sectors);
          if (source.PaddingStarted() && !paddingStartSent) {
            paddingStartSent = true;
            device->Report(kit::kReasonBurnPaddingStarted, &total, &at);
          }
          if (source.PaddingDone() && !paddingDoneSent) {
            paddingDoneSent = true;
            device->Report(kit::kReasonBurnPaddingDone, &total, &total);
          }
        };

        using Clock = std::chrono::steady_clock;
        Clock::time_point lastProgress{};
        // Starts at the current time, so the first buffer report waits a full interval, whereas
        // the first progress report goes out at once thanks to anyProgress.
        Clock::time_point lastBuffer = Clock::now();
        bool anyProgress = false;
        kit::BurnControl control;
        control.cancelled = [device] { return device->CancelRequested(); };
        control.report = [&](std::uint32_t reason, std::int64_t, std::int64_t done) {
          // Clamped so that the callback never sees more sectors written than the total.
          written = std::min(done, total);
          // Done before the backend's own reason is passed on, so padding that has ended is
          // reported ahead of, say, the closing of the track.
          reportPadding();
          // Other reasons mark single events and are passed on without throttling.
          if (reason != kit::kReasonBurnWriteProgress) {
            report(reason);
            return;
          }
          const Clock::time_point now = Clock::now();
          // With an interval of 5 and a backend reporting every second, the reports at 0 and 5
          // seconds go through and those between are dropped. An interval of 0 lets every one
          // through.
          if (!anyProgress || writeReport_seconds == 0 ||
              now - lastProgress >= std::chrono::seconds(writeReport_seconds)) {
            anyProgress = true;
            lastProgress = now;
            report(kit::kReasonBurnWriteProgress);
          }
          // Checked only when a progress report arrives, so buffer reports cannot come more often
          // than those, however short the interval.
          if (bufferReport_seconds > 0 &&
              now - lastBuffer >= std::chrono::seconds(bufferReport_seconds)) {
            lastBuffer = now;
            report(kit::kBufferStatusReport);
          }
        };

        // Sent before the writing starts, with written still 0 and a total that already includes
        // the padding.
        report(kit::kReasonBurnImageSizeKnown);
        if (padding > 0) report(kit::kReasonBurnPaddingAnnounced);
        kit::WriteParameters parameters;
        parameters.testWrite = testWrite;
        parameters.closeDisc = !nextSession;
        parameters.reportInterval_seconds = writeReport_seconds;
        // The source, the parameters and the callbacks refer to locals of this call, so the
        // backend must have stopped using them when WriteTrack returns.
        return b.WriteTrack(source, parameters, control);
      });
}

std::uint32_t StarBurn_CdvdBurnerGrabber_CloseSession(kit::Device* device, char* exceptionText,
                                                      std::uint32_t exceptionTextLength,
                                                      std::uint32_t* systemError,
                                                      kit::CdbFailure* cdbFailure) {
  // Unlike blanking and writing, this does not look at the cancel mark, so the request still
  // reaches the backend on an object that was cancelled.
  return OnBurnSide(device, exceptionText, exceptionTextLength, systemError, cdbFailure,
                    [&](BurnBackend& b) { return b.CloseSession(); });
}

std::uint32_t StarBurn_CdvdBurnerGrabber_Eject(kit::Device* device, char* exceptionText,
                                               std::uint32_t exceptionTextLength,
                                               std::uint32_t* systemError,
                                               kit::CdbFailure* cdbFailure) {
  // The backend stays on the device after the eject, and the next operation uses the same one.
  return OnBurnSide(device, exceptionText, exceptionTextLength, systemError, cdbFailure,
                    [&](BurnBackend& b) { return b.Eject(); });
}
