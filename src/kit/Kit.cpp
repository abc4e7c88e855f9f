// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/Kit.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "base/FileIdentity.h"
#include "base/InputFile.h"
#include "base/OutputFile.h"
#include "kit/CdioDrive.h"
#include "kit/CueSheet.h"
#include "kit/Sysfs.h"

namespace kit {

namespace {

struct KitState {
  std::mutex mutex;
  bool started = false;
  std::vector<DriveDescriptor> drives;
  bool fastToc = false;
  BackendFactory factory;
};

KitState& State() {
  static KitState state;
  return state;
}

// A DVD image drive has nothing to read: it is an empty, always-ready writable disc.
class DvdImageReadSide final : public DriveBackend {
 public:
  Status TestUnitReady() override { return Status::Ok(); }
  Status SetSpeeds(std::uint32_t, std::uint32_t) override { return Status::Ok(); }
  Status ReadToc(bool, TocInformation*) override {
    return Status::Fail(kErrorNotSupported, "a DVD image drive holds no CD to read");
  }
  Status OpenAudioReader(std::uint32_t, std::uint32_t, const AudioReadOptions&,
                         std::unique_ptr<AudioReader>*) override {
    return Status::Fail(kErrorNotSupported, "a DVD image drive holds no CD to read");
  }
};

// Ports for the image drives that no optical drive uses, preferring 0xF0 and 0xF1.
std::pair<std::uint8_t, std::uint8_t> ImagePorts(const std::vector<DriveDescriptor>& optical) {
  std::set<unsigned> used;
  for (const auto& d : optical) used.insert(d.address.port);
  std::vector<std::uint8_t> free;
  for (unsigned p = 0xF0; free.size() < 2 && p < 0xF0 + 256; ++p) {
    if (!used.count(p & 0xFF)) free.push_back(static_cast<std::uint8_t>(p & 0xFF));
  }
  return {free[0], free[1]};
}

}  // namespace

std::string InquiryField(const std::string& text, std::size_t width) {
  std::string field = text.substr(0, std::min(text.size(), width));
  field.resize(width, ' ');
  return field;
}

namespace {
// The descriptor of image drive number index of its kind: our own INQUIRY strings, the file.
DriveDescriptor ImageDrive(DriveKind kind, std::uint8_t port, std::size_t index,
                           const std::string& path, const char* product) {
  DriveDescriptor d;
  d.kind = kind;
  d.address = {port, 0, static_cast<std::uint8_t>(index), 0};
  d.path = path;
  d.vendor = InquiryField("MERIVOX", 8);
  d.product = InquiryField(product, 16);
  d.revision = InquiryField("1.0", 4);
  return d;
}
}  // namespace

Status CreateDefaultBackend(const DriveDescriptor& drive, std::unique_ptr<DriveBackend>* backend) {
  if (drive.kind == DriveKind::DvdImage) {
    *backend = std::make_unique<DvdImageReadSide>();
    return Status::Ok();
  }
  return OpenCdioDrive(drive, backend);
}

void SetBackendFactory(BackendFactory factory) {
  std::lock_guard lock(State().mutex);
  State().factory = std::move(factory);
}

Status CreateBackend(const DriveDescriptor& drive, std::unique_ptr<DriveBackend>* backend) {
  BackendFactory factory;
  {
    std::lock_guard lock(State().mutex);
    factory = State().factory;
  }
  return factory ? factory(drive, backend) : CreateDefaultBackend(drive, backend);
}

Status BuildDriveList(const StartOptions& options, std::vector<DriveDescriptor>* drives) {
  InstallCdioLogHandler();
  std::vector<DriveDescriptor> list = FindOpticalDrives(options.sysfsRoot);
  if (options.cdImages.size() > 256 || options.dvdImages.size() > 256)
    return Status::Fail(kErrorInvalidArgument, "at most 256 image drives of each kind");
  const auto [cdPort, dvdPort] = ImagePorts(list);
  for (std::size_t i = 0; i < options.cdImages.size(); ++i) {
    // A linked sheet is read where it lies: its BIN is the one named like it there.
    const std::string cue = base::ResolveInputPath(options.cdImages[i]);
    Status probe = ProbeCdImage(cue);
    if (!probe) return probe;
    list.push_back(ImageDrive(DriveKind::CdImage, cdPort, i, cue, "CD IMAGE"));
  }
  for (std::size_t i = 0; i < options.dvdImages.size(); ++i) {
    // A DVD image drive writes a file: a device, a FIFO or a folder in its place is refused now,
    // before anything waits on it or writes to it.
    std::string why;
    if (!base::OutputFile::CheckTarget(options.dvdImages[i], &why))
      return Status::Fail(kErrorImage, why);
    // The files a CD image drive reads are inputs of the run: no DVD image is written over them.
    for (const DriveDescriptor& d : list) {
      if (d.kind != DriveKind::CdImage) continue;
      for (const std::string& input : {d.path, CueDataFilePath(d.path)})
        if (base::SameFile(options.dvdImages[i], input))
          return Status::Fail(kErrorImage, options.dvdImages[i] +
                                               " is an input of this run: the CD image drive of " +
                                               d.path + " reads it");
    }
    list.push_back(ImageDrive(DriveKind::DvdImage, dvdPort, i, options.dvdImages[i], "DVD IMAGE"));
  }
  *drives = std::move(list);
  return Status::Ok();
}

void StartWithDrives(std::vector<DriveDescriptor> drives) {
  std::lock_guard lock(State().mutex);
  State().drives = std::move(drives);
  State().started = true;
}

void Stop() {
  std::lock_guard lock(State().mutex);
  State().drives.clear();
  State().started = false;
}

bool IsStarted() {
  std::lock_guard lock(State().mutex);
  return State().started;
}

std::vector<DriveDescriptor> Drives() {
  std::lock_guard lock(State().mutex);
  return State().drives;
}

std::optional<DriveDescriptor> FindDrive(const DriveAddress& address) {
  std::lock_guard lock(State().mutex);
  for (const auto& d : State().drives) {
    if (d.address == address) return d;
  }
  return std::nullopt;
}

bool FastToc() {
  std::lock_guard lock(State().mutex);
  return State().fastToc;
}

namespace {
std::atomic<bool> gDetailLines{false};
}  // namespace

bool DetailLines() { return gDetailLines.load(); }
void SetDetailLines(bool on) { gDetailLines.store(on); }

void SetFastToc(bool on) {
  std::lock_guard lock(State().mutex);
  State().fastToc = on;
}

}  // namespace kit
