// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/ScriptedKit.h"

#include <fstream>

#include "kit/DriveBackend.h"
#include "kit/Kit.h"
#include "kit/StarBurn.h"

namespace burn::test {
namespace {

// Two scripted back ends answer the kit's drive calls from one DriveScript, and ScriptedKit
// installs the factories that create them. The script outlives any single back end, so a blanking
// done through one is seen by the next. Operations named in the failing set return an error, and
// the burn side logs most calls for tests to check in order. A write pulls the whole image from
// its source, optionally copies it to a file, and runs a hook at the halfway point.
kit::Status Fail(const char* what) {
  return kit::Status::Fail(kit::kErrorCommand, std::string(what) + " failed");
}

// Reading the table of contents and opening an audio reader fail whatever the script says; only
// the ready test and the speed setting follow it.
class ScriptedReadSide final : public kit::DriveBackend {
 public:
  explicit ScriptedReadSide(DriveScript& s) : s_(s) {}
  kit::Status TestUnitReady() override {
    return s_.failing.count("tur") ? Fail("tur") : kit::Status::Ok();
  }
  kit::Status SetSpeeds(std::uint32_t, std::uint32_t) override {
    return s_.failing.count("speeds") ? Fail("speeds") : kit::Status::Ok();
  }
  kit::Status ReadToc(bool, kit::TocInformation*) override { return Fail("toc"); }
  kit::Status OpenAudioReader(std::uint32_t, std::uint32_t, const kit::AudioReadOptions&,
                              std::unique_ptr<kit::AudioReader>*) override {
    return Fail("read");
  }

 private:
  DriveScript& s_;
};

class ScriptedBurnSide final : public kit::BurnBackend {
 public:
  explicit ScriptedBurnSide(DriveScript& s) : s_(s) {}
  // Counted against burnSidesCreated, this shows whether a burn side is still held.
  ~ScriptedBurnSide() override { ++s_.burnSidesReleased; }

  kit::Status GetMediaTrayStatus(bool* present, bool* open) override {
    // The call is logged before the failure check, so failed attempts appear in the list too.
    s_.calls.push_back("tray");
    if (s_.failing.count("tray")) return Fail("tray");
    *present = s_.media.front().first;
    *open = s_.media.front().second;
    // The last state is kept and repeats. With (false, true) then (true, false), the first call
    // reports an open, empty tray and later calls a loaded, closed one. The queue must hold at
    // least one state.
    if (s_.media.size() > 1) s_.media.pop_front();
    return kit::Status::Ok();
  }
  kit::Status LockMedium(bool prevent) override {
    s_.calls.push_back(prevent ? "lock" : "unlock");
    s_.locked = prevent;
    // Stays set after an unlock, so a test can tell that the medium was locked at some point.
    s_.everLocked |= prevent;
    return kit::Status::Ok();
  }
  kit::Status SetUnderrunProtection(bool) override {
    s_.calls.push_back("bup");
    return kit::Status::Ok();
  }
  kit::Status GetDiscInformation(kit::DiscInformation* info) override {
    s_.calls.push_back("discinfo");
    if (s_.failing.count("discinfo")) return Fail("discinfo");
    info->erasable = s_.erasable;
    // The disc is either blank or full, decided by the next writable address alone.
    info->status = s_.nextWritableAddress > 0 ? kit::DiscStatus::Full : kit::DiscStatus::Blank;
    info->capacity_sectors = s_.capacity_sectors;
    return kit::Status::Ok();
  }
  kit::Status GetProfile(std::uint16_t* profile) override {
    *profile = s_.profile;
    return kit::Status::Ok();
  }
  kit::Status GetTrackInformation(std::uint32_t track, kit::TrackInformation* info) override {
    s_.calls.push_back("trackinfo " + std::to_string(track));
    if (s_.failing.count("trackinfo")) return Fail("trackinfo");
    info->nextWritableAddress = s_.nextWritableAddress;
    // At address 5000 with a capacity of 9000 sectors this gives 0; after a blanking it gives
    // 9000.
    info->free_sectors = s_.nextWritableAddress > 0 ? 0 : s_.capacity_sectors;
    return kit::Status::Ok();
  }
  kit::Status Blank(bool minimal, const kit::BurnControl&) override {
    s_.calls.push_back("blank");
    if (s_.failing.count("blank")) return Fail("blank");
    s_.blankedMinimal = minimal;
    // Makes later queries report a blank disc. A failed blanking returns earlier and leaves the
    // address alone.
    s_.nextWritableAddress = 0;
    return kit::Status::Ok();
  }
  kit::Status SendOpc() override {
    s_.calls.push_back("opc");
    return s_.failing.count("opc") ? Fail("opc") : kit::Status::Ok();
  }
  kit::Status WriteTrack(kit::TrackSource& source, const kit::WriteParameters& parameters,
                         const kit::BurnControl& control) override {
    s_.calls.push_back("write");
    if (s_.failing.count("write")) return Fail("write");
    // Only a real write that closes the disc is accepted, and a refusal comes before anything is
    // read from the source.
    if (!parameters.closeDisc || parameters.testWrite) return Fail("write parameters");
    const std::int64_t total = static_cast<std::int64_t>(source.Size_bytes() / 2048);
    control.report(kit::kReasonBurnCacheFilling, total, 0);
    control.report(kit::kReasonBurnWriteStarted, total, 0);
    std::ofstream out;
    if (!s_.imageCopy.empty()) out.open(s_.imageCopy, std::ios::binary | std::ios::trunc);
    std::vector<std::uint8_t> buffer(1 << 16);
    std::uint64_t offset = 0;
    bool hooked = false;
    for (;;) {
      std::string error;
      const std::int64_t n = source.Read(offset, buffer, &error);
      // The source's own error text is passed on, so a failed file read reaches the caller with
      // its cause.
      if (n < 0) return kit::Status::Fail(kit::kErrorFile, error);
      if (n == 0) break;
      if (out.is_open()) out.write(reinterpret_cast<const char*>(buffer.data()), n);
      offset += static_cast<std::uint64_t>(n);
      // Runs once, at the first read that reaches half. For 200000 bytes in full 65536-byte reads,
      // the first gives 131072 when doubled, which is too little; the second brings the offset to
      // 131072 and reports sector 64.
      if (!hooked && offset * 2 >= source.Size_bytes()) {
        hooked = true;
        control.report(kit::kReasonBurnWriteProgress, total,
                       static_cast<std::int64_t>(offset / 2048));
        if (s_.duringWrite) s_.duringWrite();
        // Cancellation is checked only here, right after the hook, so a hook that cancels stops
        // the write with wrote still false.
        if (control.cancelled()) return kit::Status::Fail(kit::kErrorCancelled, "cancelled");
      }
    }
    control.report(kit::kReasonBurnTrackClosing, total, total);
    control.report(kit::kReasonBurnTrackClosed, total, total);
    s_.wrote = true;
    return kit::Status::Ok();
  }
  kit::Status CloseSession() override {
    s_.calls.push_back("close");
    return s_.failing.count("close") ? Fail("close") : kit::Status::Ok();
  }
  kit::Status Eject() override {
    s_.calls.push_back("eject");
    s_.ejected = true;
    return kit::Status::Ok();
  }

 private:
  DriveScript& s_;
};

}  // namespace

// Both factories capture this object, so it must stay in place while they are installed.
ScriptedKit::ScriptedKit() {
  drive.kind = kit::DriveKind::DvdImage;
  drive.address = {0xF1, 0, 0, 0};
  drive.path = "/scripted/drive";
  drive.vendor = kit::InquiryField("SCRIPTED", 8);
  drive.product = kit::InquiryField("DVD WRITER", 16);
  kit::StartWithDrives({drive});
  kit::SetBackendFactory(
      [this](const kit::DriveDescriptor&, std::unique_ptr<kit::DriveBackend>* backend) {
        // "create" fails only the read side; the burn side's factory does not look at it.
        if (script.failing.count("create")) return Fail("create");
        *backend = std::make_unique<ScriptedReadSide>(script);
        return kit::Status::Ok();
      });
  kit::SetBurnBackendFactory(
      [this](const kit::DriveDescriptor&, std::unique_ptr<kit::BurnBackend>* backend) {
        *backend = std::make_unique<ScriptedBurnSide>(script);
        ++script.burnSidesCreated;
        return kit::Status::Ok();
      });
}

// The factories are cleared first because they refer to this object's script, which is about to
// go.
ScriptedKit::~ScriptedKit() {
  kit::SetBackendFactory({});
  kit::SetBurnBackendFactory({});
  StarBurn_DownShut();
}

}  // namespace burn::test
