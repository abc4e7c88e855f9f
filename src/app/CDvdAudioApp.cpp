// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CDvdAudioApp.h"

#include <QApplication>

#include "app/CMainFrame.h"
#include "app/TerminationSignals.h"
#include "platform/MessageBox.h"
#include "platform/ui/QtMessageBox.h"

namespace app {

CDvdAudioApp::CDvdAudioApp() = default;

CDvdAudioApp::~CDvdAudioApp() = default;

bool CDvdAudioApp::ParseArguments(const QStringList& arguments, kit::StartOptions* options,
                                  QString* error) {
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    const bool cd = a == QLatin1String("--cd-image");
    const bool dvd = a == QLatin1String("--dvd-image");
    if (!cd && !dvd) {
      *error = QStringLiteral("unknown argument: %1").arg(a);
      return false;
    }
    if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
      *error = QStringLiteral("%1 needs a file name").arg(a);
      return false;
    }
    const std::string file = arguments[++i].toStdString();
    (cd ? options->cdImages : options->dvdImages).push_back(file);
  }
  return true;
}

bool CDvdAudioApp::InitInstance(const kit::StartOptions& options) {
  platform::InstallQtMessageBoxHandler();
  // The organisation name stands where the registry root would; no setting is ever written.
  QCoreApplication::setOrganizationName(QStringLiteral("Tarnwell"));
  QCoreApplication::setApplicationName(QString::fromLatin1(platform::kAppTitle));
  // Ties the windows to the installed menu entry (its icon and name in the desktop's task list).
  QGuiApplication::setDesktopFileName(QStringLiteral("example.merivox.Merivox"));

  // Before the frame makes its working directory: from then on a SIGTERM or SIGHUP must end the
  // program through the frame's close, which removes the directory.
  m_signals = std::make_unique<TerminationSignals>();
  m_frame = std::make_unique<CMainFrame>(options);
  if (!m_frame->LoadFrame()) {
    m_frame.reset();
    return false;
  }
  m_frame->setWindowTitle(QString::fromLatin1(platform::kAppTitle));
  m_frame->resize(760, 620);
  m_frame->show();
  m_signals->SetWindow(m_frame.get());
  return true;
}

void CDvdAudioApp::OnAppAbout() {
  if (m_frame) m_frame->OnAbout();
}

}  // namespace app
