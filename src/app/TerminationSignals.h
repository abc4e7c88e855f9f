// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGTERM and SIGHUP (a logout, a service manager, kill) close any open message box and ask the
// frame to close exactly as the user's close does: allowed, the pages go and the working directory
// with them; while a rip or a burn runs the frame refuses the close and the signal changes nothing.
// The handler only writes a byte into a pipe; the close itself runs on the UI thread, from the
// event loop.

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <memory>

namespace app {

class TerminationSignals : public QObject {
 public:
  // Handlers in place for the life of the object, from before the window (and its working
  // directory) exists; a signal that comes before SetWindow closes the window once it is set.
  TerminationSignals();
  void SetWindow(QWidget* window);
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  void OnSignalled();
  // Closes the open message box, if any, and tries again shortly; else closes the frame.
  void Terminate();
  static constexpr int kRetry = 50;  // milliseconds

  QPointer<QWidget> window_;
  bool pending_ = false;  // signalled before there was a window
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previousTerm_ {
  }, previousHangUp_{};
};

}  // namespace app
