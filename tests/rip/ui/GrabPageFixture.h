// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A grab page on a real frame-less host: the kit started with CD image drives made by the test,
// a compilation, a working directory, and the frame window as a plain widget that records the
// page-switch messages posted to it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compilation/Compilation.h"
#include "devices/DeviceList.h"
#include "platform/Mci.h"
#include "platform/Mixer.h"
#include "rip/ui/CGrabAudio.h"
#include "support/CueImage.h"
#include "support/ScriptedMessageBoxes.h"

namespace grab_test {

namespace fs = std::filesystem;

class RecordingFrame : public QWidget {
 public:
  std::vector<int> messages;

 protected:
  bool event(QEvent* e) override {
    if (e->type() >= QEvent::User) {
      messages.push_back(static_cast<int>(e->type()));
      return true;
    }
    return QWidget::event(e);
  }
};

class Host : public pages::PageHost {
 public:
  RecordingFrame frame;
  compilation::Compilation compilation;
  devices::DeviceList drives;
  int selected = 0;
  std::string workDir;
  QRect area{0, 30, 622, 400};

  QWidget* FrameWindow() override { return &frame; }
  QRect GetPageArea() const override { return area; }
  int FrameClientWidth() const override { return area.width(); }
  compilation::Compilation& GetCompilation() override { return compilation; }
  std::string WorkingDirectoryPath() const override { return workDir; }
  devices::DeviceEntry GetSelectedDrive() const {
    return devices::GetSelectedDrive(drives, selected);
  }
};

class GrabPageTest : public ::testing::Test {
 protected:
  void TearDown() override {
    page_.reset();
    host_.reset();
    devices::ShutDownKit();
    platform::SetMciClock(nullptr);
    platform::SetMciSoundOutputProbe(nullptr);
    platform::mixer::InstallLayout(platform::mixer::DefaultLayout());
    fs::remove_all(dir_);
  }

  // Starts the kit with one CD image drive per disc and opens the page on the first.
  void Open(const std::vector<std::vector<cue_image::Track>>& discs) {
    dir_ = fs::temp_directory_path() /
           ("grab-page-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    kit::StartOptions options;
    options.sysfsRoot = "";
    for (size_t d = 0; d < discs.size(); ++d)
      options.cdImages.push_back(cue_image::Write(dir_, "disc" + std::to_string(d), discs[d]));
    host_ = std::make_unique<Host>();
    host_->workDir = (dir_ / "work").string();
    fs::create_directories(host_->workDir);
    ASSERT_EQ(devices::DiscoverDrives(options, &host_->drives), devices::Discovery::Ok);
    platform::SetMciClock([this] { return now_ms_; });
    platform::SetMciSoundOutputProbe([this] { return sound_; });
    platform::SetMciImageTrayClose_ms(600);
    Host* host = host_.get();
    page_ = std::make_unique<rip::CGrabAudio>(
        *host, [host] { return host->GetSelectedDrive(); }, &host->frame);
  }

  template <typename T = QWidget>
  T* Control(int id) {
    return page_->findChild<T*>(QStringLiteral("ctl%1").arg(id));
  }

  fs::path dir_;
  int64_t now_ms_ = 5'000'000;
  bool sound_ = true;  // whether the machine has an audio output device
  ScriptedMessageBoxes boxes_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<rip::CGrabAudio> page_;
};

}  // namespace grab_test
