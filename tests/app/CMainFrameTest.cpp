// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/CMainFrame.h"
#include "app/Commands.h"
#include "app/TerminationSignals.h"
#include "base/WavHeader.h"
#include "controls/ControlLookup.h"
#include "dvdv/VideoEncoder.h"
#include "pages/CompilationPage.h"
#include "platform/Mci.h"
#include "rip/CCdPlayer.h"
#include "rip/ui/CGrabAudio.h"
#include "support/CueImage.h"
#include "support/ScriptedMessageBoxes.h"
#include "tests/app/FrameFixture.h"
#include "tests/app/ImageDriveFrameTest.h"

namespace {

using platform::Answer;

// A frame started with one DVD image drive and no optical drives, its working directory in a
// temporary directory of its own.
class MainFrame : public frame_fixture::ImageDriveFrameTest {
 protected:
  std::unique_ptr<app::CMainFrame> Start() {
    auto frame = std::make_unique<app::CMainFrame>(options);
    EXPECT_TRUE(frame->LoadFrame());
    frame->resize(760, 620);
    frame->show();
    QCoreApplication::processEvents();
    return frame;
  }
  bool Enabled(app::CMainFrame& f, int id) {
    const bool action = f.action(id)->isEnabled();
    if (QWidget* button = controls::FindControl(f.dialogBar(), id)) {
      EXPECT_EQ(button->isEnabled(), action) << "menu and dialog bar agree on " << id;
    }
    return action;
  }
  void AddGroup(app::CMainFrame& f, int tag, int tracks) {
    ASSERT_TRUE(frame_fixture::AppendWavGroup(f.GetCompilation(), f.WorkingDirectoryPath(), tag,
                                              std::vector<std::uint32_t>(tracks, 4000)));
    QCoreApplication::postEvent(&f, new QEvent(pages::PageMessageType(pages::WM_CLOSE_GRAB_PAGE)));
    QCoreApplication::sendPostedEvents(&f);
  }

  ScriptedMessageBoxes boxes;
};

TEST_F(MainFrame, StartsWithTheDriveSelectedAndTheCommandsOfAnEmptyCompilationGrey) {
  auto frame = Start();
  EXPECT_EQ(frame->windowTitle(), "Merivox");
  ASSERT_EQ(frame->driveSelector()->count(), 1);
  EXPECT_EQ(frame->driveSelector()->currentIndex(), 0);
  EXPECT_EQ(frame->GetSelectedDrive().drive, options.dvdImages[0]);
  EXPECT_FALSE(frame->WorkingDirectoryPath().empty());
  EXPECT_TRUE(std::filesystem::is_directory(frame->WorkingDirectoryPath()));
  EXPECT_TRUE(boxes.Shown().empty());

  for (int id : {app::ID_NEW_COMPILATION, app::ID_GRAB, app::ID_DELETE_GROUP, app::ID_BURN})
    EXPECT_FALSE(Enabled(*frame, id)) << id;
  EXPECT_TRUE(Enabled(*frame, app::ID_APP_EXIT));
  EXPECT_TRUE(Enabled(*frame, app::ID_HELP_CONTENTS));
  EXPECT_TRUE(controls::FindControl(frame->dialogBar(), app::ID_ABOUT)->isEnabled());
  EXPECT_TRUE(frame->driveSelector()->isEnabled());
  EXPECT_EQ(frame->action(app::ID_APP_EXIT)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
  EXPECT_EQ(frame->action(app::ID_HELP_CONTENTS)->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(frame->action(app::ID_APP_ABOUT)->statusTip(),
            "Display program information, version number and copyright");
  auto* ready = frame->statusBar()->findChild<QLabel*>();
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(ready->text(), "Ready");
  // Every dialog-bar button shows its icon and no text, in the flat look.
  for (int id : {1040, 1041, 1042, 1043, 1044, 1045}) {
    EXPECT_TRUE(controls::FindControl<QPushButton>(frame->dialogBar(), id)->text().isEmpty());
    EXPECT_FALSE(frame->iconButton(id)->image().isNull()) << id;
    EXPECT_TRUE(frame->iconButton(id)->flat());
  }

  // A disabled command does nothing, however it arrives.
  frame->OnCommand(app::ID_NEW_COMPILATION);
  frame->OnCommand(app::ID_DELETE_GROUP);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MainFrame, GroupsEnableTheCommandsAndTheQuestionsGuardThem) {
  auto frame = Start();
  AddGroup(*frame, 1, 10);
  AddGroup(*frame, 2, 12);
  AddGroup(*frame, 3, 8);
  for (int id : {app::ID_NEW_COMPILATION, app::ID_GRAB, app::ID_DELETE_GROUP, app::ID_BURN})
    EXPECT_TRUE(Enabled(*frame, id)) << id;
  QTreeWidget* groups = frame->compilationPage()->groupTree();
  EXPECT_EQ(groups->topLevelItem(0)->childCount(), 3);

  // Delete group: No keeps everything; Yes removes the selected group and its files.
  const std::string firstFile = frame->GetCompilation().tracks(1)[0].path;
  groups->setCurrentItem(groups->topLevelItem(0)->child(1));
  boxes.Answer(Answer::No);
  frame->OnCommand(app::ID_DELETE_GROUP);
  EXPECT_EQ(frame->GetCompilation().groupCount(), 3u);
  boxes.Answer(Answer::Yes);
  frame->OnCommand(app::ID_DELETE_GROUP);
  ASSERT_EQ(frame->GetCompilation().groupCount(), 2u);
  EXPECT_EQ(frame->GetCompilation().trackCount(1), 8u);
  EXPECT_FALSE(std::filesystem::exists(firstFile));
  EXPECT_EQ(groups->topLevelItem(0)->childCount(), 2) << "the page is refreshed";
  EXPECT_EQ(groups->currentItem(), groups->topLevelItem(0)->child(0));

  // New compilation: the question, then everything goes.
  boxes.Answer(Answer::Yes);
  frame->OnCommand(app::ID_NEW_COMPILATION);
  EXPECT_EQ(frame->GetCompilation().groupCount(), 0u);
  EXPECT_EQ(groups->topLevelItem(0)->text(0), "No disc");
  EXPECT_FALSE(Enabled(*frame, app::ID_BURN));
  const auto texts = boxes.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Are you sure that you want to remove the selected group?");
  EXPECT_EQ(texts[2], "Create the new compilation and destroy old?");
  EXPECT_EQ(boxes.Shown()[2].icon, platform::Icon::Question);
}

TEST_F(MainFrame, WithoutAnyDriveTheFrameSaysSoAndCloses) {
  options.dvdImages.clear();
  app::CMainFrame frame(options);
  ASSERT_TRUE(frame.LoadFrame()) << "the window exists and closes at once";
  frame.show();
  EXPECT_TRUE(frame_fixture::WaitFor([&] { return !frame.isVisible(); }, 5000));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, std::string("Not find devices\n") + devices::kNoDevicesAdvice);
  EXPECT_EQ(boxes.Shown()[0].caption, "Error");
  EXPECT_EQ(boxes.Shown()[0].icon, platform::Icon::Error);
  EXPECT_TRUE(frame.WorkingDirectoryPath().empty()) << "no working directory is made";
}

TEST_F(MainFrame, MinimisedFrameDoesNotLayOutAndRestoringDoes) {
  auto frame = Start();
  pages::CompilationPage* page = frame->compilationPage();
  EXPECT_EQ(page->geometry(), frame->GetPageArea());
  const QRect before = page->geometry();

  frame->setWindowState(Qt::WindowMinimized);
  QCoreApplication::processEvents();
  frame->resize(900, 700);
  QResizeEvent resize(QSize(900, 700), QSize(760, 620));
  QApplication::sendEvent(frame.get(), &resize);
  EXPECT_EQ(page->geometry(), before) << "nothing is laid out while minimised";

  frame->setWindowState(Qt::WindowNoState);
  QCoreApplication::processEvents();
  EXPECT_EQ(page->geometry(), frame->GetPageArea());
  EXPECT_NE(page->geometry(), before);
}

TEST_F(MainFrame, ClosingRemovesTheWorkingDirectoryWithItsFiles) {
  auto frame = Start();
  AddGroup(*frame, 1, 2);
  const std::string dir = frame->WorkingDirectoryPath();
  ASSERT_TRUE(std::filesystem::exists(dir));
  EXPECT_TRUE(frame->close());
  EXPECT_FALSE(std::filesystem::exists(dir));
}

// Image paths are shown as they are: on Linux their case is part of the name. The whole entry
// is the selector's tooltip, since a long path is cut in the closed selector.
TEST_F(MainFrame, DriveSelectorShowsPathsAsTheyAreWithTheWholeEntryAsTooltip) {
  const std::string longName = std::string(120, 'x') + "/Demo.ISO";
  std::filesystem::create_directories(
      tmp.filePath(QString::fromStdString(std::string(120, 'x'))).toStdString());
  options.dvdImages.push_back(tmp.filePath(QString::fromStdString(longName)).toStdString());
  auto frame = Start();
  QComboBox* selector = frame->driveSelector();
  ASSERT_EQ(selector->count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(
        selector->itemText(i).contains(QString::fromStdString(options.dvdImages[size_t(i)])))
        << selector->itemText(i).toStdString();
    EXPECT_EQ(selector->itemData(i, Qt::ToolTipRole).toString(), selector->itemText(i));
  }
  EXPECT_EQ(selector->toolTip(), selector->itemText(0));
  selector->setCurrentIndex(1);
  EXPECT_EQ(selector->toolTip(), selector->itemText(1));
  EXPECT_GE(selector->view()->minimumWidth(),
            selector->fontMetrics().horizontalAdvance(selector->itemText(1)))
      << "the open list shows the long entry whole";
}

// The dialog bar holds the drive selector: no context menu of the tool bar area can hide it.
TEST_F(MainFrame, DialogBarCannotBeHidden) {
  auto frame = Start();
  std::unique_ptr<QMenu> menu(frame->createPopupMenu());
  EXPECT_TRUE(!menu || !menu->actions().contains(frame->reBar()->toggleViewAction()));
  const QPoint at = frame->reBar()->geometry().center();
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, frame->mapToGlobal(at));
  QApplication::sendEvent(frame.get(), &click);
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame->reBar()->isVisible());
  EXPECT_TRUE(frame->dialogBar()->isVisible());
}

// A page switch greys the close button on the live window: re-creating the native window hid
// it and let a window manager place it anew, a title bar higher at every switch.
TEST_F(MainFrame, PageSwitchKeepsTheWindowWhereItIs) {
  auto frame = Start();
  frame->move(120, 90);
  QCoreApplication::processEvents();
  const QPointer<QWindow> native = frame->windowHandle();
  ASSERT_TRUE(native);
  const QRect before = frame->geometry();
  // A hidden window is placed anew by the window manager when it shows again.
  struct HideCounter : QObject {
    int hides = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Hide) ++hides;
      return false;
    }
  } counter;
  frame->installEventFilter(&counter);
  auto switchTo = [&](int message) {
    QCoreApplication::postEvent(frame.get(), new QEvent(pages::PageMessageType(message)));
    QCoreApplication::sendPostedEvents(frame.get());
    QCoreApplication::processEvents();
  };
  switchTo(pages::WM_SHOW_GRAB_PAGE);
  ASSERT_TRUE(frame->grabPage());
  EXPECT_FALSE(frame->IsSystemCloseEnabled());
  EXPECT_EQ(frame->windowHandle(), native.data()) << "the native window is kept";
  EXPECT_FALSE(native->flags() & Qt::WindowCloseButtonHint) << "its close button is grey";
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->geometry(), before);
  switchTo(pages::WM_CLOSE_GRAB_PAGE);
  EXPECT_TRUE(frame->IsSystemCloseEnabled());
  EXPECT_EQ(frame->windowHandle(), native.data());
  EXPECT_TRUE(native->flags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(frame->geometry(), before);
  EXPECT_EQ(counter.hides, 0) << "the window never went away";
  frame->removeEventFilter(&counter);
}

// Below the largest page template a page's controls overlap ("Step two" over the gauge); the
// page area cannot be made smaller than that (a smaller frame scrolls it), and at its smallest
// every page's controls are apart.
TEST_F(MainFrame, SmallestFrameKeepsEveryControlOfThePageUsable) {
  auto frame = Start();
  AddGroup(*frame, 1, 2);
  frame->resize(200, 150);
  QCoreApplication::processEvents();
  EXPECT_GE(frame->GetPageArea().width(), pages::kMinimumPageArea.width());
  EXPECT_GE(frame->GetPageArea().height(), pages::kMinimumPageArea.height());
  pages::CompilationPage* page = frame->compilationPage();
  EXPECT_EQ(page->geometry(), frame->GetPageArea());
  const QRect gauge = controls::FindControl(page, 1008)->geometry();
  for (int id : {1014, 1016, 1007}) {
    const QRect control = controls::FindControl(page, id)->geometry();
    EXPECT_TRUE(page->rect().contains(control)) << id;
    EXPECT_FALSE(control.intersects(gauge)) << id;
  }
  EXPECT_FALSE(controls::FindControl(page, 1016)
                   ->geometry()
                   .intersects(controls::FindControl(page, 1013)->geometry()));
}

// What a burn wrote stays in the status bar until the next command, whichever way it comes.
TEST_F(MainFrame, BurnSummaryStaysInTheStatusBarUntilTheNextCommand) {
  auto frame = Start();
  AddGroup(*frame, 1, 2);
  frame->ShowStatusText("DVD-Audio disc written: 1 group, 2 tracks, 0:00:01 on /dev/sr0");
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->StatusText(), "DVD-Audio disc written: 1 group, 2 tracks, 0:00:01 on /dev/sr0");
  boxes.Answer(Answer::No);
  frame->OnCommand(app::ID_NEW_COMPILATION);
  EXPECT_EQ(frame->StatusText(), "Ready");

  frame->ShowStatusText("DVD-Audio disc written: 1 group, 2 tracks, 0:00:01 on /dev/sr0");
  controls::FindControl<QPushButton>(frame->compilationPage(), 1014)->click();  // "Grab CD-Audio "
  QCoreApplication::sendPostedEvents(frame.get());
  EXPECT_EQ(frame->StatusText(), "Ready");
}

// Qt tells only top-level windows of a theme change: the frame passes it on, so the grab page
// stops its playback.
TEST_F(MainFrame, ThemeChangeReachesTheGrabPageAndStopsPlayback) {
  options.cdImages.push_back(
      cue_image::Write(tmp.path().toStdString(), "cd", {{75 * 30}, {75 * 30}}));
  auto frame = Start();
  frame->driveSelector()->setCurrentIndex(0);  // the CD image drive comes first
  QCoreApplication::postEvent(frame.get(),
                              new QEvent(pages::PageMessageType(pages::WM_SHOW_GRAB_PAGE)));
  QCoreApplication::sendPostedEvents(frame.get());
  auto* grab = qobject_cast<rip::CGrabAudio*>(frame->grabPage());
  ASSERT_NE(grab, nullptr);
  ASSERT_EQ(grab->tracks().size(), 2u);
  grab->OnPlay();
  ASSERT_TRUE(grab->player()->IsPlaying());
  QEvent themeChange(QEvent::ThemeChange);
  QApplication::sendEvent(frame.get(), &themeChange);
  EXPECT_FALSE(grab->player()->IsPlaying());
  EXPECT_EQ(grab->timerId(), 0);
}

}  // namespace

// "Verify after burning": a check item of the DVD-Audio menu after the burn command, off at
// first, kept for the next run, and what the burn page's worker is given.
TEST_F(MainFrame, VerifyAfterBurningIsOffAtFirstAndKeptForTheNextRun) {
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  {
    auto frame = Start();
    QAction* verify = frame->action(app::ID_VERIFY_AFTER_BURNING);
    ASSERT_NE(verify, nullptr);
    EXPECT_EQ(verify->text(), "&Verify after burning");
    EXPECT_TRUE(verify->isCheckable());
    EXPECT_FALSE(verify->isChecked());
    EXPECT_FALSE(frame->VerifyAfterBurning());
    QMenu* menu = frame->menuBar()->actions().value(0)->menu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    const qsizetype burn = items.indexOf(frame->action(app::ID_BURN));
    ASSERT_GE(burn, 0);
    EXPECT_EQ(items.value(burn + 1), verify);
    verify->trigger();
    EXPECT_TRUE(frame->VerifyAfterBurning());
  }
  auto again = Start();
  EXPECT_TRUE(again->action(app::ID_VERIFY_AFTER_BURNING)->isChecked());
  EXPECT_TRUE(again->VerifyAfterBurning());
  again->action(app::ID_VERIFY_AFTER_BURNING)->trigger();
  EXPECT_FALSE(Start()->VerifyAfterBurning());
}

// "Also playable on DVD-Video players": a check item of the DVD-Audio menu after the
// verification, off at first, with its audio and television standard in a submenu beside it;
// all kept for the next run, counted by the gauge while on, and what the burn page's worker is
// given.
TEST_F(MainFrame, TheVideoZoneIsOffAtFirstKeptForTheNextRunAndCountedByTheGauge) {
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  {
    auto frame = Start();
    QAction* zone = frame->action(app::ID_VIDEO_ZONE);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->text(), "Also playable on DVD-&Video players");
    EXPECT_TRUE(zone->isCheckable());
    EXPECT_FALSE(zone->isChecked());
    EXPECT_EQ(frame->VideoZone().audio, dvdv::ZoneAudio::kNone);
    QMenu* menu = frame->menuBar()->actions().value(0)->menu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    const qsizetype at = items.indexOf(zone);
    ASSERT_GE(at, 0);
    EXPECT_EQ(items.value(at - 1), frame->action(app::ID_VERIFY_AFTER_BURNING));
    QMenu* choices = items.value(at + 1)->menu();
    ASSERT_NE(choices, nullptr);
    EXPECT_FALSE(items.value(at + 1)->isEnabled()) << "choices of a zone that is off";
    EXPECT_EQ(frame->action(app::ID_VIDEO_ZONE_LPCM)->text(), "LPCM (uncompressed)");
    EXPECT_EQ(frame->action(app::ID_VIDEO_ZONE_AC3)->text(), "Dolby Digital (AC-3, smaller)");
    EXPECT_TRUE(choices->actions().contains(frame->action(app::ID_VIDEO_ZONE_NTSC)));

    // 60 s of CD audio: 10.6 MB in the DVD-Audio zone; the LPCM zone (48 kHz) adds about 13 MB,
    // the AC-3 zone about 5 MB.
    ASSERT_TRUE(frame_fixture::AppendWavGroup(frame->GetCompilation(),
                                              frame->WorkingDirectoryPath(), 1, {10'584'000}));
    frame->compilationPage()->RecalculateTotal();
    const std::uint32_t audioOnly = frame->compilationPage()->totalMB();
    zone->trigger();
    EXPECT_TRUE(items.value(at + 1)->isEnabled());
    EXPECT_EQ(frame->VideoZone().audio, dvdv::ZoneAudio::kLpcm);
    const std::uint32_t withLpcm = frame->compilationPage()->totalMB();
    EXPECT_NEAR(withLpcm - audioOnly, 13, 2);
    frame->action(app::ID_VIDEO_ZONE_AC3)->trigger();
    frame->action(app::ID_VIDEO_ZONE_NTSC)->trigger();
    EXPECT_NEAR(frame->compilationPage()->totalMB() - audioOnly, 5, 1);
    // The gauge reads the tracks' headers alone: the zone's encoder is loaded by a burn.
    std::ifstream maps("/proc/self/maps");
    const std::string mapped{std::istreambuf_iterator<char>(maps), {}};
    EXPECT_FALSE(mapped.empty());
    EXPECT_EQ(mapped.find(dvdv::kVideoEncoderFile), std::string::npos);
  }
  auto again = Start();
  EXPECT_TRUE(again->action(app::ID_VIDEO_ZONE)->isChecked());
  EXPECT_EQ(again->VideoZone().audio, dvdv::ZoneAudio::kAc3);
  EXPECT_EQ(again->VideoZone().standard, dvdv::VideoStandard::kNtsc);
  again->action(app::ID_VIDEO_ZONE)->trigger();
  EXPECT_EQ(Start()->VideoZone().audio, dvdv::ZoneAudio::kNone);
}

// A SIGTERM while the burn page is shown is refused as a close is then: the burn goes on and
// the working directory stays; once the page has closed, the next SIGHUP closes the frame.
TEST_F(MainFrame, TerminationSignalsAreRefusedWhileTheBurnPageIsShown) {
  ScriptedMessageBoxes boxes;
  boxes.Answer(Answer::Ok);
  app::TerminationSignals termination;
  auto frame = Start();
  termination.SetWindow(frame.get());
  ASSERT_TRUE(frame_fixture::AppendWavGroup(frame->GetCompilation(), frame->WorkingDirectoryPath(),
                                            1, std::vector<std::uint32_t>(3, 8'000'000)));
  QCoreApplication::postEvent(frame.get(),
                              new QEvent(pages::PageMessageType(pages::WM_CLOSE_GRAB_PAGE)));
  QCoreApplication::sendPostedEvents(frame.get());
  const std::string dir = frame->WorkingDirectoryPath();
  frame->OnCommand(app::ID_BURN);
  QCoreApplication::sendPostedEvents(frame.get(), pages::PageMessageType(pages::WM_SHOW_BURN_PAGE));
  ASSERT_NE(frame->burnPage(), nullptr);
  ::raise(SIGTERM);
  // The signal is handled from the event loop while the page is still up (the burn of 24 MB
  // takes far longer than the loop's first turn).
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(std::filesystem::exists(dir));
  ASSERT_TRUE(frame_fixture::WaitFor([&] { return frame->burnPage() == nullptr; }, 60000));
  EXPECT_TRUE(frame->isVisible()) << "the refused signal was not kept for later";
  ::raise(SIGHUP);
  ASSERT_TRUE(frame_fixture::WaitFor([&] { return !frame->isVisible(); }));
  EXPECT_FALSE(std::filesystem::exists(dir));
}

namespace {

// A WAV file of the user's, of `frames` frames in `spec`'s format.
std::string UserWav(const QTemporaryDir& dir, const std::string& name, base::WavFormat spec,
                    std::uint32_t frames) {
  const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
  const std::uint32_t bytes = frames * spec.channels * spec.bitsPerSample / 8;
  const auto header = base::MakeWavHeader(bytes, spec);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(header.data(), 1, header.size(), f);
  std::vector<unsigned char> audio(bytes, 0x11);
  std::fwrite(audio.data(), 1, audio.size(), f);
  std::fclose(f);
  return path;
}

// Files or folders dropped from a file manager at `at` in the group tree.
void Drop(QTreeWidget* tree, QPoint at, const std::vector<std::string>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
  data.setUrls(urls);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tree->viewport(), &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tree->viewport(), &drop);
  QCoreApplication::processEvents();
}

// A style sheet that gives every widget a dark background (-stylesheet dark.qss): the
// compilation page still shows its trees, its buttons and its gauge, and the gauge's ticks take
// the light text colour. The picture is the window as the screen shows it.
TEST_F(MainFrame, ADarkStyleSheetLeavesTheCompilationPageVisible) {
  const QString previous = qApp->styleSheet();
  qApp->setStyleSheet(QStringLiteral("QWidget{background-color:#2b2b2b; color:#e0e0e0}"));
  {
    auto frame = Start();
    AddGroup(*frame, 1, 3);
    frame_fixture::WaitFor([] { return false; }, 200);
    const QImage shot = frame->grab().toImage();
    if (const char* dir = std::getenv("MERIVOX_SHOTS_DIR"))
      shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/compilation-dark.png"));
    // Counts the pixels of a control's rectangle (in frame coordinates) whose colour is `c`, or
    // (for `c` invalid) that are light, as drawn text is here.
    const auto count = [&](QWidget* w, const QColor& c) {
      const QRect r(w->mapTo(frame.get(), QPoint(0, 0)), w->size());
      int n = 0;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
          if (c.isValid() ? shot.pixelColor(x, y) == c : shot.pixelColor(x, y).lightness() > 150)
            ++n;
      return n;
    };
    const QColor background(0x2b, 0x2b, 0x2b), text(0xe0, 0xe0, 0xe0);
    auto* grab = frame->compilationPage()->findChild<QPushButton*>("ctl1014");
    ASSERT_NE(grab, nullptr);
    EXPECT_LT(count(grab, background), grab->width() * grab->height()) << "the button shows";
    QWidget* groups = frame->compilationPage()->groupTree();
    EXPECT_GT(count(groups, QColor()), 20) << "the group tree's text shows";
    // The gauge: its strip under the trees, where the ticks are drawn in the text colour.
    QWidget* gauge = controls::FindControl(frame->compilationPage(), 1008);
    ASSERT_NE(gauge, nullptr);
    EXPECT_GT(count(gauge, text), 20) << "the ticks show";
    frame->close();
  }
  qApp->setStyleSheet(previous);
}

}  // namespace

// The user's own files: a dropped folder becomes a new group (its audio files in name order), a
// file of another format dropped onto that group is refused naming both formats, the menu's "new
// group" takes it, the track tree shows each file's format, and a new compilation leaves the
// user's files where they are.
TEST_F(MainFrame, AudioFilesGoIntoGroupsByDropAndMenu) {
  QTemporaryDir files;
  ASSERT_TRUE(files.isValid());
  ASSERT_TRUE(QDir(files.path()).mkdir(QStringLiteral("album")));
  const std::string b = UserWav(files, "album/02 b.wav", {}, 4410);
  const std::string a = UserWav(files, "album/01 a.wav", {}, 4410);
  UserWav(files, "album/cover.txt", {}, 1);
  const std::string hires = UserWav(files, "hires.wav", {2, 96000, 24}, 9600);

  auto frame = Start();
  EXPECT_TRUE(Enabled(*frame, app::ID_ADD_AUDIO_FILES));
  QTreeWidget* groups = frame->compilationPage()->groupTree();
  const QPoint below(5, groups->viewport()->height() - 5);  // under every item: a new group
  Drop(groups, below, {files.filePath(QStringLiteral("album")).toStdString()});
  const compilation::Compilation& c = frame->GetCompilation();
  ASSERT_EQ(c.groupCount(), 1u);
  ASSERT_EQ(c.trackCount(0), 2u);
  EXPECT_EQ(c.tracks(0)[0].path, a);
  EXPECT_EQ(c.tracks(0)[1].path, b);
  EXPECT_EQ(c.tracks(0)[1].number, 2u);
  EXPECT_EQ(c.TotalMegabytes(), 0u);

  const QRect group1 = groups->visualItemRect(groups->topLevelItem(0)->child(0));
  Drop(groups, group1.center(), {hires});
  EXPECT_EQ(c.groupCount(), 1u);
  EXPECT_EQ(c.trackCount(0), 2u);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], hires +
                                  ": 24-bit 96 kHz stereo, but group 1 is 16-bit 44.1 kHz stereo "
                                  "(its first track, 01 a.wav)\nA group plays in one format: add "
                                  "this file to a new group, or convert it to the group's format.");

  frame->AddAudioFiles({hires}, std::nullopt);
  ASSERT_EQ(c.groupCount(), 2u);
  EXPECT_EQ(c.tracks(1)[0].format, (dvda::SourceFormat{2, 96000, 24}));
  QTreeWidget* tracks = frame->compilationPage()->trackTree();
  EXPECT_EQ(groups->currentItem(), groups->topLevelItem(0)->child(1));
  EXPECT_EQ(tracks->topLevelItem(0)->child(0)->text(0),
            QStringLiteral("Track 01  [24-bit 96 kHz stereo, WAV]  hires.wav"));

  boxes.Answer(platform::Answer::Yes);
  frame->OnCommand(app::ID_NEW_COMPILATION);
  EXPECT_EQ(c.groupCount(), 0u);
  for (const std::string& path : {a, b, hires}) EXPECT_TRUE(std::filesystem::exists(path)) << path;
}
