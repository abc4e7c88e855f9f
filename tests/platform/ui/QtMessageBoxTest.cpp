// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/MessageBox.h"
#include "platform/ui/QtMessageBox.h"

namespace {

// The open box shown by the handler, or null.
QMessageBox* OpenBox() {
  // Hidden message boxes can still be among the top-level widgets, so only a visible one counts.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

class QtMessageBoxes : public ::testing::Test {
 protected:
  // The handler is shared by the whole process, so the one replaced here is kept and put back in
  // TearDown.
  void SetUp() override { previous = platform::InstallQtMessageBoxHandler(); }
  void TearDown() override { platform::SetMessageBoxHandler(previous); }
  // Pumps events until done() or 5 s.
  bool Pump(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so a timeout returns false unless the condition has just
    // come true.
    return done();
  }
  platform::MessageBoxHandler previous;
};

TEST_F(QtMessageBoxes, AWorkerWaitsForTheBoxTheGuiThreadShows) {
  // Written by the worker and read on the GUI thread, hence atomic. -1 means not answered yet.
  std::atomic<int> answer{-1};
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Starts at 0 so that the -1 expected below can only come from the timer having seen the box
  // while the worker was still waiting.
  int answerWhileOpen = 0;
  // The box runs its own event loop on the GUI thread; the timer answers it from there.
  QTimer clicker;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    // The timer repeats because it may fire before the worker's box is up; such a round does
    // nothing.
    if (QMessageBox* box = OpenBox()) {
      text = box->text();
      title = box->windowTitle();
      icon = box->icon();
      answerWhileOpen = answer.load();
      box->button(QMessageBox::Yes)->click();
    }
  });
  clicker.start(20);
  std::thread worker(
      [&] { answer = platform::AskYesNo("Do you want to abort the burn process?") ? 1 : 0; });
  // The GUI thread must keep handling events here. The worker's box is shown on this thread, so a
  // plain join would leave both waiting for each other.
  EXPECT_TRUE(Pump([&] { return answer.load() != -1; }));
  worker.join();
  EXPECT_EQ(answer.load(), 1);
  EXPECT_EQ(answerWhileOpen, -1) << "the worker waited for the answer";
  EXPECT_EQ(text, "Do you want to abort the burn process?");
  EXPECT_EQ(title, "Merivox");
  EXPECT_EQ(icon, QMessageBox::Question);
}

TEST_F(QtMessageBoxes, AnOpenQuestionCanBeClosedAsNo) {
  bool answered = false;
  platform::Answer answer = platform::Answer::Yes;
  // Queued before the call below, which blocks until the box is closed; the box's own event loop
  // then runs it while the question is open.
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(platform::OpenMessageBoxCount(), 1);
    EXPECT_EQ(platform::CloseOpenQuestions(), 1);
  });
  answer = platform::ShowMessageBox(
      {.text = "Question?", .buttons = platform::Buttons::YesNo, .icon = platform::Icon::Question});
  answered = true;
  EXPECT_TRUE(answered);
  EXPECT_EQ(answer, platform::Answer::No);
  EXPECT_EQ(platform::OpenMessageBoxCount(), 0);
  // The count of closed boxes is returned, so a second call with no box open gives 0.
  EXPECT_EQ(platform::CloseOpenQuestions(), 0) << "nothing left to close";
}

// Every box shows the standard icon of its kind, drawn; one that names no kind gets the one its
// buttons imply.
TEST_F(QtMessageBoxes, EachBoxShowsTheStandardIconOfItsKind) {
  // The last two rows name no icon: an OK box then shows Information, a yes/no box Question.
  struct Case {
    platform::Icon icon;
    platform::Buttons buttons;
    QMessageBox::Icon shown;
  } cases[] = {
      {platform::Icon::Error, platform::Buttons::Ok, QMessageBox::Critical},
      {platform::Icon::Warning, platform::Buttons::Ok, QMessageBox::Warning},
      {platform::Icon::Information, platform::Buttons::Ok, QMessageBox::Information},
      {platform::Icon::Question, platform::Buttons::YesNo, QMessageBox::Question},
      {platform::Icon::None, platform::Buttons::Ok, QMessageBox::Information},
      {platform::Icon::None, platform::Buttons::YesNo, QMessageBox::Question},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.icon));
    // Values no row expects, so a box that was never found fails both checks below.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool drawn = false;
    QTimer::singleShot(0, [&] {
      if (QMessageBox* box = OpenBox()) {
        icon = box->icon();
        drawn = !box->iconPixmap().isNull();
        // Ends the box directly, without a button to click, as the OK boxes have no No button. The
        // answer is not looked at here.
        box->done(QMessageBox::No);
      }
    });
    platform::ShowMessageBox({.text = "A box.", .buttons = c.buttons, .icon = c.icon});
    EXPECT_EQ(icon, c.shown);
    EXPECT_TRUE(drawn);
  }
}

}  // namespace
