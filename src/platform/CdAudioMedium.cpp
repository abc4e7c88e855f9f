/*
 * Plays audio sectors from either of two sources behind one interface: an image file read through
 * libcdio, or a real drive. Open() decides by what the name is on disk: a block device becomes a
 * DriveMedium, a regular file an ImageMedium. An image's tracks are read once and its tray is a
 * flag shared with the kit, so an open tray hides them. A drive is asked for its status before its
 * tracks or audio are read, and its libcdio handle is dropped when the disc is gone or the tray is
 * told to move. In both classes a mutex guards audio reads on the handle.
 */
#include "platform/CdAudioMedium.h"

#include <cdio/cdio.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <map>
#include <thread>

#include "base/UniqueFd.h"
#include "kit/CueSheet.h"
#include "kit/ImageTray.h"

namespace platform {
namespace {

struct CdioCloser {
  void operator()(CdIo_t* p) const { cdio_destroy(p); }
};
using CdioPtr = std::unique_ptr<CdIo_t, CdioCloser>;

// One track without valid bounds empties the whole list instead of being left out, so later tracks
// never shift into its place; HasDisc then answers false.
std::vector<CdAudioTrack> ReadTracks(CdIo_t* cdio) {
  std::vector<CdAudioTrack> tracks;
  track_t first = cdio_get_first_track_num(cdio);
  track_t count = cdio_get_num_tracks(cdio);
  if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK) return tracks;
  for (track_t t = first; t < first + count; ++t) {
    lsn_t start = cdio_get_track_lsn(cdio, t);
    lsn_t last = cdio_get_track_last_lsn(cdio, t);
    if (start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN) return {};
    tracks.push_back({start, last, cdio_get_track_format(cdio, t) == TRACK_FORMAT_AUDIO});
  }
  return tracks;
}

// The extension picks the driver, in upper or lower case: "Disc.CUE" gives DRIVER_BINCUE. Other
// names give DRIVER_UNKNOWN, which leaves libcdio to find out the format.
driver_id_t ImageDriver(const std::string& path) {
  auto ends = [&](const char* ext) {
    std::string e = ext;
    // For a name shorter than the extension the subtraction below would wrap around and substr
    // would throw.
    if (path.size() < e.size()) return false;
    std::string tail = path.substr(path.size() - e.size());
    for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == e;
  };
  if (ends(".cue")) return DRIVER_BINCUE;
  if (ends(".toc")) return DRIVER_CDRDAO;
  if (ends(".nrg")) return DRIVER_NRG;
  return DRIVER_UNKNOWN;
}

// A shared flag of one image drive's tray: the kit reads the same one.
class TrayFlag {
 public:
  explicit TrayFlag(std::string path) : path_(std::move(path)) {}
  bool Open() const { return kit::ImageTrayOpen(path_); }
  void Set(bool open) { kit::SetImageTrayOpen(path_, open); }

 private:
  std::string path_;
};

// An audio-CD image: the tray is simulated; with it open the disc is out.
class ImageMedium final : public CdAudioMedium {
 public:
  ImageMedium(CdioPtr cdio, std::string path, int trayCloseMs)
      : cdio_(std::move(cdio)), tray_(std::move(path)), trayCloseMs_(trayCloseMs) {
    tracks_ = ReadTracks(cdio_.get());
  }
  bool TrayOpen() override { return tray_.Open(); }
  bool HasDisc() override { return !tray_.Open() && !tracks_.empty(); }
  std::vector<CdAudioTrack> Tracks() override {
    return tray_.Open() ? std::vector<CdAudioTrack>{} : tracks_;
  }
  bool ReadAudio(int32_t sector, uint32_t count, uint8_t* out) override {
    if (tray_.Open()) return false;
    // The handle keeps its own read state, so two reads must not run in it at once.
    std::lock_guard lock(mutex_);
    return cdio_read_audio_sectors(cdio_.get(), out, sector, count) == DRIVER_OP_SUCCESS;
  }
  bool OpenTray() override {
    tray_.Set(true);
    return true;
  }
  bool CloseTray() override {
    if (!tray_.Open()) return true;  // nothing moves
    // The flag still says open during this wait, so the disc appears only once the simulated tray
    // is in.
    std::this_thread::sleep_for(std::chrono::milliseconds(trayCloseMs_));
    tray_.Set(false);
    return true;
  }

 private:
  std::mutex mutex_;
  CdioPtr cdio_;
  std::vector<CdAudioTrack> tracks_;
  TrayFlag tray_;
  int trayCloseMs_;
};

// A real drive: tray and disc state from the CD-ROM ioctls, the disc through libcdio, opened
// again whenever the disc may have changed.
class DriveMedium final : public CdAudioMedium {
 public:
  explicit DriveMedium(std::string node) : node_(std::move(node)) {}
  bool TrayOpen() override { return Status() == CDS_TRAY_OPEN; }
  // Tracks() locks the mutex, which is not recursive, so this must not be called with the mutex
  // held.
  bool HasDisc() override { return Status() == CDS_DISC_OK && !Tracks().empty(); }
  std::vector<CdAudioTrack> Tracks() override {
    std::lock_guard lock(mutex_);
    if (!Disc()) return {};
    return tracks_;
  }
  bool ReadAudio(int32_t sector, uint32_t count, uint8_t* out) override {
    std::lock_guard lock(mutex_);
    if (!Disc()) return false;
    return cdio_read_audio_sectors(cdio_.get(), out, sector, count) == DRIVER_OP_SUCCESS;
  }
  bool OpenTray() override {
    std::lock_guard lock(mutex_);
    // Forgets the handle before the tray moves; the next access then opens the disc again and
    // reads its tracks afresh.
    cdio_.reset();
    return Ioctl(CDROMEJECT);
  }
  bool CloseTray() override {
    std::lock_guard lock(mutex_);
    cdio_.reset();
    return Ioctl(CDROMCLOSETRAY);
  }

 private:
  int Status() {
    // O_NONBLOCK lets the device be opened with no disc in it, which the status query and the tray
    // commands need.
    const base::UniqueFd fd(::open(node_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return CDS_NO_INFO;
    return ::ioctl(fd.get(), CDROM_DRIVE_STATUS, CDSL_CURRENT);
  }
  bool Ioctl(unsigned long request) {
    const base::UniqueFd fd(::open(node_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    return fd && ::ioctl(fd.get(), request, 0) == 0;
  }
  // The caller holds the mutex. Opens the disc when there is one and none is open.
  bool Disc() {
    if (Status() != CDS_DISC_OK) {
      cdio_.reset();
      return false;
    }
    // The tracks are read once per opened handle, so tracks_ matches the disc only while cdio_ is
    // set.
    if (!cdio_) {
      cdio_.reset(cdio_open(node_.c_str(), DRIVER_LINUX));
      if (!cdio_) return false;
      tracks_ = ReadTracks(cdio_.get());
    }
    return true;
  }

  std::mutex mutex_;
  std::string node_;
  CdioPtr cdio_;
  std::vector<CdAudioTrack> tracks_;
};

}  // namespace

std::shared_ptr<CdAudioMedium> CdAudioMedium::Open(const std::string& name, int imageTrayCloseMs) {
  struct stat st {};
  // stat follows symbolic links, so a link to a drive's device node counts as the drive.
  if (name.empty() || ::stat(name.c_str(), &st) != 0) return nullptr;
  if (S_ISBLK(st.st_mode)) return std::make_shared<DriveMedium>(name);
  if (!S_ISREG(st.st_mode)) return nullptr;
  const driver_id_t driver = ImageDriver(name);
  // The sheet goes through the kit's check first: libcdio's CUE reader trusts it too much.
  if (driver == DRIVER_BINCUE && !kit::CueSheetFault(name).empty()) return nullptr;
  CdioPtr cdio(cdio_open(name.c_str(), driver));
  if (!cdio) return nullptr;
  return std::make_shared<ImageMedium>(std::move(cdio), name, imageTrayCloseMs);
}

}  // namespace platform
