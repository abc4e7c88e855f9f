// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <vector>

#include "compilation/Compilation.h"
#include "compilation/TrackCheck.h"
#include "controls/ControlLookup.h"
#include "dvda/WavFixture.h"
#include "pages/CompilationPage.h"
#include "pages/TrackPreview.h"

namespace {

// A frame stand-in: owns the compilation, gives a page area and records posted page messages.
class FakeFrame : public QWidget, public pages::PageHost {
 public:
  FakeFrame() { resize(700, 560); }
  QWidget* FrameWindow() override { return this; }
  // Returns whatever area holds at the moment, so a test can change area and call LayoutControls
  // to imitate a resized window.
  QRect GetPageArea() const override { return area; }
  int FrameClientWidth() const override { return width(); }
  compilation::Compilation& GetCompilation() override { return compilation; }
  std::string WorkingDirectoryPath() const override { return {}; }
  devices::DeviceEntry GetSelectedDrive() const override { return {}; }

  // Swallows the page messages and reports them as handled. The test is an inclusive range, so it
  // relies on the message constants lying between these two. Everything else must reach QWidget,
  // or showing and painting the widget would no longer work.
  bool event(QEvent* e) override {
    const int type = static_cast<int>(e->type());
    if (type >= pages::WM_SHOW_GRAB_PAGE && type <= pages::WM_CLOSE_BURN_PAGE) {
      posted.push_back(type);
      return true;
    }
    return QWidget::event(e);
  }

  // A group of tracks with the given numbers and sizes; the files are empty.
  void AddGroup(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& tracks) {
    std::vector<compilation::TrackFile> records;
    for (auto [number, size] : tracks) {
      // The counter runs on across groups, giving t1.wav, t2.wav and so on, so tracks with the
      // same number in different groups still get their own file.
      const std::string path = dir.filePath(QStringLiteral("t%1.wav").arg(++files)).toStdString();
      QFile(QString::fromStdString(path)).open(QIODevice::WriteOnly);
      // The size comes from the test and not from the disk, which lets a test describe 6000 MB
      // with empty files.
      records.push_back({number, path, size});
    }
    // ASSERT_TRUE leaves only this function: after a refused group the calling test is marked as
    // failed but runs on without it.
    ASSERT_TRUE(compilation.AppendGroup(records));
  }

  QTemporaryDir dir;
  int files = 0;
  QRect area{0, 40, 700, 480};
  compilation::Compilation compilation;
  std::vector<int> posted;
};

QStringList Texts(QTreeWidgetItem* item) {
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
  return texts;
}

// GoogleTest makes a new fixture for each test, so each one starts with an empty compilation. The
// class shares its name with the page, which is why the page type is written with its namespace
// below.
class CompilationPage : public ::testing::Test {
 protected:
  // AddGroup changes only the compilation; the page learns of the new groups through these two
  // calls.
  void Refresh() {
    page.RecalculateTotal();
    page.RefreshTrees();
  }
  // The gauge drawn onto white, with static 1008 resized to width x 35 at its place.
  QImage Gauge(int width, int discType = 0) {
    // The control supplies only the place of the gauge. The page paints into the image directly,
    // so no window has to be shown, and a pixel that is still white was not painted.
    auto* gauge = controls::FindControl(&page, 1008);
    gauge->setGeometry(0, 424, width, 35);
    // The disc type has to be chosen before drawing, because the scale and the marker depend on
    // it: 0 is DVD5 and 1 is DVD9.
    controls::FindControl<QComboBox>(&page, 1007)->setCurrentIndex(discType);
    QImage image(page.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.DrawCapacityGauge(painter);
    return image;
  }

  // The order of these two members matters: the page takes the frame in its constructor, and since
  // members are destroyed in reverse, the page is gone before its frame.
  FakeFrame frame;
  pages::CompilationPage page{frame, &frame};
};

// Refresh is not called, so this is the state the constructor leaves. The selected index is 0 even
// though there is no group, so an index of 0 alone does not prove that a group exists.
TEST_F(CompilationPage, EmptyCompilationShowsNoDiscAndNoTrack) {
  ASSERT_EQ(page.groupTree()->topLevelItemCount(), 1);
  EXPECT_EQ(page.groupTree()->topLevelItem(0)->text(0), "No disc");
  EXPECT_EQ(page.groupTree()->topLevelItem(0)->childCount(), 0);
  ASSERT_EQ(page.trackTree()->topLevelItemCount(), 1);
  EXPECT_EQ(page.trackTree()->topLevelItem(0)->text(0), "No track");
  EXPECT_EQ(page.GetSelectedGroupIndex(), 0u);
  auto* combo = controls::FindControl<QComboBox>(&page, 1007);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), "DVD5 (4483MB)");
  EXPECT_EQ(combo->itemText(1), "DVD9 (8152MB)");
  EXPECT_EQ(page.discType(), 0);
}

// Discs are numbered by position from 1, but tracks carry their own number, padded to two digits:
// numbers 1 and 7 give "Track 01" and "Track 07". The group index counts from 0, so "Disc 3" is
// index 2.
TEST_F(CompilationPage, ThreeGroupsWithDiscOneSelected) {
  frame.AddGroup({{1, 1}, {7, 1}});
  frame.AddGroup({{3, 1}});
  frame.AddGroup({{1, 1}, {2, 1}, {12, 1}});
  Refresh();
  QTreeWidgetItem* top = page.groupTree()->topLevelItem(0);
  EXPECT_EQ(top->text(0), "DVD-Audio");
  EXPECT_EQ(Texts(top), QStringList({"Disc 1", "Disc 2", "Disc 3"}));
  EXPECT_EQ(page.groupTree()->currentItem(), top->child(0));
  QTreeWidgetItem* disc = page.trackTree()->topLevelItem(0);
  EXPECT_EQ(disc->text(0), "Disc 1");
  EXPECT_EQ(Texts(disc), QStringList({"Track 01", "Track 07"}));

  page.groupTree()->setCurrentItem(top->child(2));
  EXPECT_EQ(page.GetSelectedGroupIndex(), 2u);
  EXPECT_EQ(page.trackTree()->topLevelItem(0)->text(0), "Disc 3");
  EXPECT_EQ(Texts(page.trackTree()->topLevelItem(0)),
            QStringList({"Track 01", "Track 02", "Track 12"}));

  // Clicking the top item moves the selection to the first group.
  const QRect topRect = page.groupTree()->visualItemRect(top);
  page.show();
  // Only a press is sent, without a release, and sendEvent delivers it before returning, so the
  // selection must already have moved by the next line.
  QMouseEvent press(QEvent::MouseButtonPress, topRect.center(),
                    page.groupTree()->viewport()->mapToGlobal(topRect.center()), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(page.groupTree()->viewport(), &press);
  EXPECT_EQ(page.groupTree()->currentItem(), top->child(0));
  EXPECT_EQ(page.GetSelectedGroupIndex(), 0u);
  EXPECT_EQ(page.trackTree()->topLevelItem(0)->text(0), "Disc 1");
}

// Delete group acts on the selected group: whatever lands on the top item, the highlight moves
// to Disc 1 with the current item, so the user sees which group a deletion takes.
TEST_F(CompilationPage, LandingOnTheTopItemSelectsDiscOne) {
  frame.AddGroup({{1, 1}});
  frame.AddGroup({{2, 1}});
  Refresh();
  QTreeWidget* tree = page.groupTree();
  QTreeWidgetItem* top = tree->topLevelItem(0);
  page.show();
  // Pending events run first, so a correction that the page queues is counted too. Qt keeps the
  // current item and the selected items apart, so both are checked: one could be right while the
  // highlight stays on the top item.
  auto selectedOnlyDiscOne = [&] {
    QCoreApplication::processEvents();
    return tree->currentItem() == top->child(0) && tree->selectedItems() == QList{top->child(0)};
  };
  tree->setCurrentItem(top->child(1));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                    tree->visualItemRect(top).center());
  EXPECT_TRUE(selectedOnlyDiscOne()) << "by a click";
  tree->setFocus();
  // The click has left Disc 1 current, so the up arrow leads to its parent, the top item, and the
  // page has to send the selection back.
  QTest::keyClick(tree, Qt::Key_Up);
  EXPECT_TRUE(selectedOnlyDiscOne()) << "by the arrow key";
  EXPECT_EQ(page.trackTree()->topLevelItem(0)->text(0), "Disc 1");
}

// The track labels are names the compilation gives; an edit would only show a fake name.
TEST_F(CompilationPage, TrackLabelsCannotBeRenamed) {
  frame.AddGroup({{1, 1}, {2, 1}});
  Refresh();
  QTreeWidget* tracks = page.trackTree();
  page.show();
  QTreeWidgetItem* first = tracks->topLevelItem(0)->child(0);
  EXPECT_FALSE(first->flags() & Qt::ItemIsEditable);
  tracks->setCurrentItem(first);
  tracks->setFocus();
  QTest::keyClick(tracks, Qt::Key_F2);
  // An open item editor would be a QLineEdit inside the viewport, so finding none means the key
  // had no effect.
  EXPECT_EQ(tracks->viewport()->findChild<QLineEdit*>(), nullptr) << "F2 opens no editor";
  EXPECT_EQ(tracks->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(page.groupTree()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(CompilationPage, StepButtonsPostTheirMessagesEvenWhenEmpty) {
  controls::FindControl<QPushButton>(&page, 1014)->click();
  controls::FindControl<QPushButton>(&page, 1016)->click();
  // Posted events wait in the queue; without this call the list would still be empty when it is
  // compared.
  QCoreApplication::sendPostedEvents(&frame);
  EXPECT_EQ(frame.posted, (std::vector<int>{pages::WM_SHOW_GRAB_PAGE, pages::WM_SHOW_BURN_PAGE}));
}

// Each track is cut down to whole megabytes before adding. The first two tracks hold 1'999'998
// bytes together, which would make 1 MB if summed first, yet the total stays 0. A megabyte is
// 1'000'000 bytes here: 12 tracks of 40 MB give 480.
TEST_F(CompilationPage, TotalCountsWholeMegabytesPerTrack) {
  frame.AddGroup({{1, 999'999}, {2, 999'999}});
  Refresh();
  EXPECT_EQ(page.totalMB(), 0u) << "tracks under a megabyte add nothing";
  frame.AddGroup(std::vector<std::pair<std::uint32_t, std::uint32_t>>(12, {1, 40'000'000}));
  Refresh();
  EXPECT_EQ(page.totalMB(), 480u);
}

// Every track shows the format its file gives, a rip's read as a user's file is: a ripped CD
// track, a rip record whose file is 24-bit (the caption follows the file, not the record's CD
// default), a rip whose file cannot be read (no caption rather than a guess), and a user's mono
// 48 kHz file with its name.
TEST_F(CompilationPage, EveryTrackShowsTheFormatItsFileGives) {
  auto path = [&](const char* name) { return frame.dir.filePath(name).toStdString(); };
  dvda::test::WriteWav(path("cd.wav"), std::vector<uint8_t>(2352 * 4));
  dvda::test::WriteWav(path("hires.wav"), std::vector<uint8_t>(6 * 100), {2, 96000, 24});
  dvda::test::WriteBytes(path("broken.wav"), {'R', 'I', 'F', 'F'});
  dvda::test::WriteWav(path("mono.wav"), std::vector<uint8_t>(2 * 100), {1, 48000, 16});
  std::vector<compilation::TrackFile> rips;
  for (const char* name : {"cd.wav", "hires.wav", "broken.wav"}) {
    compilation::TrackFile record{static_cast<std::uint32_t>(rips.size() + 1), path(name), 100};
    record.tags.title = "Song";
    EXPECT_EQ(compilation::ReadGrabbedTrackFormat(&record), name != std::string("broken.wav"))
        << name;
    rips.push_back(record);
  }
  ASSERT_TRUE(frame.compilation.AppendGroup(rips));
  std::vector<compilation::TrackFile> user;
  ASSERT_FALSE(
      compilation::ReadTrackInput(path("mono.wav"), compilation::Audience::Desktop, &user));
  ASSERT_TRUE(frame.compilation.AppendGroup(user));
  Refresh();
  EXPECT_EQ(Texts(page.trackTree()->topLevelItem(0)),
            QStringList({"Track 01 - Song  [16-bit 44.1 kHz stereo, WAV]",
                         "Track 02 - Song  [24-bit 96 kHz stereo, WAV]", "Track 03 - Song"}));
  page.groupTree()->setCurrentItem(page.groupTree()->topLevelItem(0)->child(1));
  QTreeWidgetItem* mono = page.trackTree()->topLevelItem(0)->child(0);
  EXPECT_EQ(mono->text(0), "Track 01  [16-bit 48 kHz mono, WAV]  mono.wav");
  // A line wider than the tree is not cut short: the tree scrolls to it, its tool tip holds it.
  page.show();
  page.trackTree()->resize(120, 200);
  QCoreApplication::processEvents();
  EXPECT_GE(page.trackTree()->columnWidth(0),
            page.trackTree()->fontMetrics().horizontalAdvance(mono->text(0)));
  EXPECT_EQ(mono->toolTip(0), mono->text(0));
}

// A track's preview from the page: it plays, its item shows the play icon, and the same command
// stops it; a new look at the compilation stops it too.
TEST_F(CompilationPage, ATrackIsPlayedAndStoppedFromTheTrackTree) {
  if (!pages::TrackPreview::OutputAvailable())
    GTEST_SKIP() << "no audio output device on this machine";
  const std::string path = frame.dir.filePath("song.wav").toStdString();
  dvda::test::WriteWav(path, std::vector<uint8_t>(4 * 441000));
  std::vector<compilation::TrackFile> user;
  ASSERT_FALSE(compilation::ReadTrackInput(path, compilation::Audience::Desktop, &user));
  ASSERT_TRUE(frame.compilation.AppendGroup(user));
  Refresh();
  QTreeWidgetItem* item = page.trackTree()->topLevelItem(0)->child(0);
  const qint64 note = item->icon(0).cacheKey();
  page.PlayOrStopTrack(0);
  EXPECT_TRUE(page.preview().Playing());
  EXPECT_NE(item->icon(0).cacheKey(), note) << "the playing track is marked";
  page.PlayOrStopTrack(0);
  EXPECT_FALSE(page.preview().Playing());
  EXPECT_EQ(item->icon(0).cacheKey(), note);
  page.PlayOrStopTrack(0);
  Refresh();
  EXPECT_FALSE(page.preview().Playing());
}

// Gauge geometry with the static at x 0, y 424, 35 high: L = 2, T = 425, B = 457, H = 16; the
// bar's columns run from y = T + 3 to T + H - 5.
constexpr int kL = 2, kT = 425, kB = 457, kH = 16, kBarY = kT + 8;

// Width 492 less 4 gives W = 488, and 488 / 19 is cut to a step of 25 pixels. One step stands for
// 250 MB, so the 4483 MB of a DVD5 are 17.932 steps, or 448 pixels. The marker's x counts from 0,
// while ticks and bar start at L.
TEST_F(CompilationPage, GaugeWithoutTotalShowsScaleAndMarkerButNoBar) {
  const QImage g = Gauge(492);  // W = 488, step = 25, S = 448
  EXPECT_EQ(g.pixel(kL, kT), qRgb(0, 0, 0)) << "the first tick is major";
  EXPECT_EQ(g.pixel(kL, kT + kH - 1), qRgb(0, 0, 0));
  EXPECT_EQ(g.pixel(kL + 25, kT + kH / 2 - 1), qRgb(0, 0, 0)) << "a minor tick is half as long";
  EXPECT_NE(g.pixel(kL + 25, kT + kH / 2 + 1), qRgb(0, 0, 0));
  EXPECT_EQ(g.pixel(448, kT), qRgb(255, 0, 0)) << "marker at S = step x 17.932";
  EXPECT_EQ(g.pixel(448, kB - 1), qRgb(255, 0, 0));
  EXPECT_EQ(g.pixel(447, kT), qRgb(255, 255, 0));
  EXPECT_EQ(g.pixel(kL + 10, kBarY), qRgb(255, 255, 255)) << "no bar at 0 MB";
}

// 6000 MB lies between the two capacities, so the same total overflows a DVD5 and fits a DVD9.
// Blue brightens from 176 towards the marker; red starts at 224 there and falls to 176 at the last
// column.
TEST_F(CompilationPage, BarIsBlueWithinTheCapacityAndRedBeyondIt) {
  frame.AddGroup(std::vector<std::pair<std::uint32_t, std::uint32_t>>(60, {1, 100'000'000}));
  Refresh();  // 6000 MB
  ASSERT_EQ(page.totalMB(), 6000u);
  const QImage dvd5 = Gauge(492);  // U = 6000 * 25 / 250 = 600, clamped to W - 3 = 485
  EXPECT_EQ(dvd5.pixel(kL, kBarY), qRgb(0, 0, 176)) << "the gradient starts at 176";
  EXPECT_EQ(qRed(dvd5.pixel(440, kBarY)), 0);
  EXPECT_GT(qBlue(dvd5.pixel(440, kBarY)), 176);
  const QRgb beyond = dvd5.pixel(460, kBarY);
  EXPECT_GT(qRed(beyond), 175);
  EXPECT_EQ(qGreen(beyond), 0);
  EXPECT_EQ(qBlue(beyond), 0);
  EXPECT_EQ(dvd5.pixel(kL + 446, kBarY), qRgb(224, 0, 0)) << "red starts at 224 at the marker";
  // W - 3 clamp: the last bar column is L + 485, then the two shadow columns.
  EXPECT_EQ(dvd5.pixel(kL + 485, kBarY), qRgb(176, 0, 0));
  EXPECT_EQ(dvd5.pixel(kL + 486, kBarY), page.palette().color(QPalette::Dark).rgb());
  EXPECT_EQ(dvd5.pixel(kL + 487, kBarY), page.palette().color(QPalette::Dark).rgb());

  // 6000 MB are 24 steps of 250 MB, so the bar is 24 * 14 = 336 pixels long and stops well before
  // the marker.
  const QImage dvd9 = Gauge(492, 1);  // step = 14, S = 456, U = 336
  EXPECT_EQ(page.discType(), 1);
  EXPECT_EQ(dvd9.pixel(456, kT), qRgb(255, 0, 0));
  const QRgb within = dvd9.pixel(300, kBarY);
  EXPECT_EQ(qRed(within), 0);
  EXPECT_GT(qBlue(within), 176) << "blue up to the DVD9 marker";
  // The last bar column is 2 + 336 = 338 and the shadow takes 339 and 340, so column 342 must
  // still be white.
  EXPECT_EQ(dvd9.pixel(kL + 340, kBarY), qRgb(255, 255, 255)) << "the bar ends at U";
}

// 18 / 19 is 0 in whole numbers, so the marker and the bar's length, both multiples of the step,
// become 0 as well. Drawing must cope with that without a scale.
TEST_F(CompilationPage, NarrowGaugeHasStepZero) {
  frame.AddGroup({{1, 500'000'000}});
  Refresh();
  const QImage g = Gauge(4 + 18);  // W = 18 < 19 steps
  for (int x = kL; x < 20; ++x)
    EXPECT_NE(g.pixel(x, kT + kH - 1), qRgb(0, 0, 0)) << "no scale, x " << x;
  EXPECT_EQ(g.pixel(0, kT), qRgb(255, 0, 0)) << "the marker stands at x = 0";
  EXPECT_EQ(g.pixel(kL, kBarY), qRgb(0, 0, 176)) << "a bar of one column";
}

TEST_F(CompilationPage, LayoutSplitsGroupsAndTracksIntoEqualHalves) {
  page.setGeometry(0, 40, 607, 461);
  auto at = [&](int id) { return controls::FindControl(&page, id)->geometry(); };
  // Taken before LayoutControls runs, as the later checks compare against these old places.
  const QRect gaugeBefore = at(1008), comboBefore = at(1007), stepBefore = at(1014);
  // The window grows by 100 by 50 pixels, and those two amounts return in the expected values
  // below.
  frame.area = QRect(0, 40, 607 + 100, 461 + 50);
  page.LayoutControls();
  EXPECT_EQ(page.geometry(), frame.area);
  // The span 0..537 is halved (h = 268) around the old gap of 7 (r = 3): the halves are equal
  // up to the odd pixel of the span.
  EXPECT_EQ(at(1012).width(), 268 - 3);
  EXPECT_EQ(at(1013).left(), 268 + 3);
  EXPECT_EQ(at(1013).width(), 537 - 268 - 3);
  EXPECT_EQ(at(1013).left() + at(1013).width(), 181 + 256 + 100);
  EXPECT_EQ(at(1012).height(), 412 + 50);
  EXPECT_EQ(at(1014), stepBefore.translated(100, 0)) << "step controls stay at the right edge";
  EXPECT_EQ(at(1008), QRect(gaugeBefore.left(), gaugeBefore.top() + 50, gaugeBefore.width() + 100,
                            gaugeBefore.height()));
  EXPECT_EQ(at(1007), comboBefore.translated(100, 50));
  EXPECT_EQ(at(1011).left() - at(1013).left(), 190 - 181)
      << "the track tree keeps its place in its box";
}

}  // namespace
