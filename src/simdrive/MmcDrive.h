// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One simulated MMC drive: answers the command descriptor blocks a program sends to it
// (SG_IO, CDROM_SEND_PACKET, and the CD-ROM ioctls translated as the kernel does), from its
// medium and its shared state. A command it does not model fails with ILLEGAL REQUEST,
// INVALID COMMAND OPERATION CODE (5/20/00) and is logged, so that gaps show.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simdrive/CommandLog.h"
#include "simdrive/CueTracks.h"
#include "simdrive/DriveSpec.h"
#include "simdrive/DriveState.h"
#include "simdrive/SenseCodes.h"

namespace simdrive {

enum class DataDirection { None, FromDevice, ToDevice };

struct ScsiReply {
  std::uint8_t status = 0;  // SAM status: 0 GOOD, 2 CHECK CONDITION
  std::uint8_t key = 0, asc = 0, ascq = 0;
  std::optional<std::uint32_t> information;  // the sector that failed, for medium errors
  std::uint32_t transferred = 0;             // bytes of data moved
  std::uint32_t settle_ms = 0;  // how long the drive takes after answering (a closing tray)

  bool Good() const { return status == 0; }
  bool Is(SenseCode code) const {
    return status == 2 && key == code.key && asc == code.asc && ascq == code.ascq;
  }
  // Fixed-format sense data (SPC-4, 4.5.3) of at most `capacity` bytes; returns its length.
  std::size_t Sense(std::uint8_t* out, std::size_t capacity) const;
};

// One command as the drive receives it.
struct CommandIo {
  const std::uint8_t* cdb;
  std::size_t cdbLength;
  std::uint8_t* data;  // `length` bytes to send, or room for as many to receive
  std::uint32_t length;
  DataDirection direction;
};

class MmcDrive {
 public:
  MmcDrive(int index, DriveSpec spec, DriveState* state, CommandLog* log);
  ~MmcDrive();
  MmcDrive(const MmcDrive&) = delete;
  MmcDrive& operator=(const MmcDrive&) = delete;

  int Index() const { return index_; }
  const DriveSpec& Spec() const { return spec_; }
  DriveState* State() const { return state_; }

  // Runs one command; `data` holds `dataLength` bytes to send or room for as many to receive.
  ScsiReply Execute(const std::uint8_t* cdb, std::size_t cdbLength, DataDirection direction,
                    std::uint8_t* data, std::uint32_t dataLength, const char* via);

  // One line of what the drive and its medium are left like, for the end of a run's log:
  // "tray=closed disc=present locked=no status=complete recorded=3456 profile=0x0011";
  // locked: by PREVENT ALLOW MEDIUM REMOVAL or by the kernel's lock ioctl; status is blank,
  // appendable or complete, or for overwritable media formatted or unformatted.
  static std::string Summary(const DriveState& state);

  // Initialises a fresh state for the drive's --drive SPEC (the tool does this once per run).
  static bool InitState(const DriveSpec& spec, DriveState* state, std::uint64_t now_ms,
                        std::string* error);

  // One command the drive models: its operation code, name, CDB length, whether it needs a
  // readable disc (otherwise the drive is NOT READY), whether a pending unit attention ends it,
  // and what carries it out.
  struct Command {
    std::uint8_t opcode;
    const char* name;
    std::uint8_t cdbLength;
    bool needsDisc;
    bool reportsAttention;
    ScsiReply (MmcDrive::*handler)(const CommandIo&);
  };
  // The command of `opcode`, or null for one the drive does not model.
  static const Command* FindCommand(std::uint8_t opcode);

 private:
  static const Command kCommands[];

  // All of these run with the state's mutex held.
  void ApplyTimers();
  bool DiscReadable() const;
  ScsiReply NotReady() const;
  ScsiReply Run(const Command& command, const CommandIo& io);

  // Identity, capabilities and settings (DriveCommands.cpp).
  ScsiReply Inquiry(const CommandIo& io);
  ScsiReply RequestSense(const CommandIo& io);
  ScsiReply GetConfiguration(const CommandIo& io);
  ScsiReply ModeSense(const CommandIo& io);
  ScsiReply ModeSelect(const CommandIo& io);
  ScsiReply GetPerformance(const CommandIo& io);
  ScsiReply SetSpeed(const CommandIo& io);
  ScsiReply ReadBufferCapacity(const CommandIo& io);
  // Tray, lock and readiness (MechanismCommands.cpp).
  ScsiReply TestUnitReady(const CommandIo& io);
  ScsiReply StartStopUnit(const CommandIo& io);
  ScsiReply PreventAllowMediumRemoval(const CommandIo& io);
  ScsiReply GetEventStatus(const CommandIo& io);
  ScsiReply MechanismStatus(const CommandIo& io);
  // What the medium holds (MediumCommands.cpp).
  ScsiReply ReadDiscInformation(const CommandIo& io);
  ScsiReply ReadTrackInformation(const CommandIo& io);
  ScsiReply ReadToc(const CommandIo& io);
  ScsiReply ReadCapacity(const CommandIo& io);
  ScsiReply ReadFormatCapacities(const CommandIo& io);
  ScsiReply ReadDvdStructure(const CommandIo& io);
  // Audio and subchannel (AudioCommands.cpp).
  ScsiReply ReadSubChannel(const CommandIo& io);
  struct QPosition {
    std::uint8_t track = 0, index = 1, control = 0;
    std::uint32_t absolute = 0;  // the sector
    std::uint32_t relative = 0;  // into the track, or in a pregap until the track starts
  };
  QPosition PositionAt(std::uint32_t sector) const;
  void QFrame(std::uint32_t sector, std::uint8_t* q) const;  // 12 bytes with the CRC
  // The subchannel READ CD returns for `selection` 1 (raw P-W, 96 bytes), 2 (formatted Q, 16)
  // or 4 (R-W, 96).
  void Subchannel(std::uint32_t sector, std::uint8_t selection, std::uint8_t* out) const;
  std::uint32_t PlayPosition() const;
  ScsiReply StartPlay(std::uint32_t from, std::uint32_t sectors);
  ScsiReply PlayAudio10(const CommandIo& io);
  ScsiReply PlayAudioMsf(const CommandIo& io);
  ScsiReply PauseResume(const CommandIo& io);
  ScsiReply StopPlayScan(const CommandIo& io);
  ScsiReply ReadBuffer(const CommandIo& io);
  // Reading (ReadCommands.cpp).
  ScsiReply ReadCd(const CommandIo& io);
  ScsiReply Read10(const CommandIo& io);
  ScsiReply Read12(const CommandIo& io);
  ScsiReply Seek(const CommandIo& io);
  ScsiReply ReadData(std::uint32_t lba, std::uint32_t count, std::uint8_t* data,
                     std::uint32_t length);
  // One audio sector as READ CD delivers it, the drive's read offset applied; `transferred`
  // is what the command has delivered before it, for a medium error's reply.
  ScsiReply ReadAudioSector(std::uint32_t sector, std::uint8_t* out, std::uint32_t transferred);
  // The disc's own 2352 bytes of sector `sector`: zeros outside its audio tracks.
  void ReadDiscAudio(std::int64_t sector, std::uint8_t* out) const;
  const CueTrack* TrackAt(std::int64_t sector) const;  // the pressed CD's track there, or null
  bool ReadErrorAt(std::int64_t sector) const;
  // Counts a read of a flaky sector: which of its wrong reads this is, 0 once it reads right.
  std::uint32_t FlakyReadAt(std::int64_t sector);
  // Writing (WriteCommands.cpp).
  ScsiReply Write10(const CommandIo& io);
  ScsiReply Write12(const CommandIo& io);
  ScsiReply Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* data,
                  std::uint32_t length);
  ScsiReply SynchronizeCache(const CommandIo& io);
  void PadLastBlock();  // before a DVD track is closed
  ScsiReply SendOpcInformation(const CommandIo& io);
  ScsiReply ReserveTrack(const CommandIo& io);
  ScsiReply CloseTrackSession(const CommandIo& io);
  ScsiReply Blank(const CommandIo& io);
  ScsiReply FormatUnit(const CommandIo& io);

  bool IsCd() const;
  bool IsDvd() const { return !IsCd(); }
  bool IsPressed() const;
  bool IsWriteOnce() const;
  bool IsOverwritable() const;  // random-access writable (DVD+RW, DVD-RW restricted overwrite)
  bool IsErasable() const;      // can be blanked or formatted again
  std::uint32_t Recorded_sectors() const;  // what a reader can read from sector 0
  std::uint32_t Readable_sectors() const;  // what READ(10) reaches
  std::uint32_t TrackCount() const;        // closed tracks plus the incomplete one, if any
  std::uint32_t Free_sectors() const;

  int index_;
  DriveSpec spec_;
  DriveState* state_;
  CommandLog* log_;
  std::optional<CueDisc> cd_;         // the pressed audio CD's tracks
  std::vector<std::uint8_t> cdText_;  // its CD-Text packs, if it has any
  int file_ = -1;                     // BIN or backing file
};

// The capacity in 2048-byte sectors of a medium of `profile`.
std::uint32_t MediumCapacity(Profile profile);

}  // namespace simdrive
