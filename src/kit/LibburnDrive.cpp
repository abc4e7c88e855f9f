// SPDX-License-Identifier: GPL-3.0-or-later
// The burning side of optical drives and DVD image drives over libburn. An optical drive is
// grabbed by its device node; its tray state, medium lock and eject go through the Linux CD-ROM
// ioctls, for which libburn has no call. A DVD image drive is libburn's "stdio:" pseudo-drive on
// the image file: libburn reports it as profile 0xFFFF, which the kit presents as a blank
// DVD+RW, so that the burn's steps are those of a disc; the track itself is written straight
// into the file in large writes (libburn's writing of a pseudo-drive would cost a copy through
// its fifo). The image goes into a temporary file beside the image (an OutputFile, locked
// against a second writer), which becomes the image when the disc is closed: until then an
// image file that was there stays as it was.

#include <fcntl.h>
#include <libburn/libburn.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/FileIo.h"
#include "base/OutputFile.h"
#include "base/UniqueFd.h"
#include "kit/BurnBackend.h"
#include "kit/Kit.h"
#include "kit/ScsiCommand.h"
#include "kit/StarBurn.h"

// libburn.h puts its C declarations into a namespace `burn` when compiled as C++; they are
// named through this alias, apart from the burn worker's own namespace of the same name.
namespace libburn = ::burn;

namespace kit {
namespace {

constexpr std::uint16_t kProfileStdio = 0xFFFF;
constexpr std::uint16_t kProfileDvdPlusRw = 0x001A;
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// Owners of libburn's reference-counted objects: each gives back the one reference it holds
// (what libburn's *_create, *_new and the source's refcount of 1 hand out); objects that another
// holds too, a track in its session say, live on until that one lets go.
template <typename T, void (*Free)(T*)>
struct LibburnFree {
  void operator()(T* object) const { Free(object); }
};
using DiscOwner =
    std::unique_ptr<libburn::burn_disc, LibburnFree<libburn::burn_disc, libburn::burn_disc_free>>;
using SessionOwner =
    std::unique_ptr<libburn::burn_session,
                    LibburnFree<libburn::burn_session, libburn::burn_session_free>>;
using TrackOwner = std::unique_ptr<libburn::burn_track,
                                   LibburnFree<libburn::burn_track, libburn::burn_track_free>>;
using SourceOwner = std::unique_ptr<libburn::burn_source,
                                    LibburnFree<libburn::burn_source, libburn::burn_source_free>>;
using WriteOptionsOwner =
    std::unique_ptr<libburn::burn_write_opts,
                    LibburnFree<libburn::burn_write_opts, libburn::burn_write_opts_free>>;

bool InitLibburn() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = libburn::burn_initialize() == 1;
    if (ok) {
      // Keep libburn's messages in its queue (read by LastMessage) instead of on stderr; its
      // notes and worse are printed too when the detail lines are asked for.
      char queue[] = "SORRY", never[] = "NEVER", note[] = "NOTE", id[] = "libburn: ";
      char* print = DetailLines() ? note : never;
      libburn::burn_msgs_set_severities(queue, print, id);
    }
  });
  return ok;
}

// The sense data of a failed command as libburn words it ("SCSI error on write(96,16): [3 0C 00]
// Medium error. Write error."), or false for any other message.
bool SenseOfMessage(const char* message, CdbFailure* sense) {
  if (std::strncmp(message, "SCSI error on ", 14) != 0) return false;
  const char* bracket = std::strstr(message, ": [");
  unsigned key = 0, asc = 0, ascq = 0;
  if (!bracket || std::sscanf(bracket, ": [%x %x %x]", &key, &asc, &ascq) != 3 || key > 0xF ||
      asc > 0xFF || ascq > 0xFF)
    return false;
  sense->senseKey = static_cast<std::uint8_t>(key);
  sense->asc = static_cast<std::uint8_t>(asc);
  sense->ascq = static_cast<std::uint8_t>(ascq);
  return true;
}

// The last of libburn's queued messages, or `fallback` when it said nothing. With `sense`, the
// first failed command's sense data among them is kept there, so that the failure can say what
// the drive reported.
std::string LastMessage(const std::string& fallback, CdbFailure* sense = nullptr) {
  std::string text;
  char minimum[] = "SORRY";
  char message[BURN_MSGS_MESSAGE_LEN] = {};
  char severity[80] = {};
  int code = 0, osErrno = 0;
  bool senseFound = false;
  while (libburn::burn_msgs_obtain(minimum, &code, message, &osErrno, severity) == 1) {
    text = message;
    if (sense && !senseFound) senseFound = SenseOfMessage(message, sense);
  }
  return text.empty() ? fallback : fallback + ": " + text;
}

// A libburn data source that reads a TrackSource front to back. libburn asks for one sector
// per call, so the source reads ahead in blocks and serves the sectors from memory (a fifo of
// libburn's own between the two costs more than it saves here). The block is small enough to
// stay in the processor's cache between the read that fills it and the copies out of it: with
// blocks of several MiB every byte went through main memory once more, which made writing an
// image file about a fifth slower than copying the same bytes.
constexpr size_t kSourceBlock_bytes = 64 << 10;

// An image file is written in pieces of this size.
constexpr size_t kImageWrite_bytes = 256 << 10;

struct SourceData {
  TrackSource* source = nullptr;
  std::uint64_t offset = 0;  // of the next byte the source delivers
  off_t fixedSize = 0;
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kSourceBlock_bytes);
  size_t blockPos = 0;
  size_t blockFill = 0;
  std::mutex mutex;
  std::string error;
};

int SourceRead(libburn::burn_source* s, unsigned char* buffer, int size) {
  auto* data = static_cast<SourceData*>(s->data);
  // Held for the whole read, never contended: it orders libburn's writer thread's last read
  // before SourceFree on ours, which libburn's own hand-over does not show to the sanitizer.
  std::lock_guard lock(data->mutex);
  int filled = 0;
  // libburn wants the whole buffer or the end.
  while (filled < size) {
    if (data->blockPos == data->blockFill) {
      std::string error;
      const std::int64_t n = data->source->Read(data->offset, data->block, &error);
      if (n < 0) {
        data->error = error;
        return -1;
      }
      if (n == 0) break;
      data->offset += static_cast<std::uint64_t>(n);
      data->blockPos = 0;
      data->blockFill = static_cast<size_t>(n);
    }
    const size_t n = std::min(static_cast<size_t>(size - filled), data->blockFill - data->blockPos);
    std::memcpy(buffer + filled, data->block.data() + data->blockPos, n);
    data->blockPos += n;
    filled += static_cast<int>(n);
  }
  return filled;
}

off_t SourceGetSize(libburn::burn_source* s) {
  auto* data = static_cast<SourceData*>(s->data);
  return data->fixedSize > 0 ? data->fixedSize : static_cast<off_t>(data->source->Size_bytes());
}

int SourceSetSize(libburn::burn_source* s, off_t size) {
  static_cast<SourceData*>(s->data)->fixedSize = size;
  return 1;
}

void SourceFree(libburn::burn_source* s) {
  auto* data = static_cast<SourceData*>(s->data);
  { std::lock_guard lock(data->mutex); }  // after the writer thread's last read
  delete data;
}

class LibburnDrive final : public BurnBackend {
 public:
  explicit LibburnDrive(DriveDescriptor drive)
      : drive_(std::move(drive)), image_(drive_.kind == DriveKind::DvdImage) {}

  ~LibburnDrive() override {
    ReleaseDrive(false);
    if (unlockAtEnd_ && cdromFd_) (void)::ioctl(cdromFd_.get(), CDROM_LOCKDOOR, 0);
  }

  Status GetMediaTrayStatus(bool* mediaPresent, bool* trayOpen) override {
    if (image_) {
      *mediaPresent = true;
      *trayOpen = false;
      return Status::Ok();
    }
    Status s = OpenCdrom();
    if (!s) return s;
    const int state = ::ioctl(cdromFd_.get(), CDROM_DRIVE_STATUS, CDSL_CURRENT);
    if (state < 0)
      return Status::Fail(kErrorCommand, "cannot ask the drive for its tray state", errno);
    *mediaPresent = state == CDS_DISC_OK;
    *trayOpen = state == CDS_TRAY_OPEN;
    return Status::Ok();
  }

  Status LockMedium(bool prevent) override {
    if (image_) return Status::Ok();
    Status s = OpenCdrom();
    if (!s) return s;
    if (::ioctl(cdromFd_.get(), CDROM_LOCKDOOR, prevent ? 1 : 0) == 0) {
      unlockAtEnd_ = false;
      return Status::Ok();
    }
    // The kernel lets a user who is not an administrator unlock only while nothing else has the
    // drive open, and libburn and the drive object's reading side hold it open: the medium is
    // let go through the drive now (as libburn does when it lets the drive go), and the kernel's
    // lock when this object goes, after them.
    if (!prevent && errno == EBUSY) {
      unlockAtEnd_ = true;
      return AllowRemoval() ? Status::Ok()
                            : Status::Fail(kErrorCommand, "cannot unlock the medium", EBUSY);
    }
    return Status::Fail(kErrorCommand,
                        prevent ? "cannot lock the medium" : "cannot unlock the medium", errno);
  }

  Status SetUnderrunProtection(bool on) override {
    underrunProtection_ = on;
    return Status::Ok();
  }

  Status GetProfile(std::uint16_t* profile) override {
    Status s = Grab();
    if (!s) return s;
    int number = 0;
    char name[80] = {};
    if (libburn::burn_disc_get_profile(drive(), &number, name) != 1) number = 0;
    *profile = number == kProfileStdio ? kProfileDvdPlusRw : static_cast<std::uint16_t>(number);
    return Status::Ok();
  }

  Status GetDiscInformation(DiscInformation* info) override {
    Status s = Grab();
    if (!s) return s;
    if (IsStdio()) {
      info->status = DiscStatus::Blank;  // an image file is always written from its start
      info->erasable = true;
      info->capacity_sectors = ImageRoom_sectors();
      return Status::Ok();
    }
    switch (WaitDiscStatus()) {
      case libburn::BURN_DISC_BLANK:
        info->status = DiscStatus::Blank;
        break;
      case libburn::BURN_DISC_EMPTY:
        info->status = DiscStatus::Empty;
        break;
      case libburn::BURN_DISC_APPENDABLE:
        info->status = DiscStatus::Appendable;
        break;
      case libburn::BURN_DISC_FULL:
        info->status = DiscStatus::Full;
        break;
      default:
        info->status = DiscStatus::Unknown;
        break;
    }
    info->erasable = libburn::burn_disc_erasable(drive()) == 1;
    if (const DiscOwner disc{libburn::burn_drive_get_disc(drive())}) {
      int sessions = 0;
      libburn::burn_disc_get_sessions(disc.get(), &sessions);
      info->sessions = static_cast<std::uint32_t>(sessions);
      info->used_sectors =
          static_cast<std::uint32_t>(std::max(0, libburn::burn_disc_get_sectors(disc.get())));
    }
    // A rewritable medium's format capacity is what it holds once erased; a blank write-once
    // one holds what is free on it.
    int formatStatus = 0, formats = 0;
    off_t format_bytes = 0;
    unsigned blockSize = 0;
    if (libburn::burn_disc_get_formats(drive(), &formatStatus, &format_bytes, &blockSize,
                                       &formats) > 0 &&
        format_bytes > 0)
      info->capacity_sectors = SectorsOf(static_cast<std::uint64_t>(format_bytes));
    if (info->capacity_sectors == 0 && info->status == DiscStatus::Blank)
      info->capacity_sectors = SectorsOf(static_cast<std::uint64_t>(
          std::max<off_t>(0, libburn::burn_disc_available_space(drive(), nullptr))));
    return Status::Ok();
  }

  Status GetTrackInformation(std::uint32_t track, TrackInformation* info) override {
    if (track != 255)
      return Status::Fail(kErrorNotSupported, "only the incomplete track (255) is asked for");
    Status s = Grab();
    if (!s) return s;
    info->trackNumber = 255;
    if (IsStdio()) {
      info->nextWritableAddressValid = true;
      info->nextWritableAddress = 0;
      info->free_sectors = ImageRoom_sectors();
      return Status::Ok();
    }
    DiscInformation disc;
    s = GetDiscInformation(&disc);
    if (!s) return s;
    int lba = 0, nwa = 0;
    const int valid = libburn::burn_disc_track_lba_nwa(drive(), nullptr, 0, &lba, &nwa);
    if (valid < 0)
      return Status::Fail(kErrorCommand, LastMessage("cannot read the track information"));
    info->startSector = static_cast<std::uint32_t>(std::max(0, lba));
    info->nextWritableAddressValid = valid == 1;
    info->nextWritableAddress = valid == 1 ? static_cast<std::uint32_t>(std::max(0, nwa)) : 0;
    if (disc.status == DiscStatus::Full) {
      // A closed disc has no track to come; what it holds is where one would begin.
      info->nextWritableAddress = std::max<std::uint32_t>(disc.used_sectors, 1);
    }
    info->free_sectors = SectorsOf(static_cast<std::uint64_t>(
        std::max<off_t>(0, libburn::burn_disc_available_space(drive(), nullptr))));
    return Status::Ok();
  }

  Status Blank(bool minimal, const BurnControl& control) override {
    Status s = Grab();
    if (!s) return s;
    if (IsStdio()) {
      if (::ftruncate(output_->Descriptor(), 0) != 0)
        return Status::Fail(kErrorFile, "cannot write " + drive_.path, errno);
      return Status::Ok();
    }
    if (libburn::burn_disc_erasable(drive()) != 1)
      return Status::Fail(kErrorNotSupported, "the disc cannot be erased");
    libburn::burn_disc_erase(drive(), minimal ? 1 : 0);
    const bool cancelled = WaitIdle(control, nullptr);
    if (cancelled) return Status::Fail(kErrorCancelled, "cancelled");
    if (WaitDiscStatus() != libburn::BURN_DISC_BLANK)
      return Status::Fail(kErrorCommand, LastMessage("the disc was not erased"));
    return Status::Ok();
  }

  Status SendOpc() override {
    // libburn has no call of its own for it: the calibration is sent with the next write.
    opcPending_ = true;
    return Status::Ok();
  }

  Status WriteTrack(TrackSource& source, const WriteParameters& parameters,
                    const BurnControl& control) override {
    Status s = Grab();
    if (!s) return s;
    writeDone_ = false;
    wroteWell_ = false;
    if (IsStdio()) return WriteImageFile(source, parameters, control);

    // Declared so that they go in the order libburn's examples free them: options, source,
    // track, session, disc.
    const DiscOwner discOwner{libburn::burn_disc_create()};
    const SessionOwner sessionOwner{libburn::burn_session_create()};
    const TrackOwner trackOwner{libburn::burn_track_create()};
    auto* data = new SourceData;
    data->source = &source;
    const SourceOwner sourceOwner{
        static_cast<libburn::burn_source*>(std::calloc(1, sizeof(libburn::burn_source)))};
    libburn::burn_source* input = sourceOwner.get();
    input->refcount = 1;
    input->read = SourceRead;
    input->get_size = SourceGetSize;
    input->set_size = SourceSetSize;
    input->free_data = SourceFree;
    input->data = data;
    libburn::burn_disc* disc = discOwner.get();
    libburn::burn_session* session = sessionOwner.get();
    libburn::burn_track* track = trackOwner.get();
    libburn::burn_disc_add_session(disc, session, BURN_POS_END);
    libburn::burn_track_define_data(track, 0, 0, 0, BURN_MODE1);
    libburn::burn_track_set_source(track, input);
    libburn::burn_session_add_track(session, track, BURN_POS_END);

    const WriteOptionsOwner optsOwner{libburn::burn_write_opts_new(drive())};
    libburn::burn_write_opts* opts = optsOwner.get();
    libburn::burn_write_opts_set_perform_opc(opts, opcPending_ ? 1 : 0);
    libburn::burn_write_opts_set_multi(opts, parameters.closeDisc ? 0 : 1);
    libburn::burn_write_opts_set_simulate(opts, parameters.testWrite ? 1 : 0);
    libburn::burn_write_opts_set_underrun_proof(opts, underrunProtection_ ? 1 : 0);
    libburn::burn_write_opts_set_write_type(opts, libburn::BURN_WRITE_TAO,
                                            libburn::BURN_BLOCK_MODE1);
    if (IsStdio()) {
      // An image file is written like any other file: no fsync every 16 MB (libburn's default
      // for pseudo-drives). libburn writes it in 32 KiB pieces whatever the DVD output block
      // size says.
      libburn::burn_write_opts_set_stdio_fsync(opts, -1);
    }
    char reasons[BURN_REASONS_LEN] = {};
    if (libburn::burn_precheck_write(opts, disc, reasons, 0) <= 0) {
      // Track at once is not possible on every medium; take what libburn finds for it.
      if (libburn::burn_write_opts_auto_write_type(opts, disc, reasons, 0) ==
          libburn::BURN_WRITE_NONE) {
        s = Status::Fail(kErrorNotSupported, std::string("the disc cannot be written: ") + reasons);
      }
    }

    bool cancelled = false;
    if (s) {
      const std::int64_t total = static_cast<std::int64_t>(source.Size_bytes() / 2048);
      control.report(kReasonBurnCacheFilling, total, 0);
      libburn::burn_disc_write(opts, disc);
      writeDone_ = true;
      bool started = false;
      bool closing = false;
      cancelled = WaitIdle(control, [&](libburn::burn_drive_status status,
                                        const libburn::burn_progress& p) {
        if (status == libburn::BURN_DRIVE_WRITING) {
          if (!started) {
            started = true;
            control.report(kReasonBurnWriteStarted, total, 0);
          }
          control.report(kReasonBurnWriteProgress, total, std::min<std::int64_t>(p.sector, total));
        } else if (started && !closing &&
                   (status == libburn::BURN_DRIVE_CLOSING_TRACK ||
                    status == libburn::BURN_DRIVE_CLOSING_SESSION ||
                    status == libburn::BURN_DRIVE_WRITING_LEADOUT)) {
          closing = true;
          control.report(kReasonBurnWriteProgress, total, total);
          control.report(kReasonBurnTrackClosing, total, total);
        }
      });
      wroteWell_ = libburn::burn_drive_wrote_well(drive()) == 1;
      std::string sourceError;
      {
        std::lock_guard lock(data->mutex);
        sourceError = data->error;
      }
      if (cancelled) {
        s = Status::Fail(kErrorCancelled, "cancelled");
      } else if (!sourceError.empty()) {
        s = Status::Fail(kErrorFile, sourceError);
      } else if (!wroteWell_) {
        CdbFailure sense;
        s = Status::Fail(kErrorCommand, LastMessage("the drive failed to write", &sense));
        s.cdb = sense;
      } else {
        // A short track may be done between two polls: its milestones still come in order.
        if (!started) control.report(kReasonBurnWriteStarted, total, 0);
        if (!closing) {
          control.report(kReasonBurnWriteProgress, total, total);
          control.report(kReasonBurnTrackClosing, total, total);
        }
        control.report(kReasonBurnTrackClosed, total, total);
      }
    }
    opcPending_ = false;
    return s;
  }

  Status CloseSession() override {
    // With no further session asked for, the track's write closes the session and the disc;
    // what is left is to confirm that it went well.
    if (!writeDone_) return Status::Fail(kErrorInvalidArgument, "no track was written");
    if (!wroteWell_) return Status::Fail(kErrorCommand, "the session could not be closed");
    if (IsStdio()) {
      // libburn is done with the file: the finished image takes the place of the old one.
      ReleaseDrive(false);
      std::string error;
      const bool committed = output_->Commit(&error);
      output_.reset();
      if (!committed) return Status::Fail(kErrorFile, error);
    }
    return Status::Ok();
  }

  Status Eject() override {
    if (image_) return Status::Ok();
    if (d_ != nullptr) {
      ReleaseDrive(true);
      return Status::Ok();
    }
    Status s = OpenCdrom();
    if (!s) return s;
    if (::ioctl(cdromFd_.get(), CDROMEJECT, 0) < 0)
      return Status::Fail(kErrorCommand, "cannot open the tray", errno);
    return Status::Ok();
  }

 private:
  // An image file is written straight from the track's bytes in large writes, as a copy would
  // write it: libburn's own path for it goes through its fifo and 32 KiB writes, which cost
  // more than the writing itself. Reports and cancel as for a disc.
  Status WriteImageFile(TrackSource& source, const WriteParameters& parameters,
                        const BurnControl& control) {
    opcPending_ = false;
    const std::int64_t total = static_cast<std::int64_t>(source.Size_bytes() / 2048);
    control.report(kReasonBurnCacheFilling, total, 0);
    // The image goes into the output's temporary file (from its start), which becomes the image
    // when the session is closed. An empty file is not truncated: ext4 would then flush all
    // that is written to it at close, which costs about as much as the writing.
    const int fd = parameters.testWrite ? -1 : output_->Descriptor();
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || (st.st_size != 0 && ::ftruncate(fd, 0) != 0) ||
                    ::lseek(fd, 0, SEEK_SET) != 0))
      return Status::Fail(kErrorFile, "cannot write " + drive_.path, errno);
    writeDone_ = true;
    control.report(kReasonBurnWriteStarted, total, 0);
    Status s = Status::Ok();
    std::vector<std::uint8_t> block(kImageWrite_bytes);
    std::uint64_t offset = 0;
    for (;;) {
      if (control.cancelled && control.cancelled()) {
        s = Status::Fail(kErrorCancelled, "cancelled");
        break;
      }
      std::string error;
      const std::int64_t n = source.Read(offset, block, &error);
      if (n < 0) {
        s = Status::Fail(kErrorFile, error);
        break;
      }
      if (n == 0) break;
      if (fd >= 0 && !base::WriteAll(fd, block.data(), static_cast<size_t>(n))) {
        s = Status::Fail(kErrorFile, "cannot write " + drive_.path, errno);
        break;
      }
      offset += static_cast<std::uint64_t>(n);
      control.report(kReasonBurnWriteProgress, total, static_cast<std::int64_t>(offset / 2048));
    }
    if (s && offset != source.Size_bytes())
      s = Status::Fail(kErrorFile, "the image ended before its size");
    wroteWell_ = s.ok();
    // A write that failed or was cancelled leaves an image drive blank again: a half-written
    // image could otherwise pass for a disc.
    if (!s) {
      // Where even that fails nothing more can be done: the write reports its failure.
      if (fd >= 0) [[maybe_unused]]
        const int cleared = ::ftruncate(fd, 0);
      return s;
    }
    control.report(kReasonBurnTrackClosing, total, total);
    control.report(kReasonBurnTrackClosed, total, total);
    return s;
  }

  libburn::burn_drive* drive() const { return d_; }
  bool IsStdio() const { return image_; }

  static std::uint32_t SectorsOf(std::uint64_t bytes) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes / 2048, UINT32_MAX));
  }

  // What an image may take: the free space of its file system (the new image is written beside
  // the old file, which stays until the new one is complete).
  std::uint32_t ImageRoom_sectors() const {
    const std::string::size_type slash = drive_.path.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : drive_.path.substr(0, slash);
    struct statvfs fs {};
    if (::statvfs(dir.c_str(), &fs) != 0) return 0;
    return SectorsOf(static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize);
  }

  Status OpenCdrom() {
    if (cdromFd_) return Status::Ok();
    cdromFd_.reset(::open(drive_.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!cdromFd_) return Status::Fail(kErrorNoDevice, "cannot open " + drive_.path, errno);
    return Status::Ok();
  }

  // PREVENT ALLOW MEDIUM REMOVAL (allow) sent to the drive itself.
  bool AllowRemoval() { return SendNoDataCommand(cdromFd_.get(), {0x1E, 0, 0, 0, 0, 0}); }

  Status Grab() {
    if (d_ != nullptr) return Status::Ok();
    if (!InitLibburn()) return Status::Fail(kErrorNoDevice, "libburn cannot start");
    if (image_ && !output_) {
      std::string error;
      output_ = base::OutputFile::Open(drive_.path, &error);
      if (!output_) return Status::Fail(kErrorFile, error);
    }
    std::string address = image_ ? "stdio:" + output_->TemporaryPath() : drive_.path;
    if (libburn::burn_drive_scan_and_grab(&infos_, address.data(), 1) != 1 || infos_ == nullptr) {
      infos_ = nullptr;
      output_.reset();
      return Status::Fail(kErrorNoDevice,
                          LastMessage("cannot open " + drive_.path + " for writing"));
    }
    d_ = infos_[0].drive;
    if (!image_) libburn::burn_drive_set_speed(d_, 0, 0);  // the highest speeds
    return Status::Ok();
  }

  void ReleaseDrive(bool eject) {
    if (d_ == nullptr) return;
    libburn::burn_drive_release(d_, eject ? 1 : 0);
    libburn::burn_drive_info_free(infos_);
    d_ = nullptr;
    infos_ = nullptr;
  }

  // libburn needs a moment after loading before it knows the disc.
  libburn::burn_disc_status WaitDiscStatus() {
    libburn::burn_disc_status status = libburn::burn_disc_get_status(drive());
    for (int i = 0; i < 100 && status == libburn::BURN_DISC_UNREADY; ++i) {
      std::this_thread::sleep_for(kPollInterval);
      status = libburn::burn_disc_get_status(drive());
    }
    return status;
  }

  // Polls the drive until its job is done, passing each state to `onState`; cancels the job
  // when asked to. Returns whether it was cancelled.
  template <typename OnState>
  bool WaitIdle(const BurnControl& control, OnState onState) {
    bool cancelled = false;
    libburn::burn_progress progress{};
    // The job starts on libburn's own thread: wait until it has left the idle state.
    for (int i = 0;
         i < 50 && libburn::burn_drive_get_status(drive(), &progress) == libburn::BURN_DRIVE_IDLE;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (;;) {
      const libburn::burn_drive_status status = libburn::burn_drive_get_status(drive(), &progress);
      if (status == libburn::BURN_DRIVE_IDLE) break;
      if constexpr (!std::is_same_v<OnState, std::nullptr_t>) onState(status, progress);
      if (!cancelled && control.cancelled && control.cancelled()) {
        cancelled = true;
        libburn::burn_drive_cancel(drive());
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    return cancelled;
  }

  DriveDescriptor drive_;
  bool image_ = false;
  libburn::burn_drive_info* infos_ = nullptr;
  libburn::burn_drive* d_ = nullptr;
  base::UniqueFd cdromFd_;
  // An image drive's image while it is written: taken when libburn grabs the drive, committed
  // when the disc is closed, discarded when the drive goes without.
  std::unique_ptr<base::OutputFile> output_;
  bool underrunProtection_ = true;
  bool opcPending_ = false;
  bool unlockAtEnd_ = false;  // an unlock the kernel refused while others held the drive
  bool writeDone_ = false;
  bool wroteWell_ = false;
};

// A CD image drive holds a pressed audio CD: present, tray closed, profile CD-ROM; it cannot
// be written, so every writing step refuses.
class CdImageBurnSide final : public BurnBackend {
 public:
  Status GetMediaTrayStatus(bool* mediaPresent, bool* trayOpen) override {
    *mediaPresent = true;
    *trayOpen = false;
    return Status::Ok();
  }
  Status LockMedium(bool) override { return Status::Ok(); }
  Status SetUnderrunProtection(bool) override { return Status::Ok(); }
  Status GetDiscInformation(DiscInformation* info) override {
    info->status = DiscStatus::Full;
    info->erasable = false;
    return Status::Ok();
  }
  Status GetProfile(std::uint16_t* profile) override {
    *profile = 0x0008;  // CD-ROM
    return Status::Ok();
  }
  Status GetTrackInformation(std::uint32_t, TrackInformation*) override { return Refuse(); }
  Status Blank(bool, const BurnControl&) override { return Refuse(); }
  Status SendOpc() override { return Refuse(); }
  Status WriteTrack(TrackSource&, const WriteParameters&, const BurnControl&) override {
    return Refuse();
  }
  Status CloseSession() override { return Refuse(); }
  Status Eject() override { return Status::Ok(); }

 private:
  static Status Refuse() {
    return Status::Fail(kErrorNotSupported, "a CD image drive cannot write");
  }
};

}  // namespace

Status CreateLibburnBackend(const DriveDescriptor& drive, std::unique_ptr<BurnBackend>* backend) {
  if (drive.kind == DriveKind::CdImage) {
    *backend = std::make_unique<CdImageBurnSide>();
    return Status::Ok();
  }
  *backend = std::make_unique<LibburnDrive>(drive);
  return Status::Ok();
}

}  // namespace kit
