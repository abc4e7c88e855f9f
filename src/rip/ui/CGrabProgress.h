// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rip's progress dialog (template 146, caption "Progress"): runs the rip worker over the
// selected tracks and shows its two bars and the current track's name. Every way of ending it
// (Cancel, Escape, the close box) comes to one cancel handler, and the worker's end, a queued
// event, ends it; Enter does nothing. DoModal ends with kIdOk when the worker went through all
// tracks, else kIdCancel. A rip that silenced sectors (or whose copies differed) ends with a
// summary of the damage before the dialog closes; a clean rip ends without one.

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

class CGrabProgress : public QDialog, public base::WorkerView {
  Q_OBJECT

 public:
  static constexpr int kIdOk = 1;
  static constexpr int kIdCancel = 2;
  static constexpr const char* kCancelQuestion = "Are you sure you want to cancel?";
  // The dialog's controls: the whole rip's bar, the track's bar, the track's name.
  static constexpr int kTotalBar = 1039;
  static constexpr int kTrackBar = 1040;
  static constexpr int kNameLabel = 1041;

  explicit CGrabProgress(QWidget* parent);
  ~CGrabProgress() override;

  // Filled by the caller before DoModal.
  const devices::DeviceEntry* devInfo = nullptr;
  uint32_t trackCount = 0;
  TrackInfo* trackInfo = nullptr;
  std::string workingDirectory;
  kit::GrabOptions read;  // how the tracks are read

  // Starts the rip and runs the dialog modally; kIdOk or kIdCancel.
  int DoModal();

  // The one cancel handler.
  void OnCancel();

  // base::WorkerView, called from the worker's thread: the control updates and the end are
  // queued to the dialog's thread and never wait for it; the message box waits for the user.
  void Log(const std::string&) override {}
  void Progress(const base::WorkerProgress& snapshot) override;
  void Ask(const std::string& text) override;
  void Finished(int exitCode) override;

 protected:
  void reject() override { OnCancel(); }
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnInitDialog();
  // The worker's end, on the dialog's thread.
  void OnWorkerFinished(int exitCode);

  std::unique_ptr<GrabJob> m_rip;  // made at the start, from the fields above
  QProgressBar* m_total = nullptr;
  QProgressBar* m_track = nullptr;
  QLabel* m_name = nullptr;
  QLabel* m_note = nullptr;  // "Retrying damaged sectors at ..." while the reader re-reads
  bool m_asking = false;
  bool m_cancelling = false;  // a confirmed cancel waits for the worker's end
  bool m_ended = false;
};

}  // namespace rip
