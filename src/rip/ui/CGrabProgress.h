#pragma once
// The rip's progress dialog (template 146, caption "Progress"): runs the rip worker over the
// selected tracks and shows its two bars and the current track's name. Every way of ending it
// (Cancel, Escape, the close box, the worker's close request) comes to one cancel handler; Enter
// does nothing. DoModal ends with kIdOk when the worker went through all tracks, else kIdCancel.

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "devices/DeviceEntry.h"
#include "rip/GrabThread.h"
#include "rip/TrackInfo.h"

class QLabel;
class QProgressBar;

namespace rip {

class CGrabProgress : public QDialog, public GrabProgressView {
  Q_OBJECT

 public:
  static constexpr int kIdOk = 1;
  static constexpr int kIdCancel = 2;
  static constexpr const char* kCancelQuestion = "Are you sure you want to cancel?";

  explicit CGrabProgress(QWidget* parent);
  ~CGrabProgress() override;

  // Filled by the caller before DoModal.
  const devices::DeviceEntry* devInfo = nullptr;
  uint32_t trackCount = 0;
  TrackInfo* trackInfo = nullptr;
  std::string workingDirectory;

  // Starts the rip and runs the dialog modally; kIdOk or kIdCancel.
  int DoModal();

  // The one cancel handler.
  void OnCancel();

  // GrabProgressView, called from the worker's thread: the control updates are queued to the
  // dialog's thread and never wait for it; the message box waits for the user.
  void SetLabel(int control, const std::string& text) override;
  void SetBar(int control, int position) override;
  void ShowMessage(const std::string& text) override;
  void RequestClose() override;

  GrabSession& session() { return *m_session; }

 protected:
  void reject() override { OnCancel(); }
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnInitDialog();
  // Waits for the worker to end while the dialog's updates keep flowing; its exit code.
  int WaitForWorker();

  std::unique_ptr<GrabSession> m_session;
  QProgressBar* m_total = nullptr;
  QProgressBar* m_track = nullptr;
  QLabel* m_name = nullptr;
  bool m_asking = false;
  bool m_waiting = false;
  bool m_ended = false;
};

}  // namespace rip
