// SPDX-License-Identifier: GPL-3.0-or-later
// merivox: the desktop program.

#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/CDvdAudioApp.h"
#include "app/CMainFrame.h"
#include "merivox/Version.h"
#include "platform/ui/CdAudioOutputQt.h"

namespace {

constexpr const char* kUsage =
    "usage: merivox [--cd-image FILE.cue ...] [--dvd-image FILE.iso ...]\n";

}  // namespace

int main(int argc, char* argv[]) {
  // Answered before the windows start, so that they answer without a display too.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "%s\n"
          "Rips audio CDs and takes audio files into the groups of a compilation, and burns\n"
          "it as a DVD-Audio disc or writes its disc image.\n\n"
          "  --cd-image FILE.cue    add a CD image drive reading FILE.cue (repeatable)\n"
          "  --dvd-image FILE.iso   add a DVD image drive writing FILE.iso (repeatable)\n"
          "  --version              the version and licence\n"
          "  -h, --help             this help\n",
          kUsage);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("merivox %s\n%s", merivox::Version(), merivox::LicenceNotice());
      return 0;
    }
  }
  QApplication application(argc, argv);
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  kit::StartOptions options;
  QString error;
  if (!app::CDvdAudioApp::ParseArguments(arguments, &options, &error)) {
    std::fprintf(stderr, "merivox: %s\n%s", qPrintable(error), kUsage);
    return 2;
  }
  // The CD player's preview sound goes to the default audio output (silent without one).
  platform::InstallQtCdAudioOutput();
  app::CDvdAudioApp theApp;
  if (!theApp.InitInstance(options)) return 1;
  return QApplication::exec();
}
