// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/CdioDrive.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cdio/mmc_ll_cmds.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "kit/CdTextPacks.h"
#include "kit/CueSheet.h"
#include "kit/ImageTray.h"
#include "kit/Kit.h"

namespace kit {

namespace {

thread_local std::string tLastCdioMessage;

// libcdio takes a sheet that starts with a UTF-8 byte order mark for no sheet at all. Such a
// sheet is handed to it as a copy without the mark, in a private folder beside a link to its
// BIN (libcdio reads the BIN named like the sheet); both go once libcdio has opened them.
CdIo_t* OpenCueSheet(const std::string& path) {
  if (!CueSheetHasByteOrderMark(path)) return cdio_open_cue(path.c_str());
  std::error_code error;
  const std::filesystem::path bin = std::filesystem::absolute(CueDataFilePath(path), error);
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/merivox-cue-XXXXXX";
  if (error || text.size() < 3 || ::mkdtemp(folder.data()) == nullptr) return nullptr;
  const std::string sheet = folder + "/sheet.cue", data = folder + "/sheet.bin";
  CdIo_t* cdio = nullptr;
  {
    std::ofstream out(sheet, std::ios::binary);
    out.write(text.data() + 3, static_cast<std::streamsize>(text.size() - 3));
    out.close();
    if (out && ::symlink(bin.c_str(), data.c_str()) == 0) cdio = cdio_open_cue(sheet.c_str());
  }
  std::filesystem::remove_all(folder, error);
  return cdio;
}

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
constexpr lsn_t kSessionGap_sectors = 11400;
constexpr lsn_t kLeadIn_sectors = 150;  // absolute time of sector 0 is 00:02:00

void ToMsf(lsn_t lsn, std::uint8_t* minute, std::uint8_t* second, std::uint8_t* frame) {
  const long absolute = static_cast<long>(lsn) + kLeadIn_sectors;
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
        next - kSessionGap_sectors - 1 >= start)
      end = next - kSessionGap_sectors - 1;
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

// The state of one reader's reads under paranoia, reached from the drive's read hook, which
// paranoia calls with nothing but the drive: the reader sets it for the thread while paranoia
// works for it.
class DamagedReads;
thread_local DamagedReads* tReads = nullptr;

// What the drive's backend keeps of the disc's reads for all its readers (paranoia reads far
// ahead to pass the drive's cache, into the next tracks): failed single-sector reads by sector,
// the sectors that needed more than one read, and the samples each sector read lately came with
// (a hash, in a ring by sector; paranoia goes back only a little way).
struct DiscReads {
  struct Seen {
    lsn_t sector = -1;
    std::uint64_t hash = 0;
  };
  std::map<lsn_t, std::uint32_t> failures;
  std::set<lsn_t> reread;
  std::vector<Seen> seen = std::vector<Seen>(8192);
};

// Paranoia's callback carries no context either; it runs on the reading thread.
void ParanoiaCallback(long position, paranoia_cb_mode_t mode);

// Reads under paranoia never fail: paranoia, told of a read error, re-reads the stretch around
// it without end (and the drive's own read function retries each request many times more). So
// the drive's read hook reads the disc itself and, where a request fails, reads its sectors one
// at a time; a sector that still fails after its reads (or once the reader's retry time is
// spent, after one read) becomes silence, which paranoia then gets on every later request
// without asking the drive again. After a cancel every request is silence at once, so paranoia
// hands back its sector without delay.
class DamagedReads {
 public:
  // Sectors outside [first, last] are read for paranoia's overlap checks only: one failed
  // read makes them silence. `disc` keeps what the reads of the whole disc found.
  DamagedReads(cdrom_drive_t* drive, const AudioReadOptions& options, lsn_t first, lsn_t last,
               std::shared_ptr<DiscReads> disc)
      : drive_(drive), options_(options), first_(first), last_(last), disc_(std::move(disc)) {}

  long Read(std::uint8_t* out, lsn_t begin, long sectors) {
    // Paranoia also reads without a buffer, only to move the drive past its cache.
    if (!out) {
      scratch_.resize(static_cast<std::size_t>(sectors) * CDIO_CD_FRAMESIZE_RAW);
      out = scratch_.data();
    }
    if (Cancelled()) {
      std::memset(out, 0, static_cast<std::size_t>(sectors) * CDIO_CD_FRAMESIZE_RAW);
      return sectors;
    }
    bool known = false;
    for (long k = 0; k < sectors && !known; ++k) known = silenced_.count(begin + k) != 0;
    if (!known && sectors > 1 &&
        cdio_read_audio_sectors(drive_->p_cdio, out, begin, static_cast<unsigned>(sectors)) ==
            DRIVER_OP_SUCCESS) {
      for (long k = 0; k < sectors; ++k)
        Compare(out + static_cast<std::size_t>(k) * CDIO_CD_FRAMESIZE_RAW, begin + k);
      return sectors;
    }
    for (long k = 0; k < sectors; ++k)
      ReadOne(out + static_cast<std::size_t>(k) * CDIO_CD_FRAMESIZE_RAW, begin + k);
    return sectors;
  }

  bool Cancelled() const {
    return options_.cancel && options_.cancel->load(std::memory_order_acquire);
  }
  bool Silenced(lsn_t sector) const { return silenced_.count(sector) != 0; }
  bool Reread(lsn_t sector) const { return disc_->reread.count(sector) != 0; }
  void MarkReread(lsn_t sector) { disc_->reread.insert(sector); }

 private:
  using Clock = std::chrono::steady_clock;

  void ReadOne(std::uint8_t* out, lsn_t sector) {
    if (!silenced_.count(sector)) {
      // The failed reads of the sector so far, by any reader of this disc: its reads are
      // counted once however many tracks' readers come by it.
      std::uint32_t& failed = disc_->failures[sector];
      const std::uint32_t budget = std::max<std::uint32_t>(1, options_.sectorReads);
      const bool own = sector >= first_ && sector <= last_;
      const std::uint32_t reads = own ? (failed < budget ? budget - failed : 0) : (failed ? 0 : 1);
      for (std::uint32_t attempt = 0; attempt < reads && !Cancelled(); ++attempt) {
        const bool retry = failed > 0;
        if (retry && retrySpent_ >= std::chrono::milliseconds(options_.retry_ms)) break;
        const auto started = Clock::now();
        if (retry) Retrying(sector, started);
        const bool ok =
            cdio_read_audio_sectors(drive_->p_cdio, out, sector, 1) == DRIVER_OP_SUCCESS;
        if (retry) retrySpent_ += Clock::now() - started;
        if (ok) {
          Compare(out, sector);
          return;
        }
        ++failed;
        disc_->reread.insert(sector);
      }
      silenced_.insert(sector);
    }
    std::memset(out, 0, CDIO_CD_FRAMESIZE_RAW);
  }

  // Paranoia reads every sector more than once and keeps what two reads agree on, so a sector
  // the drive delivered wrong on some read (and right on others) leaves no failed read and,
  // when paranoia's repair settles it, no callback at that sector. So the samples of each read
  // are compared with those the sector came with before, by any reader of the disc: a sector
  // whose reads differ needed its re-reads.
  void Compare(const std::uint8_t* samples, lsn_t sector) {
    // Six independent lanes of multiply-and-xor over the sector's 294 words, so that the
    // multiplications overlap; each step is one-to-one, so a change of one word always shows.
    constexpr std::size_t kLanes = 6, kWords = CDIO_CD_FRAMESIZE_RAW / sizeof(std::uint64_t);
    static_assert(kWords % kLanes == 0);
    constexpr std::uint64_t kPrime = 0x100000001B3ULL;
    std::uint64_t lanes[kLanes] = {1, 2, 3, 4, 5, 6};
    for (std::size_t word = 0; word < kWords; word += kLanes) {
      for (std::size_t l = 0; l < kLanes; ++l) {
        std::uint64_t value = 0;
        std::memcpy(&value, samples + (word + l) * sizeof value, sizeof value);
        lanes[l] = (lanes[l] ^ value) * kPrime;
      }
    }
    std::uint64_t hash = 0;
    for (const std::uint64_t lane : lanes) hash = (hash ^ lane ^ (lane >> 31)) * kPrime;
    DiscReads::Seen& seen = disc_->seen[static_cast<std::size_t>(sector) % disc_->seen.size()];
    if (seen.sector == sector && seen.hash != hash) disc_->reread.insert(sector);
    seen = {sector, hash};
  }

  void Retrying(lsn_t sector, Clock::time_point now) {
    if (!options_.retrying || now - lastTold_ < std::chrono::milliseconds(250)) return;
    lastTold_ = now;
    options_.retrying(static_cast<std::uint32_t>(sector));
  }

  cdrom_drive_t* drive_;
  const AudioReadOptions& options_;
  lsn_t first_, last_;
  std::shared_ptr<DiscReads> disc_;
  std::set<lsn_t> silenced_;
  std::vector<std::uint8_t> scratch_;
  Clock::duration retrySpent_{};
  Clock::time_point lastTold_{};
};

long HookedReadAudio(cdrom_drive_t* drive, void* out, lsn_t begin, long sectors) {
  if (sectors <= 0) return 0;
  if (tReads) return tReads->Read(static_cast<std::uint8_t*>(out), begin, sectors);
  // Outside a reader's work (never expected): one plain attempt.
  return cdio_read_audio_sectors(drive->p_cdio, out, begin, static_cast<unsigned>(sectors)) ==
                 DRIVER_OP_SUCCESS
             ? sectors
             : -1;
}

void ParanoiaCallback(long position, paranoia_cb_mode_t mode) {
  if (!tReads) return;
  switch (mode) {
    // Paranoia found the drive's data inconsistent there and had to read again or repair it.
    // (Its edge and atom repairs are reported at the edges of the stretch it repaired, not at
    // the sectors read wrong: those the reads' comparison finds.)
    case PARANOIA_CB_FIXUP_DROPPED:
    case PARANOIA_CB_FIXUP_DUPED:
    case PARANOIA_CB_SCRATCH:
    case PARANOIA_CB_DRIFT:
    case PARANOIA_CB_SKIP:
    case PARANOIA_CB_READERR:
      tReads->MarkReread(static_cast<lsn_t>(position / CD_FRAMEWORDS));
      break;
    default:
      break;
  }
}

// Sequential reads through libcdio-paranoia: verified reads with jitter correction, through the
// drive's read hook above. Sectors outside the range the disc's audio occupies (a broken image
// can put a track there) hold nothing to read: they are silence (or a read error) at once.
class ParanoiaReader final : public AudioReader {
 public:
  // `image`: the drive is an image, whose sectors are read without paranoia.
  ParanoiaReader(cdrom_drive_t* drive, cdrom_paranoia_t* paranoia, lsn_t first, lsn_t last,
                 AudioReadOptions options, bool image, std::shared_ptr<DiscReads> disc)
      : drive_(drive),
        paranoia_(paranoia),
        next_(first),
        discFirst_(cdio_cddap_disc_firstsector(drive)),
        discLast_(cdio_cddap_disc_lastsector(drive)),
        image_(image),
        options_(std::move(options)),
        reads_(drive, options_, first, last, std::move(disc)) {}
  ~ParanoiaReader() override {
    cdio_paranoia_free(paranoia_);
    cdio_cddap_close(drive_);  // also destroys the libcdio handle it was made from
  }

  Status Read(std::uint8_t* out, std::uint32_t sectorCount) override {
    struct Scope {
      explicit Scope(DamagedReads* r) { tReads = r; }
      ~Scope() { tReads = nullptr; }
    } scope(&reads_);
    for (std::uint32_t k = 0; k < sectorCount; ++k, ++next_) {
      if (reads_.Cancelled()) return Status::Fail(kErrorCancelled, "cancelled");
      std::uint8_t* sector = out + static_cast<std::size_t>(k) * CDIO_CD_FRAMESIZE_RAW;
      // An image holds exact copies of its sectors: there is no jitter to correct, and a read
      // that fails fails for good. So an image's sectors are read as they are, one at a time.
      if (image_ && next_ >= discFirst_ && next_ <= discLast_ &&
          cdio_read_audio_sectors(drive_->p_cdio, sector, next_, 1) == DRIVER_OP_SUCCESS)
        continue;
      if (next_ < discFirst_ || next_ > discLast_ || discLast_ < discFirst_ || image_) {
        if (!options_.silenceUnreadable) return Unreadable();
        std::memset(sector, 0, CDIO_CD_FRAMESIZE_RAW);
        Silenced();
        positioned_ = false;
        continue;
      }
      if (!positioned_) {
        cdio_paranoia_seek(paranoia_, static_cast<int32_t>(next_), SEEK_SET);
        positioned_ = true;
      }
      // Paranoia's own limit only matters for its verification: reads never fail under it.
      const int16_t* samples = cdio_paranoia_read_limited(
          paranoia_, ParanoiaCallback,
          static_cast<int>((std::max<std::uint32_t>(1, options_.sectorReads) + 4) / 5 * 5));
      if (reads_.Cancelled()) return Status::Fail(kErrorCancelled, "cancelled");
      if (!samples || reads_.Silenced(next_)) {
        if (!options_.silenceUnreadable) return Unreadable();
        std::memset(sector, 0, CDIO_CD_FRAMESIZE_RAW);
        Silenced();
        if (!samples) positioned_ = false;  // nothing came back: go on from the next sector
        continue;
      }
      std::memcpy(sector, samples, CDIO_CD_FRAMESIZE_RAW);
      if (reads_.Reread(next_) && options_.damage)
        options_.damage->reread.push_back(static_cast<std::uint32_t>(next_));
    }
    return Status::Ok();
  }

 private:
  void Silenced() {
    if (!options_.damage) return;
    options_.damage->silenced.push_back(static_cast<std::uint32_t>(next_));
    options_.damage->reread.push_back(static_cast<std::uint32_t>(next_));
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
  AudioReadOptions options_;
  DamagedReads reads_;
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

  // A drive's CD-Text (READ TOC format 5) is read from its packs here; libcdio takes a CUE
  // sheet's TITLE and PERFORMER lines for the same, and reads the packs of the rest.
  Status ReadCdText(CdText* text) override {
    *text = CdText{};
    if (Status s = TrayClosed(); !s) return s;
    if (drive_.kind != DriveKind::CdImage) {
      if (std::uint8_t* raw = cdio_get_cdtext_raw(cdio_)) {
        // The reply's first two bytes count the bytes after them.
        const std::size_t size_bytes = std::size_t{raw[0]} << 8 | raw[1];
        const bool read = size_bytes > 2 && ReadCdTextPacks(raw + 4, size_bytes - 2, text);
        cdio_free(raw);
        if (read) return Status::Ok();
      }
    }
    cdtext_t* cdtext = cdio_get_cdtext(cdio_);  // owned by the handle
    if (!cdtext) return Status::Ok();
    auto field = [&](cdtext_field_t f, track_t track) {
      const char* value = cdtext_get_const(cdtext, f, track);
      return value ? std::string(value) : std::string();
    };
    text->albumTitle = field(CDTEXT_FIELD_TITLE, 0);
    text->albumPerformer = field(CDTEXT_FIELD_PERFORMER, 0);
    const track_t first = cdio_get_first_track_num(cdio_);
    const track_t count = cdio_get_num_tracks(cdio_);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK) return Status::Ok();
    for (track_t n = first; n < first + count && n <= kMaxTracks; ++n) {
      text->titles[n - 1] = field(CDTEXT_FIELD_TITLE, n);
      text->performers[n - 1] = field(CDTEXT_FIELD_PERFORMER, n);
    }
    return Status::Ok();
  }

  Status OpenAudioReader(std::uint32_t firstSector, std::uint32_t lastSector,
                         const AudioReadOptions& options,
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
    // Drives read through libcdio deliver little-endian samples. Told so before it opens,
    // paranoia does not guess the byte order from the music (which could swap a quiet or
    // synthetic track), nor read every track's first sectors for the guess with the drive's
    // own retries, which on a damaged disc costs each opening dozens of failed reads.
    drive->bigendianp = 0;
    if (cdio_cddap_open(drive) != 0) {
      cdio_cddap_close(drive);
      return Status::Fail(kErrorRead, "cannot read audio from " + drive_.path);
    }
    drive->bigendianp = 0;
    if (options.singleSectorReads) drive->nsectors = 1;
    // Paranoia reads through the hook, which bounds what an unreadable sector costs.
    drive->read_audio = HookedReadAudio;
    cdrom_paranoia_t* paranoia = cdio_paranoia_init(drive);
    if (!paranoia) {
      cdio_cddap_close(drive);
      return Status::Fail(kErrorRead, "cannot start reading " + drive_.path);
    }
    cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    *reader = std::make_unique<ParanoiaReader>(drive, paranoia, static_cast<lsn_t>(firstSector),
                                               static_cast<lsn_t>(lastSector), options,
                                               drive_.kind == DriveKind::CdImage, discReads_);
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
      return OpenCueSheet(drive.path);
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
  std::shared_ptr<DiscReads> discReads_ = std::make_shared<DiscReads>();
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
