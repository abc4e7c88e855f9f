// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/HtmlHelpQt.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/ui/ShellExecuteQt.h"

namespace platform {
namespace {

constexpr const char* kScheme = "chm";
// The item data role under which each contents entry keeps its page's path inside the archive.
constexpr int kLocalRole = Qt::UserRole + 1;

// Open viewers by the file string HtmlHelp was given. A QPointer turns null when its window is
// destroyed, so a found entry still needs a null check.
std::map<QString, QPointer<HelpViewerQt>>& OpenViewers() {
  static std::map<QString, QPointer<HelpViewerQt>> viewers;
  return viewers;
}

}  // namespace

HelpBrowserQt::HelpBrowserQt(const ChmArchive& archive, QWidget* parent)
    : QTextBrowser(parent), m_archive(archive) {
  // With this off, a click only emits anchorClicked and the viewer decides where the link goes.
  setOpenLinks(false);
}

QUrl HelpBrowserQt::PageUrl(const std::string& local) {
  QUrl url;
  url.setScheme(kScheme);
  // The leading slash makes the path absolute, so relative links resolve against it: "a/b.htm"
  // becomes "chm:/a/b.htm".
  url.setPath(QLatin1Char('/') + QString::fromStdString(local));
  return url;
}

QVariant HelpBrowserQt::loadResource(int type, const QUrl& name) {
  // Only the archive is read: a page's reference with another scheme gets an empty resource.
  if (name.scheme() != QLatin1String(kScheme)) return {};
  // path() leaves out the fragment, so "chm:/a.htm#part" reads "/a.htm".
  const std::optional<std::string> data = m_archive.Read(name.path().toStdString());
  if (!data) return {};
  const QByteArray bytes(data->data(), static_cast<qsizetype>(data->size()));
  // Pages and style sheets are handed over as text decoded from UTF-8; other resources, such as
  // images, stay raw bytes.
  if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource) {
    return QString::fromUtf8(bytes);
  }
  return bytes;
}

QRect HelpViewerGeometry(const QRect& available, const QRect& nearWindow) {
  // Room for the window manager's frame and title bar around the client area.
  constexpr int kFrameSide = 8, kFrameTop = 32;
  // On a 640 x 480 area the frame allowance leaves 624 x 440; on 1920 x 1080 the preferred 800 x
  // 560 fits. The lower bound of 1 keeps the size positive on a tiny area.
  const int width = std::max(1, std::min(800, available.width() - 2 * kFrameSide));
  const int height = std::max(1, std::min(560, available.height() - kFrameTop - kFrameSide));
  const QPoint centre = nearWindow.isValid() ? nearWindow.center() : available.center();
  QRect placed(0, 0, width, height);
  placed.moveCenter(centre);
  // QRect's right() is the last pixel inside, hence the + 1: on a 1920 wide area an 800 wide
  // window may start from 8 to 1112. The inner max keeps the upper bound from falling below the
  // lower one, which std::clamp does not allow.
  const int left = std::clamp(
      placed.left(), available.left() + kFrameSide,
      std::max(available.left() + kFrameSide, available.right() - kFrameSide - width + 1));
  const int top = std::clamp(
      placed.top(), available.top() + kFrameTop,
      std::max(available.top() + kFrameTop, available.bottom() - kFrameSide - height + 1));
  placed.moveTopLeft(QPoint(left, top));
  return placed;
}

HelpViewerQt::HelpViewerQt(std::unique_ptr<ChmArchive> archive, QString file, QWidget* owner)
    : QWidget(owner, Qt::Window), m_archive(std::move(archive)), m_file(std::move(file)) {
  // Closing destroys the window, so pointers to it, including the one HtmlHelp returned, must not
  // be used afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  const QString title = QString::fromStdString(m_archive->Title());
  setWindowTitle(title.isEmpty() ? QFileInfo(m_file).fileName() : title);

  auto* splitter = new QSplitter(this);
  m_contents = new QTreeWidget(splitter);
  m_contents->setHeaderHidden(true);
  m_contents->setObjectName("contents");
  m_page = new HelpBrowserQt(*m_archive, splitter);
  m_page->setObjectName("page");
  // Only the page pane has a stretch factor, so it takes the extra width when the window grows.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 560});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
  // Placed explicitly: left to itself the window can open partly off the screen.
  QWidget* near = owner ? owner->window() : QApplication::activeWindow();
  QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
  // Without a window nearby the empty rectangle is invalid, which makes HelpViewerGeometry centre
  // on the screen.
  setGeometry(HelpViewerGeometry(available, near ? near->frameGeometry() : QRect()));

  const std::vector<HelpTopic> topics = m_archive->Contents();
  AddTopics(nullptr, topics);
  m_contents->expandAll();
  // Connected after the tree is filled, so building it loads no page. The item is null when the
  // tree loses its current entry.
  connect(m_contents, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item) ShowTopic(item->data(0, kLocalRole).toString().toStdString());
  });
  connect(m_page, &QTextBrowser::anchorClicked, this, &HelpViewerQt::OnLinkClicked);

  std::string first = m_archive->DefaultTopic();
  if (first.empty() && !topics.empty()) first = topics.front().local;
  // Selecting the first entry loads its page through the connection above, so the start topic has
  // to be shown after it. In the other order the first entry's page would replace the archive's
  // default topic.
  if (m_contents->topLevelItemCount() > 0) m_contents->setCurrentItem(m_contents->topLevelItem(0));
  if (!first.empty()) ShowTopic(first);
}

// m_file must stay the exact key HtmlHelp stored the viewer under, or the entry would be left
// behind.
HelpViewerQt::~HelpViewerQt() { OpenViewers().erase(m_file); }

// Adds the topics depth first, in the order given; a null parent makes top-level entries. The tree
// owns the items.
void HelpViewerQt::AddTopics(QTreeWidgetItem* parent, const std::vector<HelpTopic>& topics) {
  for (const HelpTopic& topic : topics) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_contents);
    item->setText(0, QString::fromStdString(topic.name));
    item->setData(0, kLocalRole, QString::fromStdString(topic.local));
    AddTopics(item, topic.children);
  }
}

void HelpViewerQt::ShowTopic(const std::string& local) {
  // An entry without a page, such as a mere heading, leaves the current page in place.
  if (local.empty()) return;
  // The type is given so that the page is loaded as HTML whatever its file extension.
  m_page->setSource(HelpBrowserQt::PageUrl(local), QTextDocument::HtmlResource);
}

void HelpViewerQt::OnLinkClicked(const QUrl& url) {
  // Relative links start from the shown page: "b.htm" on "chm:/a/x.htm" gives "chm:/a/b.htm", and
  // "#part" stays on the same page.
  const QUrl target = m_page->source().resolved(url);
  if (target.scheme() == QLatin1String(kScheme)) {
    m_page->setSource(target, QTextDocument::HtmlResource);
    return;
  }
  // Links out of the help file go to the desktop's handler, as the shell's "open" does.
  ShellExecuteInfo request;
  request.owner = this;
  request.verb = "open";
  request.file = target.toString().toStdString();
  request.show = kSwShowNormal;
  (void)ShellExecuteEx(&request);
}

QWidget* HtmlHelp(QWidget* owner, const std::string& file, unsigned command, uintptr_t) {
  if (command == kHelpCloseAll) {
    // Copied first: a viewer leaves the map as it goes.
    std::vector<QPointer<HelpViewerQt>> open;
    for (const auto& [name, viewer] : OpenViewers()) open.push_back(viewer);
    // Closing one viewer may take others with it, so each pointer is checked just before use.
    for (const QPointer<HelpViewerQt>& viewer : open)
      if (viewer) viewer->close();
    return nullptr;
  }
  if (command != kHelpDisplayToc) return nullptr;
  // The string is taken as given, without normalizing: "help.chm" and "./help.chm" count as two
  // files and get a viewer each.
  const QString key = QString::fromStdString(file);
  if (auto it = OpenViewers().find(key); it != OpenViewers().end() && it->second) {
    HelpViewerQt* viewer = it->second;
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
  }
  // Opened before any window is made, so a failure leaves no empty viewer and no map entry.
  std::unique_ptr<ChmArchive> archive = ChmArchive::Open(file);
  if (!archive) {
    ShowMessageBox(
        {.text = "Cannot open the file: " + file + ".", .icon = Icon::Error, .owner = owner});
    return nullptr;
  }
  // With an owner the viewer is its child and is destroyed along with it; otherwise it lives until
  // closed.
  auto* viewer = new HelpViewerQt(std::move(archive), key, owner);
  // Assignment also replaces a null entry left under this key.
  OpenViewers()[key] = viewer;
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
  return viewer;
}

}  // namespace platform
