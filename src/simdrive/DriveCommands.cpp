// SPDX-License-Identifier: GPL-3.0-or-later
// The drive's identity, capabilities and settings: INQUIRY, REQUEST SENSE, GET
// CONFIGURATION, MODE SENSE and SELECT, GET PERFORMANCE, the speed commands, READ BUFFER CAPACITY.

#include <cstring>
#include <vector>

#include "simdrive/MmcCommon.h"
#include "simdrive/MmcDrive.h"

namespace simdrive {

using namespace mmc;

ScsiReply MmcDrive::Inquiry(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  if (cdb[1] & 0x01) return Check(sense::kInvalidFieldInCdb);  // no vital product data pages
  std::vector<std::uint8_t> d(36, 0);
  d[0] = 0x05;  // peripheral device type: CD/DVD
  d[1] = 0x80;  // removable medium
  d[2] = 0x05;  // SPC-3
  d[3] = 0x02;  // response data format
  d[4] = 31;    // additional length
  auto put = [&](std::size_t at, const char* text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
      d[at + i] = i < std::strlen(text) ? static_cast<std::uint8_t>(text[i]) : ' ';
  };
  put(8, "MERIVOX", 8);
  put(16, "SIMULATED DRIVE", 16);
  put(32, "1.0", 4);
  return Deliver(d, data, length, cdb[4] | (std::uint32_t{cdb[3]} << 8));
}

ScsiReply MmcDrive::RequestSense(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  ScsiReply current;
  if (state_->uaAsc) {
    current = Check({sense::kUnitAttention, state_->uaAsc, state_->uaAscq});
    state_->uaAsc = 0;
  } else if (!DiscReadable()) {
    current = NotReady();
  }
  std::vector<std::uint8_t> d(18, 0);
  current.Sense(d.data(), d.size());
  return Deliver(d, data, length, cdb[4]);
}

ScsiReply MmcDrive::GetConfiguration(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  const std::uint8_t rt = cdb[1] & 0x03;
  const std::uint16_t startFeature = static_cast<std::uint16_t>(GetBE16(cdb + 2));
  const bool present = DiscReadable();
  const auto current = static_cast<Profile>(state_->profile);
  const bool dvdMinus = present && (current == Profile::DvdR || current == Profile::DvdRDl ||
                                    current == Profile::DvdRwSequential);
  std::vector<std::uint8_t> d(8, 0);
  auto feature = [&](std::uint16_t code, bool isCurrent, std::uint8_t version,
                     std::vector<std::uint8_t> body) {
    if (rt == 1 && !isCurrent) return;
    if (rt == 2 && code != startFeature) return;
    if (code < startFeature) return;
    const std::size_t at = d.size();
    d.resize(at + 4 + body.size());
    PutBE16(&d[at], code);
    d[at + 2] =
        static_cast<std::uint8_t>((version << 2) | 0x02 | (isCurrent ? 1 : 0));  // persistent
    d[at + 3] = static_cast<std::uint8_t>(body.size());
    std::copy(body.begin(), body.end(), d.begin() + static_cast<long>(at) + 4);
  };
  // Profile List: every profile this drive can write or read, the medium's one current.
  {
    static const Profile kProfiles[] = {Profile::DvdRDl,
                                        Profile::DvdPlusR,
                                        Profile::DvdPlusRw,
                                        Profile::DvdRwSequential,
                                        Profile::DvdRwOverwrite,
                                        Profile::DvdR,
                                        Profile::DvdRom,
                                        Profile::CdRw,
                                        Profile::CdR,
                                        Profile::CdRom};
    std::vector<std::uint8_t> body;
    for (Profile p : kProfiles) {
      const auto n = static_cast<std::uint16_t>(p);
      body.push_back(static_cast<std::uint8_t>(n >> 8));
      body.push_back(static_cast<std::uint8_t>(n));
      body.push_back(present && p == current ? 1 : 0);
      body.push_back(0);
    }
    feature(0x0000, true, 0, body);
  }
  feature(0x0001, true, 2, {0, 0, 0, 2, 0x01, 0, 0, 0});  // Core: ATAPI, DBE
  feature(0x0002, true, 1, {0x02, 0, 0, 0});              // Morphing: OCEvent
  // Removable Medium: tray loading, eject, prevent jumper absent, lock, and the lock's state.
  feature(0x0003, true, 0,
          {static_cast<std::uint8_t>(0x29 | (state_->prevent ? 0x04 : 0)), 0, 0, 0});
  feature(0x0010, present, 0, {0, 0, 0x08, 0x00, 0, 16, 0, 0});  // Random Readable: 2048 bytes, 16
  feature(0x001D, true, 0, {});                                  // Multi-Read
  feature(0x001E, present && IsCd(), 2, {0x00, 0, 0, 0});        // CD Read
  feature(0x001F, present && IsDvd(), 0, {});                    // DVD Read
  const bool writableNow = present && !IsPressed() && state_->status != DiscStatus::Complete;
  if (IsOverwritable() || current == Profile::DvdRwOverwrite)
    feature(0x0020, present && state_->formatted, 0, {0, 0, 0, 0, 0, 0, 0x08, 0, 0, 16, 0, 0});
  // Incremental Streaming Writable: data block type mode 1, link size 16 for DVD-R, 7 for CD.
  feature(0x0021,
          writableNow && !state_->quickBlanked &&
              (current == Profile::DvdR || current == Profile::DvdRwSequential ||
               current == Profile::CdR || current == Profile::CdRw),
          1, {0x00, 0x02, 0x00, 0x01, IsCd() ? std::uint8_t{7} : std::uint8_t{16}, 0, 0, 0});
  feature(0x0023, present && IsErasable(), 0, {0, 0, 0, 0});         // Formattable
  feature(0x0024, present && IsOverwritable(), 0, {0x80, 0, 0, 0});  // Hardware defect management
  feature(0x0026, present && current == Profile::DvdRwOverwrite, 0, {});  // Restricted Overwrite
  feature(0x002A, present && current == Profile::DvdPlusRw, 1, {0x01, 0, 0, 0});  // DVD+RW: write
  feature(0x002B, present && current == Profile::DvdPlusR, 0, {0x01, 0, 0, 0});   // DVD+R: write
  feature(0x002D, present && (current == Profile::CdR || current == Profile::CdRw), 2,
          {0x46, 0, 0, 0x01, 0x00, 0x00, 0x00, 0x00});  // CD TAO
  feature(0x002E, present && (current == Profile::CdR || current == Profile::CdRw), 1,
          {0x7E, 0x00, 0x00, 0x00});              // CD Mastering
  feature(0x002F, dvdMinus, 1, {0x46, 0, 0, 0});  // DVD-R/-RW Write: BUF, DVD-RW, test write
  feature(0x0033, present && current == Profile::DvdRDl, 0,
          {0, 0, 0, 1, 0x01, 0, 0, 0});       // Layer Jump
  feature(0x0100, true, 0, {});               // Power Management
  feature(0x0107, true, 3, {0x1F, 0, 0, 0});  // Real Time Streaming
  PutBE32(&d[0], static_cast<std::uint32_t>(d.size() - 4));
  PutBE16(&d[6], present ? state_->profile : 0);
  return Deliver(d, data, length, GetBE16(cdb + 7));
}

// The six- and ten-byte forms of MODE SENSE and MODE SELECT differ in their operation code's
// group (0 and 2) and their header's size.
namespace {
bool TenByteForm(const std::uint8_t* cdb) { return (cdb[0] >> 5) == 2; }
}  // namespace

ScsiReply MmcDrive::ModeSense(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  const bool ten = TenByteForm(cdb);
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  const std::uint8_t page = cdb[2] & 0x3F;
  const std::uint32_t allocation = ten ? GetBE16(cdb + 7) : cdb[4];
  std::vector<std::uint8_t> body;
  auto capabilities = [&] {
    std::vector<std::uint8_t> p(32 + 4 * 2, 0);
    p[0] = 0x2A;
    p[1] = static_cast<std::uint8_t>(p.size() - 2);
    p[2] = 0x1F;  // reads CD-R, CD-RW, method 2, DVD-ROM, DVD-R
    p[3] = 0x17;  // writes CD-R, CD-RW, test write, DVD-R
    p[4] = 0xF1;  // audio play, mode 2 form 1 and 2, multi-session, buffer underrun free
    p[5] = 0x73;  // CD-DA commands, accurate stream, C2 pointers, ISRC, UPC
    p[6] = static_cast<std::uint8_t>(0x29 | (state_->prevent ? 0x02 : 0));  // tray, eject, lock
    p[7] = 0x03;  // separate volume and mute
    // Speeds in kB/s: 40x CD, 16x DVD for the medium in the drive; the maximum and current
    // read and write speeds agree with the descriptors below and with GET PERFORMANCE.
    const std::uint16_t fast = IsCd() ? 7056 : 22160;
    PutBE16(&p[8], fast);                    // maximum read speed (obsolete field)
    PutBE16(&p[10], 256);                    // volume levels
    PutBE16(&p[12], 2048);                   // buffer size in KiB
    PutBE16(&p[14], fast);                   // current read speed
    PutBE16(&p[18], fast);                   // maximum write speed
    PutBE16(&p[20], fast);                   // current write speed
    PutBE16(&p[28], IsCd() ? 7056 : 22160);  // current write speed: 40x CD, 16x DVD
    PutBE16(&p[30], 2);                      // write speed descriptors
    PutBE16(&p[32 + 2], IsCd() ? 7056 : 22160);
    PutBE16(&p[36 + 2], IsCd() ? 1764 : 5540);
    return p;
  };
  if (page == 0x2A || page == 0x3F) {
    auto p = capabilities();
    body.insert(body.end(), p.begin(), p.end());
  }
  if (page == 0x05 || page == 0x3F)
    body.insert(body.end(), state_->writePage, state_->writePage + 0x34);
  if (page == 0x01 || page == 0x3F)
    body.insert(body.end(), {0x01, 0x0A, 0x00, 0x05, 0, 0, 0, 0, 0x05, 0, 0, 0});
  if (body.empty()) return Check(sense::kInvalidFieldInCdb);
  std::vector<std::uint8_t> d(ten ? 8 : 4, 0);
  d.insert(d.end(), body.begin(), body.end());
  if (ten) {
    PutBE16(&d[0], static_cast<std::uint32_t>(d.size() - 2));
  } else {
    d[0] = static_cast<std::uint8_t>(std::min<std::size_t>(d.size() - 1, 255));
  }
  return Deliver(d, data, length, allocation);
}

ScsiReply MmcDrive::ModeSelect(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  const bool ten = TenByteForm(cdb);
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  const std::uint32_t listLength = std::min<std::uint32_t>(ten ? GetBE16(cdb + 7) : cdb[4], length);
  const std::uint32_t header = ten ? 8 : 4;
  if (listLength < header) return Good(listLength);
  const std::uint32_t blockDescriptors = ten ? GetBE16(data + 6) : data[3];
  std::uint32_t at = header + blockDescriptors;
  while (at + 2 <= listLength) {
    const std::uint8_t page = data[at] & 0x3F;
    const std::uint32_t pageLength = std::uint32_t{data[at + 1]} + 2;
    if (at + pageLength > listLength) return Check(sense::kParameterListLengthError);
    if (page == 0x05) {
      const std::uint8_t writeType = data[at + 2] & 0x0F;
      // Packet/incremental, track at once, session at once; raw is not offered.
      if (writeType > 2) return Check(sense::kInvalidFieldInParameterList);
      std::memset(state_->writePage, 0, sizeof state_->writePage);
      std::memcpy(state_->writePage, data + at,
                  std::min<std::uint32_t>(pageLength, sizeof state_->writePage));
      state_->writePage[0] = 0x05;
      state_->writePage[1] = 0x32;
    }
    at += pageLength;
  }
  return Good(listLength);
}

ScsiReply MmcDrive::GetPerformance(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  const std::uint8_t type = cdb[10];
  const std::uint32_t maxDescriptors = GetBE16(cdb + 8);
  const std::uint32_t end = std::max<std::uint32_t>(state_->capacity, 1) - 1;
  const std::uint32_t fast = IsCd() ? 7056 : 22160, slow = IsCd() ? 1764 : 5540;
  std::vector<std::uint8_t> d(8, 0);
  if (type == 0x00) {  // performance: one descriptor over the whole medium
    std::uint8_t p[16] = {};
    PutBE32(p + 4, fast);
    PutBE32(p + 8, end);
    PutBE32(p + 12, fast);
    d.insert(d.end(), p, p + 16);
  } else if (type == 0x03) {  // write speed descriptors
    for (std::uint32_t speed : {fast, slow}) {
      std::uint8_t p[16] = {};
      PutBE32(p + 4, end);
      PutBE32(p + 8, fast);
      PutBE32(p + 12, speed);
      d.insert(d.end(), p, p + 16);
    }
  } else {
    return Check(sense::kInvalidFieldInCdb);
  }
  // The header tells how much there is; the descriptors asked for follow it.
  PutBE32(&d[0], static_cast<std::uint32_t>(d.size() - 4));
  return Deliver(d, data, length, 8 + 16 * maxDescriptors);
}

ScsiReply MmcDrive::ReadBufferCapacity(const CommandIo& io) {
  const std::uint8_t* cdb = io.cdb;
  std::uint8_t* data = io.data;
  const std::uint32_t length = io.length;
  std::vector<std::uint8_t> d(12, 0);
  PutBE16(&d[0], 10);
  if (cdb[1] & 0x01) {  // in blocks
    d[5] = 0;
    PutBE32(&d[8], 1024);
  } else {
    PutBE32(&d[4], 2 << 20);
    PutBE32(&d[8], 2 << 20);
  }
  return Deliver(d, data, length, GetBE16(cdb + 7));
}

ScsiReply MmcDrive::SetSpeed(const CommandIo& io) {
  // SET CD SPEED and SET STREAMING: the simulated drive runs at one speed.
  return Good(io.direction == DataDirection::ToDevice ? io.length : 0);
}

}  // namespace simdrive
