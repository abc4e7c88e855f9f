// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About box (dialog 100): the program's name, its picture, the version line read from the
// program file's own version block, a one-line description and three links.

#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <memory>
#include <string>

#include "controls/CLinkLabel.h"

namespace Ui {
class CAboutBoxTemplate;
}

class CAboutBox : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 100;
  static constexpr int kPictureId = 155;
  // Drawn as the dialog's background where the picture has it.
  static constexpr QRgb kTransparentColor = qRgb(105, 97, 199);
  static constexpr const char* kWebAddress = "merivox.example";
  static constexpr const char* kMailAddress = "ask@merivox.example";
  static constexpr const char* kForumAddress = "bbs.merivox.example";

  // With no parent the box belongs to the active window, as a dialog without owner belongs to
  // the main window. `programFile` is the file whose version block is shown; empty means the
  // running program.
  explicit CAboutBox(QWidget* parent = nullptr, std::string programFile = {});
  ~CAboutBox() override;

  // The version line "major.minor.release.build (x86) - comments" of a program file; `suffix`
  // (a git build's "~git20261218223000.abc1234") follows the four numbers.
  static QString VersionLine(const std::string& programFile, const std::string& suffix = {});
  // The copyright line, naming the licence.
  static constexpr const char* kCopyrightLine =
      "\u00a9 2026\u20132027 The Merivox developers, GPL-3.0-or-later";

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void DoDataExchange();
  bool OnInitDialog();
  void OnCtlColor();

  std::unique_ptr<Ui::CAboutBoxTemplate> m_ui;
  std::string m_programFile;
  QPixmap m_picture;
  CLinkLabel m_webLink;
  CLinkLabel m_mailLink;
  CLinkLabel m_forumLink;
  QFont m_textFont;
  QFont m_titleFont;
};
