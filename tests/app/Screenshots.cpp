// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-screenshots OUTPUT_DIR: takes pictures of the real program window (run it under an X
// server, for instance Xvfb through scripts/screenshots). Every shot is a small function below
// that brings the frame into a state and names the picture.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "app/CAboutBox.h"
#include "app/CMainFrame.h"
#include "app/Commands.h"
#include "app/HelpContents.h"
#include "base/WavHeader.h"
#include "burn/ui/CBurnDVDA.h"
#include "kit/Kit.h"
#include "pages/CompilationPage.h"
#include "platform/ui/QtMessageBox.h"
#include "rip/ui/CGrabAudio.h"
#include "support/HelperOptions.h"
#include "support/SlowDrives.h"
#include "tests/app/FrameFixture.h"

namespace {

struct Shot {
  const char* name;
  std::function<void(app::CMainFrame&)> prepare;
};

void Settle(int ms = 300) {
  frame_fixture::WaitFor([] { return false; }, ms);
}

bool Save(app::CMainFrame& frame, const QString& dir, const char* name) {
  Settle();
  QScreen* screen = frame.screen();
  const QPixmap picture = screen->grabWindow(frame.winId());
  const QString path = QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
  const bool ok = picture.save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

void ThreeGroups(app::CMainFrame& frame) {
  const std::string dir = frame.WorkingDirectoryPath();
  // Sizes as the grab page records them for CDs of 12, 9 and 15 tracks (the WAV files here are
  // short; the records carry what full tracks would hold).
  const std::vector<int> tracks = {12, 9, 15};
  for (int g = 0; g < 3; ++g) {
    std::vector<std::uint32_t> data(tracks[g], 4096);
    std::vector<std::uint32_t> sizes(tracks[g], 52'000'000u + 1'000'000u * g);
    frame_fixture::AppendWavGroup(frame.GetCompilation(), dir, g + 1, data, sizes);
  }
  QCoreApplication::postEvent(&frame,
                              new QEvent(pages::PageMessageType(pages::WM_CLOSE_GRAB_PAGE)));
}

// A WAV file of `frames` frames of a slow ramp in `format`.
void WriteWavOf(const std::string& path, std::uint32_t frames, base::WavFormat format) {
  const std::uint32_t bytes = frames * format.channels * format.bitsPerSample / 8;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  const auto header = base::MakeWavHeader(bytes, format);
  std::fwrite(header.data(), 1, header.size(), f);
  std::vector<unsigned char> data(bytes);
  for (std::uint32_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>((i / 8) & 0x3f);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

// Groups of three formats, as a user who rips a CD and adds files sees them: a ripped CD (its
// format read from its WAV files), a 24-bit 96 kHz album from its FLAC file and CUE sheet (a
// 24-bit WAV where no flac encoder is installed) and a mono 48 kHz recording; the album shown.
void MixedFormats(app::CMainFrame& frame, const QString& files) {
  const std::string dir = files.toStdString();
  const std::vector<std::uint32_t> data(10, 4096);
  const std::vector<std::uint32_t> sizes(10, 41'000'000u);
  frame_fixture::AppendWavGroup(frame.GetCompilation(), frame.WorkingDirectoryPath(), 1, data,
                                sizes);
  WriteWavOf(dir + "/album.wav", 96000 * 3, {2, 96000, 24});
  std::string audio = "album.wav";
  QProcess flac;
  flac.start(QStringLiteral("flac"),
             {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"),
              files + QStringLiteral("/album.flac"), files + QStringLiteral("/album.wav")});
  if (flac.waitForFinished(30000) && flac.exitStatus() == QProcess::NormalExit &&
      flac.exitCode() == 0)
    audio = "album.flac";
  if (std::FILE* cue = std::fopen((dir + "/album.cue").c_str(), "w")) {
    std::fprintf(cue,
                 "PERFORMER \"Ensemble Tarn\"\nTITLE \"Sonatas\"\nFILE \"%s\" WAVE\n"
                 "  TRACK 01 AUDIO\n    TITLE \"Allegro\"\n    INDEX 01 00:00:00\n"
                 "  TRACK 02 AUDIO\n    TITLE \"Adagio\"\n    INDEX 01 00:01:00\n",
                 audio.c_str());
    std::fclose(cue);
  }
  WriteWavOf(dir + "/interview.wav", 48000 * 2, {1, 48000, 16});
  QCoreApplication::postEvent(&frame,
                              new QEvent(pages::PageMessageType(pages::WM_CLOSE_GRAB_PAGE)));
  Settle();
  frame.AddAudioFiles({dir + "/album.cue"}, std::nullopt);
  frame.AddAudioFiles({dir + "/interview.wav"}, std::nullopt);
  QTreeWidget* groups = frame.compilationPage()->groupTree();
  groups->setCurrentItem(groups->topLevelItem(0)->child(1));
}

// A context menu of the compilation page (on a group, or on a track), pictured from inside its
// run with the frame beside it: the screen, since the menu is a window of its own.
bool ContextMenuShot(app::CMainFrame& frame, QTreeWidget* tree, QTreeWidgetItem* item,
                     const QString& dir, const char* name) {
  bool ok = false;
  QTimer::singleShot(0, &frame, [&] {
    frame_fixture::WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
    Settle();
    const QPixmap picture = frame.screen()->grabWindow(0).copy(frame.frameGeometry());
    const QString path = QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    ok = picture.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
  });
  tree->setCurrentItem(item);
  const QRect line = tree->visualItemRect(item);
  emit tree->customContextMenuRequested(QPoint(line.left() + 60, line.center().y()));
  return ok;
}

// The grab page on the demo CD, and its GO run to the end.
rip::CGrabAudio* ShowGrabPage(app::CMainFrame& frame) {
  QCoreApplication::postEvent(&frame, new QEvent(pages::PageMessageType(pages::WM_SHOW_GRAB_PAGE)));
  frame_fixture::WaitFor([&] { return frame.grabPage() != nullptr; }, 5000);
  Settle();
  return qobject_cast<rip::CGrabAudio*>(frame.grabPage());
}

void RipOnce(app::CMainFrame& frame) {
  if (rip::CGrabAudio* page = ShowGrabPage(frame)) page->OnGo();
  frame_fixture::WaitFor([&] { return frame.grabPage() == nullptr; }, 20000);
}

// The progress dialog over the grab page, pictured from inside its modal run.
bool ProgressShot(app::CMainFrame& frame, const QString& out) {
  // Slow reads keep the progress dialog up when the picture is taken.
  testing_support::SlowDrives slow;
  bool ok = false;
  rip::CGrabAudio* page = ShowGrabPage(frame);
  QTimer::singleShot(1200, [&] {
    const QPixmap picture = frame.screen()->grabWindow(0);
    const QString path = QDir(out).filePath(QStringLiteral("grab-progress.png"));
    ok = picture.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  });
  if (page) page->OnGo();
  return ok;
}

bool SaveWindow(QWidget* window, const QString& dir, const char* name) {
  Settle();
  const QPixmap picture = window->screen()->grabWindow(window->winId());
  const QString path = QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
  const bool ok = picture.save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

// The About box as the About button opens it: modal over the frame, shot while it runs.
bool AboutBox(app::CMainFrame& frame, const QString& dir) {
  bool ok = false;
  QTimer::singleShot(0, &frame, [&] {
    frame_fixture::WaitFor(
        [] { return qobject_cast<CAboutBox*>(QApplication::activeModalWidget()); }, 5000);
    if (auto* box = qobject_cast<CAboutBox*>(QApplication::activeModalWidget())) {
      ok = SaveWindow(box, dir, "about-box");
      box->accept();
    }
  });
  frame.OnAbout();
  return ok;
}

// The DVD-Audio menu open on its DVD-Video zone choices, the zone on, with the gauge counting it:
// the screen, since the menus are windows of their own.
bool VideoZoneMenu(app::CMainFrame& frame, const QString& dir) {
  ThreeGroups(frame);
  Settle();
  frame.action(app::ID_VIDEO_ZONE)->setChecked(true);
  QMenu* menu = frame.menuBar()->actions().value(0)->menu();
  if (menu == nullptr) return false;
  QAction* zoneMenu = nullptr;
  for (QAction* a : menu->actions())
    if (a->menu() != nullptr) zoneMenu = a;
  menu->popup(frame.mapToGlobal(frame.menuBar()->geometry().bottomLeft()));
  Settle();
  if (zoneMenu != nullptr) {
    menu->setActiveAction(zoneMenu);
    zoneMenu->menu()->popup(menu->geometry().topRight() +
                            QPoint(0, menu->actionGeometry(zoneMenu).top()));
  }
  Settle();
  const QPixmap picture =
      frame.screen()->grabWindow(0).copy(frame.frameGeometry().adjusted(0, 0, 260, 0));
  const QString path = QDir(dir).filePath(QStringLiteral("dvd-audio-menu-video-zone.png"));
  const bool ok = picture.save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  if (zoneMenu != nullptr) zoneMenu->menu()->close();
  menu->close();
  frame.action(app::ID_VIDEO_ZONE)->setChecked(false);
  return ok;
}

// The help viewer as F1 opens it, on its first page and on the burning topic.
bool HelpViewer(const QString& dir) {
  QWidget* viewer = app::ShowHelpContents();
  if (!viewer) return false;
  viewer->move(40, 40);
  bool ok = SaveWindow(viewer, dir, "help-viewer");
  if (auto* contents = viewer->findChild<QTreeWidget*>("contents")) {
    const auto found =
        contents->findItems("Burning the DVD-Audio disc", Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) contents->setCurrentItem(found.front());
  }
  ok = SaveWindow(viewer, dir, "help-viewer-burning") && ok;
  delete viewer;
  return ok;
}

// Holds back the burn page's closing message until the picture of the finished log is taken.
class HoldPageClose : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (static_cast<int>(event->type()) != pages::WM_CLOSE_BURN_PAGE) return false;
    held = true;
    return true;
  }
  bool held = false;
};

// Two groups of large tracks, so that the burn is still running when the picture is taken.
void AddBurnCompilation(app::CMainFrame& frame, std::uint32_t bytesPerTrack) {
  const std::string dir = frame.WorkingDirectoryPath();
  frame_fixture::AppendWavGroup(frame.GetCompilation(), dir, 1,
                                std::vector<std::uint32_t>(4, bytesPerTrack));
  frame_fixture::AppendWavGroup(frame.GetCompilation(), dir, 2,
                                std::vector<std::uint32_t>(3, bytesPerTrack));
  QCoreApplication::postEvent(&frame,
                              new QEvent(pages::PageMessageType(pages::WM_CLOSE_GRAB_PAGE)));
  Settle();
}

burn::CBurnDVDA* StartBurn(app::CMainFrame& frame) {
  // The DVD image drive is listed last, after the demo CD.
  frame.driveSelector()->setCurrentIndex(frame.driveSelector()->count() - 1);
  QCoreApplication::postEvent(&frame, new QEvent(pages::PageMessageType(pages::WM_SHOW_BURN_PAGE)));
  frame_fixture::WaitFor([&] { return frame.burnPage() != nullptr; }, 5000);
  return qobject_cast<burn::CBurnDVDA*>(frame.burnPage());
}

// The burn page while the file set is being authored.
void BurnDuring(app::CMainFrame& frame) {
  AddBurnCompilation(frame, 40'000'000);
  burn::CBurnDVDA* page = StartBurn(frame);
  if (!page) return;
  frame_fixture::WaitFor(
      [&] { return frame.burnPage() == nullptr || page->progressBar()->value() > 300; }, 20000);
}

// The burn page with the whole log of a finished burn, just before it closes itself.
void BurnAfter(app::CMainFrame& frame) {
  AddBurnCompilation(frame, 2'000'000);
  HoldPageClose hold;
  frame.installEventFilter(&hold);
  StartBurn(frame);
  frame_fixture::WaitFor([&] { return hold.held; }, 30000);
  Settle();
  frame.removeEventFilter(&hold);
}

// The status bar after a burn onto the DVD image drive: what was written, once the page has
// closed itself.
void StatusAfterBurn(app::CMainFrame& frame) {
  AddBurnCompilation(frame, 2'000'000);
  if (!StartBurn(frame)) return;
  frame_fixture::WaitFor([&] { return frame.burnPage() == nullptr; }, 30000);
}

// A burn refused before the disc is touched: a track that is no WAV file. The box shows its
// own first line and the plain second one; it is pictured and closed as soon as it is up.
bool FailureBox(app::CMainFrame& frame, const QString& dir) {
  AddBurnCompilation(frame, 200'000);
  const std::string refused = frame.GetCompilation().tracks(1)[1].path;
  std::FILE* f = std::fopen(refused.c_str(), "wb");
  if (f) {
    std::fputs("not a WAV file", f);
    std::fclose(f);
  }
  bool ok = false;
  QTimer poll;
  poll.setInterval(100);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    poll.stop();
    Settle();
    ok = SaveWindow(box, dir, "failure-box-second-line");
    box->close();
  });
  poll.start();
  if (StartBurn(frame)) frame_fixture::WaitFor([&] { return frame.burnPage() == nullptr; }, 30000);
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);  // takes Qt's own options (-platform, ...) out
  const char* usage =
      "usage: merivox-screenshots OUTPUT_DIR [DEMO.cue]\n"
      "Takes pictures of the program's window into OUTPUT_DIR (under an X server); with a demo\n"
      "CD's sheet, also of the grab page and of two rips.\n";
  if (const int done =
          testing_support::AnswerHelpOrRefuse(argc, argv, "merivox-screenshots", usage);
      done >= 0)
    return done;
  if (argc < 2) {
    std::fputs(usage, stderr);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  platform::InstallQtMessageBoxHandler();
  QTemporaryDir scratch;
  kit::StartOptions options;
  options.sysfsRoot.clear();
  options.dvdImages.push_back(scratch.filePath(QStringLiteral("disc.iso")).toStdString());
  const bool demo = argc > 2;
  if (demo) options.cdImages.push_back(argv[2]);

  const std::vector<Shot> shots = {
      {"compilation-empty", [](app::CMainFrame&) {}},
      {"compilation-three-groups", ThreeGroups},
      {"burn-page-during", BurnDuring},
      {"burn-page-after", BurnAfter},
      {"status-bar-after-burn", StatusAfterBurn},
  };
  std::vector<Shot> all = shots;
  if (demo) {
    all.push_back({"grab-page-demo-cd", [](app::CMainFrame& f) { ShowGrabPage(f); }});
    all.push_back({"compilation-after-two-rips", [](app::CMainFrame& f) {
                     RipOnce(f);
                     RipOnce(f);
                   }});
  }
  int failures = 0;
  for (const Shot& shot : all) {
    app::CMainFrame frame(options);
    if (!frame.LoadFrame()) return 1;
    frame.resize(800, 600);
    frame.show();
    Settle();
    shot.prepare(frame);
    if (!Save(frame, out, shot.name)) ++failures;
    // A burn still running is stopped, as the Close button would.
    if (auto* page = qobject_cast<burn::CBurnDVDA*>(frame.burnPage())) {
      if (!page->finished()) {
        platform::SetMessageBoxHandler(
            [](const platform::MessageBoxRequest&) { return platform::Answer::Yes; });
        page->OnClose();
        platform::InstallQtMessageBoxHandler();
      }
      QCoreApplication::postEvent(&frame,
                                  new QEvent(pages::PageMessageType(pages::WM_CLOSE_BURN_PAGE)));
      frame_fixture::WaitFor([&] {
        return frame.burnPage() == nullptr && burn::CBurnDVDA::WorkersStillFinishing() == 0;
      });
    }
    frame.close();
  }
  if (demo) {
    app::CMainFrame frame(options);
    if (!frame.LoadFrame()) return 1;
    frame.resize(800, 600);
    frame.show();
    Settle();
    if (!ProgressShot(frame, out)) ++failures;
    frame.close();
  }
  {
    app::CMainFrame frame(options);
    if (!frame.LoadFrame()) return 1;
    frame.resize(800, 600);
    frame.show();
    Settle();
    if (!AboutBox(frame, out)) ++failures;
    frame.close();
  }
  {
    app::CMainFrame frame(options);
    if (!frame.LoadFrame()) return 1;
    frame.resize(800, 600);
    frame.show();
    Settle();
    if (!VideoZoneMenu(frame, out)) ++failures;
    frame.close();
  }
  {
    app::CMainFrame frame(options);
    if (!frame.LoadFrame()) return 1;
    frame.resize(800, 600);
    frame.show();
    Settle();
    if (!FailureBox(frame, out)) ++failures;
    frame.close();
  }
  {
    // The user's files of three formats: the tree, a group's menu (which adds files) and a
    // track's (which plays it).
    QTemporaryDir files;
    app::CMainFrame frame(options);
    if (!frame.LoadFrame()) return 1;
    frame.resize(800, 600);
    frame.show();
    Settle();
    MixedFormats(frame, files.path());
    if (!Save(frame, out, "compilation-formats")) ++failures;
    QTreeWidget* groups = frame.compilationPage()->groupTree();
    if (!ContextMenuShot(frame, groups, groups->topLevelItem(0)->child(1), out,
                         "add-audio-files-menu"))
      ++failures;
    QTreeWidget* tracks = frame.compilationPage()->trackTree();
    if (!ContextMenuShot(frame, tracks, tracks->topLevelItem(0)->child(0), out, "track-play-menu"))
      ++failures;
    frame.close();
  }
  if (!HelpViewer(out)) ++failures;
  return failures == 0 ? 0 : 1;
}
