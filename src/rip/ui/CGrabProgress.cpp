#include "rip/ui/CGrabProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include <chrono>
#include <thread>

#include "platform/MessageBox.h"
#include "ui_146.h"

namespace rip {

CGrabProgress::CGrabProgress(QWidget* parent)
    : QDialog(parent), m_session(std::make_unique<GrabSession>(this)) {
  Ui::CGrabProgressTemplate ui;
  ui.setupUi(this);
  setWindowTitle("Progress");
  setModal(true);
  m_total = findChild<QProgressBar*>(QStringLiteral("ctl%1").arg(kTotalBar));
  m_track = findChild<QProgressBar*>(QStringLiteral("ctl%1").arg(kTrackBar));
  m_name = findChild<QLabel*>(QStringLiteral("ctl%1").arg(kNameLabel));
  auto* cancel = findChild<QPushButton*>(QStringLiteral("ctl2"));
  // Enter must not press Cancel: no button of this dialog is a default button.
  cancel->setAutoDefault(false);
  cancel->setDefault(false);
  connect(cancel, &QPushButton::clicked, this, &CGrabProgress::OnCancel);
}

// The session's destructor waits for a worker that still runs (it never does here: the dialog
// does not end before its worker) and destroys the grabber once.
CGrabProgress::~CGrabProgress() = default;

int CGrabProgress::DoModal() {
  OnInitDialog();
  return exec() == kIdOk ? kIdOk : kIdCancel;
}

void CGrabProgress::OnInitDialog() {
  for (QProgressBar* bar : {m_total, m_track}) {
    bar->setRange(0, kBarRange);
    bar->setValue(0);
  }
  m_name->setText(QString());
  m_session->devInfo = devInfo;
  m_session->trackCount = trackCount;
  m_session->trackInfo = trackInfo;
  m_session->workingDirectory = workingDirectory;
  // A failed start has shown its error, set the done flag and posted the close request.
  m_session->Start();
}

int CGrabProgress::WaitForWorker() {
  m_waiting = true;
  while (!m_session->WorkerFinished()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  int code = m_session->WaitForWorker();
  m_waiting = false;
  return code;
}

void CGrabProgress::OnCancel() {
  if (m_waiting || m_ended) return;
  if (m_session->Done()) {
    // The worker has finished (or the start failed): collect its exit code.
    int code = WaitForWorker();
    m_ended = true;
    done(code == kGrabAllAttempted ? kIdOk : kIdCancel);
    return;
  }
  if (m_asking) return;
  m_asking = true;
  // The rip goes on while the question is open; if the worker finishes meanwhile its close
  // request ends the dialog with kIdOk inside the question's loop, and the answer still decides.
  bool yes = platform::AskYesNo(kCancelQuestion, this);
  m_asking = false;
  if (!yes) return;
  if (!m_session->WorkerFinished() || !m_ended) {
    m_session->done.store(1, std::memory_order_release);
    StarBurn_CdvdBurnerGrabber_Cancel(m_session->grabber.get());
    WaitForWorker();
  }
  m_ended = true;
  done(kIdCancel);
}

void CGrabProgress::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();  // Enter does nothing
      return;
    case Qt::Key_Escape:
      event->accept();
      OnCancel();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void CGrabProgress::closeEvent(QCloseEvent* event) {
  // The close box: the dialog closes only through the cancel handler.
  event->ignore();
  OnCancel();
}

void CGrabProgress::SetLabel(int control, const std::string& text) {
  if (control != kNameLabel) return;
  QString value = QString::fromStdString(text);
  QMetaObject::invokeMethod(this, [this, value] { m_name->setText(value); }, Qt::QueuedConnection);
}

void CGrabProgress::SetBar(int control, int position) {
  QProgressBar* bar = control == kTotalBar ? m_total : control == kTrackBar ? m_track : nullptr;
  if (!bar) return;
  QMetaObject::invokeMethod(this, [bar, position] { bar->setValue(position); },
                            Qt::QueuedConnection);
}

void CGrabProgress::ShowMessage(const std::string& text) { platform::ShowError(text, this); }

void CGrabProgress::RequestClose() {
  QMetaObject::invokeMethod(this, [this] { OnCancel(); }, Qt::QueuedConnection);
}

}  // namespace rip
