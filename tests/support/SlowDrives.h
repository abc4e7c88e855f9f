// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// While an object of SlowDrives lives, every drive object the kit makes reads its audio slowly
// (a pause before each chunk), so that a test or a picture can act while a rip still runs.

#include <chrono>
#include <memory>
#include <thread>

#include "kit/DriveBackend.h"
#include "kit/Kit.h"

namespace testing_support {

// Slows audio reads by wrapping the kit's own objects in layers that forward each call. SlowDrives
// installs a backend factory that puts a SlowBackend around the default backend; that one in turn
// puts a SlowReader around each audio reader it opens, and the pause happens there. Status and
// table-of-contents calls pass through at full speed.
class SlowReader : public kit::AudioReader {
 public:
  explicit SlowReader(std::unique_ptr<kit::AudioReader> inner) : inner_(std::move(inner)) {}
  kit::Status Read(std::uint8_t* out, std::uint32_t count) override {
    // The pause is per call, whatever the count: 25 reads add at least one second.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    return inner_->Read(out, count);
  }

 private:
  std::unique_ptr<kit::AudioReader> inner_;
};

class SlowBackend : public kit::DriveBackend {
 public:
  explicit SlowBackend(std::unique_ptr<kit::DriveBackend> inner) : inner_(std::move(inner)) {}
  kit::Status TestUnitReady() override { return inner_->TestUnitReady(); }
  kit::Status SetSpeeds(std::uint32_t r, std::uint32_t w) override {
    return inner_->SetSpeeds(r, w);
  }
  kit::Status ReadToc(bool fast, kit::TocInformation* toc) override {
    return inner_->ReadToc(fast, toc);
  }
  kit::Status OpenAudioReader(std::uint32_t first, std::uint32_t last,
                              const kit::AudioReadOptions& o,
                              std::unique_ptr<kit::AudioReader>* reader) override {
    std::unique_ptr<kit::AudioReader> inner;
    kit::Status status = inner_->OpenAudioReader(first, last, o, &inner);
    // Wrapped only on success; after a failure *reader is left as the caller had it.
    if (status.ok()) *reader = std::make_unique<SlowReader>(std::move(inner));
    return status;
  }

 private:
  std::unique_ptr<kit::DriveBackend> inner_;
};

// Lifetimes must not overlap, since the destructor sets a null factory rather than the previous
// one. Backends already made own their inner objects and stay slow afterwards.
struct SlowDrives {
  SlowDrives() {
    kit::SetBackendFactory(
        [](const kit::DriveDescriptor& d, std::unique_ptr<kit::DriveBackend>* backend) {
          std::unique_ptr<kit::DriveBackend> inner;
          kit::Status status = kit::CreateDefaultBackend(d, &inner);
          if (status.ok()) *backend = std::make_unique<SlowBackend>(std::move(inner));
          return status;
        });
  }
  ~SlowDrives() { kit::SetBackendFactory(nullptr); }
  SlowDrives(const SlowDrives&) = delete;
  SlowDrives& operator=(const SlowDrives&) = delete;
};

}  // namespace testing_support
