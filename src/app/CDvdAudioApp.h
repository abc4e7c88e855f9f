// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object: starts the program and creates its only top-level window.
// Command line: merivox [--cd-image FILE.cue ...] [--dvd-image FILE.iso ...]; each option adds
// an image drive after the optical drives, as in merivox-cli.

#include <QObject>
#include <QStringList>
#include <memory>

#include "kit/StarBurn.h"

namespace app {

class CMainFrame;
class TerminationSignals;

class CDvdAudioApp : public QObject {
  Q_OBJECT

 public:
  CDvdAudioApp();
  ~CDvdAudioApp() override;

  // Reads the image-drive options of arguments (argv without the program name); false with a
  // message in error for anything else.
  static bool ParseArguments(const QStringList& arguments, kit::StartOptions* options,
                             QString* error);

  // Installs the message boxes, creates and shows the frame. False when the frame could not be
  // created; the program then ends.
  bool InitInstance(const kit::StartOptions& options);

  CMainFrame* mainFrame() const { return m_frame.get(); }

  // ID_APP_ABOUT: the About box.
  void OnAppAbout();

 private:
  std::unique_ptr<CMainFrame> m_frame;
  // SIGTERM and SIGHUP close the frame as the user's close does; gone before the frame.
  std::unique_ptr<TerminationSignals> m_signals;
};

}  // namespace app
