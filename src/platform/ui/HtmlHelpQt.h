// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our stand-in for the HTML Help viewer: a window that shows a compiled help file (.chm), its
// table of contents on the left and the chosen page on the right.

#include <QRect>
#include <QString>
#include <QTextBrowser>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ChmArchive.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace platform {

inline constexpr unsigned kHelpDisplayToc = 0x0001;  // HH_DISPLAY_TOC
inline constexpr unsigned kHelpCloseAll = 0x0012;    // HH_CLOSE_ALL

// Carries out a help command on `file`; kHelpDisplayToc shows the viewer with its table of
// contents, kHelpCloseAll closes every viewer (`file` unused). The viewer of a file is reused
// while it is open. Returns the viewer window, or null when the command is unknown, closes
// windows, or the file cannot be opened (the viewer then tells the user, as the system's viewer
// did). `owner` null means the desktop: a window of its own.
QWidget* HtmlHelp(QWidget* owner, const std::string& file, unsigned command, uintptr_t data);

// Where the viewer opens: its preferred size (800 x 560) cut to what the screen's available
// area holds with room for the window frame, centred on the window the user works in (or on the
// screen when there is none) and moved wholly into the available area.
QRect HelpViewerGeometry(const QRect& available, const QRect& nearWindow);

// Pages of a help file for QTextBrowser: links inside the file have the scheme "chm".
class HelpBrowserQt : public QTextBrowser {
  Q_OBJECT

 public:
  HelpBrowserQt(const ChmArchive& archive, QWidget* parent);
  QVariant loadResource(int type, const QUrl& name) override;
  static QUrl PageUrl(const std::string& local);

 private:
  const ChmArchive& m_archive;
};

class HelpViewerQt : public QWidget {
  Q_OBJECT

 public:
  HelpViewerQt(std::unique_ptr<ChmArchive> archive, QString file, QWidget* owner);
  ~HelpViewerQt() override;

  const QString& File() const { return m_file; }
  QTreeWidget* Contents() const { return m_contents; }
  HelpBrowserQt* Page() const { return m_page; }
  void ShowTopic(const std::string& local);

 private:
  void AddTopics(QTreeWidgetItem* parent, const std::vector<HelpTopic>& topics);
  void OnLinkClicked(const QUrl& url);

  std::unique_ptr<ChmArchive> m_archive;
  QString m_file;
  QTreeWidget* m_contents = nullptr;
  HelpBrowserQt* m_page = nullptr;
};

}  // namespace platform
