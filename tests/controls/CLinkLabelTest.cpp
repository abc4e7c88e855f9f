// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <map>
#include <vector>

#include "controls/CLinkLabel.h"

namespace {

// The dialog the label lives in: records every notification and answers some of them.
class RecordingParent : public QWidget {
 public:
  // Copies in order of arrival, each with the result it had once the answer was filled in.
  std::vector<LinkNotification> received;
  // Answers by notification code. A code without an entry keeps the result it was sent with.
  std::map<int32_t, int32_t> answers;

  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const auto& r : received) codes.push_back(r.code);
    return codes;
  }
  bool Saw(int32_t code) const {
    for (const auto& r : received) {
      if (r.code == code) return true;
    }
    return false;
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == LinkNotifyEvent::kType) {
      // The reference reaches into the event's own record, so the answer written here is there for
      // the sender to read. The copy is taken afterwards and holds the answer too. Codes without
      // an answer keep the sender's result, which is how the drag tests get at the reported drop
      // effect.
      LinkNotification& r = static_cast<LinkNotifyEvent*>(e)->Record();
      if (auto it = answers.find(r.code); it != answers.end()) r.result = it->second;
      received.push_back(r);
      return true;
    }
    return QWidget::event(e);
  }
};

// The mask drops the alpha byte, so only red, green and blue decide. Each comparison yields 0 or 1
// and is added to the count as it is.
int CountPixels(const QImage& image, QRgb color) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
  }
  return n;
}

// The longest horizontal run of `color`: an underline runs under the whole text.
int LongestRun(const QImage& image, QRgb color) {
  int best = 0;
  for (int y = 0; y < image.height(); ++y) {
    int run = 0;
    for (int x = 0; x < image.width(); ++x) {
      // One differing pixel resets the run: match, match, miss, match, match, match counts 1, 2,
      // 0, 1, 2, 3 and leaves a best of 3. The count starts again on every row, so runs never join
      // across rows.
      run = (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF) ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

// Holds a label attached to a push button inside a recording parent. Shell and drag are replaced
// by recorders, so no browser is opened and no drag loop blocks the test. Attaching is left to
// each test, which can prepare answers or another handler first.
class CLinkLabelTest : public ::testing::Test {
 protected:
  // Text and URL differ, so the tests can tell which of the two was shown, opened or dragged.
  static constexpr const char* kText = "merivox.example";
  static constexpr const char* kUrl = "https://merivox.example/";

  void SetUp() override {
    parent_.resize(320, 80);
    button_ = new QPushButton("Button1", &parent_);
    button_->setGeometry(10, 10, 240, 24);
    // Attach asks SubclassDlgItem for this same 1049, and the notifications report it as idFrom.
    button_->setProperty("id", 1049);
    QFont font("Arial");
    font.setPixelSize(15);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);  // exact colours for the pixel checks
    button_->setFont(font);
    other_ = new QLineEdit(&parent_);
    other_->setGeometry(10, 45, 100, 20);
    previousShell_ = platform::SetShellHandler([this](platform::ShellExecuteInfo& info) {
      // The copy is stored before the result is written, so opened_ holds the request as the label
      // made it. kShellOpened and true then report success to the label.
      opened_.push_back(info);
      info.instance = platform::kShellOpened;
      return true;
    });
    // The runner takes the place of the blocking drag loop. It copies the offered data while the
    // QDrag is at hand and returns dropEffect_ as the action the drop target chose.
    previousDrag_ = CLinkLabel::SetDragRunner([this](QDrag& drag, Qt::DropActions allowed) {
      dragAllowed_ = allowed;
      dragFormats_ = drag.mimeData()->formats();
      dragUrl_ = drag.mimeData()->data(CLinkLabel::kUrlFormat);
      dragUriList_ = drag.mimeData()->data("text/uri-list");
      return dropEffect_;
    });
  }
  void TearDown() override {
    // Both replacements capture this, so they have to be taken out before the fixture is
    // destroyed; a later call would use a dead object.
    platform::SetShellHandler(previousShell_);
    CLinkLabel::SetDragRunner(previousDrag_);
  }

  // A null url leaves SetURL uncalled, which is not the same as an empty URL: WhatAClickOpens
  // shows the difference.
  void Attach(const char* text = kText, const char* url = kUrl) {
    label_.SetText(text);
    if (url) label_.SetURL(url);
    ASSERT_TRUE(label_.SubclassDlgItem(1049, &parent_));
    parent_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent_));
    button_->repaint();  // the text rectangle comes from a paint
  }

  void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at) {
    // At a release Qt no longer lists the button as held. Moves here carry no held buttons either,
    // even in the middle of a drag, so a label that looked at buttons() to recognise a drag would
    // miss it.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                      ? Qt::MouseButtons{}
                                      : Qt::MouseButtons{button};
    QMouseEvent event(type, at, button_->mapToGlobal(at), button, held, Qt::NoModifier);
    // The event goes straight to the button, so positions beyond its edges arrive there too, as
    // they do in Qt while a mouse button is held down on a widget.
    QCoreApplication::sendEvent(button_, &event);
  }
  void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(QEvent::MouseButtonPress, button, at);
    Mouse(QEvent::MouseButtonRelease, button, at);
  }
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(button_, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(button_, &release);
  }
  QImage Shot() { return button_->grab().toImage(); }
  QPoint InText() const { return {5, 8}; }
  // On the 240-pixel button this is (235, 8), inside the control but to the right of the short
  // text.
  QPoint OutsideText() const { return {button_->width() - 5, 8}; }
  int TextWidth() const { return label_.TextRect().width() - 5; }

  RecordingParent parent_;
  QPushButton* button_ = nullptr;
  QLineEdit* other_ = nullptr;
  // Declared after parent_ and so destroyed before it, while the button, a child of parent_, still
  // exists.
  CLinkLabel label_;
  std::vector<platform::ShellExecuteInfo> opened_;
  platform::ShellHandler previousShell_;
  CLinkLabel::DragRunner previousDrag_;
  Qt::DropAction dropEffect_ = Qt::LinkAction;
  Qt::DropActions dragAllowed_;
  QStringList dragFormats_;
  QByteArray dragUrl_, dragUriList_;
};

TEST_F(CLinkLabelTest, TooltipShowsTooltipTextElseUrlElseText) {
  // A null tooltip or url means that its setter is not called. For the tooltip an empty URL is
  // passed over like one never set, although a click treats the two differently.
  struct Case {
    const char* tooltip;
    const char* url;
    const char* text;
    const char* expected;
  } cases[] = {
      {nullptr, kUrl, kText, kUrl},
      {"Visit us", kUrl, kText, "Visit us"},
      {nullptr, nullptr, kText, kText},
      {nullptr, "", kText, kText},
  };
  // The labels share one parent, so the counter gives them separate ids, 2001 to 2004.
  int id = 2000;
  for (const Case& c : cases) {
    CLinkLabel label;
    label.SetText(c.text);
    if (c.url) label.SetURL(c.url);
    if (c.tooltip) label.SetTooltipText(c.tooltip);
    ASSERT_TRUE(label.Create(&parent_, QRect(0, 0, 100, 20), ++id));
    EXPECT_EQ(label.GetSafeHwnd()->toolTip(), QString::fromUtf8(c.expected)) << c.expected;
    EXPECT_EQ(label.GetSafeHwnd()->cursor().shape(), Qt::PointingHandCursor);
    // A text set after creation takes effect at once, also in place of a tooltip taken from the
    // URL or the text.
    label.SetTooltipText("Later");
    EXPECT_EQ(label.GetSafeHwnd()->toolTip(), "Later");
  }
}

TEST_F(CLinkLabelTest, ClickOpensTheUrlAndTurnsTheTextVisited) {
  Attach();
  const QImage before = Shot();
  EXPECT_GT(CountPixels(before, label_.LinkColor().rgb()), 0);
  // The strokes of letters give only short runs, so a long one proves the underline. For a text
  // 100 pixels wide the run has to reach 80.
  EXPECT_GE(LongestRun(before, label_.LinkColor().rgb()), TextWidth() * 8 / 10);  // underlined
  EXPECT_EQ(CountPixels(before, CLinkLabel::kVisitedColor), 0);

  Click(InText());
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].verb, "open");
  EXPECT_EQ(opened_[0].file, kUrl);
  EXPECT_EQ(opened_[0].show, platform::kSwShowNormal);
  EXPECT_EQ(opened_[0].owner, button_);
  EXPECT_TRUE(parent_.Saw(link_code::kOpen));
  const QImage after = Shot();
  EXPECT_GT(CountPixels(after, CLinkLabel::kVisitedColor), 0);
  EXPECT_EQ(CountPixels(after, label_.LinkColor().rgb()), 0);
  EXPECT_EQ(parent_.received.back().idFrom, 1049u);
  EXPECT_EQ(parent_.received.back().hwndFrom, button_);
}

TEST_F(CLinkLabelTest, WhatAClickOpens) {
  // Opening and turning visited are separate outcomes. With no URL ever set nothing reaches the
  // shell, yet the label becomes visited because the parent answered 1; an answer of 0 prevents
  // both.
  struct Case {
    const char* what;
    const char* url;
    int32_t answer;
    bool opens;
    const char* file;
    bool visited;
  } cases[] = {
      {"empty URL opens the text", "", 1, true, kText, true},
      {"URL never set opens nothing", nullptr, 1, false, "", true},
      {"parent cancels the opening", kUrl, 0, false, "", false},
  };
  for (const Case& c : cases) {
    RecordingParent parent;
    parent.answers[link_code::kOpen] = c.answer;
    auto* button = new QPushButton(&parent);
    button->setGeometry(0, 0, 200, 24);
    CLinkLabel label;
    label.SetText(kText);
    if (c.url) label.SetURL(c.url);
    ASSERT_TRUE(label.SubclassWindow(button));
    opened_.clear();
    label.OpenLink();
    EXPECT_EQ(opened_.size(), c.opens ? 1u : 0u) << c.what;
    // EXPECT_EQ carries on after a failure, so the emptiness check keeps opened_[0] from being
    // read when nothing was recorded.
    if (c.opens && !opened_.empty()) {
      EXPECT_EQ(opened_[0].file, c.file) << c.what;
    }
    EXPECT_EQ(label.IsVisited(), c.visited) << c.what;
  }
}

TEST_F(CLinkLabelTest, AFailedOpeningIsSilentAndStillVisited) {
  // The returned handler is the fixture's own recorder and can be dropped; TearDown puts back the
  // one saved before it.
  platform::SetShellHandler([](platform::ShellExecuteInfo& info) {
    info.instance = platform::kShellFileNotFound;
    return false;
  });
  Attach();
  Click(InText());
  EXPECT_TRUE(label_.IsVisited());
}

TEST_F(CLinkLabelTest, ReleaseOutsideTheControlOpensNothing) {
  parent_.answers[link_code::kBeginDrag] = 0;  // a drag would otherwise take over
  Attach();
  for (QPoint press : {OutsideText(), InText()}) {
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, press);
    // The point (270, 40) lies outside the 240 x 24 button, so the release there must not count as
    // a click, whether the press was on the text or beside it.
    Mouse(QEvent::MouseMove, Qt::LeftButton, {button_->width() + 30, 40});
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {button_->width() + 30, 40});
  }
  EXPECT_TRUE(opened_.empty());
  EXPECT_FALSE(label_.IsVisited());
}

TEST_F(CLinkLabelTest, PressOutsideTheTextDoesNotArmDraggingButAClickStillOpens) {
  Attach();
  // The rest of the test means something only if the point really lies to the right of the text.
  ASSERT_LT(label_.TextRect().right(), OutsideText().x());
  const int distance = QGuiApplication::styleHints()->startDragDistance();
  Mouse(QEvent::MouseButtonPress, Qt::LeftButton, OutsideText());
  // The move covers the full start distance, so the place of the press is all that keeps a drag
  // from starting.
  Mouse(QEvent::MouseMove, Qt::LeftButton, OutsideText() + QPoint(0, distance));
  EXPECT_FALSE(parent_.Saw(link_code::kBeginDrag));
  Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, OutsideText());
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(CLinkLabelTest, DraggingFromTheTextOffersTheLinkAndReportsTheEffect) {
  Attach();
  const int distance = QGuiApplication::styleHints()->startDragDistance();
  Mouse(QEvent::MouseButtonPress, Qt::LeftButton, InText());
  // The limit is inclusive: one pixel short of the start distance does nothing, and reaching it
  // exactly starts the drag.
  Mouse(QEvent::MouseMove, Qt::LeftButton, InText() + QPoint(distance - 1, 0));
  EXPECT_FALSE(parent_.Saw(link_code::kBeginDrag));  // not far enough yet
  Mouse(QEvent::MouseMove, Qt::LeftButton, InText() + QPoint(distance, 0));
  ASSERT_TRUE(parent_.Saw(link_code::kEndDrag));
  EXPECT_EQ(parent_.received.back().code, link_code::kEndDrag);
  // The runner returned Qt::LinkAction, whose value is 4.
  EXPECT_EQ(parent_.received.back().result, 4);  // linked
  EXPECT_EQ(dragAllowed_, Qt::LinkAction);
  // The link's own format ends in a zero byte, while the standard URI list ends its line with CR
  // LF.
  EXPECT_EQ(dragUrl_, QByteArray(kUrl) + '\0');
  EXPECT_EQ(dragUriList_, QByteArray(kUrl) + "\r\n");
  // The drag ended the press: releasing opens nothing.
  Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, InText());
  EXPECT_TRUE(opened_.empty());
}

TEST_F(CLinkLabelTest, DraggedLinksAreCutAt4096BytesWithoutSplittingACharacter) {
  // "é" is two bytes: 4095 bytes of ASCII then "é" would end at byte 4097.
  const std::string longUrl =
      "https://merivox.example/" + std::string(4095 - 24, 'a') + "\xC3\xA9tail";
  Attach(kText, longUrl.c_str());
  Mouse(QEvent::MouseButtonPress, Qt::LeftButton, InText());
  Mouse(QEvent::MouseMove, Qt::LeftButton, InText() + QPoint(40, 0));
  // The 4096 bytes include the closing zero, which leaves 4095 for the link. The 24 bytes of the
  // address and 4071 letters fill them exactly, so the two-byte character is dropped whole; a cut
  // at 4096 bytes of text would have kept its first half.
  ASSERT_EQ(dragUrl_.size(), 4096);
  EXPECT_EQ(dragUrl_.back(), '\0');
  EXPECT_EQ(dragUrl_.left(4095), QByteArray::fromStdString(longUrl.substr(0, 4095)));
}

TEST_F(CLinkLabelTest, RightButtonDragOffersNothingAndCanBeCancelled) {
  Attach();
  // Copy has the value 1 in Qt, which sets the result expected below apart from the 4 of the link
  // drag.
  dropEffect_ = Qt::CopyAction;
  Mouse(QEvent::MouseButtonPress, Qt::RightButton, InText());
  Mouse(QEvent::MouseMove, Qt::RightButton, InText() + QPoint(40, 0));
  ASSERT_TRUE(parent_.Saw(link_code::kEndRightDrag));
  EXPECT_EQ(parent_.received.back().result, 1);
  EXPECT_TRUE(dragFormats_.isEmpty());
  EXPECT_EQ(dragAllowed_, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);

  // Without clearing, the end notification of the first drag would still be found and the last
  // check would fail.
  parent_.received.clear();
  parent_.answers[link_code::kBeginRightDrag] = 0;
  Mouse(QEvent::MouseButtonPress, Qt::RightButton, InText());
  Mouse(QEvent::MouseMove, Qt::RightButton, InText() + QPoint(40, 0));
  EXPECT_TRUE(parent_.Saw(link_code::kBeginRightDrag));
  EXPECT_FALSE(parent_.Saw(link_code::kEndRightDrag));
}

TEST_F(CLinkLabelTest, RightClickThenMovingStartsNoDrag) {
  Attach();
  Click(InText(), Qt::RightButton);
  // The move is as long as the one that starts a drag in the test above, so it shows that the
  // release has disarmed the press.
  Mouse(QEvent::MouseMove, Qt::NoButton, InText() + QPoint(40, 0));
  EXPECT_FALSE(parent_.Saw(link_code::kBeginRightDrag));
  EXPECT_FALSE(parent_.Saw(link_code::kBeginDrag));
}

TEST_F(CLinkLabelTest, HoverTurnsBlueAndStaysUnderlinedLeavingRestores) {
  Attach();
  parent_.received.clear();  // showing the dialog gave the label the focus
  Mouse(QEvent::MouseMove, Qt::NoButton, InText());
  // The whole list is compared, so entering must send this one notification and nothing else yet.
  EXPECT_EQ(parent_.Codes(), std::vector<int32_t>{link_code::kMouseEnter});
  const QImage hover = Shot();
  EXPECT_GT(CountPixels(hover, CLinkLabel::kHoverColor), 0);
  EXPECT_EQ(CountPixels(hover, label_.LinkColor().rgb()), 0);
  EXPECT_GE(LongestRun(hover, CLinkLabel::kHoverColor), TextWidth() * 8 / 10);

  // The hover notification follows only after a delay, so the event loop is run until it arrives,
  // for two seconds at most.
  EXPECT_TRUE(QTest::qWaitFor([&] { return parent_.Saw(link_code::kMouseHover); }, 2000));

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(button_, &leave);
  EXPECT_EQ(parent_.received.back().code, link_code::kMouseLeave);
  const QImage after = Shot();
  EXPECT_EQ(CountPixels(after, CLinkLabel::kHoverColor), 0);
  EXPECT_GE(LongestRun(after, label_.LinkColor().rgb()), TextWidth() * 8 / 10);
}

TEST_F(CLinkLabelTest, DisabledIsGreyAndIgnoresMouseAndKeyboard) {
  Attach();
  button_->setEnabled(false);
  const QImage grey = Shot();
  EXPECT_GT(CountPixels(grey, label_.DisabledColor().rgb()), 0);
  EXPECT_EQ(CountPixels(grey, label_.LinkColor().rgb()), 0);
  // Cleared after disabling, because a disabled widget gives up the focus and that may be reported
  // as well.
  parent_.received.clear();
  Mouse(QEvent::MouseMove, Qt::NoButton, InText());
  Click(InText());
  Click(InText(), Qt::RightButton);
  Key(Qt::Key_Return);
  EXPECT_TRUE(parent_.received.empty());
  EXPECT_TRUE(opened_.empty());
}

TEST_F(CLinkLabelTest, ButtonSequencesSendTheirCodes) {
  struct Case {
    const char* what;
    Qt::MouseButton button;
    std::vector<int32_t> expected;
  } cases[] = {
      {"right double-click: no click for the release after it",
       Qt::RightButton,
       {link_code::kRightClick, link_code::kRightDoubleClick}},
      {"middle double-click",
       Qt::MiddleButton,
       {link_code::kMiddleClick, link_code::kMiddleDoubleClick}},
      {"left double-click", Qt::LeftButton, {link_code::kOpen, link_code::kDoubleClick}},
  };
  Attach();
  for (const Case& c : cases) {
    parent_.received.clear();
    Click(OutsideText(), c.button);
    // Qt delivers a double-click as press, release, double-click, release, with no second press
    // event. The left row expects its double-click code once and no second opening for the last
    // release.
    Mouse(QEvent::MouseButtonDblClick, c.button, OutsideText());
    Mouse(QEvent::MouseButtonRelease, c.button, OutsideText());
    std::vector<int32_t> codes;
    // Pressing the button can move the focus, and those notifications say nothing about the click
    // sequence, so they are left out.
    for (int32_t code : parent_.Codes()) {
      if (code != link_code::kSetFocus && code != link_code::kKillFocus) codes.push_back(code);
    }
    EXPECT_EQ(codes, c.expected) << c.what;
  }
  EXPECT_EQ(opened_.size(), 1u);  // only the left button's first click opened
}

TEST_F(CLinkLabelTest, EnterOpensWhenFocusedAndFocusChangesAreReported) {
  Attach();
  parent_.activateWindow();
  // A widget has the keyboard focus only while its window is active, so the focus checks have to
  // wait for that.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&parent_));
  button_->setFocus();
  ASSERT_TRUE(button_->hasFocus());
  EXPECT_TRUE(parent_.Saw(link_code::kSetFocus));
  Key(Qt::Key_Space);  // the button's own keys are gone
  EXPECT_TRUE(opened_.empty());
  Key(Qt::Key_Return);
  EXPECT_EQ(opened_.size(), 1u);
  other_->setFocus();
  EXPECT_EQ(parent_.received.back().code, link_code::kKillFocus);
}

TEST_F(CLinkLabelTest, NoParentMeansNoNotification) {
  QPushButton lonely;
  CLinkLabel label;
  label.SetURL(kUrl);
  ASSERT_TRUE(label.SubclassWindow(&lonely));
  // The 1 passed along does not come back when nobody can answer. The result is 0, the same answer
  // with which a parent cancels an opening.
  EXPECT_EQ(label.NotifyParent(link_code::kOpen, 1), 0);
  label.OpenLink();  // the parentless label counts the opening as cancelled
  EXPECT_TRUE(opened_.empty());
}

}  // namespace
