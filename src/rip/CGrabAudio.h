#pragma once
// The grab page (template 136): the track list of the CD in the selected drive with a summary of
// the selection, a small CD player with position and volume, and GO, which rips the selected
// tracks with the progress dialog and appends them to the compilation as a new group.

#include <QRect>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "devices/DeviceEntry.h"
#include "rip/TrackInfo.h"

class QAbstractButton;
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

// What the grab page needs of the main frame.
class GrabPageHost {
 public:
  virtual ~GrabPageHost() = default;
  // The frame window: the page's parent and the receiver of the page-switch messages.
  virtual QWidget* FrameWindow() = 0;
  // The rectangle the page fills, in frame client coordinates.
  virtual QRect GetPageArea() const = 0;
  // The width of the frame's client area (the page's etched line spans it).
  virtual int FrameClientWidth() const = 0;
  virtual compilation::Compilation& GetCompilation() = 0;
  virtual std::string WorkingDirectoryPath() const = 0;
  // A copy of the selected drive's entry; std::invalid_argument when nothing is selected.
  virtual devices::DeviceEntry GetSelectedDrive() const = 0;
};

// The frame's page-switch message that closes this page.
inline constexpr int kCloseGrabPageMessage = 0x402;

class CGrabAudio : public QWidget {
  Q_OBJECT

 public:
  // Builds the page from its template as a child of parent and starts it (reads the disc).
  CGrabAudio(GrabPageHost* host, QWidget* parent);
  ~CGrabAudio() override;

  // Fills the frame's page area, moving and stretching the controls by the size change.
  void LayoutControls();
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
  int currentIndex() const { return m_currentIndex; }
  int timerId() const { return m_timer; }
  CCdPlayer* player() const { return m_player.get(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  template <typename T = QWidget>
  T* Control(int id) const;
  void OnInitDialog();
  bool Playing();
  void StopTimer();

  GrabPageHost* m_host;
  bool m_ripping = false;
  // Fields of the page, in the order the page's record keeps them.
  uint32_t m_selectedCount = 0;
  std::vector<TrackInfo> m_tracks;
  kit::Device* m_grabber = nullptr;
  std::unique_ptr<CCdPlayer> m_player;
  int m_currentIndex = 0;
  int m_timer = 0;
  std::unique_ptr<CdVolume> m_volume;
  std::vector<std::unique_ptr<controls::CIconButton>> m_buttons;

  QTreeWidget* m_list = nullptr;
  QSlider* m_positionSlider = nullptr;
  QProgressBar* m_positionBar = nullptr;
  QSlider* m_volumeSlider = nullptr;
  QLabel* m_status = nullptr;
};

}  // namespace rip
