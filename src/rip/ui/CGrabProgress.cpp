// SPDX-License-Identifier: GPL-3.0-or-later
#include "rip/ui/CGrabProgress.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include "platform/MessageBox.h"
#include "rip/RipLog.h"
#include "ui_146.h"

namespace rip {

CGrabProgress::CGrabProgress(QWidget* parent) : QDialog(parent) {
  Ui::CGrabProgressTemplate ui;
  ui.setupUi(this);
  setWindowTitle("Progress");
  setModal(true);
  m_total = findChild<QProgressBar*>(QStringLiteral("ctl%1").arg(kTotalBar));
  m_track = findChild<QProgressBar*>(QStringLiteral("ctl%1").arg(kTrackBar));
  m_name = findChild<QLabel*>(QStringLiteral("ctl%1").arg(kNameLabel));
  // Beside the Cancel button, under the bars: empty unless the reader re-reads.
  m_note = new QLabel(this);
  m_note->setObjectName(QStringLiteral("retryNote"));
  m_note->setGeometry(10, 95, 270, 16);
  auto* cancel = findChild<QPushButton*>(QStringLiteral("ctl2"));
  // Enter must not press Cancel: no button of this dialog is a default button.
  cancel->setAutoDefault(false);
  cancel->setDefault(false);
  connect(cancel, &QPushButton::clicked, this, &CGrabProgress::OnCancel);
}

// The rip's destructor waits for a worker that still runs (it never does here: the dialog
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
  m_note->setText(QString());
  m_rip = std::make_unique<GrabJob>(
      this, GrabRequest{.drive = devInfo,
                        .tracks = {trackInfo, trackInfo != nullptr ? trackCount : 0u},
                        .workingDirectory = workingDirectory,
                        .read = read});
  // A failed start has shown its error and reported the end.
  m_rip->Start();
}

void CGrabProgress::OnWorkerFinished(int exitCode) {
  if (m_ended) return;
  if (m_rip) m_rip->Wait();  // the worker returns right after reporting its end
  m_ended = true;
  // A confirmed cancel ends with kIdCancel, also when the rip had just finished on its own.
  const bool ok = exitCode == kGrabAllAttempted && !m_cancelling;
  if (ok && trackInfo) {
    const std::string summary = DamageSummary({trackInfo, trackCount});
    if (!summary.empty())
      platform::ShowMessageBox({.text = summary, .icon = platform::Icon::Warning, .owner = this});
  }
  done(ok ? kIdOk : kIdCancel);
}

void CGrabProgress::OnCancel() {
  if (m_ended || m_cancelling || m_asking) return;
  m_asking = true;
  // The rip goes on while the question is open; if the worker finishes meanwhile its end closes
  // the dialog with kIdOk inside the question's loop, and the answer still decides.
  const bool yes = platform::AskYesNo(kCancelQuestion, this);
  m_asking = false;
  if (!yes) return;
  if (m_ended) {
    done(kIdCancel);
    return;
  }
  // The dialog ends when the worker reports its end.
  m_cancelling = true;
  if (m_rip) m_rip->Cancel();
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

void CGrabProgress::Progress(const base::WorkerProgress& snapshot) {
  QMetaObject::invokeMethod(
      this,
      [this, name = QString::fromStdString(snapshot.item), total = snapshot.overall,
       track = snapshot.current, note = QString::fromStdString(snapshot.note)] {
        m_name->setText(name);
        m_note->setText(note);
        m_total->setValue(total);
        m_track->setValue(track);
      },
      Qt::QueuedConnection);
}

void CGrabProgress::Ask(const std::string& text) { platform::ShowError(text, this); }

void CGrabProgress::Finished(int exitCode) {
  QMetaObject::invokeMethod(
      this, [this, exitCode] { OnWorkerFinished(exitCode); }, Qt::QueuedConnection);
}

}  // namespace rip
