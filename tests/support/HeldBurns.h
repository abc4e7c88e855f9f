// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// While an object of HeldBurns lives, every burn the kit starts waits at its first look at the
// drive's tray until Release() (or the object's end), so that a test can act on the burn page
// while its worker is known to be running: a burn of small files ends within milliseconds.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "kit/BurnBackend.h"

namespace testing_support {

class HeldBurns {
 public:
  HeldBurns() {
    kit::SetBurnBackendFactory(
        [gate = gate_](const kit::DriveDescriptor& d, std::unique_ptr<kit::BurnBackend>* backend) {
          std::unique_ptr<kit::BurnBackend> inner;
          kit::Status status = kit::CreateLibburnBackend(d, &inner);
          if (status.ok()) *backend = std::make_unique<HeldBackend>(std::move(inner), gate);
          return status;
        });
  }
  ~HeldBurns() {
    Release();
    kit::SetBurnBackendFactory({});
  }
  HeldBurns(const HeldBurns&) = delete;
  HeldBurns& operator=(const HeldBurns&) = delete;

  // Lets every held burn (and every later one) go on.
  void Release() {
    {
      std::lock_guard lock(gate_->mutex);
      gate_->open = true;
    }
    gate_->changed.notify_all();
  }
  // Holds the next burns again.
  void Hold() {
    std::lock_guard lock(gate_->mutex);
    gate_->open = false;
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void Wait() {
      std::unique_lock lock(mutex);
      changed.wait(lock, [this] { return open; });
    }
  };

  class HeldBackend : public kit::BurnBackend {
   public:
    HeldBackend(std::unique_ptr<kit::BurnBackend> inner, std::shared_ptr<Gate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    kit::Status GetMediaTrayStatus(bool* mediaPresent, bool* trayOpen) override {
      if (!passed_) {
        gate_->Wait();
        passed_ = true;
      }
      return inner_->GetMediaTrayStatus(mediaPresent, trayOpen);
    }
    kit::Status LockMedium(bool prevent) override { return inner_->LockMedium(prevent); }
    kit::Status SetUnderrunProtection(bool on) override {
      return inner_->SetUnderrunProtection(on);
    }
    kit::Status GetDiscInformation(kit::DiscInformation* info) override {
      return inner_->GetDiscInformation(info);
    }
    kit::Status GetProfile(std::uint16_t* profile) override { return inner_->GetProfile(profile); }
    kit::Status GetTrackInformation(std::uint32_t track, kit::TrackInformation* info) override {
      return inner_->GetTrackInformation(track, info);
    }
    kit::Status Blank(bool minimal, const kit::BurnControl& control) override {
      return inner_->Blank(minimal, control);
    }
    kit::Status SendOpc() override { return inner_->SendOpc(); }
    kit::Status WriteTrack(kit::TrackSource& source, const kit::WriteParameters& parameters,
                           const kit::BurnControl& control) override {
      return inner_->WriteTrack(source, parameters, control);
    }
    kit::Status CloseSession() override { return inner_->CloseSession(); }
    kit::Status Eject() override { return inner_->Eject(); }

   private:
    std::unique_ptr<kit::BurnBackend> inner_;
    std::shared_ptr<Gate> gate_;
    bool passed_ = false;
  };

  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

}  // namespace testing_support
