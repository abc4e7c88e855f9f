// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drive kit's operations: start-up and shut-down, drive enumeration, drive objects and the
// reading side of a drive (information, readiness, speeds, table of contents, audio extraction,
// cancel). The burning operations live in headers of their own beside this one.
//
// Conventions shared by every operation:
// - The result is 0 (kit::kOk) on success and a kit::Error number otherwise.
// - Operations on a drive object first take the object, then an exception-text buffer and its
//   length (null and 0 for none; when given, a failure leaves a short zero-terminated text of
//   what went wrong in it), an out-value for the system error code (errno of the failed call, 0
//   when none) and an out-record for the failed command's sense data. Each of the three may be
//   null. Then come the operation's own arguments.
// - A drive is addressed by its SCSI address: port (host adapter), bus (channel), target, LUN.
// - Operations may be called from any thread; one drive object is used by one thread at a time,
//   except StarBurn_CdvdBurnerGrabber_Cancel, which any thread may call while another works.

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

class Device;

// Result numbers. 0 is success; everything else names the kind of failure.
enum Error : std::uint32_t {
  kOk = 0,
  kErrorNotStarted = 1,       // the kit has not been started
  kErrorInvalidArgument = 2,  // a null out-pointer, a track number outside the disc, ...
  kErrorNoDevice = 3,         // no drive at that address, or it cannot be opened
  kErrorNotReady = 4,         // no medium, tray open, drive busy
  kErrorNoToc = 5,            // the medium has no readable table of contents
  kErrorNotAudio = 6,         // the track is not an audio track
  kErrorRead = 7,             // the drive failed to read
  kErrorFile = 8,             // an output file could not be created or written
  kErrorCancelled = 9,        // the operation was cancelled through the kit's cancel call
  kErrorNotSupported = 10,    // the drive cannot do this (e.g. reading from a DVD image drive)
  kErrorImage = 11,           // a CD image (CUE sheet or its data file) cannot be used
  kErrorCommand = 12,         // the drive rejected a command (see the sense data)
};

// Short English text for an error number ("drive not ready").
const char* ErrorText(std::uint32_t error);

// Callback reasons: the first argument of a Callback.
enum CallbackReason : std::uint32_t {
  // Burning progress; the burning operations document their data arguments.
  kReasonBurnImageSizeKnown = 5,
  kReasonBurnCacheFilling = 6,
  kReasonBurnWriteStarted = 7,
  kReasonBurnTrackClosing = 8,
  kReasonBurnTrackClosed = 9,
  // StarBurn_FindDevice: data1 points at a 5-byte address record (byte 0 unused, then port,
  // bus, target, LUN); data2 is null.
  kReasonDeviceFound = 10,
  // StarBurn_CdvdBurnerGrabber_GrabTrack: data1 and data2 point at the std::int64_t total and
  // done sector counts of the current track.
  kReasonGrabProgress = 11,
  // StarBurn_CdvdBurnerGrabber_GrabTrackEx, while it re-reads an unreadable sector: data1 points
  // at the std::int64_t sector (logical block address) being re-read; data2 is null. At most a
  // few times a second.
  kReasonGrabRetrying = 13,
  // Burning: data1 and data2 point at the std::int64_t total and written sector counts.
  kReasonBurnWriteProgress = 12,
  kReasonBurnPaddingAnnounced = 26,
  kReasonBurnPaddingStarted = 27,
  kReasonBurnPaddingDone = 28,
};

// The kit calls it synchronously, on the thread that runs the operation.
using Callback = void (*)(std::uint32_t reason, void* context, void* data1, void* data2);

// SCSI peripheral device type of CD/DVD devices; the only type the kit reports.
inline constexpr std::uint8_t kDeviceTypeCdDvd = 5;

// Size of the text buffers of StarBurn_CdvdBurnerGrabber_GetDeviceInformation and
// StarBurn_GetDeviceNameByDeviceAddress: at most kTextBufferSize - 1 characters and a zero.
inline constexpr std::size_t kTextBufferSize = 1024;

// Speed value that asks for the drive's highest speed.
inline constexpr std::uint32_t kSpeedMaximum = 0xFFFF;

// Sense data of the command that failed (SCSI fixed-format sense), zero when there is none.
struct CdbFailure {
  std::uint8_t command = 0;  // operation code of the failed command
  std::uint8_t senseKey = 0;
  std::uint8_t asc = 0;   // additional sense code
  std::uint8_t ascq = 0;  // additional sense code qualifier
  // The sense data's information field: the logical block the command failed at, when the
  // drive names one.
  bool sectorValid = false;
  std::uint32_t sector = 0;
};

// What start-up needs: the image drives to add after the optical drives.
struct StartOptions {
  std::vector<std::string> cdImages;   // CUE sheets, one CD image drive each, in order
  std::vector<std::string> dvdImages;  // output image files, one DVD image drive each, in order
  // Where optical drives are looked for ("/sys" on a real system; a fixture tree in tests;
  // empty: no optical drives at all).
  std::string sysfsRoot = "/sys";
};

// One track of a table of contents, in disc order.
struct TocTrack {
  std::uint8_t number = 0;        // the track number the disc gives it
  bool audio = false;             // audio (true) or data track
  std::uint32_t startSector = 0;  // logical block address of its first sector
  std::uint32_t endSector = 0;    // logical block address of its last sector (included)
  // Start and end as minute, second and frame (75 frames a second) of the disc's absolute time,
  // which counts the two-second lead-in: sector 0 is 00:02:00.
  std::uint8_t startMinute = 0, startSecond = 0, startFrame = 0;
  std::uint8_t endMinute = 0, endSecond = 0, endFrame = 0;
  std::uint32_t blockSize = 0;  // bytes per logical block: 2352 for audio, 2048 for data

  std::uint32_t SectorCount() const { return endSector - startSector + 1; }
};

inline constexpr std::size_t kMaxTracks = 99;

// The names a disc gives itself in its CD-Text (or, on a CD image drive, its CUE sheet's TITLE
// and PERFORMER lines), in UTF-8; empty where it gives none.
struct CdText {
  std::string albumTitle, albumPerformer;
  std::string titles[kMaxTracks], performers[kMaxTracks];  // by track number - 1
  bool Empty() const;
};

// How StarBurn_CdvdBurnerGrabber_GrabTrackEx reads a track.
struct GrabOptions {
  // Reads of an unreadable sector before it becomes silence (or, without silence, fails the
  // grab).
  std::uint32_t sectorReads = 10;
  // Time the grab may spend re-reading unreadable sectors of the track (per copy read); once it
  // is spent, each further unreadable sector is read once.
  std::uint32_t trackRetry_seconds = 60;
  bool replaceUnreadableWithSilence = true;
  bool singleSectorReads = false;
  std::uint32_t reportInterval_seconds = 1;
  // The drive's read offset correction in samples: the WAV holds the disc's samples of the track
  // where the drive delivers them that many samples late (negative: early). Samples the drive
  // cannot deliver (before the first or after the last audio sector) are zero.
  std::int32_t readOffset_samples = 0;
  // Reads the track twice and compares the copies' CRCs; on a mismatch a third time.
  bool testAndCopy = false;
  // The checksums of GrabReport (off only to measure what they cost).
  bool checksums = true;
};

// What a grab read, for the rip log.
struct GrabReport {
  std::uint32_t sectors = 0;  // the track's length
  // Sectors (logical block addresses as read from the drive) that could not be read and are
  // silence in the file, ascending; and those that needed more than one read.
  std::vector<std::uint32_t> silenced_sectors;
  std::vector<std::uint32_t> reread_sectors;
  // Samples at the start and at the end that the drive cannot deliver with the read offset.
  std::uint32_t missingSamplesBefore = 0;
  std::uint32_t missingSamplesAfter = 0;
  std::uint32_t crc32 = 0;  // of the audio bytes written
  std::uint32_t accurateRipV1 = 0;
  std::uint32_t accurateRipV2 = 0;
  std::uint32_t peak = 0;  // largest sample magnitude, 0..32768
  // Test and copy: the CRCs of the reads (test, copy, and a third when they differed) and
  // whether no two of them matched.
  std::vector<std::uint32_t> copyCrcs;
  bool unstable = false;
};

struct TocInformation {
  std::uint8_t firstTrack = 0;   // number of the first track
  std::uint8_t lastTrack = 0;    // number of the last track
  std::uint32_t trackCount = 0;  // entries used in tracks
  TocTrack tracks[kMaxTracks];
};

}  // namespace kit

// ---- The kit ---------------------------------------------------------------------------------

// Starts the kit: finds the optical drives below options.sysfsRoot and adds one CD image drive
// per CUE sheet and one DVD image drive per output file. A CUE sheet that cannot be opened makes
// the start fail with kErrorImage and a text naming the file in exceptionText. Starting a
// started kit first shuts it down.
std::uint32_t StarBurn_UpStartEx(const kit::StartOptions& options, char* exceptionText,
                                 std::uint32_t exceptionTextLength);

// Ends the kit's work. Drive objects still alive keep working until they are destroyed.
// Harmless when the kit is not started.
void StarBurn_DownShut();

// Reports every drive of deviceType (only kDeviceTypeCdDvd has any) to callback, synchronously
// and in order: optical drives, then CD image drives, then DVD image drives. Each call has reason
// kReasonDeviceFound and the drive's address record. Stops after the first drive when
// stopAfterFirst is set. Returns the number of drives reported.
std::uint32_t StarBurn_FindDevice(std::uint8_t deviceType, bool stopAfterFirst,
                                  kit::Callback callback, void* context);

// Writes the device path of the drive at the address into deviceName (kTextBufferSize bytes):
// the device node ("/dev/sr0") of an optical drive, the image file of an image drive.
std::uint32_t StarBurn_GetDeviceNameByDeviceAddress(std::uint8_t port, std::uint8_t bus,
                                                    std::uint8_t target, std::uint8_t lun,
                                                    char* deviceName);

// Process-wide: when on, a track's end is taken from the table of contents alone (the sector
// before the next track's start, or before the lead-out); when off, the drive is asked for the
// track's own length where it can tell it.
void StarBurn_SetFastReadTOC(bool on);

// ---- Drive objects ---------------------------------------------------------------------------

// Creates the drive object for the drive at the address. callback and context (both may be
// null) receive the progress reports of the object's operations. cacheSize_megabytes is the
// read-ahead the object may keep (1 is plenty). The object is destroyed with
// StarBurn_CdvdBurnerGrabber_Destroy.
std::uint32_t StarBurn_CdvdBurnerGrabber_Create(kit::Device** device, char* exceptionText,
                                                std::uint32_t exceptionTextLength,
                                                std::uint32_t* systemError,
                                                kit::CdbFailure* cdbFailure, kit::Callback callback,
                                                void* context, std::uint8_t port, std::uint8_t bus,
                                                std::uint8_t target, std::uint8_t lun,
                                                std::uint32_t cacheSize_megabytes);

// Releases the drive object and sets *device to null; nothing happens for a null object.
void StarBurn_CdvdBurnerGrabber_Destroy(kit::Device** device);

// Vendor identification, product identification and product revision level exactly as the
// drive's INQUIRY data holds them (blank-padded), each into a buffer of kTextBufferSize bytes;
// *deviceType receives the peripheral device type (may be null).
std::uint32_t StarBurn_CdvdBurnerGrabber_GetDeviceInformation(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, char* vendor, char* product,
    char* revision, std::uint32_t* deviceType);

// 0 when the drive holds a readable medium.
std::uint32_t StarBurn_CdvdBurnerGrabber_TestUnitReady(kit::Device* device, char* exceptionText,
                                                       std::uint32_t exceptionTextLength,
                                                       std::uint32_t* systemError,
                                                       kit::CdbFailure* cdbFailure);

// Read and write speeds in kilobytes per second; kSpeedMaximum asks for the highest.
std::uint32_t StarBurn_CdvdBurnerGrabber_SetSpeeds(kit::Device* device, char* exceptionText,
                                                   std::uint32_t exceptionTextLength,
                                                   std::uint32_t* systemError,
                                                   kit::CdbFailure* cdbFailure,
                                                   std::uint32_t readSpeed,
                                                   std::uint32_t writeSpeed);

// Reads the medium's table of contents into *toc.
std::uint32_t StarBurn_CdvdBurnerGrabber_GetTOCInformation(kit::Device* device, char* exceptionText,
                                                           std::uint32_t exceptionTextLength,
                                                           std::uint32_t* systemError,
                                                           kit::CdbFailure* cdbFailure,
                                                           kit::TocInformation* toc);

// Extracts audio track trackNumber (its number in the table of contents) into the WAV file at
// fileName, created or overwritten: a 44-byte RIFF WAVE header (PCM, 2 channels, 44100 Hz,
// 16 bits) followed by every sector of the track, end sector included, 2352 bytes each.
// Each unreadable range is retried readRetries times; with replaceUnreadableWithSilence it then
// becomes zero bytes (so a successful grab always has the track's full length), otherwise the
// grab fails. singleSectorReads reads one sector per request (for drives that stumble over
// longer reads). While reading, the object's callback receives kReasonGrabProgress with the
// track's total and done sectors at most once per reportInterval_seconds (0: after every chunk).
// The grab clears the cancel mark when it starts and looks at it after every chunk. On failure
// or cancel the file is removed: no file is left at fileName.
std::uint32_t StarBurn_CdvdBurnerGrabber_GrabTrack(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, std::uint8_t trackNumber,
    const char* fileName, std::uint32_t readRetries, bool replaceUnreadableWithSilence,
    bool singleSectorReads, std::uint32_t reportInterval_seconds);

// Reads the medium's CD-Text into *text: empty names (and success) when it has none.
std::uint32_t StarBurn_CdvdBurnerGrabber_GetCdText(kit::Device* device, char* exceptionText,
                                                   std::uint32_t exceptionTextLength,
                                                   std::uint32_t* systemError,
                                                   kit::CdbFailure* cdbFailure, kit::CdText* text);

// GrabTrack with every option of the grab, and what it read into *report (may be null). The
// cancel mark also ends the reads under way: a cancel takes effect within a sector's read.
// kReasonGrabRetrying tells of re-reads, and the progress report then moves to the sector being
// re-read.
std::uint32_t StarBurn_CdvdBurnerGrabber_GrabTrackEx(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, std::uint8_t trackNumber,
    const char* fileName, const kit::GrabOptions& options, kit::GrabReport* report);

// Marks the object cancelled and returns at once; the running operation notices the mark after
// its current step and fails with kErrorCancelled. Safe from any thread.
void StarBurn_CdvdBurnerGrabber_Cancel(kit::Device* device);
