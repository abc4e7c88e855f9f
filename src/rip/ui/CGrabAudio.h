// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The grab page (template 136): the track list of the CD in the selected drive with a summary of
// the selection, a small CD player with position and volume, and GO, which rips the selected
// tracks with the progress dialog and appends them to the compilation as a new group.

#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/DeviceEntry.h"
#include "kit/DriveHandle.h"
#include "pages/CPage.h"
#include "pages/PageHost.h"
#include "rip/RipLog.h"
#include "rip/TrackInfo.h"

class QAbstractButton;
class QCheckBox;
class QSpinBox;
class QLabel;
class QProgressBar;
class QSlider;
class QTreeWidget;

namespace compilation {
class Compilation;
}
namespace controls {
class CIconButton;
}
namespace kit {
class Device;
}

namespace rip {

class CCdPlayer;
class CdVolume;

// The frame's drive selector: a copy of the selected drive's entry; std::invalid_argument when
// nothing is selected.
using SelectedDriveFunction = std::function<devices::DeviceEntry()>;

// The player's status text, once, when the CD plays on a machine without an audio output.
inline constexpr const char* kNoSoundHint = "No audio output device: playing without sound";

class CGrabAudio : public pages::CPage {
  Q_OBJECT

 public:
  // Builds the page from its template as a child of parent and starts it (reads the disc).
  CGrabAudio(pages::PageHost& host, SelectedDriveFunction selectedDrive, QWidget* parent);
  ~CGrabAudio() override;

  // Fills the frame's page area, moving and stretching the controls by the size change.
  void LayoutControls() override;
  // Reads the table of contents of the selected drive into the list (also the frame's
  // reaction to a change of the drive selector).
  void ReadToc();
  void UpdateSummary();
  void UpdatePosition();

  // True while GO's progress dialog runs: the frame must not free the page then.
  bool IsRipping() const { return m_ripping; }

  // Handlers of the page's buttons.
  void OnRefresh() { ReadToc(); }
  void OnSelectAll();
  void OnGo();
  void OnClose();
  void OnPlay();
  void OnStop();
  void OnPrev();
  void OnNext();
  void OnBack();
  void OnForw();
  void OnOpen();
  void OnPositionAction(int action);
  void OnVolumeChanged(int value);

  const std::vector<TrackInfo>& tracks() const { return m_tracks; }
  QCheckBox* readTwice() const { return m_readTwice; }
  QSpinBox* readOffset() const { return m_readOffset; }
  int currentIndex() const { return m_currentIndex; }
  int timerId() const { return m_timer; }
  CCdPlayer* player() const { return m_player.get(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  template <typename T = QWidget>
  T* Control(int id) const;
  void OnInitDialog();
  void SetUpTrackList();
  void SetUpPlayerButtons();
  void SetUpSliders();
  bool Playing();
  void StopTimer();

  static constexpr int kNameColumn = 5;
  // "Read every track twice" (off at first) and the drive's read offset correction (remembered
  // for the drive's model), under the track list.
  QCheckBox* m_readTwice = nullptr;
  QLabel* m_offsetLabel = nullptr;
  QSpinBox* m_readOffset = nullptr;
  void SetUpReadOptions();
  pages::PageHost& m_host;
  SelectedDriveFunction m_selectedDrive;
  bool m_ripping = false;
  // Fields of the page, in the order the page's record keeps them.
  uint32_t m_selectedCount = 0;
  std::vector<TrackInfo> m_tracks;
  kit::DriveHandle m_grabber;
  // The disc and drive as the rip log tells of them, read with the table of contents.
  RipFacts m_facts;
  std::unique_ptr<CCdPlayer> m_player;
  int m_currentIndex = 0;
  int m_timer = 0;
  // The no-sound hint: given at most once per page, shown for kSoundHint_ticks timer ticks.
  static constexpr int kSoundHint_ticks = 6;
  bool m_soundHintGiven = false;
  int m_soundHint_ticks = 0;
  std::unique_ptr<CdVolume> m_volume;
  std::vector<std::unique_ptr<controls::CIconButton>> m_buttons;

  QTreeWidget* m_list = nullptr;
  QSlider* m_positionSlider = nullptr;
  QProgressBar* m_positionBar = nullptr;
  QSlider* m_volumeSlider = nullptr;
  QLabel* m_status = nullptr;
};

}  // namespace rip
