// SPDX-License-Identifier: GPL-3.0-or-later
// The frame on a small screen: built once at scale 1 and once at scale 2 (QT_SCALE_FACTOR, set
// before the application starts), the frame fits a 960 x 540 screen, and on a frame of that
// size every page's controls can still be scrolled into view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QStatusBar>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/CMainFrame.h"
#include "controls/ControlLookup.h"
#include "pages/CompilationPage.h"
#include "tests/app/FrameFixture.h"
#include "tests/app/ImageDriveFrameTest.h"

namespace {

// Before main, and so before the QApplication of the test run is made.
[[maybe_unused]] const bool kScaled = [] {
  return setenv("QT_SCALE_FACTOR", MERIVOX_TEST_SCALE, 1) == 0;
}();

constexpr QSize kScreen{960, 540};

class SmallScreenFrame : public frame_fixture::ImageDriveFrameTest {};

// Whether w lies whole inside the frame's visible page area once the page area is scrolled to
// it; widgets outside the page area (the status bar) must lie whole inside the frame.
bool Reachable(app::CMainFrame& frame, QWidget* w) {
  auto* scroller = frame.findChild<QScrollArea*>();
  if (scroller == nullptr || w == nullptr || !w->isVisible()) return false;
  const auto inFrame = [&] { return QRect(w->mapTo(&frame, QPoint(0, 0)), w->size()); };
  if (!scroller->isAncestorOf(w)) return frame.rect().contains(inFrame());
  scroller->ensureWidgetVisible(w, 0, 0);
  QCoreApplication::processEvents();
  const QRect view(scroller->viewport()->mapTo(&frame, QPoint(0, 0)), scroller->viewport()->size());
  return frame.rect().contains(view) && view.contains(inFrame());
}

// Named after the scale, so that the two runs' cases differ in name.
class MERIVOX_TEST_FIXTURE : public SmallScreenFrame {};

void SaveShot(QWidget& frame, const char* name) {
  if (const char* dir = std::getenv("MERIVOX_SHOTS_DIR"))
    frame.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/%1-x%2.png")
                                                        .arg(QLatin1String(name))
                                                        .arg(QLatin1String(MERIVOX_TEST_SCALE)));
}

TEST_F(MERIVOX_TEST_FIXTURE, FitsTheScreenAndEveryControlCanBeReached) {
  app::CMainFrame frame(options);
  ASSERT_TRUE(frame.LoadFrame());
  frame.resize(kScreen);
  frame.show();
  QCoreApplication::processEvents();
  ASSERT_DOUBLE_EQ(frame.devicePixelRatioF(), std::atof(MERIVOX_TEST_SCALE));

  const QSize least = frame.minimumSizeHint().expandedTo(frame.minimumSize());
  EXPECT_LE(least.width(), kScreen.width()) << least.width();
  EXPECT_LE(least.height(), kScreen.height()) << least.height();
  EXPECT_EQ(frame.size(), kScreen) << "the frame took the screen's size, no more";

  ASSERT_TRUE(frame_fixture::AppendWavGroup(frame.GetCompilation(), frame.WorkingDirectoryPath(), 1,
                                            {4000, 4000}));
  // The page shows the group as after a rip: the grab page's close refreshes it.
  QCoreApplication::postEvent(&frame,
                              new QEvent(pages::PageMessageType(pages::WM_CLOSE_GRAB_PAGE)));
  QCoreApplication::sendPostedEvents(&frame);
  pages::CompilationPage* page = frame.compilationPage();
  // The page keeps at least its template's size (its controls apart), scrolled in the frame.
  EXPECT_EQ(page->geometry(), frame.GetPageArea());
  EXPECT_GE(page->width(), pages::kMinimumPageArea.width());
  EXPECT_GE(page->height(), pages::kMinimumPageArea.height());
  for (int id : {1008, 1014, 1016, 1007})
    EXPECT_TRUE(Reachable(frame, controls::FindControl(page, id))) << "compilation page " << id;
  EXPECT_TRUE(Reachable(frame, frame.statusBar()));

  EXPECT_EQ(frame.grab().size(), kScreen * frame.devicePixelRatioF());
  SaveShot(frame, "small-screen-compilation");

  QCoreApplication::postEvent(&frame, new QEvent(pages::PageMessageType(pages::WM_SHOW_GRAB_PAGE)));
  ASSERT_TRUE(frame_fixture::WaitFor([&] { return frame.grabPage() != nullptr; }, 5000));
  QCoreApplication::processEvents();
  pages::CPage* grab = frame.grabPage();
  EXPECT_EQ(grab->geometry(), frame.GetPageArea());
  for (int id : {1023, 1034, 1016})  // GO, Close and the track list
    EXPECT_TRUE(Reachable(frame, controls::FindControl(grab, id))) << "grab page " << id;
  EXPECT_TRUE(Reachable(frame, frame.statusBar()));
  SaveShot(frame, "small-screen-grab");

  // Back at a frame larger than every template, nothing scrolls and the page fills the area.
  QCoreApplication::postEvent(&frame,
                              new QEvent(pages::PageMessageType(pages::WM_CLOSE_GRAB_PAGE)));
  ASSERT_TRUE(frame_fixture::WaitFor([&] { return frame.grabPage() == nullptr; }, 5000));
  frame.resize(900, 700);
  QCoreApplication::processEvents();
  auto* scroller = frame.findChild<QScrollArea*>();
  ASSERT_NE(scroller, nullptr);
  EXPECT_EQ(scroller->viewport()->size(), frame.GetPageArea().size()) << "no scroll bar";
  EXPECT_EQ(page->geometry(), frame.GetPageArea());
  frame.close();
}

}  // namespace
