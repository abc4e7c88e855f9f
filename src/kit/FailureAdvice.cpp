// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/FailureAdvice.h"

#include <cctype>
#include <cerrno>
#include <string_view>

#include "kit/StarBurnBurn.h"

namespace kit {
namespace {

// Turns a failed Status into one line of advice for the user. AdviceForFailure asks a chain of
// helpers, in which an empty string means "nothing to say" and passes the question on: first the
// sense table, then the system error, then the failure's own text for a file error, the caller's
// fallback and at last the kit's error number. The rip advice wraps that result in a longer
// sentence, while the wrong-disc lines need no Status and build on DiscTypeName. Nothing here
// keeps state, so the order of the checks alone decides which line wins.
constexpr int kAny = -1;

// A drive's sense data (SCSI SPC/MMC sense key, additional sense code and qualifier) and what
// it means to the user; the first matching row wins. "{device}" is the drive, "{sector}" the
// block the drive names ("sector 123456", or "a sector" when it names none).
struct SenseAdvice {
  int key, asc, ascq;
  const char* line;
};
// Order matters, since the search stops at the first match. The 0x0C/0x09 row must precede the
// general 0x0C row, or an underrun would read as a faulty disc. Rows chosen by additional code
// stand before those chosen by sense key alone: key 0x03 with code 0x11 gets the reading advice,
// and only other codes under that key reach the general medium line.
constexpr SenseAdvice kSenseAdvice[] = {
    {kAny, 0x3A, kAny,
     "There is no disc in {device}, or its tray is open: insert the disc and close the tray."},
    {kAny, 0x04, kAny,
     "The drive {device} is not ready yet: wait until the disc has spun up, then try again."},
    {kAny, 0x30, kAny,
     "The drive {device} cannot use the disc in it (incompatible medium): insert a blank or "
     "erasable DVD "
     "(DVD-R, DVD+R, DVD-RW or DVD+RW) that the drive supports."},
    {kAny, 0x27, kAny,
     "The disc in {device} is write-protected: insert a disc that can be written, or lift its "
     "protection."},
    {kAny, 0x73, kAny,
     "The drive {device} could not calibrate its laser for this disc (power calibration failure): "
     "try another "
     "disc, if you can of another brand, or a lower writing speed."},
    {kAny, 0x0C, 0x09,
     "Writing to {device} stopped because the data did not come fast enough (buffer underrun): "
     "close busy "
     "programs and burn again on a blank or erased disc."},
    {kAny, 0x0C, kAny,
     "The drive {device} could not write {sector} of the disc (write error): the disc may be "
     "faulty; try "
     "another one."},
    {kAny, 0x11, kAny,
     "The drive could not read {sector} (medium error): clean the disc and try again, or try "
     "another drive."},
    {0x03, kAny, kAny,
     "The disc in {device} has a fault at {sector} (medium error): try another disc."},
    {0x04, kAny, kAny,
     "The drive {device} reported a fault of its own (hardware error): switch it off and on, then "
     "try again."},
    {0x06, kAny, kAny, "The disc in {device} was changed or the drive was reset: try again."},
};

// Works on its own copy of the row's text. A placeholder the line lacks is simply not found, so
// rows may use either, both or neither.
std::string Fill(std::string line, const std::string& device, const CdbFailure& cdb) {
  auto replace = [&](std::string_view key, const std::string& value) {
    for (std::size_t at; (at = line.find(key)) != std::string::npos;)
      line.replace(at, key.size(), value);
  };
  replace("{device}", device);
  replace("{sector}",
          cdb.sectorValid ? "sector " + std::to_string(cdb.sector) : std::string("a sector"));
  return line;
}

// Searching backwards from position 0 can match only at the very start: "/dev/sr0" is a node,
// "/home/dev/a.iso" is not.
bool IsDeviceNode(const std::string& device) { return device.rfind("/dev/", 0) == 0; }

std::string FromSense(const CdbFailure& cdb, const std::string& device) {
  // Both must be zero to count as no sense data: a zero key with a nonzero code is still looked
  // up, because several rows ignore the key.
  if (cdb.senseKey == 0 && cdb.asc == 0) return {};
  for (const SenseAdvice& row : kSenseAdvice) {
    if ((row.key == kAny || row.key == cdb.senseKey) && (row.asc == kAny || row.asc == cdb.asc) &&
        (row.ascq == kAny || row.ascq == cdb.ascq))
      return Fill(row.line, device, cdb);
  }
  // Sense data without a row, such as key 0x05 with code 0x20, leaves the answer to the system
  // error.
  return {};
}

std::string FromSystemError(std::uint32_t error, const std::string& device) {
  // The same error number calls for different help: EACCES on "/dev/sr0" is a matter of group
  // membership, on an image path a matter of choosing another place.
  const bool node = IsDeviceNode(device);
  switch (error) {
    case EACCES:
    case EPERM:
      return node ? "You are not allowed to use " + device +
                        ": add your user to the 'cdrom' group and log in again."
                  : "You are not allowed to write " + device +
                        ": choose a place where you may write.";
    case EBUSY:
      return device + " is in use by another program: close that program and try again.";
    case ENOSPC:
    case EDQUOT:
      return "The disk is full: free some space and try again.";
    case EROFS:
      return device + " lies on a read-only file system: choose another place.";
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return node ? "The drive " + device + " is not there: connect it again and restart Merivox."
                  : device + " does not exist: check its name.";
    case EIO:
      return "The drive " + device +
             " reported an input/output error: check its cable, then try again.";
    // Zero and unlisted numbers end here, so the caller goes on to its next source.
    default:
      return {};
  }
}

std::string FromErrorNumber(std::uint32_t error, const std::string& device) {
  switch (error) {
    case kErrorNotReady:
      return "There is no disc in " + device +
             ", or its tray is open: insert the disc and close the tray.";
    case kErrorNoDevice:
      return "The drive " + device +
             " cannot be opened: check that it is connected and that no other program "
             "uses it.";
    case kErrorNoToc:
      return "The disc in " + device + " has no readable table of contents: is it an audio CD?";
    case kErrorNotAudio:
      return "The disc in " + device + " holds no audio: insert an audio CD.";
    case kErrorRead:
      return "The drive " + device + " could not read the disc: clean it and try again.";
    case kErrorNotSupported:
      return "The drive " + device +
             " cannot do this with the disc in it: insert a blank or erasable DVD.";
    case kErrorImage:
      return "The CD image " + device + " cannot be used: check its CUE sheet and BIN file.";
    case kErrorCommand:
      return "The drive " + device + " refused a command: try another disc, or restart the drive.";
    default:
      return {};
  }
}

}  // namespace

// Each source is asked only while the line is still empty, so the most specific one wins: code
// 0x3A together with EIO yields the missing-disc line, not the advice about the cable. A non-empty
// fallback is taken before the error number is looked up, so FromErrorNumber speaks only when the
// caller gave none.
std::string AdviceForFailure(const Status& failure, const std::string& device,
                             const std::string& fallback) {
  // A cancelled operation returns here, so not even the fallback is shown for it.
  if (failure.ok() || failure.error == kErrorCancelled) return {};
  std::string line = FromSense(failure.cdb, device);
  if (line.empty()) line = FromSystemError(failure.systemError, device);
  // A file that could not be opened for writing (an image another run is writing) says why.
  if (line.empty() && failure.error == kErrorFile && !failure.text.empty()) return failure.text;
  if (line.empty() && !fallback.empty()) return fallback;
  if (line.empty()) line = FromErrorNumber(failure.error, device);
  return line;
}

// Each name starts with its article and one space. AdviceForWrittenWriteOnce cuts at that first
// space, so a new name must keep this form.
std::string DiscTypeName(std::uint32_t discType) {
  switch (discType) {
    case kDiscTypeCdRom:
      return "a CD-ROM";
    case kDiscTypeCdR:
      return "a CD-R";
    case kDiscTypeCdRw:
      return "a CD-RW";
    case kDiscTypeDvdRom:
      return "a DVD-ROM";
    case kDiscTypeDvdR:
      return "a DVD-R";
    case kDiscTypeDvdRam:
      return "a DVD-RAM";
    case kDiscTypeDvdRwOverwrite:
    case kDiscTypeDvdRwSequential:
      return "a DVD-RW";
    case kDiscTypeDvdPlusRw:
      return "a DVD+RW";
    case kDiscTypeDvdRDualLayer:
      return "a DVD-R DL";
    case kDiscTypeDvdPlusRwDualLayer:
      return "a DVD+RW DL";
    case kDiscTypeBluRay:
      return "a Blu-ray disc";
    case kDiscTypeDvdPlusR:
      return "a DVD+R";
    case kDiscTypeHdDvd:
      return "an HD DVD";
    case kDiscTypeDvdPlusRDualLayer:
      return "a DVD+R DL";
    default:
      return "a disc of unknown type";
  }
}

std::string AdviceForWrongMedium(const std::string& device, std::uint32_t discType) {
  // Handled apart because DiscTypeName has no case for it and would speak of a disc of unknown
  // type.
  if (discType == kDiscTypeNone)
    return "There is no usable disc in " + device +
           ": insert a blank or erasable DVD (DVD-R, DVD+R, DVD-RW or DVD+RW).";
  return "The disc in " + device + " is " + DiscTypeName(discType) +
         ": insert a blank or erasable DVD (DVD-R, DVD+R, DVD-RW or DVD+RW).";
}

std::string AdviceForWrittenWriteOnce(const std::string& device, std::uint32_t discType) {
  std::string name = DiscTypeName(discType);
  // Only the first space counts, so "a DVD-R DL" becomes "DVD-R DL" and "an HD DVD" becomes "HD
  // DVD".
  name = name.substr(name.find(' ') + 1);  // "DVD-R" without its article
  return "The " + name + " in " + device +
         " is already written and cannot be erased: insert a blank DVD.";
}

std::string AdviceForRipFailure(std::uint32_t trackNumber, const std::string& path,
                                const Status& failure, const std::string& device) {
  std::string why;
  // Either sign of a medium error is enough. It is caught before the general advice so that the
  // sentence names the unreadable sector: "Track 3 (03.wav) could not be ripped: the drive could
  // not read sector 123456 (medium error)."
  if (failure.cdb.senseKey == 0x03 || failure.cdb.asc == 0x11) {
    why = "the drive could not read " +
          (failure.cdb.sectorValid ? "sector " + std::to_string(failure.cdb.sector)
                                   : std::string("the disc")) +
          " (medium error)";
  } else {
    // A file error concerns the WAV file; anything else the drive.
    why = AdviceForFailure(failure, failure.error == kErrorFile ? path : device);
    // Reached for a cancelled rip too, since its advice is empty; the failure's own text, or else
    // the standard text for its number, keeps the sentence from ending without a reason.
    if (why.empty()) why = failure.text.empty() ? ErrorText(failure.error) : failure.text;
    // The line becomes the end of a sentence: no capital of its own, no second full stop.
    if (!why.empty() && why.back() == '.') why.pop_back();
    // The second letter must be lower case, so "The drive" becomes "the drive" but an abbreviation
    // such as "CD" keeps its capitals. The casts matter because these functions are undefined for
    // negative char values, which bytes of a UTF-8 path can be.
    if (why.size() > 1 && std::isupper(static_cast<unsigned char>(why[0])) &&
        std::islower(static_cast<unsigned char>(why[1])))
      why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
  }
  return "Track " + std::to_string(trackNumber) + " (" + path + ") could not be ripped: " + why +
         ".";
}

}  // namespace kit
