// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/CdioDrive.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cdio/mmc_ll_cmds.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kit/CueSheet.h"
#include "kit/ImageTray.h"
#include "kit/Kit.h"

namespace kit {

namespace {

thread_local std::string tLastCdioMessage;
thread_local bool tParanoiaReadError = false;

void CdioLog(cdio_log_level_t level, const char* message) {
  if (level >= CDIO_LOG_WARN && message) tLastCdioMessage = message;
  if (level >= CDIO_LOG_INFO && message && DetailLines())
    std::fprintf(stderr, "libcdio: %s\n", message);
}

std::string LastCdioMessage() {
  std::string m = tLastCdioMessage;
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m;
}

// Sectors between the last audio track of a first session and the data track of the next:
// the lead-out (6750), the next lead-in (4500) and its pregap (150).
constexpr lsn_t kSessionGapSectors = 11400;
constexpr lsn_t kLeadInSectors = 150;  // absolute time of sector 0 is 00:02:00

void ToMsf(lsn_t lsn, std::uint8_t* minute, std::uint8_t* second, std::uint8_t* frame) {
  const long absolute = static_cast<long>(lsn) + kLeadInSectors;
  *minute = static_cast<std::uint8_t>(absolute / (75 * 60));
  *second = static_cast<std::uint8_t>((absolute / 75) % 60);
  *frame = static_cast<std::uint8_t>(absolute % 75);
}

// Every track's extent comes from the table of contents alone, in the fast mode as in the other.
Status ReadTocFrom(CdIo_t* cdio, TocInformation* toc) {
  *toc = TocInformation{};
  tLastCdioMessage.clear();
  const track_t first = cdio_get_first_track_num(cdio);
  track_t count = cdio_get_num_tracks(cdio);
  if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 || first == 0)
    return Status::Fail(kErrorNoToc, "the medium has no table of contents");
  if (first + count - 1 > 99) count = static_cast<track_t>(100 - first);
  const lsn_t leadOut = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
  if (leadOut == CDIO_INVALID_LSN)
    return Status::Fail(kErrorNoToc, "the table of contents has no lead-out");
  // Where the last session starts is part of the table of contents (not a per-track detail),
  // so the fast mode asks for it too: without it, the last audio track of a CD-Extra disc
  // would run on over the lead-out and lead-in in front of the data session.
  lsn_t lastSession = CDIO_INVALID_LSN;
  if (cdio_get_last_session(cdio, &lastSession) != DRIVER_OP_SUCCESS)
    lastSession = CDIO_INVALID_LSN;

  toc->firstTrack = static_cast<std::uint8_t>(first);
  toc->lastTrack = static_cast<std::uint8_t>(first + count - 1);
  toc->trackCount = count;
  for (track_t i = 0; i < count; ++i) {
    const track_t number = static_cast<track_t>(first + i);
    const lsn_t start = cdio_get_track_lsn(cdio, number);
    if (start == CDIO_INVALID_LSN || start < 0)
      return Status::Fail(kErrorNoToc, "track " + std::to_string(number) + " has no start");
    const bool audio = cdio_get_track_format(cdio, number) == TRACK_FORMAT_AUDIO;
    const bool hasNext = i + 1 < count;
    lsn_t next = hasNext ? cdio_get_track_lsn(cdio, static_cast<track_t>(number + 1)) : leadOut;
    if (next == CDIO_INVALID_LSN) next = leadOut;
    lsn_t end = next - 1;
    // On a disc with a second session (CD-Extra) the last audio track ends before the gap in
    // front of the data session.
    if (hasNext && audio && lastSession > 0 && next == lastSession &&
        cdio_get_track_format(cdio, static_cast<track_t>(number + 1)) != TRACK_FORMAT_AUDIO &&
        next - kSessionGapSectors - 1 >= start)
      end = next - kSessionGapSectors - 1;
    // A broken image (a data file shorter than its sheet) can put the lead-out before a
    // track's start; the track then keeps one sector, which reads as unreadable.
    if (end < start) end = start;

    TocTrack& t = toc->tracks[i];
    t.number = static_cast<std::uint8_t>(number);
    t.audio = audio;
    t.startSector = static_cast<std::uint32_t>(start);
    t.endSector = static_cast<std::uint32_t>(end);
    ToMsf(start, &t.startMinute, &t.startSecond, &t.startFrame);
    ToMsf(end, &t.endMinute, &t.endSecond, &t.endFrame);
    t.blockSize = audio ? CDIO_CD_FRAMESIZE_RAW : CDIO_CD_FRAMESIZE;
  }
  return Status::Ok();
}

void ParanoiaCallback(long, paranoia_cb_mode_t mode) {
  if (mode == PARANOIA_CB_READERR) tParanoiaReadError = true;
}

// Sequential reads through libcdio-paranoia: verified reads with jitter correction; after the
// given retries an unreadable stretch comes back as zero samples. Sectors outside the range the
// disc's audio occupies (a broken image can put a track there) hold nothing to read: paranoia
// would search for them without end, so they are silence (or a read error) at once.
class ParanoiaReader final : public AudioReader {
 public:
  // `image`: the drive is an image, whose sectors are read without paranoia.
  ParanoiaReader(cdrom_drive_t* drive, cdrom_paranoia_t* paranoia, lsn_t first,
                 AudioReadOptions options, bool image)
      : drive_(drive),
        paranoia_(paranoia),
        next_(first),
        discFirst_(cdio_cddap_disc_firstsector(drive)),
        discLast_(cdio_cddap_disc_lastsector(drive)),
        image_(image),
        options_(options) {}
  ~ParanoiaReader() override {
    cdio_paranoia_free(paranoia_);
    cdio_cddap_close(drive_);  // also destroys the libcdio handle it was made from
  }

  Status Read(std::uint8_t* out, std::uint32_t sectorCount) override {
    for (std::uint32_t k = 0; k < sectorCount; ++k, ++next_) {
      std::uint8_t* sector = out + static_cast<std::size_t>(k) * CDIO_CD_FRAMESIZE_RAW;
      // An image holds exact copies of its sectors: there is no jitter to correct, and near
      // sectors its file does not hold (a truncated BIN, a sheet that points past it) paranoia
      // spins without end. So an image's sectors are read as they are, one at a time; one that
      // cannot be read is unreadable at once.
      if (image_ && next_ >= discFirst_ && next_ <= discLast_ &&
          cdio_read_audio_sectors(drive_->p_cdio, sector, next_, 1) == DRIVER_OP_SUCCESS)
        continue;
      if (next_ < discFirst_ || next_ > discLast_ || discLast_ < discFirst_ || image_) {
        if (!options_.silenceUnreadable) return Unreadable();
        std::memset(sector, 0, CDIO_CD_FRAMESIZE_RAW);
        positioned_ = false;
        continue;
      }
      if (!positioned_) {
        cdio_paranoia_seek(paranoia_, static_cast<int32_t>(next_), SEEK_SET);
        positioned_ = true;
      }
      tParanoiaReadError = false;
      // Paranoia counts its retries in rounds of five and gives up on a stretch only when the
      // count is a whole number of rounds: any other limit (6, say) never ends its re-reading
      // of an unreadable sector. So the limit is rounded up to whole rounds.
      const int16_t* samples = cdio_paranoia_read_limited(
          paranoia_, ParanoiaCallback, static_cast<int>((options_.retries + 4) / 5 * 5));
      // The drive failing somewhere in paranoia's reads (which span more than this sector)
      // makes paranoia give up on a whole stretch around the failure, which it delivers as
      // silence. So near a failure, a sector that is an error or silence is asked for once on
      // its own: what the drive can read is kept, only what it cannot is silence.
      if (tParanoiaReadError) suspectUntil_ = next_ + kSuspectSectors;
      const bool suspect =
          !samples || tParanoiaReadError || (next_ < suspectUntil_ && IsSilence(samples));
      if (suspect) {
        if (cdio_read_audio_sectors(drive_->p_cdio, sector, next_, 1) == DRIVER_OP_SUCCESS)
          continue;
        if (!options_.silenceUnreadable) return Unreadable();
        std::memset(sector, 0, CDIO_CD_FRAMESIZE_RAW);
        if (!samples) positioned_ = false;  // nothing came back: go on from the next sector
        continue;
      }
      std::memcpy(sector, samples, CDIO_CD_FRAMESIZE_RAW);
    }
    return Status::Ok();
  }

 private:
  // How far past a read failure paranoia's silence is checked: two seconds, well beyond the
  // few sectors it was seen to give up on around one.
  static constexpr lsn_t kSuspectSectors = 2 * 75;

  static bool IsSilence(const int16_t* samples) {
    for (int i = 0; i < CDIO_CD_FRAMESIZE_RAW / 2; ++i) {
      if (samples[i] != 0) return false;
    }
    return true;
  }

  Status Unreadable() const {
    Status s = Status::Fail(kErrorRead, "sector " + std::to_string(next_) + " is unreadable");
    s.cdb.senseKey = 0x03;  // MEDIUM ERROR
    s.cdb.asc = 0x11;       // unrecovered read error
    s.cdb.sectorValid = true;
    s.cdb.sector = static_cast<std::uint32_t>(next_);
    return s;
  }

  cdrom_drive_t* drive_;
  cdrom_paranoia_t* paranoia_;
  lsn_t next_;
  lsn_t discFirst_;
  lsn_t discLast_;
  bool image_;
  bool positioned_ = false;
  lsn_t suspectUntil_ = 0;  // sectors before it lie near a read failure
  AudioReadOptions options_;
};

class CdioBackend final : public DriveBackend {
 public:
  CdioBackend(DriveDescriptor drive, CdIo_t* cdio) : drive_(std::move(drive)), cdio_(cdio) {}
  ~CdioBackend() override { cdio_destroy(cdio_); }

  Status TestUnitReady() override {
    if (Status s = TrayClosed(); !s) return s;
    if (drive_.kind == DriveKind::CdImage) {
      // An image is always "inserted"; it is ready while its sheet can still be read.
      struct stat st {};
      if (::stat(drive_.path.c_str(), &st) != 0)
        return Status::Fail(kErrorNotReady, drive_.path + ": " + std::strerror(errno),
                            static_cast<std::uint32_t>(errno));
      return Status::Ok();
    }
    const driver_return_code_t rc = mmc_test_unit_ready(cdio_, 0);
    if (rc == DRIVER_OP_SUCCESS) return Status::Ok();
    return CommandFailure(kErrorNotReady, "the drive is not ready");
  }

  Status SetSpeeds(std::uint32_t readSpeed, std::uint32_t) override {
    // An image has no speed; a real drive takes SET CD SPEED, 0xFFFF meaning its highest.
    if (drive_.kind == DriveKind::CdImage) return Status::Ok();
    const driver_return_code_t rc = mmc_set_speed(cdio_, static_cast<int>(readSpeed), 0);
    if (rc == DRIVER_OP_SUCCESS) return Status::Ok();
    return CommandFailure(kErrorCommand, "the drive refused the speed");
  }

  Status ReadToc(bool, TocInformation* toc) override {
    if (Status s = TrayClosed(); !s) return s;
    return ReadTocFrom(cdio_, toc);
  }

  Status OpenAudioReader(std::uint32_t firstSector, std::uint32_t, const AudioReadOptions& options,
                         std::unique_ptr<AudioReader>* reader) override {
    if (Status s = TrayClosed(); !s) return s;
    // Paranoia takes ownership of the handle it is given, so extraction opens its own.
    CdIo_t* cdio = Open(drive_);
    if (!cdio) return Status::Fail(kErrorNoDevice, "cannot open " + drive_.path + Reason());
    cdrom_drive_t* drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    if (!drive) {
      cdio_destroy(cdio);
      return Status::Fail(kErrorNotAudio, drive_.path + " holds no audio CD");
    }
    cdio_cddap_verbose_set(drive, CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
    if (cdio_cddap_open(drive) != 0) {
      cdio_cddap_close(drive);
      return Status::Fail(kErrorRead, "cannot read audio from " + drive_.path);
    }
    // Drives read through libcdio deliver little-endian samples; guessing the byte order from
    // the music could swap a quiet or synthetic track.
    drive->bigendianp = 0;
    if (options.singleSectorReads) drive->nsectors = 1;
    cdrom_paranoia_t* paranoia = cdio_paranoia_init(drive);
    if (!paranoia) {
      cdio_cddap_close(drive);
      return Status::Fail(kErrorRead, "cannot start reading " + drive_.path);
    }
    cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    *reader = std::make_unique<ParanoiaReader>(drive, paranoia, static_cast<lsn_t>(firstSector),
                                               options, drive_.kind == DriveKind::CdImage);
    return Status::Ok();
  }

  static CdIo_t* Open(const DriveDescriptor& drive) {
    tLastCdioMessage.clear();
    if (drive.kind == DriveKind::CdImage) {
      // Each time, not only at start-up: the sheet may have changed since.
      std::string fault = CueSheetFault(drive.path);
      if (!fault.empty()) {
        tLastCdioMessage = std::move(fault);
        errno = EINVAL;
        return nullptr;
      }
      return cdio_open_cue(drive.path.c_str());
    }
    return cdio_open_am(drive.path.c_str(), DRIVER_LINUX, nullptr);
  }

  static std::string Reason() {
    const std::string m = LastCdioMessage();
    return m.empty() ? std::string() : ": " + m;
  }

 private:
  // An image drive whose tray the CD player opened holds no disc until it is closed again.
  Status TrayClosed() const {
    if (drive_.kind == DriveKind::CdImage && ImageTrayOpen(drive_.path))
      return Status::Fail(kErrorNotReady, "the tray of " + drive_.path + " is open");
    return Status::Ok();
  }

  Status CommandFailure(std::uint32_t error, const std::string& what) {
    Status s = Status::Fail(error, what);
    cdio_mmc_request_sense_t* sense = nullptr;
    if (mmc_last_cmd_sense(cdio_, &sense) > 0 && sense) {
      s.cdb.senseKey = sense->sense_key;
      s.cdb.asc = sense->asc;
      s.cdb.ascq = sense->ascq;
    }
    std::free(sense);
    return s;
  }

  DriveDescriptor drive_;
  CdIo_t* cdio_;
};

}  // namespace

void InstallCdioLogHandler() {
  static std::once_flag once;
  std::call_once(once, [] { cdio_log_set_handler(CdioLog); });
}

Status OpenCdioDrive(const DriveDescriptor& drive, std::unique_ptr<DriveBackend>* backend) {
  CdIo_t* cdio = CdioBackend::Open(drive);
  if (!cdio) {
    const std::uint32_t err = static_cast<std::uint32_t>(errno);
    return Status::Fail(drive.kind == DriveKind::CdImage ? kErrorImage : kErrorNoDevice,
                        "cannot open " + drive.path + CdioBackend::Reason(), err);
  }
  *backend = std::make_unique<CdioBackend>(drive, cdio);
  return Status::Ok();
}

Status ProbeCdImage(const std::string& cuePath) {
  struct stat st {};
  if (::stat(cuePath.c_str(), &st) != 0)
    return Status::Fail(kErrorImage,
                        "cannot open CD image " + cuePath + ": " + std::strerror(errno),
                        static_cast<std::uint32_t>(errno));
  DriveDescriptor drive;
  drive.kind = DriveKind::CdImage;
  drive.path = cuePath;
  CdIo_t* cdio = CdioBackend::Open(drive);
  if (!cdio)
    return Status::Fail(kErrorImage, "cannot open CD image " + cuePath +
                                         (LastCdioMessage().empty()
                                              ? std::string(": not a CUE sheet with its data file")
                                              : ": " + LastCdioMessage()));
  cdio_destroy(cdio);
  return Status::Ok();
}

}  // namespace kit
