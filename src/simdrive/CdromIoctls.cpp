// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdrive/CdromIoctls.h"

#include <linux/cdrom.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <scsi/scsi.h>
#include <scsi/scsi_ioctl.h>
#include <scsi/sg.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "simdrive/OpenDescriptions.h"
#include "simdrive/SenseCodes.h"

namespace simdrive {

namespace {

using base::GetBE16;
using base::GetBE32;
using base::PutBE16;
using base::PutBE32;

// The length of a command descriptor block from its operation code's group.
std::size_t CdbLength(std::uint8_t op) {
  // The top three bits of the operation code are its group: 0x1B gives 0 and so 6 bytes, 0x43
  // gives 2 and so 10, 0xBE gives 5 and so 12. SendPacket needs this because cdrom_generic_command
  // carries no length of its own.
  switch (op >> 5) {
    case 0:
      return 6;
    case 1:
    case 2:
      return 10;
    case 4:
      return 16;
    case 5:
      return 12;
    default:
      return 12;
  }
}

// One ioctl in progress: it sends the ioctl's commands to the drive and writes its result line to
// the log. A case of DriveIoctl that builds one returns through Result, Fail or FailFor, so that
// each such ioctl leaves exactly one result line, whatever path it takes.
class Ioctl {
 public:
  Ioctl(MmcDrive& drive, const char* name, CommandLog* log)
      : drive_(drive), name_(name), log_(log) {}

  // A command the kernel sends for the ioctl; it retries once past a unit attention, as the
  // kernel takes those for itself.
  ScsiReply Command(std::vector<std::uint8_t> cdb, DataDirection direction, std::uint8_t* data,
                    std::uint32_t length) {
    // The origin handed to the drive with the command, such as "ioctl:CDROMEJECT"; the string has
    // to live until the last Execute below, which gets only its characters.
    const std::string via = std::string("ioctl:") + name_;
    ScsiReply r = drive_.Execute(cdb.data(), cdb.size(), direction, data, length, via.c_str());
    // At most two repeats, so three executions in all. Any other sense key ends the loop at once,
    // and a unit attention still there after the third execution goes back to the caller as the
    // reply.
    for (int i = 0; i < 2 && !r.Good() && r.key == sense::kUnitAttention; ++i)
      r = drive_.Execute(cdb.data(), cdb.size(), direction, data, length, via.c_str());
    return r;
  }

  // For values the ioctl returns directly, which may be a positive status or a bit mask as well as
  // 0; errno is left alone.
  int Result(int value) {
    Log(std::to_string(value));
    return value;
  }
  // The log line comes before errno is set, since writing it makes system calls that could
  // overwrite the value the caller is to see.
  int Fail(int error) {
    Log(std::string("-1 ") + std::strerror(error));
    errno = error;
    return -1;
  }
  // The errno the kernel gives for a failed command.
  int FailFor(const ScsiReply& r) {
    // Both the key and the additional code must match for ENOMEDIUM; a drive that is not ready for
    // another reason gives EIO.
    return Fail(r.key == sense::kNotReady && r.asc == sense::kMediumNotPresent ? ENOMEDIUM : EIO);
  }

 private:
  // A line reads like "sr0 ioctl CDROMEJECT -> -1 Device or resource busy". The log may be null or
  // disabled, and then nothing is built.
  void Log(const std::string& result) {
    if (log_ && log_->Enabled())
      log_->Line("sr" + std::to_string(drive_.Index()) + " ioctl " + name_ + " -> " + result);
  }

  MmcDrive& drive_;
  // Borrowed, not copied: the caller passes a literal or an array that outlives this object.
  const char* name_;
  CommandLog* log_;
};

// READ TOC/PMA/ATIP with the given format and starting track. On return `out` holds just the bytes
// the drive delivered, so callers must check its size before they index it.
ScsiReply ReadTocInto(Ioctl& io, std::uint8_t format, std::uint8_t track, bool msf,
                      std::vector<std::uint8_t>* out) {
  // The size has to agree with the allocation length in the command, 0x10 0x00, which is 4096.
  out->assign(4096, 0);
  ScsiReply r = io.Command(
      {0x43, static_cast<std::uint8_t>(msf ? 0x02 : 0x00), format, 0, 0, 0, track, 0x10, 0x00, 0},
      DataDirection::FromDevice, out->data(), static_cast<std::uint32_t>(out->size()));
  out->resize(r.transferred);
  return r;
}

// READ SUB-CHANNEL of sub-channel data `format` (1 the position, 2 the catalogue number) into
// `reply`, with the addresses as MSF when `msf`.
ScsiReply ReadSubChannel(Ioctl& io, std::uint8_t format, bool msf, std::uint8_t* reply,
                         std::uint8_t length) {
  // 0x40 asks for the Q sub-channel data; without it only the header would come back. The
  // allocation length fits in the command's low byte, as `length` is a single byte.
  return io.Command(
      {0x42, static_cast<std::uint8_t>(msf ? 0x02 : 0x00), 0x40, format, 0, 0, 0, 0, length, 0},
      DataDirection::FromDevice, reply, length);
}

// SG_IO: the ioctl itself fails only for a header it cannot use. A command the drive refuses still
// returns 0, and the caller learns of the failure from the status, info and sense fields.
int SgIo(MmcDrive& drive, sg_io_hdr_t* h, CommandLog* log) {
  // Checked before anything is read through the header's pointers; 'S' marks the version 3
  // interface, and the command must have 1 to 16 bytes.
  if (!h || h->interface_id != 'S' || h->cmd_len == 0 || h->cmd_len > 16 || !h->cmdp) {
    errno = EINVAL;
    return -1;
  }
  if (h->iovec_count != 0) {
    errno = EINVAL;  // scattered buffers are not simulated
    if (log && log->Enabled())
      log->Line("sr" + std::to_string(drive.Index()) +
                " ioctl SG_IO with iovec -> EINVAL (not modelled)");
    return -1;
  }
  // Directions not named below, SG_DXFER_NONE among them, stay None; a TO_FROM transfer counts as
  // a read.
  DataDirection direction = DataDirection::None;
  if (h->dxfer_direction == SG_DXFER_FROM_DEV || h->dxfer_direction == SG_DXFER_TO_FROM_DEV)
    direction = DataDirection::FromDevice;
  if (h->dxfer_direction == SG_DXFER_TO_DEV) direction = DataDirection::ToDevice;
  // A command without data gets length 0 even if dxfer_len is set, which also keeps the residue
  // below at 0.
  const std::uint32_t length = direction == DataDirection::None ? 0 : h->dxfer_len;
  ScsiReply r = drive.Execute(h->cmdp, h->cmd_len, direction, static_cast<std::uint8_t*>(h->dxferp),
                              length, "SG_IO");
  h->status = r.status;
  // The older form of the status, shifted right by one: CHECK CONDITION 0x02 becomes 0x01.
  h->masked_status = static_cast<unsigned char>(r.status >> 1);
  h->msg_status = 0;
  h->host_status = 0;
  h->driver_status = r.Good() ? 0 : 0x08;  // DRIVER_SENSE
  h->sb_len_wr = 0;
  // Sense is optional for the caller: without a buffer sb_len_wr stays 0, and with one no more
  // than mx_sb_len bytes are asked for.
  if (!r.Good() && h->sbp && h->mx_sb_len > 0)
    h->sb_len_wr = static_cast<unsigned char>(r.Sense(h->sbp, h->mx_sb_len));
  // What was asked for but not moved: 2048 requested and 36 transferred leaves 2012. The minimum
  // keeps the unsigned subtraction from wrapping if the drive reports more than was asked.
  h->resid = static_cast<int>(length - std::min(length, r.transferred));
  h->duration = 1;
  h->info = r.Good() ? SG_INFO_OK : SG_INFO_CHECK;
  return 0;
}

// CDROM_SEND_PACKET: unlike SG_IO, a command the drive refuses makes the ioctl itself fail, with
// EIO, after the status and any sense have been stored.
int SendPacket(MmcDrive& drive, cdrom_generic_command* c, CommandLog* log) {
  if (!c) {
    errno = EFAULT;
    return -1;
  }
  // Only read and write move data; for CGC_DATA_NONE and CGC_DATA_UNKNOWN the length passed on is
  // 0 whatever buflen says.
  DataDirection direction = DataDirection::None;
  if (c->data_direction == CGC_DATA_READ) direction = DataDirection::FromDevice;
  if (c->data_direction == CGC_DATA_WRITE) direction = DataDirection::ToDevice;
  const std::uint32_t length = direction == DataDirection::None ? 0 : c->buflen;
  ScsiReply r = drive.Execute(c->cmd, CdbLength(c->cmd[0]), direction, c->buffer, length,
                              "CDROM_SEND_PACKET");
  c->stat = r.status;
  if (r.Good()) return 0;
  // The sense buffer is optional, and the copy is bounded by the size of the kernel's
  // request_sense structure.
  if (c->sense) r.Sense(reinterpret_cast<std::uint8_t*>(c->sense), sizeof(request_sense));
  (void)log;
  errno = EIO;
  return -1;
}

// Whether the calling program holds the administrator's right over devices: root, unless the
// tool was told to run the command as an ordinary user would (--unprivileged).
bool Administrator() {
  // Decided at the first call and kept for the life of the process, so later changes of user or
  // environment have no effect. The variable counts by being set, even to an empty value.
  static const bool administrator =
      ::geteuid() == 0 && !std::getenv("MERIVOX_SIMDRIVE_UNPRIVILEGED");
  return administrator;
}

}  // namespace

// SG_IO and CDROM_SEND_PACKET have their own functions; the other cases build an Ioctl, send what
// commands they need and unpack the reply into the caller's structure. `arg` is a pointer for most
// requests, but for CDROM_LOCKDOOR and CDROM_SELECT_SPEED it is the value itself.
int DriveIoctl(MmcDrive& drive, unsigned long request, void* arg, CommandLog* log,
               const std::string& runDir) {
  DriveState* s = drive.State();
  // Reads one member of the drive's state under its mutex and returns a copy, which can be used
  // after the unlock.
  auto lockedRead = [&](auto member) {
    // EOWNERDEAD means the previous holder died with the lock; this caller now owns it, and must
    // mark it consistent before unlocking or the mutex becomes unusable for everyone.
    if (::pthread_mutex_lock(&s->mutex) == EOWNERDEAD) ::pthread_mutex_consistent(&s->mutex);
    auto v = s->*member;
    ::pthread_mutex_unlock(&s->mutex);
    return v;
  };
  switch (request) {
    case SG_IO:
      return SgIo(drive, static_cast<sg_io_hdr_t*>(arg), log);
    case CDROM_SEND_PACKET:
      return SendPacket(drive, static_cast<cdrom_generic_command*>(arg), log);
    case SG_GET_VERSION_NUM: {
      Ioctl io(drive, "SG_GET_VERSION_NUM", log);
      *static_cast<int*>(arg) = 30527;
      return io.Result(0);
    }
    case SG_GET_SCSI_ID: {
      Ioctl io(drive, "SG_GET_SCSI_ID", log);
      auto* id = static_cast<struct sg_scsi_id*>(arg);
      // Cleared first, so that the fields not set below, such as channel, target and lun, read as
      // 0.
      std::memset(id, 0, sizeof *id);
      id->host_no = drive.Index();
      id->scsi_type = 5;
      id->h_cmd_per_lun = 1;
      id->d_queue_depth = 1;
      return io.Result(0);
    }
    case SCSI_IOCTL_GET_IDLUN: {
      Ioctl io(drive, "SCSI_IOCTL_GET_IDLUN", log);
      auto* idlun = static_cast<int*>(arg);
      // The host number takes the top byte, so drive 2 gives 0x02000000; the mask keeps a larger
      // index from spilling out of it. The caller's buffer must hold two ints, the second with the
      // whole index.
      idlun[0] = (drive.Index() & 0xFF) << 24;  // target 0, lun 0, channel 0, host N
      idlun[1] = drive.Index();
      return io.Result(0);
    }
    case SCSI_IOCTL_GET_BUS_NUMBER: {
      Ioctl io(drive, "SCSI_IOCTL_GET_BUS_NUMBER", log);
      *static_cast<int*>(arg) = drive.Index();
      return io.Result(0);
    }
    case SG_SET_TIMEOUT:
    case SG_GET_TIMEOUT:
    case SG_SET_RESERVED_SIZE:
    case SG_GET_RESERVED_SIZE:
    case SG_EMULATED_HOST: {
      Ioctl io(drive, "SG_(timeout/reserved/emulated)", log);
      // Only these two requests store through `arg`. The set requests are accepted without keeping
      // a value, and SG_GET_TIMEOUT hands its answer back as the ioctl's return value.
      if (request == SG_GET_RESERVED_SIZE || request == SG_EMULATED_HOST)
        *static_cast<int*>(arg) = request == SG_EMULATED_HOST ? 0 : 1 << 20;
      return io.Result(request == SG_GET_TIMEOUT ? 60 * 100 : 0);
    }
    case CDROM_GET_CAPABILITY: {
      Ioctl io(drive, "CDROM_GET_CAPABILITY", log);
      return io.Result(CDC_CLOSE_TRAY | CDC_OPEN_TRAY | CDC_LOCK | CDC_SELECT_SPEED |
                       CDC_MULTI_SESSION | CDC_MCN | CDC_MEDIA_CHANGED | CDC_PLAY_AUDIO |
                       CDC_RESET | CDC_DRIVE_STATUS | CDC_GENERIC_PACKET | CDC_CD_R | CDC_CD_RW |
                       CDC_DVD | CDC_DVD_R);
    }
    case CDROM_DRIVE_STATUS: {
      Ioctl io(drive, "CDROM_DRIVE_STATUS", log);
      // TEST UNIT READY; each outcome is a status the ioctl returns as a success, so an empty
      // drive does not set errno.
      ScsiReply r = io.Command({0x00, 0, 0, 0, 0, 0}, DataDirection::None, nullptr, 0);
      if (r.Good()) return io.Result(CDS_DISC_OK);
      // The additional sense code says there is no medium; its qualifier then tells an open tray
      // from a closed, empty one.
      if (r.key == sense::kNotReady && r.asc == sense::kMediumNotPresent)
        return io.Result(r.ascq == sense::kNoMediumTrayOpen.ascq ? CDS_TRAY_OPEN : CDS_NO_DISC);
      return io.Result(CDS_DRIVE_NOT_READY);
    }
    case CDROM_DISC_STATUS: {
      Ioctl io(drive, "CDROM_DISC_STATUS", log);
      std::vector<std::uint8_t> toc;
      ScsiReply r = ReadTocInto(io, 0, 0, false, &toc);
      if (!r.Good()) return io.Result(r.key == sense::kNotReady ? CDS_NO_DISC : CDS_NO_INFO);
      bool audio = false, data = false;
      // Track descriptors of 8 bytes follow a 4-byte header. Two tracks and the lead-out make 28
      // bytes, visited at 4, 12 and 20; the condition leaves out a descriptor that was cut short.
      for (std::size_t at = 4; at + 8 <= toc.size(); at += 8) {
        // 0xAA is the lead-out, which is no track; its control bits must not decide the kind of
        // disc.
        if (toc[at + 2] == 0xAA) continue;
        (toc[at + 1] & 0x04 ? data : audio) = true;
      }
      return io.Result(audio && data ? CDS_MIXED : audio ? CDS_AUDIO : CDS_DATA_1);
    }
    case CDROM_MEDIA_CHANGED: {
      Ioctl io(drive, "CDROM_MEDIA_CHANGED", log);
      return io.Result(0);
    }
    case CDROMREADTOCHDR: {
      Ioctl io(drive, "CDROMREADTOCHDR", log);
      std::vector<std::uint8_t> toc;
      ScsiReply r = ReadTocInto(io, 0, 0, false, &toc);
      if (!r.Good() || toc.size() < 4) return io.FailFor(r);
      auto* h = static_cast<cdrom_tochdr*>(arg);
      // Bytes 2 and 3 of the header are the first and last track numbers; bytes 0 and 1 are the
      // data length.
      h->cdth_trk0 = toc[2];
      h->cdth_trk1 = toc[3];
      return io.Result(0);
    }
    case CDROMREADTOCENTRY: {
      Ioctl io(drive, "CDROMREADTOCENTRY", log);
      auto* e = static_cast<cdrom_tocentry*>(arg);
      std::vector<std::uint8_t> toc;
      // The listing starts at the track asked for, so its entry is the first descriptor; the
      // lead-out is reached the same way with 0xAA.
      ScsiReply r = ReadTocInto(io, 0, e->cdte_track, e->cdte_format == CDROM_MSF, &toc);
      // A header and one descriptor take 12 bytes. A good reply that is shorter carries no sense
      // to translate, hence the plain EIO.
      if (!r.Good() || toc.size() < 12) return r.Good() ? io.Fail(EIO) : io.FailFor(r);
      const std::uint8_t* d = &toc[4];
      // One byte holds both values: 0x14 gives ADR 1 and control 4, a data track.
      e->cdte_adr = d[1] >> 4;
      e->cdte_ctrl = d[1] & 0x0F;
      if (e->cdte_format == CDROM_MSF) {
        // The address field has four bytes; in MSF form the first, d[4], is reserved.
        e->cdte_addr.msf.minute = d[5];
        e->cdte_addr.msf.second = d[6];
        e->cdte_addr.msf.frame = d[7];
      } else {
        e->cdte_addr.lba = static_cast<int>(GetBE32(d + 4));
      }
      e->cdte_datamode = 0;
      return io.Result(0);
    }
    case CDROMMULTISESSION: {
      Ioctl io(drive, "CDROMMULTISESSION", log);
      auto* ms = static_cast<cdrom_multisession*>(arg);
      std::vector<std::uint8_t> toc;
      // Format 1 reports the sessions: byte 3 is the last session number, and the address at byte
      // 8 is the start of the first track in the last session. It is asked for as a block address
      // and converted below if the caller wants MSF.
      ScsiReply r = ReadTocInto(io, 1, 0, false, &toc);
      if (!r.Good() || toc.size() < 12) return io.FailFor(r);
      // One session: address 0, as the kernel reports it; otherwise the last session's start.
      const bool several = toc[3] > 1;
      const std::uint32_t lba = several ? GetBE32(&toc[8]) : 0;
      ms->xa_flag = several ? 1 : 0;
      if (ms->addr_format == CDROM_MSF) {
        // MSF counts from 150 sectors before block 0. Block 11400 becomes 11550, which is
        // 02:34:00; block 0 becomes 00:02:00.
        const std::uint32_t a = lba + 150;
        ms->addr.msf.minute = static_cast<std::uint8_t>(a / 4500);
        ms->addr.msf.second = static_cast<std::uint8_t>(a / 75 % 60);
        ms->addr.msf.frame = static_cast<std::uint8_t>(a % 75);
      } else {
        ms->addr.lba = static_cast<int>(lba);
      }
      return io.Result(0);
    }
    case CDROMREADAUDIO: {
      Ioctl io(drive, "CDROMREADAUDIO", log);
      auto* ra = static_cast<cdrom_read_audio*>(arg);
      // One call reads at least one frame and at most CD_FRAMES, 75, one second of audio.
      if (ra->nframes <= 0 || ra->nframes > CD_FRAMES) return io.Fail(EINVAL);
      std::uint32_t lba = 0;
      if (ra->addr_format == CDROM_LBA) {
        lba = static_cast<std::uint32_t>(ra->addr.lba);
      } else {
        // 00:02:16 is block 16. Times before 00:02:00 wrap to the two's complement of a negative
        // address: 00:00:00 gives 0xFFFFFF6A, which is -150.
        lba = (ra->addr.msf.minute * 60u + ra->addr.msf.second) * 75u + ra->addr.msf.frame - 150u;
      }
      const std::uint32_t n = static_cast<std::uint32_t>(ra->nframes);
      // READ CD, restricted to audio sectors by 0x04 and returning their user data by 0x10. The
      // block count is in command bytes 6 to 8, and the buffer must hold 2352 bytes a frame, so
      // 4704 for two.
      ScsiReply r =
          io.Command({0xBE, 0x04, static_cast<std::uint8_t>(lba >> 24),
                      static_cast<std::uint8_t>(lba >> 16), static_cast<std::uint8_t>(lba >> 8),
                      static_cast<std::uint8_t>(lba), static_cast<std::uint8_t>(n >> 16),
                      static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), 0x10, 0, 0},
                     DataDirection::FromDevice, ra->buf, n * CD_FRAMESIZE_RAW);
      return r.Good() ? io.Result(0) : io.FailFor(r);
    }
    case CDROMEJECT: {
      Ioctl io(drive, "CDROMEJECT", log);
      // The kernel refuses while another descriptor is open or the lock ioctl holds the medium,
      // and lets the medium go before it ejects.
      if (CountDescriptions(runDir, drive.Index()) != 1 || lockedRead(&DriveState::keepLocked))
        return io.Fail(EBUSY);
      (void)io.Command({0x1E, 0, 0, 0, 0x00, 0}, DataDirection::None, nullptr, 0);
      // START STOP UNIT with the load/eject bit set and the start bit clear opens the tray. The
      // unlock before it must come first, since a locked medium would stop the ejection; its own
      // reply is ignored.
      ScsiReply r = io.Command({0x1B, 0, 0, 0, 0x02, 0}, DataDirection::None, nullptr, 0);
      return r.Good() ? io.Result(0) : io.Fail(EIO);
    }
    case CDROMCLOSETRAY: {
      Ioctl io(drive, "CDROMCLOSETRAY", log);
      // The same command with both bits set: load the medium and start it.
      ScsiReply r = io.Command({0x1B, 0, 0, 0, 0x03, 0}, DataDirection::None, nullptr, 0);
      return r.Good() ? io.Result(0) : io.Fail(EIO);
    }
    case CDROM_LOCKDOOR: {
      Ioctl io(drive, "CDROM_LOCKDOOR", log);
      // `arg` is a number here and is never dereferenced; any nonzero value locks.
      const bool lock = reinterpret_cast<std::uintptr_t>(arg) != 0;
      // Only an administrator may unlock while the drive is open more than once.
      if (!lock && CountDescriptions(runDir, drive.Index()) != 1 && !Administrator())
        return io.Fail(EBUSY);
      // The drive is told first, and keepLocked changes only when it accepts, so the record that
      // CDROMEJECT checks does not claim a lock the drive refused.
      ScsiReply r = io.Command({0x1E, 0, 0, 0, static_cast<std::uint8_t>(lock ? 1 : 0), 0},
                               DataDirection::None, nullptr, 0);
      if (!r.Good()) return io.Fail(EIO);
      if (::pthread_mutex_lock(&s->mutex) == EOWNERDEAD) ::pthread_mutex_consistent(&s->mutex);
      s->keepLocked = lock;
      ::pthread_mutex_unlock(&s->mutex);
      return io.Result(0);
    }
    case CDROM_SELECT_SPEED: {
      Ioctl io(drive, "CDROM_SELECT_SPEED", log);
      const unsigned speed = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(arg));
      // The caller gives a multiple of CD speed, at 176 kB/s each: 8 becomes 1408, or 0x0580. Zero
      // asks for the maximum, which the command writes as 0xFFFF.
      const unsigned kbs = speed ? speed * 176 : 0xFFFF;
      // Bytes 2 and 3 carry the read speed; the write speed in bytes 4 and 5 is left at the
      // maximum.
      ScsiReply r = io.Command({0xBB, 0, static_cast<std::uint8_t>(kbs >> 8),
                                static_cast<std::uint8_t>(kbs), 0xFF, 0xFF, 0, 0, 0, 0, 0, 0},
                               DataDirection::None, nullptr, 0);
      return r.Good() ? io.Result(0) : io.Fail(EIO);
    }
    case CDROMSTART:
    case CDROMSTOP: {
      Ioctl io(drive, request == CDROMSTART ? "CDROMSTART" : "CDROMSTOP", log);
      // Only the start bit differs between the two requests; the load/eject bit stays clear, so
      // the tray does not move.
      ScsiReply r =
          io.Command({0x1B, 0, 0, 0, static_cast<std::uint8_t>(request == CDROMSTART ? 1 : 0), 0},
                     DataDirection::None, nullptr, 0);
      return r.Good() ? io.Result(0) : io.FailFor(r);
    }
    case BLKSSZGET: {
      Ioctl io(drive, "BLKSSZGET", log);
      *static_cast<int*>(arg) = 2048;
      return io.Result(0);
    }
    case BLKGETSIZE64: {
      Ioctl io(drive, "BLKGETSIZE64", log);
      std::uint8_t cap[8] = {};
      // READ CAPACITY gives the last block's address, so the count is one more: 332799 means
      // 332800 blocks, or 681574400 bytes. Widening to 64 bits before adding keeps the largest
      // address from overflowing. A failed command is reported as size 0 with the ioctl
      // succeeding.
      ScsiReply r =
          io.Command({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, DataDirection::FromDevice, cap, 8);
      *static_cast<std::uint64_t*>(arg) = r.Good() ? (std::uint64_t{GetBE32(cap)} + 1) * 2048 : 0;
      return io.Result(0);
    }
    case CDROMSUBCHNL: {
      Ioctl io(drive, "CDROMSUBCHNL", log);
      auto* sc = static_cast<cdrom_subchnl*>(arg);
      std::uint8_t q[16] = {};
      // The position is always asked for as MSF, whatever the caller wants, and `put` converts it
      // when needed.
      ScsiReply r = ReadSubChannel(io, 0x01, true, q, sizeof q);
      if (!r.Good()) return io.FailFor(r);
      sc->cdsc_audiostatus = q[1];
      sc->cdsc_adr = q[5] >> 4;
      sc->cdsc_ctrl = q[5] & 0x0F;
      sc->cdsc_trk = q[6];
      sc->cdsc_ind = q[7];
      auto put = [&](cdrom_addr* a, const std::uint8_t* msf, bool relative) {
        if (sc->cdsc_format == CDROM_MSF) {
          a->msf.minute = msf[1];
          a->msf.second = msf[2];
          a->msf.frame = msf[3];
        } else {
          // 03:10:20 is 14270 sectors. As an absolute address that is block 14120, because MSF
          // starts 150 sectors early; a time within the track starts at zero and needs no such
          // shift.
          const int sectors = (msf[1] * 60 + msf[2]) * 75 + msf[3];
          a->lba = relative ? sectors : sectors - 150;
        }
      };
      put(&sc->cdsc_absaddr, q + 8, false);
      put(&sc->cdsc_reladdr, q + 12, true);
      return io.Result(0);
    }
    case CDROM_GET_MCN: {
      Ioctl io(drive, "CDROM_GET_MCN", log);
      auto* mcn = static_cast<cdrom_mcn*>(arg);
      std::uint8_t reply[24] = {};
      ScsiReply r = ReadSubChannel(io, 0x02, false, reply, sizeof reply);
      if (!r.Good()) return io.FailFor(r);
      // The 13 digits start at byte 9, after the 4-byte header, the format code with three
      // reserved bytes, and the byte with the validity flag. They come without a terminator, so
      // the fourteenth byte is set below.
      std::memcpy(mcn->medium_catalog_number, reply + 9, 13);
      mcn->medium_catalog_number[13] = 0;
      return io.Result(0);
    }
    case DVD_READ_STRUCT: {
      Ioctl io(drive, "DVD_READ_STRUCT", log);
      auto* st = static_cast<dvd_struct*>(arg);
      if (st->type != DVD_STRUCT_PHYSICAL && st->type != DVD_STRUCT_COPYRIGHT)
        return io.Fail(EINVAL);
      // dvd_struct is a union, so the layer must be read from the member that matches the type.
      const std::uint8_t layer =
          st->type == DVD_STRUCT_PHYSICAL ? st->physical.layer_num : st->copyright.layer_num;
      // A 4-byte header and up to 2048 bytes of structure; the 2052 bytes must match the
      // allocation length 0x08 0x04 in the command.
      std::uint8_t b[4 + 2048] = {};
      ScsiReply r = io.Command(
          {0xAD, 0, 0, 0, 0, 0, layer, static_cast<std::uint8_t>(st->type), 0x08, 0x04, 0, 0},
          DataDirection::FromDevice, b, sizeof b);
      if (!r.Good()) return io.FailFor(r);
      if (st->type == DVD_STRUCT_COPYRIGHT) {
        st->copyright.cpst = b[4];
        st->copyright.rmi = b[5];
        return io.Result(0);
      }
      if (layer >= DVD_LAYERS) return io.Fail(EINVAL);
      const std::uint8_t* base = b + 4;
      dvd_layer* l = &st->physical.layer[layer];
      l->book_version = base[0] & 0x0F;
      l->book_type = base[0] >> 4;
      l->min_rate = base[1] & 0x0F;
      l->disc_size = base[1] >> 4;
      l->layer_type = base[2] & 0x0F;
      // Byte 2 packs three fields: 0x21 gives layer type 1, track path 0 and layer count field 1,
      // which stands for two layers.
      l->track_path = (base[2] >> 4) & 1;
      l->nlayers = (base[2] >> 5) & 3;
      l->track_density = base[3] & 0x0F;
      l->linear_density = base[3] >> 4;
      // Sector numbers are 24 bits wide, high byte first, each after a reserved byte: 03 00 00 is
      // 196608.
      l->start_sector = static_cast<unsigned>(base[5] << 16 | base[6] << 8 | base[7]);
      l->end_sector = static_cast<unsigned>(base[9] << 16 | base[10] << 8 | base[11]);
      l->end_sector_l0 = static_cast<unsigned>(base[13] << 16 | base[14] << 8 | base[15]);
      l->bca = base[16] >> 7;
      return io.Result(0);
    }
    case CDROM_LAST_WRITTEN: {
      Ioctl io(drive, "CDROM_LAST_WRITTEN", log);
      std::uint8_t cap[8] = {};
      // The answer is the last block's address just as READ CAPACITY gives it, without the added
      // one that BLKGETSIZE64 needs for a size.
      ScsiReply r =
          io.Command({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, DataDirection::FromDevice, cap, 8);
      if (!r.Good()) return io.FailFor(r);
      *static_cast<long*>(arg) = static_cast<long>(GetBE32(cap));
      return io.Result(0);
    }
    case BLKFLSBUF: {
      // Dropping the device's buffered blocks is the administrator's; there are none.
      Ioctl io(drive, "BLKFLSBUF", log);
      return Administrator() ? io.Result(0) : io.Fail(EACCES);
    }
    case BLKRRPART: {
      Ioctl io(drive, "BLKRRPART", log);
      return io.Result(0);
    }
    case SG_GET_SG_TABLESIZE: {
      // The sg driver's; the CD-ROM driver answers it as an unknown ioctl.
      Ioctl io(drive, "SG_GET_SG_TABLESIZE (the sg driver's)", log);
      return io.Fail(ENOTTY);
    }
    case CDROMVOLREAD: {
      // No loudspeaker output: both channels at full volume, as after power-on.
      Ioctl io(drive, "CDROMVOLREAD", log);
      auto* v = static_cast<cdrom_volctrl*>(arg);
      v->channel0 = v->channel1 = 0xFF;
      v->channel2 = v->channel3 = 0;
      return io.Result(0);
    }
    case HDIO_GET_IDENTITY: {
      // libburn asks whether the drive is an ATA device; a SCSI (or USB) drive is not.
      Ioctl io(drive, "HDIO_GET_IDENTITY", log);
      return io.Fail(ENOTTY);
    }
    default: {
      // Declared before `io`, which keeps only the pointer, so it is still there when Fail writes
      // the log line. The longest text, with 16 hex digits, takes 34 bytes with its terminator.
      char name[40];
      std::snprintf(name, sizeof name, "0x%lx (not modelled)", request);
      Ioctl io(drive, name, log);
      return io.Fail(ENOTTY);
    }
  }
}

}  // namespace simdrive
