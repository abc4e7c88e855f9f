// SPDX-License-Identifier: GPL-3.0-or-later
// The About and Help commands as the frame carries them out: the dialog-bar buttons, the menu
// items and F1.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "app/CAboutBox.h"
#include "app/CMainFrame.h"
#include "app/Commands.h"
#include "controls/ControlLookup.h"
#include "merivox/Version.h"
#include "platform/ui/HtmlHelpQt.h"
#include "support/ScriptedMessageBoxes.h"

namespace {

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
  Seen OpenAbout(const std::function<void()>& open) {
    Seen seen;
    auto* poll = new QTimer(frame_.get());
    QObject::connect(poll, &QTimer::timeout, [&seen, poll] {
      if (auto* box = qobject_cast<CAboutBox*>(QApplication::activeModalWidget())) {
        seen.aboutBox = true;
        seen.caption = box->windowTitle();
        seen.version = box->findChild<QWidget*>("ctl1056")->property("text").toString();
        seen.parent = box->parentWidget();
        poll->stop();
        box->reject();
      }
    });
    poll->start(20);
    QTimer::singleShot(5000, poll, [] {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    open();
    delete poll;
    return seen;
  }

  QTemporaryDir scratch_;
  ScriptedMessageBoxes boxes_;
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
  viewer->hide();

  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  QTest::keyClick(frame_.get(), Qt::Key_F1);
  EXPECT_TRUE(viewer->isVisible());  // the same viewer, shown again
  delete viewer;
}

TEST_F(FrameAboutHelpTest, ClosingTheFrameClosesItsHelpViewer) {
  QTest::keyClick(frame_.get(), Qt::Key_F1);
  QPointer<platform::HelpViewerQt> viewer;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* v = qobject_cast<platform::HelpViewerQt*>(w); v && v->isVisible()) viewer = v;
  }
  ASSERT_FALSE(viewer.isNull()) << (boxes_.Texts().empty() ? "" : boxes_.Texts()[0]);
  ASSERT_TRUE(frame_->close());
  // Left visible, the viewer would keep the application from quitting with its last window.
  EXPECT_TRUE(viewer.isNull() || !viewer->isVisible());
}

}  // namespace
