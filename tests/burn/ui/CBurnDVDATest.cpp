// SPDX-License-Identifier: GPL-3.0-or-later
// The burn page through the real frame: a compilation of generated WAV files burnt onto a DVD
// image drive, the page's log and bar, its Close question and its layout.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/CMainFrame.h"
#include "app/Commands.h"
#include "burn/BurnThread.h"
#include "burn/ui/CBurnDVDA.h"
#include "controls/ControlLookup.h"
#include "dvdv/ZoneOracles.h"
#include "kit/UdfFixtures.h"
#include "pages/CompilationPage.h"
#include "platform/ui/QtMessageBox.h"
#include "support/CliRun.h"
#include "support/HeldBurns.h"
#include "support/ScriptedMessageBoxes.h"
#include "tests/app/FrameFixture.h"

namespace fs = std::filesystem;
using platform::Answer;

namespace {

class BurnPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    setenv("TMPDIR", tmp.path().toLocal8Bit().constData(), 1);
    iso = tmp.filePath(QStringLiteral("disc.iso")).toStdString();
    kit::StartOptions options;
    options.sysfsRoot.clear();
    options.dvdImages.push_back(iso);
    frame = std::make_unique<app::CMainFrame>(options);
    ASSERT_TRUE(frame->LoadFrame());
    frame->resize(760, 620);
    frame->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    frame.reset();
    unsetenv("TMPDIR");
  }

  // Two groups of three and two tracks of about a second each.
  void AddTwoGroups(std::uint32_t bytesPerTrack = 176'400) {
    const std::string dir = frame->WorkingDirectoryPath();
    ASSERT_TRUE(
        frame_fixture::AppendWavGroup(frame->GetCompilation(), dir, 1,
                                      {bytesPerTrack, bytesPerTrack + 4000, bytesPerTrack + 8000}));
    ASSERT_TRUE(frame_fixture::AppendWavGroup(frame->GetCompilation(), dir, 2,
                                              {bytesPerTrack + 12000, bytesPerTrack + 16000}));
    QCoreApplication::postEvent(frame.get(),
                                new QEvent(pages::PageMessageType(pages::WM_CLOSE_GRAB_PAGE)));
    QCoreApplication::sendPostedEvents(frame.get());
  }
  // Burn from the dialog bar: the page opens at once (the event is handled here).
  burn::CBurnDVDA* OpenBurnPage() {
    controls::FindControl<QPushButton>(frame->dialogBar(), app::ID_BURN)->click();
    QCoreApplication::sendPostedEvents(frame.get(), pages::WM_SHOW_BURN_PAGE);
    return qobject_cast<burn::CBurnDVDA*>(frame->burnPage());
  }
  bool WaitForPageToClose(int timeout_ms = 30000) {
    return frame_fixture::WaitFor([&] { return frame->burnPage() == nullptr; }, timeout_ms);
  }
  // Every log row's event text as it is added.
  void RecordLog(burn::CBurnDVDA* page) {
    QObject::connect(page->eventLog()->model(), &QAbstractItemModel::rowsInserted, page,
                     [this, page](const QModelIndex&, int first, int last) {
                       for (int r = first; r <= last; ++r) {
                         QTreeWidgetItem* row = page->eventLog()->topLevelItem(r);
                         log.push_back(row->text(2).toStdString());
                         times.push_back(row->text(1));
                       }
                     });
  }

  QTemporaryDir tmp;
  std::string iso;
  std::unique_ptr<app::CMainFrame> frame;
  std::vector<std::string> log;
  QStringList times;
};

std::map<std::string, std::vector<uint8_t>> Tree(const fs::path& dir) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file())
      files[fs::relative(e.path(), dir).string()] = kit::test::ReadFile(e.path());
  return files;
}

TEST_F(BurnPage, BurnThroughTheFrameWritesTheAuthoredFileSetAndClosesByItself) {
  ScriptedMessageBoxes boxes;
  AddTwoGroups();
  burn::CBurnDVDA* page = OpenBurnPage();
  ASSERT_NE(page, nullptr);
  RecordLog(page);
  EXPECT_FALSE(frame->compilationPage()->isVisible());
  EXPECT_FALSE(frame->IsSystemCloseEnabled());
  for (int id : {app::ID_NEW_COMPILATION, app::ID_GRAB, app::ID_DELETE_GROUP, app::ID_BURN,
                 app::ID_APP_EXIT})
    EXPECT_FALSE(frame->action(id)->isEnabled()) << id;
  EXPECT_EQ(page->geometry(), frame->GetPageArea());
  EXPECT_EQ(page->progressBar()->maximum(), 1000);

  // While the burn page is shown: Alt+X and a close request do nothing.
  frame->OnCommand(app::ID_APP_EXIT);
  EXPECT_FALSE(frame->close());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->burnPage(), page);
  // Enter and Escape do nothing either.
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(page, &press);
  }

  ASSERT_TRUE(WaitForPageToClose()) << "the page closes on its own after the burn";
  EXPECT_TRUE(boxes.Shown().empty()) << (boxes.Texts().empty() ? "" : boxes.Texts()[0]);
  EXPECT_TRUE(frame->compilationPage()->isVisible());
  EXPECT_TRUE(frame->IsSystemCloseEnabled());
  EXPECT_TRUE(frame->action(app::ID_BURN)->isEnabled());

  // Every step up to the last one reaches the log, in order, although the worker has ended
  // by the time its last rows arrive.
  const std::vector<std::string> steps = {burn::kLogStart,    burn::kLogCreateTree,
                                          burn::kLogOpc,      burn::kLogBurning,
                                          "Creating group 1", "Creating group 2"};
  auto at = log.begin();
  for (const std::string& step : steps) {
    at = std::find(at, log.end(), step);
    EXPECT_NE(at, log.end()) << step;
  }
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Processing " + frame->GetCompilation().tracks(1).back().path);
  const auto processing = std::count_if(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("Processing ", 0) == 0;
  });
  EXPECT_EQ(processing, 5);
  const QRegularExpression hhmmss(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
  for (const QString& t : times) EXPECT_TRUE(hhmmss.match(t).hasMatch()) << t.toStdString();

  // The disc holds exactly what merivox-cli author makes of the same files.
  const fs::path scratch = tmp.filePath(QStringLiteral("check")).toStdString();
  std::vector<std::string> author{"author", "--output", scratch / "set"};
  for (std::uint32_t g = 0; g < 2; ++g) {
    author.push_back("--group");
    for (const auto& t : frame->GetCompilation().tracks(g)) author.push_back(t.path);
  }
  fs::create_directories(scratch);
  const auto authored = testing_support::RunCli(scratch, author);
  ASSERT_EQ(authored.status, 0) << authored.all();
  const auto extract = testing_support::RunProgram(
      scratch, {"7zz", "x", "-tudf", "-y", "-o" + (scratch / "x").string(), iso});
  ASSERT_EQ(extract.status, 0) << extract.all();
  const auto burnt = Tree(scratch / "x");
  EXPECT_EQ(burnt.size(), 9u);
  EXPECT_TRUE(burnt == Tree(scratch / "set"));
}

// With "Verify after burning" checked, the written image is read back and compared before the
// page closes; the bar runs once more for it.
TEST_F(BurnPage, VerifyAfterBurningReadsTheDiscBackBeforeThePageCloses) {
  ScriptedMessageBoxes boxes;
  frame->action(app::ID_VERIFY_AFTER_BURNING)->setChecked(true);
  AddTwoGroups();
  burn::CBurnDVDA* page = OpenBurnPage();
  ASSERT_NE(page, nullptr);
  RecordLog(page);
  std::vector<int> bar;
  QObject::connect(page->progressBar(), &QProgressBar::valueChanged, page,
                   [&bar](int v) { bar.push_back(v); });
  ASSERT_TRUE(WaitForPageToClose());
  EXPECT_TRUE(boxes.Shown().empty()) << (boxes.Texts().empty() ? "" : boxes.Texts()[0]);
  const auto burning = std::find(log.begin(), log.end(), burn::kLogBurning);
  const auto verifying = std::find(log.begin(), log.end(), burn::kLogVerifying);
  ASSERT_NE(verifying, log.end());
  EXPECT_LT(burning, verifying);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Disc verified: 5 tracks identical to the compilation");
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar.back(), 1000);
  frame->action(app::ID_VERIFY_AFTER_BURNING)->setChecked(false);
}

// With "Also playable on DVD-Video players" on, the burn makes the zone before the disc is
// written and the image holds it beside the DVD-Audio zone; lsdvd lists a title per group.
TEST_F(BurnPage, TheVideoZoneIsMadeBeforeTheDiscIsWrittenAndLiesOnIt) {
  if (!dvdv::test::HaveProgram("dvdauthor") || !dvdv::test::HaveProgram("lsdvd"))
    GTEST_SKIP() << "dvdauthor or lsdvd is not installed";
  ScriptedMessageBoxes boxes;
  frame->action(app::ID_VIDEO_ZONE)->setChecked(true);
  frame->action(app::ID_VIDEO_ZONE_AC3)->trigger();
  AddTwoGroups();
  burn::CBurnDVDA* page = OpenBurnPage();
  ASSERT_NE(page, nullptr);
  RecordLog(page);
  ASSERT_TRUE(WaitForPageToClose());
  frame->action(app::ID_VIDEO_ZONE)->setChecked(false);
  EXPECT_TRUE(boxes.Shown().empty()) << (boxes.Texts().empty() ? "" : boxes.Texts()[0]);
  const auto zone = std::find(log.begin(), log.end(), burn::kLogCreateVideoZone);
  const auto burning = std::find(log.begin(), log.end(), burn::kLogBurning);
  ASSERT_NE(zone, log.end());
  EXPECT_LT(zone, burning);
  std::string listing;
  const auto titles = dvdv::test::ListWithLsdvd(tmp.path().toStdString(), iso, &listing);
  EXPECT_EQ(titles.size(), 2u) << listing;
  EXPECT_NE(listing.find("Format: ac3"), std::string::npos) << listing;
  // The zone's temporary folder is gone again.
  for (const auto& entry : fs::directory_iterator(frame->WorkingDirectoryPath()))
    EXPECT_EQ(entry.path().filename().string().rfind("merivox-video-", 0), std::string::npos);
}

TEST_F(BurnPage, LogRowsAreScrolledIntoViewAndStopOnceFinished) {
  ScriptedMessageBoxes boxes;
  testing_support::HeldBurns held;  // the rows below are added while the burn runs
  AddTwoGroups();
  burn::CBurnDVDA* page = OpenBurnPage();
  ASSERT_NE(page, nullptr);
  QTreeWidget* list = page->eventLog();
  for (int i = 0; i < 40; ++i) page->AddLogEvent("row " + std::to_string(i));
  QTreeWidgetItem* last = list->topLevelItem(list->topLevelItemCount() - 1);
  EXPECT_EQ(last->text(2), "row 39");
  EXPECT_FALSE(last->icon(0).isNull());
  EXPECT_TRUE(list->viewport()->rect().intersects(list->visualItemRect(last)))
      << "scrolled into view";

  held.Release();
  boxes.Answer(Answer::Yes);  // abort
  page->OnClose();
  ASSERT_TRUE(page->finished());
  const int rows = list->topLevelItemCount();
  page->AddLogEvent("after the end");
  EXPECT_EQ(list->topLevelItemCount(), rows);
  ASSERT_TRUE(WaitForPageToClose());
}

TEST_F(BurnPage, CloseAnsweredNoLetsTheBurnGoOnAndYesStopsIt) {
  ScriptedMessageBoxes boxes;
  // Each burn waits until its Close question has been answered, so the question is always asked.
  testing_support::HeldBurns held;
  boxes.OnQuestion([&] { held.Release(); });
  AddTwoGroups(4'000'000);
  burn::CBurnDVDA* page = OpenBurnPage();
  ASSERT_NE(page, nullptr);

  boxes.Answer(Answer::No);
  page->OnClose();
  ASSERT_EQ(boxes.Texts(), std::vector<std::string>{burn::kAbortQuestion});
  EXPECT_EQ(boxes.Shown()[0].icon, platform::Icon::Question);
  EXPECT_FALSE(page->finished()) << "No changes nothing";
  EXPECT_EQ(frame->burnPage(), page);
  ASSERT_TRUE(WaitForPageToClose()) << "the burn went on and the page closed on its own";
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_GT(fs::file_size(iso), 0u);

  // Once more, answered Yes: the burn stops without a message and the page goes.
  fs::remove(iso);
  held.Hold();
  page = OpenBurnPage();
  ASSERT_NE(page, nullptr);
  boxes.Answer(Answer::Yes);
  page->OnClose();
  EXPECT_TRUE(page->finished());
  // Well inside the 20 s wait: the page went with the worker's end, none was left behind.
  ASSERT_TRUE(WaitForPageToClose(5000)) << "the worker ended within the wait";
  EXPECT_EQ(boxes.Shown().size(), 2u) << "no error box after a stop";
  EXPECT_EQ(burn::CBurnDVDA::WorkersStillFinishing(), 0);
}

TEST_F(BurnPage, AWorkerThatOutlastsTheWaitFinishesOnItsOwnAndHoldsTheFrameOpen) {
  ScriptedMessageBoxes boxes;
  testing_support::HeldBurns held;  // the burn runs until the Close question is answered
  boxes.OnQuestion([&] { held.Release(); });
  AddTwoGroups(8'000'000);
  burn::CBurnDVDA::SetWorkerWaitForTests(0);  // Close gives up waiting at once
  burn::CBurnDVDA* page = OpenBurnPage();
  ASSERT_NE(page, nullptr);
  boxes.Answer(Answer::Yes);
  page->OnClose();
  burn::CBurnDVDA::SetWorkerWaitForTests(burn::kWorkerWait_ms);
  ASSERT_TRUE(WaitForPageToClose(5000)) << "the page goes without its worker";
  if (burn::CBurnDVDA::WorkersStillFinishing() > 0) {
    EXPECT_FALSE(frame->close()) << "the frame stays while the worker still uses its files";
  }
  ASSERT_TRUE(frame_fixture::WaitFor([] { return burn::CBurnDVDA::WorkersStillFinishing() == 0; }));
  EXPECT_TRUE(frame->close());
  EXPECT_EQ(boxes.Shown().size(), 1u) << "a stopped worker shows nothing";
}

TEST_F(BurnPage, WorkerEndingWhileTheQuestionIsOpenClosesItAsNo) {
  const platform::MessageBoxHandler previous = platform::InstallQtMessageBoxHandler();
  testing_support::HeldBurns held;  // the burn goes on only once the question is open
  AddTwoGroups();
  burn::CBurnDVDA* page = OpenBurnPage();
  ASSERT_NE(page, nullptr);
  bool sawQuestion = false;
  // Never answer the box; a failsafe closes it should the page not.
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (platform::OpenMessageBoxCount() > 0) {
      sawQuestion = true;
      held.Release();
    }
  });
  watcher.start(5);
  QTimer::singleShot(30000, [] { platform::CloseOpenQuestions(); });
  page->OnClose();  // the question's own event loop runs until the worker's Close ends it
  platform::SetMessageBoxHandler(previous);
  EXPECT_TRUE(sawQuestion);
  EXPECT_TRUE(page->finished());
  EXPECT_EQ(platform::OpenMessageBoxCount(), 0);
  ASSERT_TRUE(WaitForPageToClose(5000));
  const auto extract = kit::test::RunCommand("7zz t -tudf " + kit::test::Quote(iso));
  EXPECT_EQ(extract.exitCode, 0) << "the burn was not stopped: " << extract.output;
}

TEST_F(BurnPage, LayoutFollowsThePageArea) {
  ScriptedMessageBoxes boxes;
  AddTwoGroups();
  burn::CBurnDVDA* page = OpenBurnPage();
  ASSERT_NE(page, nullptr);
  auto at = [&](int id) { return controls::FindControl(page, id)->geometry(); };
  const QRect list = at(1043), box = at(1047), bar = at(1044), close = at(1034);
  const int column2 = page->eventLog()->columnWidth(2);
  frame->resize(frame->width() + 100, frame->height() + 50);
  QCoreApplication::processEvents();
  EXPECT_EQ(page->geometry(), frame->GetPageArea());
  EXPECT_EQ(at(1043), QRect(list.topLeft(), list.size() + QSize(100, 50)));
  EXPECT_EQ(page->eventLog()->columnWidth(2), column2 + 100);
  EXPECT_EQ(page->eventLog()->columnWidth(2), frame->GetPageArea().width() - 95);
  EXPECT_EQ(at(1047), QRect(box.left(), box.top() + 50, box.width() + 100, box.height()));
  EXPECT_EQ(at(1044), QRect(bar.left(), bar.top() + 50, bar.width() + 100, bar.height()));
  EXPECT_EQ(at(1034), close.translated(100, 50));
  boxes.Answer(Answer::Yes);
  page->OnClose();
  ASSERT_TRUE(WaitForPageToClose());
}

}  // namespace
