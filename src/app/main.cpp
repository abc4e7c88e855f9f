// SPDX-License-Identifier: GPL-3.0-or-later
// merivox: the desktop program.

#include <QApplication>
#include <cstdio>

#include "app/CDvdAudioApp.h"
#include "app/CMainFrame.h"
#include "platform/ui/CdAudioOutputQt.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  kit::StartOptions options;
  QString error;
  if (!app::CDvdAudioApp::ParseArguments(arguments, &options, &error)) {
    std::fprintf(
        stderr,
        "merivox: %s\nusage: merivox [--cd-image FILE.cue ...] [--dvd-image FILE.iso ...]\n",
        qPrintable(error));
    return 2;
  }
  // The CD player's preview sound goes to the default audio output (silent without one).
  platform::InstallQtCdAudioOutput();
  app::CDvdAudioApp theApp;
  if (!theApp.InitInstance(options)) return 1;
  return QApplication::exec();
}
