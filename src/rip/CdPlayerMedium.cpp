// SPDX-License-Identifier: GPL-3.0-or-later
#include "rip/CdPlayerMedium.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base/UniqueFd.h"
#include "kit/Drive.h"
#include "kit/DriveBackend.h"
#include "kit/ImageTray.h"
#include "kit/Kit.h"
#include "kit/ScsiCommand.h"

namespace rip {
namespace {

using platform::CdAudioTrack;

// The kit's reading side of one drive, opened again whenever the disc may have changed; reads
// go on from where the last one stopped, so a playing device's sequential reads keep one reader.
class KitDisc {
 public:
  explicit KitDisc(kit::DriveDescriptor drive) : drive_(std::move(drive)) {}

  // Forgets the disc: the next call reads the table of contents again.
  void Reset() {
    reader_.reset();
    backend_.reset();
    tracks_.clear();
    lastSector_ = 0;
  }

  // The disc's tracks; empty without a readable disc.
  const std::vector<CdAudioTrack>& Tracks() {
    if (!backend_) Load();
    return tracks_;
  }

  bool ReadAudio(int32_t sector, uint32_t count, uint8_t* out) {
    if (Tracks().empty() || sector < 0) return false;
    if (!reader_ || sector != next_) {
      reader_.reset();
      kit::AudioReadOptions options;
      options.silenceUnreadable = false;  // a sector that cannot be read fails the read
      if (!backend_->OpenAudioReader(static_cast<std::uint32_t>(sector), lastSector_, options,
                                     &reader_)) {
        reader_.reset();
        return false;
      }
      next_ = sector;
    }
    if (!reader_->Read(out, count)) {
      reader_.reset();
      return false;
    }
    next_ = sector + static_cast<int32_t>(count);
    return true;
  }

 private:
  void Load() {
    std::unique_ptr<kit::DriveBackend> backend;
    if (!kit::CreateDefaultBackend(drive_, &backend)) return;
    auto toc = std::make_unique<kit::TocInformation>();
    if (!backend->ReadToc(true, toc.get())) return;
    for (std::uint32_t i = 0; i < toc->trackCount; ++i) {
      const kit::TocTrack& t = toc->tracks[i];
      tracks_.push_back(
          {static_cast<int32_t>(t.startSector), static_cast<int32_t>(t.endSector), t.audio});
      lastSector_ = std::max(lastSector_, t.endSector);
    }
    backend_ = std::move(backend);
  }

  kit::DriveDescriptor drive_;
  std::unique_ptr<kit::DriveBackend> backend_;
  std::vector<CdAudioTrack> tracks_;
  std::uint32_t lastSector_ = 0;  // the last sector of the disc's last track
  std::unique_ptr<kit::AudioReader> reader_;
  int32_t next_ = 0;  // the sector reader_ delivers next
};

// An audio-CD image: the tray is the kit's image tray, which the grab sees too; with it open the
// disc is out.
class ImageMedium final : public platform::CdAudioMedium {
 public:
  ImageMedium(const std::string& path, int trayClose_ms)
      : path_(path), disc_(Descriptor(path)), trayClose_ms_(trayClose_ms) {}

  // Whether the kit can read the image at all.
  bool Readable() {
    std::lock_guard lock(mutex_);
    if (kit::ImageTrayOpen(path_)) return true;  // nothing to read until the tray closes
    return !disc_.Tracks().empty();
  }

  bool TrayOpen() override { return kit::ImageTrayOpen(path_); }
  bool HasDisc() override { return !Tracks().empty(); }
  std::vector<CdAudioTrack> Tracks() override {
    std::lock_guard lock(mutex_);
    if (kit::ImageTrayOpen(path_)) return {};
    return disc_.Tracks();
  }
  bool ReadAudio(int32_t sector, uint32_t count, uint8_t* out) override {
    std::lock_guard lock(mutex_);
    if (kit::ImageTrayOpen(path_)) return false;
    return disc_.ReadAudio(sector, count, out);
  }
  bool OpenTray() override {
    std::lock_guard lock(mutex_);
    kit::SetImageTrayOpen(path_, true);
    disc_.Reset();
    return true;
  }
  bool CloseTray() override {
    if (!kit::ImageTrayOpen(path_)) return true;  // nothing moves
    std::this_thread::sleep_for(std::chrono::milliseconds(trayClose_ms_));
    std::lock_guard lock(mutex_);
    kit::SetImageTrayOpen(path_, false);
    disc_.Reset();
    return true;
  }

 private:
  static kit::DriveDescriptor Descriptor(const std::string& path) {
    kit::DriveDescriptor d;
    d.kind = kit::DriveKind::CdImage;
    d.path = path;
    return d;
  }

  std::mutex mutex_;
  std::string path_;
  KitDisc disc_;
  int trayClose_ms_;
};

// An optical drive: tray and disc state from the CD-ROM ioctls, the disc through the kit, read
// again whenever the disc may have changed. Every drive command can take long (a drive spinning
// up, a slow one), so the state the player asks for on the GUI thread all the time is kept by a
// thread of the medium's own, which asks the drive a few times a second; only reading sectors
// (which the player's feed does on a thread of its own) and moving the tray wait for the drive.
class DriveMedium final : public platform::CdAudioMedium {
 public:
  explicit DriveMedium(const std::string& node) : node_(node), disc_(Descriptor(node)) {
    Refresh();
    watcher_ = std::thread([this] { Watch(); });
  }
  ~DriveMedium() override {
    {
      std::lock_guard lock(stateMutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
  }
  bool TrayOpen() override {
    std::lock_guard lock(stateMutex_);
    return status_ == CDS_TRAY_OPEN;
  }
  bool HasDisc() override {
    std::lock_guard lock(stateMutex_);
    return status_ == CDS_DISC_OK && !tracks_.empty();
  }
  std::vector<CdAudioTrack> Tracks() override {
    std::lock_guard lock(stateMutex_);
    return status_ == CDS_DISC_OK ? tracks_ : std::vector<CdAudioTrack>{};
  }
  bool ReadAudio(int32_t sector, uint32_t count, uint8_t* out) override {
    // The watcher lets the disc go when the drive stops holding one.
    std::lock_guard lock(driveMutex_);
    return disc_.ReadAudio(sector, count, out);
  }
  bool OpenTray() override { return MoveTray(CDROMEJECT); }
  bool CloseTray() override { return MoveTray(CDROMCLOSETRAY); }
  bool ReadsWaitForDrive() const override { return true; }

 private:
  static constexpr auto kWatchInterval = std::chrono::milliseconds(250);

  static kit::DriveDescriptor Descriptor(const std::string& node) {
    kit::DriveDescriptor d;
    d.kind = kit::DriveKind::Optical;
    d.path = node;
    return d;
  }
  bool MoveTray(unsigned long request) {
    bool ok = false;
    {
      std::lock_guard lock(driveMutex_);
      disc_.Reset();
      ok = Ioctl(request);
    }
    Refresh();  // the tray's new state shows at once
    return ok;
  }
  void Watch() {
    std::unique_lock lock(stateMutex_);
    while (!stopping_) {
      wake_.wait_for(lock, kWatchInterval, [this] { return stopping_; });
      if (stopping_) break;
      lock.unlock();
      Refresh();
      lock.lock();
    }
  }
  // Asks the drive for its state and its disc's tracks, and keeps them; forgets the disc when
  // there is none now, so that the next one is read afresh.
  void Refresh() {
    int status = CDS_NO_INFO;
    std::vector<CdAudioTrack> tracks;
    {
      std::lock_guard lock(driveMutex_);
      status = Status();
      if (status == CDS_DISC_OK) {
        tracks = disc_.Tracks();
      } else {
        disc_.Reset();
      }
    }
    std::lock_guard lock(stateMutex_);
    status_ = status;
    tracks_ = std::move(tracks);
  }
  int Status() {
    const base::UniqueFd fd(::open(node_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return CDS_NO_INFO;
    return ::ioctl(fd.get(), CDROM_DRIVE_STATUS, CDSL_CURRENT);
  }
  bool Ioctl(unsigned long request) {
    const base::UniqueFd fd(::open(node_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return false;
    if (::ioctl(fd.get(), request, 0) == 0) return true;
    // The kernel ejects only for the one program that has the drive open, and the grab page
    // keeps it open for the kit: the drive itself is asked then (START STOP UNIT, eject),
    // which a medium locked by someone else still refuses.
    return request == CDROMEJECT && errno == EBUSY &&
           kit::SendNoDataCommand(fd.get(), {0x1B, 0, 0, 0, 0x02, 0});
  }

  const std::string node_;
  std::mutex driveMutex_;  // held while the drive is asked something
  KitDisc disc_;
  std::mutex stateMutex_;  // never held while the drive is asked
  std::condition_variable wake_;
  bool stopping_ = false;
  int status_ = CDS_NO_INFO;
  std::vector<CdAudioTrack> tracks_;
  std::thread watcher_;
};

bool EndsWithCue(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".cue";
}

}  // namespace

std::shared_ptr<platform::CdAudioMedium> OpenCdPlayerMedium(const std::string& name,
                                                            int imageTrayClose_ms) {
  struct stat st {};
  if (name.empty() || ::stat(name.c_str(), &st) != 0) return nullptr;
  if (S_ISBLK(st.st_mode)) return std::make_shared<DriveMedium>(name);
  if (!S_ISREG(st.st_mode) || !EndsWithCue(name)) return nullptr;
  auto medium = std::make_shared<ImageMedium>(name, imageTrayClose_ms);
  if (!medium->Readable()) return nullptr;
  return medium;
}

}  // namespace rip
