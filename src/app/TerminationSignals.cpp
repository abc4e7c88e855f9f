// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cerrno>

namespace app {

namespace {

// The write end of the pipe of the one TerminationSignals object alive, for the handler.
volatile std::sig_atomic_t g_writeEnd = -1;

void OnTerminationSignal(int) {
  const int saved = errno;
  const int fd = g_writeEnd;
  if (fd >= 0) (void)!::write(fd, "t", 1);
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals() {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::OnSignalled);
  g_writeEnd = pipe_[1];
  struct sigaction action {};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &previousTerm_);
  sigaction(SIGHUP, &action, &previousHangUp_);
}

TerminationSignals::~TerminationSignals() {
  if (pipe_[0] < 0) return;
  sigaction(SIGTERM, &previousTerm_, nullptr);
  sigaction(SIGHUP, &previousHangUp_, nullptr);
  g_writeEnd = -1;
  notifier_.reset();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void TerminationSignals::SetWindow(QWidget* window) {
  window_ = window;
  if (pending_ && window_)
    QMetaObject::invokeMethod(window_, &QWidget::close, Qt::QueuedConnection);
  pending_ = false;
}

void TerminationSignals::OnSignalled() {
  char bytes[64];
  while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
  }
  Terminate();
}

void TerminationSignals::Terminate() {
  // An open message box (the start-up's "Not find devices", a question) runs an event loop of its
  // own that would hold the close back until someone answers it: it is answered as its Escape
  // key would, and the close comes once its caller has gone on. Other dialogs (a rip's progress)
  // stay: the frame's own close decides about the work they show.
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
    if (QAbstractButton* escape = box->escapeButton())
      escape->click();
    else
      box->reject();
    QTimer::singleShot(kRetry, this, &TerminationSignals::Terminate);
    return;
  }
  // The frame's own close decides: it refuses while the burn page is shown or a rip runs.
  if (window_)
    window_->close();
  else
    pending_ = true;
}

}  // namespace app
