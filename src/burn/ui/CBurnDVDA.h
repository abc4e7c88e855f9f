// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The burn page: the page the frame shows while a disc is made. It starts the burn worker as
// soon as it opens, shows the worker's steps as a timed event log and its progress in a bar,
// and its Close button either closes the page once the worker has ended or asks whether to
// abort the burn and, on Yes, stops the worker. The page closes when the worker reports its end
// (or, stopped, when it has not ended within kWorkerWait_ms).
//
// The worker never reaches the page directly: it talks to a bridge that outlives the page, so a
// worker that is still finishing after the page has gone only finds a closed door. Its log rows,
// bar positions and end travel as queued calls that never block; only its message boxes wait.

#include <QIcon>
#include <QLabel>
#include <QTimer>
#include <atomic>
#include <memory>
#include <string>

#include "base/WorkerThread.h"
#include "pages/CPage.h"
#include "pages/PageHost.h"

class QProgressBar;
class QTreeWidget;
namespace Ui {
class Dialog149;
}

namespace burn {

struct BurnSession;

inline constexpr const char* kAbortQuestion = "Do you want to abort the burn process?";
inline constexpr const char* kCreateThreadError = "ERROR::CreateThread";
// How long Close waits for the worker to end before it leaves it to finish on its own.
inline constexpr int kWorkerWait_ms = 20000;

// Asked before writing when the compilation holds tracks whose rip silenced sectors.
inline constexpr const char* kDamagedTracksQuestion =
    "Some tracks of the compilation could not be read exactly when they were ripped: their "
    "unreadable sectors are silence (the tracks are marked in the compilation). Burn them "
    "anyway?";

class CBurnDVDA : public pages::CPage {
  Q_OBJECT

 public:
  // Builds the page from dialog 149 as a child of the frame and starts the worker.
  CBurnDVDA(pages::PageHost& host, QWidget* parent);
  ~CBurnDVDA() override;

  // A timed row of the event log (the local time as hh:mm:ss); nothing once m_finished is set.
  void AddLogEvent(const std::string& text);
  // The Close button (command 1034).
  void OnClose();
  void LayoutControls() override;

  bool finished() const;
  bool workerRunning() const;
  QTreeWidget* eventLog() const { return m_log; }
  // The plain line that asks for a disc while the burn waits for one (hidden otherwise).
  QLabel* discPrompt() const { return m_prompt; }
  QProgressBar* progressBar() const { return m_bar; }

  // Workers that Close stopped waiting for and that are still finishing on their own. The frame
  // does not close while one still runs: it still reads the compilation and writes into the
  // working directory.
  static int WorkersStillFinishing();

  // How long Close waits for the worker (kWorkerWait_ms; tests shorten it).
  static void SetWorkerWaitForTests(int ms);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend struct BurnSession;
  void OnInitDialog();
  void StartWorker();
  void AppendLogRow(const std::string& text);
  // Shows or hides the disc prompt after what the worker waits for.
  void UpdateDiscPrompt();
  // Closes the page once the worker has reported its end; one that does not end within the
  // wait is left to finish on its own.
  void CloseWhenWorkerEnds();
  // The worker's end, on the page's thread.
  void OnWorkerFinished();
  void OnWaitExpired();
  void PostCloseBurnPage();

  pages::PageHost& m_host;
  std::unique_ptr<Ui::Dialog149> m_ui;
  QTreeWidget* m_log = nullptr;
  QLabel* m_prompt = nullptr;
  QProgressBar* m_bar = nullptr;
  QIcon m_imageList;                       // icon 133, 16 x 16
  std::shared_ptr<BurnSession> m_session;  // m_params, m_finished and the bridge to the worker
  std::unique_ptr<base::WorkerThread> m_thread;
  QTimer m_wait;  // the wait for a stopped worker
  bool m_questionOpen = false;
  bool m_closePosted = false;
};

}  // namespace burn
