// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/CAboutBox.h"
#include "merivox/Version.h"
#include "platform/FileVersionInfo.h"
#include "platform/VersionBlock.h"
#include "platform/ui/ShellExecuteQt.h"
#include "support/ElfFixture.h"

namespace {

// Checks the about dialog against version data that the tests mostly make themselves. Program
// writes a small ELF file with a version section into the fixture's directory, the box is opened
// on that file, and its controls are found by object names made from their numbers. The tests
// cover the version line and its suffix, the licence, the links, closing by Enter and the keyed
// picture. Link clicks are caught by a replaced shell handler, which is put back at the end of the
// test. Layout, focus and pixels are examined only after the window is shown.
class CAboutBoxTest : public ::testing::Test {
 protected:
  // The process id keeps the directories of test programs running at the same time apart.
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("merivox-about-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Returns the path for the box to read. Each file carries the fixed numbers 3, 1, 4 and 1592,
  // which is why the expected lines begin with 3.1.4.1592; only the strings vary.
  std::string Program(const char* name, std::vector<std::pair<std::string, std::string>> strings) {
    platform::VersionBlockContents contents;
    contents.fixed = platform::MakeFixedVersionInfo(3, 1, 4, 1592);
    contents.strings = std::move(strings);
    const std::string path = (dir_ / name).string();
    testing_support::WriteFile(
        path, testing_support::MakeElfWithSection(platform::kVersionSectionName,
                                                  platform::BuildVersionBlock(contents)));
    return path;
  }
  // Number 1056 becomes the object name ctl1056. The dialog must have a label of that name, since
  // the result is used directly.
  static QString Text(QWidget* dialog, int id) {
    return dialog->findChild<QLabel*>(QStringLiteral("ctl%1").arg(id))->text();
  }
};

TEST_F(CAboutBoxTest, VersionLineWithAndWithoutComments) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> strings;
    // Null marks the row whose expected text is built in the loop: 300 characters go in and 255
    // must come out.
    const char* expected;
  } cases[] = {
      {{{"Comments", "2026-12-18"}}, "3.1.4.1592 (x86) - 2026-12-18"},
      {{{"ProductName", "Merivox"}}, "3.1.4.1592 (x86) - "},
      {{{"Comments", std::string(300, 'c')}}, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string program = Program(("p" + std::to_string(n++)).c_str(), c.strings);
    CAboutBox box(nullptr, program);
    const QString line = Text(&box, 1056);
    if (c.expected) {
      EXPECT_EQ(line, c.expected);
    } else {
      EXPECT_EQ(line, "3.1.4.1592 (x86) - " + QString(255, 'c'));  // Comments cut to 255
    }
  }
}

// A git build's suffix follows the four numbers on the same line, which keeps to its label's
// width; the copyright line names the licence.
TEST_F(CAboutBoxTest, GitSuffixAfterTheFourNumbersAndTheLicence) {
  const std::string program = Program("git", {{"Comments", "2027-01-02"}});
  EXPECT_EQ(CAboutBox::VersionLine(program, "~git20270102003250.62c31d5"),
            "3.1.4.1592~git20270102003250.62c31d5 (x86) - 2027-01-02");
  CAboutBox box;  // the running program: this test, without a version block
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  auto* version = box.findChild<QLabel*>("ctl1056");
  // The suffix depends on the build, so it is asked for here rather than written out.
  EXPECT_TRUE(version->text().startsWith(QString("0.0.0.0") + merivox::VersionSuffix() + " (x86)"))
      << version->text().toStdString();
  auto* copyright = box.findChild<QLabel*>("ctl1055");
  EXPECT_TRUE(copyright->text().contains("GPL-3.0-or-later")) << copyright->text().toStdString();
  // Text wider than its label would be cut off, so its drawn width in the label's own font is held
  // against the label's width.
  for (QLabel* label : {version, copyright})
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
        << label->text().toStdString();
}

TEST_F(CAboutBoxTest, ShowsTheRunningProgramsOwnBlock) {
  // merivox-cli carries the build's block; its version line ends with the build date.
  const std::string cli = std::string(std::getenv("MERIVOX_BIN_DIR")) + "/merivox-cli";
  // The date changes from build to build, so only the first two digits of its year are compared.
  const QString line = CAboutBox::VersionLine(cli);
  EXPECT_TRUE(line.contains(" (x86) - 20")) << line.toStdString();
  EXPECT_EQ(CAboutBox::VersionLine("/nonexistent"), "0.0.0.0 (x86) - ");
}

TEST_F(CAboutBoxTest, CaptionTitleAndLinks) {
  std::vector<platform::ShellExecuteInfo> opened;
  // Stands in for the real handler, so a click is recorded and starts no browser or mail program.
  // kShellOpened together with true reports success to the box.
  auto previous = platform::SetShellHandler([&](platform::ShellExecuteInfo& info) {
    opened.push_back(info);
    info.instance = platform::kShellOpened;
    return true;
  });
  CAboutBox box(nullptr, Program("p", {{"Comments", "today"}}));
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  EXPECT_EQ(box.windowTitle(), "About Merivox");
  EXPECT_EQ(Text(&box, 1054), "Merivox");
  EXPECT_EQ(Text(&box, 1058), "Rip and transfer up to 6 CDs on one DVD-Audio disc");
  auto* title = box.findChild<QLabel*>("ctl1054");
  EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(title->font().family(), "Arial");
  EXPECT_TRUE(title->font().bold());

  struct Case {
    int id;
    const char* tooltip;
    const char* opens;
  } cases[] = {
      {1049, CAboutBox::kWebAddress, CAboutBox::kWebAddress},
      {1050, "mailto:ask@merivox.example", "mailto:ask@merivox.example"},
      {1051, CAboutBox::kForumAddress, CAboutBox::kForumAddress},
  };
  for (const Case& c : cases) {
    auto* link = box.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(c.id));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->toolTip(), c.tooltip);
    // Emptied for each link, so a size of 1 shows that this click opened one address, once.
    opened.clear();
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, 6));
    ASSERT_EQ(opened.size(), 1u) << c.id;
    EXPECT_EQ(opened[0].file, c.opens);
    EXPECT_EQ(opened[0].verb, "open");
  }
  QTest::mouseClick(box.findChild<QPushButton*>("ctl1"), Qt::LeftButton);
  EXPECT_EQ(box.result(), QDialog::Accepted);
  // Put back while opened still exists, since the lambda holds a reference to it.
  platform::SetShellHandler(previous);
}

TEST_F(CAboutBoxTest, EnterClosesTheFreshBoxWithoutOpeningALink) {
  std::vector<platform::ShellExecuteInfo> opened;
  auto previous = platform::SetShellHandler([&](platform::ShellExecuteInfo& info) {
    opened.push_back(info);
    return true;
  });
  CAboutBox box(nullptr, Program("p", {}));
  box.show();
  box.activateWindow();
  // The key below goes to the focused widget, and there may be none until the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(box.result(), QDialog::Accepted);
  EXPECT_TRUE(opened.empty());
  platform::SetShellHandler(previous);
}

TEST_F(CAboutBoxTest, PictureKeyColourShowsTheDialogBackground) {
  CAboutBox box(nullptr, Program("p", {}));
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  const QImage picture = QImage(":/bitmaps/155.xpm").convertToFormat(QImage::Format_RGB32);
  // An image that failed to load is 0 x 0 and stops here; the loops below would otherwise compare
  // nothing.
  ASSERT_EQ(picture.size(), QSize(200, 174));
  const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb background = box.palette().color(QPalette::Window).rgb();
  int keyed = 0, drawn = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb source = picture.pixel(x, y) & 0xFFFFFF;
      // The picture lies 10 pixels in from the left and the top, so its pixel (0, 0) shows at (10,
      // 10). The mask drops the alpha byte.
      const QRgb shown = shot.pixel(x + 10, y + 10) & 0xFFFFFF;
      if (source == (CAboutBox::kTransparentColor & 0xFFFFFF)) {
        keyed += 1;
        ASSERT_EQ(shown, background & 0xFFFFFF) << x << ',' << y;
      } else if (x + 10 < 208) {  // left of the title, which lies over the picture's edge
        // Reached for x up to 197, so the last two of the 200 columns are compared only where they
        // hold the key colour.
        drawn += 1;
        ASSERT_EQ(shown, source) << x << ',' << y;
      }
    }
  }
  // Keeps the test from passing with hardly anything compared: if no pixel matched the key colour,
  // keyed would be 0. The picture has 200 x 174 = 34800 pixels in all.
  EXPECT_GT(keyed, 1000);
  EXPECT_GT(drawn, 10000);
}

}  // namespace
