// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kit's burning operations on a drive object: media and tray state, medium lock, underrun
// protection, disc and track information, disc type, blanking, optimum power calibration,
// writing a disc image as one track, closing the session, eject. Conventions as in StarBurn.h:
// result 0 (kit::kOk) or a kit::Error number; the object, the exception-text buffer and its
// length, the system error and the sense data come first (each of the three may be null).
//
// Optical drives are driven through libburn (tray state and medium lock through the Linux CD-ROM
// ioctls); a DVD image drive is libburn's "stdio:" pseudo-drive on its image file, reported as
// a blank DVD+RW, so that writing an image runs the same code as burning a disc. Long operations
// (blanking, writing) end with kErrorCancelled soon after StarBurn_CdvdBurnerGrabber_Cancel; on
// a burning object the cancel mark stays set, so every later long operation fails at once.

#include <cstdint>

#include "kit/BurnBackend.h"
#include "kit/StarBurn.h"
#include "kit/StarBurnUdf.h"

namespace kit {

// Disc type codes of StarBurn_CdvdBurnerGrabber_GetInsertedDiscType, from the current profile
// (SCSI MMC; the profile number follows each).
enum DiscType : std::uint32_t {
  kDiscTypeNone = 0,                 // no medium, or a profile the kit does not know
  kDiscTypeCdRom = 1,                // 0x0008
  kDiscTypeCdR = 2,                  // 0x0009
  kDiscTypeCdRw = 3,                 // 0x000A
  kDiscTypeDvdRom = 4,               // 0x0010
  kDiscTypeDvdR = 5,                 // 0x0011 DVD-R sequential recording
  kDiscTypeDvdRam = 6,               // 0x0012
  kDiscTypeDvdRwOverwrite = 7,       // 0x0013 DVD-RW restricted overwrite
  kDiscTypeDvdRwSequential = 8,      // 0x0014 DVD-RW sequential recording
  kDiscTypeDvdPlusRw = 9,            // 0x001A; also a DVD image drive (libburn's 0xFFFF)
  kDiscTypeDvdRDualLayer = 10,       // 0x0015, 0x0016 DVD-R dual layer
  kDiscTypeDvdPlusRwDualLayer = 11,  // 0x002A
  kDiscTypeBluRay = 12,              // 0x0040 .. 0x0043
  kDiscTypeDvdPlusR = 13,            // 0x001B
  kDiscTypeHdDvd = 14,               // 0x0050 .. 0x0053
  kDiscTypeDvdPlusRDualLayer = 15,   // 0x002B
};

// The disc type code of an MMC profile number.
std::uint32_t DiscTypeOfProfile(std::uint16_t profile);
// Whether the medium of that profile is written sequentially in 32 KiB blocks (DVD-R, DVD-RW
// sequential, DVD+R): a track on it is padded to whole blocks.
bool ProfileIsSequentialDvd(std::uint16_t profile);

// Extra callback reasons of the writing (the others are in StarBurn.h): data1 and data2 point at
// the std::int64_t total and written sectors of the track, as for kReasonBurnWriteProgress.
inline constexpr std::uint32_t kBufferStatusReport = 13;

}  // namespace kit

// Whether a medium is in the drive and whether its tray is open, answered at once.
std::uint32_t StarBurn_CdvdBurnerGrabber_GetMediaTrayStatus(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, std::uint8_t* mediaPresent,
    std::uint8_t* trayOpen);

// Locks (lock true) or unlocks the medium in the drive (PREVENT ALLOW MEDIUM REMOVAL).
std::uint32_t StarBurn_CdvdBurnerGrabber_Lock(kit::Device* device, char* exceptionText,
                                              std::uint32_t exceptionTextLength,
                                              std::uint32_t* systemError,
                                              kit::CdbFailure* cdbFailure, bool lock);

// Buffer underrun protection for the following writes.
std::uint32_t StarBurn_CdvdBurnerGrabber_SetBUP(kit::Device* device, char* exceptionText,
                                                std::uint32_t exceptionTextLength,
                                                std::uint32_t* systemError,
                                                kit::CdbFailure* cdbFailure, bool on);

std::uint32_t StarBurn_CdvdBurnerGrabber_GetDiscInformation(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, kit::DiscInformation* info);

// The result is the disc type code (kit::DiscType) of the current profile, kDiscTypeNone when
// there is no medium or it cannot be asked.
std::uint32_t StarBurn_CdvdBurnerGrabber_GetInsertedDiscType(kit::Device* device,
                                                             char* exceptionText,
                                                             std::uint32_t exceptionTextLength,
                                                             std::uint32_t* systemError,
                                                             kit::CdbFailure* cdbFailure);

// Track information of trackNumber; 255 is the incomplete track to come, whose next writable
// address is 0 on a blank disc and above 0 on a disc that holds data.
std::uint32_t StarBurn_CdvdBurnerGrabber_GetTrackInformation(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, std::uint8_t trackNumber,
    kit::TrackInformation* info);

// Erases the disc (minimal: the quick blank) and returns when it is done.
std::uint32_t StarBurn_CdvdBurnerGrabber_Blank(kit::Device* device, char* exceptionText,
                                               std::uint32_t exceptionTextLength,
                                               std::uint32_t* systemError,
                                               kit::CdbFailure* cdbFailure, bool minimal);

// Optimum power calibration for the current write speed and medium; the drive performs it
// right before the following write.
std::uint32_t StarBurn_CdvdBurnerGrabber_SendOPC(kit::Device* device, char* exceptionText,
                                                 std::uint32_t exceptionTextLength,
                                                 std::uint32_t* systemError,
                                                 kit::CdbFailure* cdbFailure);

// Writes the image as one track (track at once) and returns when it is done. dataMode is the
// compact-disc data mode (without effect on DVD media); testWrite keeps the laser off;
// nextSession false closes the disc after the track. The object's callback receives, in order:
// kReasonBurnImageSizeKnown (5), kReasonBurnPaddingAnnounced (26, when the medium needs the
// track padded to whole 32 KiB blocks), kReasonBurnCacheFilling (6), kReasonBurnWriteStarted
// (7), kReasonBurnWriteProgress (12) at most once per writeReport_seconds, kBufferStatusReport
// (13) every bufferReport_seconds (0: never), kReasonBurnPaddingStarted (27) and
// kReasonBurnPaddingDone (28) around the padding, kReasonBurnTrackClosing (8) and
// kReasonBurnTrackClosed (9); every report carries pointers to the std::int64_t total and
// written sectors of the track.
std::uint32_t StarBurn_CdvdBurnerGrabber_TrackAtOnceFromFile(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, kit::UdfImage* image,
    std::uint32_t dataMode, bool testWrite, bool nextSession, std::uint32_t writeReport_seconds,
    std::uint32_t bufferReport_seconds);

// Closes the session written last (and with it the disc, when no further session was asked for).
std::uint32_t StarBurn_CdvdBurnerGrabber_CloseSession(kit::Device* device, char* exceptionText,
                                                      std::uint32_t exceptionTextLength,
                                                      std::uint32_t* systemError,
                                                      kit::CdbFailure* cdbFailure);

// Opens the tray.
std::uint32_t StarBurn_CdvdBurnerGrabber_Eject(kit::Device* device, char* exceptionText,
                                               std::uint32_t exceptionTextLength,
                                               std::uint32_t* systemError,
                                               kit::CdbFailure* cdbFailure);
