// SPDX-License-Identifier: GPL-3.0-or-later
// The About and Help commands as the frame carries them out: the dialog-bar buttons, the menu
// items and F1.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "app/CAboutBox.h"
#include "app/CMainFrame.h"
#include "app/Commands.h"
#include "compilation/WorkingDirectory.h"
#include "controls/ControlLookup.h"
#include "merivox/Version.h"
#include "platform/ChmArchive.h"
#include "platform/ui/HtmlHelpQt.h"
#include "rip/RipLog.h"
#include "support/ScriptedMessageBoxes.h"

namespace {

// Starts the real frame for each test with one DVD image path in a temporary directory, then
// drives its About and Help commands as a user would. An About box blocks the command that opens
// it, so OpenAbout watches from a timer and hands back copies of what it saw. The help viewer does
// not block, so the tests look for it among the application's visible top-level windows.
class FrameAboutHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::StartOptions options;
    options.sysfsRoot.clear();
    options.dvdImages.push_back(scratch_.filePath("disc.iso").toStdString());
    frame_ = std::make_unique<app::CMainFrame>(options);
    ASSERT_TRUE(frame_->LoadFrame());
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  }
  void TearDown() override {
    if (frame_) frame_->close();
  }

  // Matches on the command id kept in the action's data and returns the first hit, or null when
  // the frame has no such action.
  QAction* Action(int id) const {
    for (QAction* a : frame_->actions()) {
      if (a->data().toInt() == id) return a;
    }
    return nullptr;
  }

  // Runs `open`, which must bring up a modal About box; returns what it showed, then closes it.
  struct Seen {
    bool aboutBox = false;
    QString caption;
    QString version;
    QWidget* parent = nullptr;
  };
  // `open` returns only after the box has closed, so the timers that inspect and close it must be
  // running before the call.
  Seen OpenAbout(const std::function<void()>& open) {
    Seen seen;
    auto* poll = new QTimer(frame_.get());
    QObject::connect(poll, &QTimer::timeout, [&seen, poll] {
      if (auto* box = qobject_cast<CAboutBox*>(QApplication::activeModalWidget())) {
        // Everything is copied while the box still exists; the parent pointer is kept only for
        // comparing.
        seen.aboutBox = true;
        seen.caption = box->windowTitle();
        seen.version = box->findChild<QWidget*>("ctl1056")->property("text").toString();
        seen.parent = box->parentWidget();
        poll->stop();
        box->reject();
      }
    });
    poll->start(20);
    // Closes whatever modal window is still up after five seconds, so that `open` can return and
    // aboutBox stays false. Because poll is the context object, deleting it also cancels this
    // timer.
    QTimer::singleShot(5000, poll, [] {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    open();
    delete poll;
    return seen;
  }

  QTemporaryDir scratch_;
  ScriptedMessageBoxes boxes_;
  // Declared last and so destroyed first, while the message box object and the scratch directory
  // still exist.
  std::unique_ptr<app::CMainFrame> frame_;
};

TEST_F(FrameAboutHelpTest, ButtonAndMenuOpenTheSameAboutBox) {
  auto* button = controls::FindControl<QPushButton>(frame_.get(), app::ID_ABOUT);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(Action(app::ID_APP_ABOUT), nullptr);
  const Seen fromButton = OpenAbout([&] { button->click(); });
  const Seen fromMenu = OpenAbout([&] { Action(app::ID_APP_ABOUT)->trigger(); });
  for (const Seen& s : {fromButton, fromMenu}) {
    EXPECT_TRUE(s.aboutBox);
    EXPECT_EQ(s.caption, "About Merivox");
    EXPECT_EQ(s.parent, frame_.get());
  }
  EXPECT_EQ(fromButton.version, fromMenu.version);
  EXPECT_TRUE(
      fromButton.version.startsWith(QString("0.0.0.0") + merivox::VersionSuffix() + " (x86) - "))
      << fromButton.version.toStdString();
}

TEST_F(FrameAboutHelpTest, HelpButtonAndF1ShowTheContentsFromAnyCurrentDirectory) {
  const std::filesystem::path before = std::filesystem::current_path();
  // No help file is put in this directory, so a lookup relative to the current directory would
  // fail.
  std::filesystem::current_path(scratch_.path().toStdString());
  auto* button = controls::FindControl<QPushButton>(frame_.get(), app::ID_HELP_CONTENTS);
  ASSERT_NE(button, nullptr);
  button->click();
  std::filesystem::current_path(before);

  platform::HelpViewerQt* viewer = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* v = qobject_cast<platform::HelpViewerQt*>(w); v && v->isVisible()) viewer = v;
  }
  ASSERT_NE(viewer, nullptr) << (boxes_.Texts().empty() ? "" : boxes_.Texts()[0]);
  EXPECT_GE(viewer->Contents()->topLevelItemCount(), 3);
  // Hidden first, so that the visibility check after F1 can pass only if the key brought it back.
  viewer->hide();

  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  QTest::keyClick(frame_.get(), Qt::Key_F1);
  EXPECT_TRUE(viewer->isVisible());  // the same viewer, shown again
  delete viewer;
}

TEST_F(FrameAboutHelpTest, ClosingTheFrameClosesItsHelpViewer) {
  QTest::keyClick(frame_.get(), Qt::Key_F1);
  // A QPointer turns null if closing the frame deletes the viewer, so the last check may look at
  // it either way.
  QPointer<platform::HelpViewerQt> viewer;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* v = qobject_cast<platform::HelpViewerQt*>(w); v && v->isVisible()) viewer = v;
  }
  ASSERT_FALSE(viewer.isNull()) << (boxes_.Texts().empty() ? "" : boxes_.Texts()[0]);
  ASSERT_TRUE(frame_->close());
  // Left visible, the viewer would keep the application from quitting with its last window.
  EXPECT_TRUE(viewer.isNull() || !viewer->isVisible());
}

// What the guide says of the settings and the working directory is what the program does: the
// menu items whose state is kept, the file it is kept in, where the working directory lies, what
// it holds, and that it goes when the program closes.
TEST_F(FrameAboutHelpTest, TheGuideSaysWhatIsKeptWhereAndWhatTheWorkingDirectoryHolds) {
  auto archive =
      platform::ChmArchive::Open(std::string(std::getenv("MERIVOX_BIN_DIR")) + "/Merivox.chm");
  ASSERT_TRUE(archive);
  const std::string index = archive->Read("index.html").value_or("");
  const auto says = [&](const std::string& page, const QString& text) {
    EXPECT_NE(page.find(text.toStdString()), std::string::npos) << text.toStdString();
  };
  // The kept settings: the DVD-Audio menu's check items, in the settings file QSettings uses.
  QAction* verify = frame_->action(app::ID_VERIFY_AFTER_BURNING);
  ASSERT_NE(verify, nullptr);
  says(index, verify->text().remove(QLatin1Char('&')));
  int zones = 0;
  for (QAction* a : frame_->findChildren<QAction*>()) {
    const QString text = QString(a->text()).remove(QLatin1Char('&'));
    if (text.startsWith(QStringLiteral("Also playable on"))) {
      ++zones;
      says(index, text);
    }
  }
  EXPECT_EQ(zones, 1);
  EXPECT_NE(index.find("Merivox keeps two settings"), std::string::npos);
  // In the user's configuration folder (~/.config, or $XDG_CONFIG_HOME; the tests use their own).
  EXPECT_TRUE(QSettings(QStringLiteral("Tarnwell"), QStringLiteral("Merivox"))
                  .fileName()
                  .endsWith(QStringLiteral("/Tarnwell/Merivox.conf")));
  says(index, QStringLiteral("~/.config/Tarnwell/Merivox.conf"));
  says(index, QStringLiteral("$XDG_CONFIG_HOME"));

  // The working directory: under $TMPDIR (else /var/tmp), in Merivox-UID, holding the rips and
  // their logs, gone at close.
  const std::string work = frame_->WorkingDirectoryPath();
  EXPECT_EQ(work.rfind(compilation::BaseDirectoryPath(), 0), 0u) << work;
  EXPECT_EQ(compilation::BaseDirectoryPath(),
            compilation::TemporaryPath() + "Merivox-" + std::to_string(::geteuid()));
  {
    const char* tmp = std::getenv("TMPDIR");
    const std::string saved = tmp ? tmp : "";
    ::unsetenv("TMPDIR");
    EXPECT_EQ(compilation::TemporaryPath(), "/var/tmp/");
    if (tmp) ::setenv("TMPDIR", saved.c_str(), 1);
  }
  for (const char* text :
       {"$TMPDIR", "/var/tmp", "Merivox-", "rip.log, rip-2.log", "deleted when the program closes"})
    says(index, QString::fromLatin1(text));
  std::string error;
  EXPECT_EQ(rip::WriteNewRipLog(work, "a log", &error), work + "/rip.log") << error;
  EXPECT_EQ(rip::WriteNewRipLog(work, "another", &error), work + "/rip-2.log") << error;
  frame_->close();
  frame_.reset();
  EXPECT_FALSE(std::filesystem::exists(work)) << "the working directory went at close";

  // The burn page's plain line, and a compilation too large refused before writing.
  const std::string burn = archive->Read("burn.html").value_or("");
  says(burn, QStringLiteral("Insert a blank or erasable DVD into /dev/sr1"));
  says(burn, QStringLiteral("Close the tray of /dev/sr1"));
  says(burn, QStringLiteral("DVD-Audio disc written and verified: "));
  for (const char* page : {"gauge.html", "problems.html", "burn.html"})
    EXPECT_EQ(archive->Read(page).value_or("").find("when the disc is full"), std::string::npos)
        << page;
}

}  // namespace
