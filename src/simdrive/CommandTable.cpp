// SPDX-License-Identifier: GPL-3.0-or-later
// The commands the simulated drive answers. Any other operation code is refused with INVALID
// COMMAND OPERATION CODE and logged as not modelled.

#include "simdrive/MmcDrive.h"

namespace simdrive {

// clang-format off
const MmcDrive::Command MmcDrive::kCommands[] = {
    // opcode name                              CDB  disc   attention handler
    // The drive's identity and settings answer with or without a disc.
    {0x12, "INQUIRY",                           6,  false, false, &MmcDrive::Inquiry},
    {0x03, "REQUEST SENSE",                     6,  false, false, &MmcDrive::RequestSense},
    {0x46, "GET CONFIGURATION",                 10, false, false, &MmcDrive::GetConfiguration},
    {0x4A, "GET EVENT STATUS NOTIFICATION",     10, false, false, &MmcDrive::GetEventStatus},
    {0x1A, "MODE SENSE(6)",                     6,  false, true,  &MmcDrive::ModeSense},
    {0x5A, "MODE SENSE(10)",                    10, false, true,  &MmcDrive::ModeSense},
    {0x15, "MODE SELECT(6)",                    6,  false, true,  &MmcDrive::ModeSelect},
    {0x55, "MODE SELECT(10)",                   10, false, true,  &MmcDrive::ModeSelect},
    {0x1B, "START STOP UNIT",                   6,  false, true,  &MmcDrive::StartStopUnit},
    {0x1E, "PREVENT ALLOW MEDIUM REMOVAL",      6,  false, true,  &MmcDrive::PreventAllowMediumRemoval},
    {0xBB, "SET CD SPEED",                      12, false, true,  &MmcDrive::SetSpeed},
    {0xB6, "SET STREAMING",                     12, false, true,  &MmcDrive::SetSpeed},
    {0xAC, "GET PERFORMANCE",                   12, false, true,  &MmcDrive::GetPerformance},
    {0xBD, "MECHANISM STATUS",                  12, false, true,  &MmcDrive::MechanismStatus},
    {0x00, "TEST UNIT READY",                   6,  false, true,  &MmcDrive::TestUnitReady},
    // Answers "no medium" in its descriptor when the tray is closed and empty.
    {0x23, "READ FORMAT CAPACITIES",            10, false, true,  &MmcDrive::ReadFormatCapacities},
    // What the medium holds.
    {0x51, "READ DISC INFORMATION",             10, true,  true,  &MmcDrive::ReadDiscInformation},
    {0x52, "READ TRACK INFORMATION",            10, true,  true,  &MmcDrive::ReadTrackInformation},
    {0x43, "READ TOC/PMA/ATIP",                 10, true,  true,  &MmcDrive::ReadToc},
    {0x25, "READ CAPACITY",                     10, true,  true,  &MmcDrive::ReadCapacity},
    {0xAD, "READ DVD STRUCTURE",                12, true,  true,  &MmcDrive::ReadDvdStructure},
    {0x42, "READ SUB-CHANNEL",                  10, true,  true,  &MmcDrive::ReadSubChannel},
    {0x45, "PLAY AUDIO(10)",                    10, true,  true,  &MmcDrive::PlayAudio10},
    {0x47, "PLAY AUDIO MSF",                    10, true,  true,  &MmcDrive::PlayAudioMsf},
    {0x4B, "PAUSE/RESUME",                      10, true,  true,  &MmcDrive::PauseResume},
    {0x4E, "STOP PLAY/SCAN",                    10, true,  true,  &MmcDrive::StopPlayScan},
    {0x3C, "READ BUFFER",                       10, false, true,  &MmcDrive::ReadBuffer},
    {0x5C, "READ BUFFER CAPACITY",              10, true,  true,  &MmcDrive::ReadBufferCapacity},
    // Reading.
    {0xBE, "READ CD",                           12, true,  true,  &MmcDrive::ReadCd},
    {0x28, "READ(10)",                          10, true,  true,  &MmcDrive::Read10},
    {0xA8, "READ(12)",                          12, true,  true,  &MmcDrive::Read12},
    {0x2B, "SEEK(10)",                          10, true,  true,  &MmcDrive::Seek},
    // Writing.
    {0x2A, "WRITE(10)",                         10, true,  true,  &MmcDrive::Write10},
    {0xAA, "WRITE(12)",                         12, true,  true,  &MmcDrive::Write12},
    {0x35, "SYNCHRONIZE CACHE",                 10, true,  true,  &MmcDrive::SynchronizeCache},
    {0x54, "SEND OPC INFORMATION",              10, true,  true,  &MmcDrive::SendOpcInformation},
    {0x53, "RESERVE TRACK",                     10, true,  true,  &MmcDrive::ReserveTrack},
    {0x5B, "CLOSE TRACK/SESSION",               10, true,  true,  &MmcDrive::CloseTrackSession},
    {0xA1, "BLANK",                             12, true,  true,  &MmcDrive::Blank},
    {0x04, "FORMAT UNIT",                       6,  true,  true,  &MmcDrive::FormatUnit},
};
// clang-format on

const MmcDrive::Command* MmcDrive::FindCommand(std::uint8_t opcode) {
  // A linear search in table order. Each operation code has one row, so the order of the rows does
  // not change the result and they can stay grouped by purpose. A second row with the same code
  // would never be reached. Several codes may share a handler, as 0x1A and 0x5A share ModeSense,
  // but the rows differ in command length, 6 and 10 bytes, so the row found matters and not just
  // its handler.
  for (const Command& c : kCommands) {
    // The whole byte is compared, and 0x00 is a real command, TEST UNIT READY, so zero cannot
    // stand for "no command". For 0x43 the search stops at READ TOC/PMA/ATIP, a 10-byte command
    // that needs a disc. The pointer is into the static table: it stays valid for the whole run,
    // and the caller must not free it. The codes that DriveIoctl sends for the CD-ROM ioctls, such
    // as 0x1B, 0x25 and 0xBE, have to keep their rows here.
    if (c.opcode == opcode) return &c;
  }
  // Null means that the drive does not answer this code, as for 0x88, which has no row; callers
  // must test for it before they use the row. Adding a command takes a row in the table, with no
  // change to this search.
  return nullptr;
}

}  // namespace simdrive
