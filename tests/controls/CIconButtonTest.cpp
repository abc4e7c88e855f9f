// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QStyle>

#include "controls/CIconButton.h"
#include "controls/GreyImage.h"
#include "controls/ImageResources.h"

using controls::CIconButton;
using controls::GreyLevel;
using controls::MakeGreyBitmap;

namespace {

TEST(GreyImageTest, LighteningTableAndGreyLevels) {
  // The samples cover both ends of the table and its ceiling: 229 still gives 240, while 230 and
  // 255 both give 241, so different bright inputs can end in the same grey.
  const auto& t = controls::kLightenTable;
  const std::pair<int, int> table[] = {{0, 82},    {1, 83},    {31, 103},  {128, 170},
                                       {184, 209}, {229, 240}, {230, 241}, {255, 241}};
  for (auto [i, v] : table) EXPECT_EQ(t[i], v) << "T[" << i << "]";

  // Blue comes first, as in GreyLevel's argument order. With red and blue swapped, the rows
  // expecting 129 and 99 would change places.
  struct Case {
    unsigned b, g, r, grey;
  };
  // Black is an exception to the table: T[0] is 82, yet an all-zero colour gives 0. A blue of just
  // 1 already gets the 82.
  const Case cases[] = {
      {255, 255, 255, 241},  // white
      {0, 0, 0, 0},          // black stays black
      {0, 0, 255, 129},      // pure red
      {255, 0, 0, 99},       // pure blue
      {1, 0, 0, 82},         // the darkest colour that is not black
  };
  for (const Case& c : cases)
    EXPECT_EQ(GreyLevel(c.b, c.g, c.r), c.grey) << c.b << "," << c.g << "," << c.r;
}

TEST(GreyImageTest, TruecolourPixelsGreyAndKeepTheirFourthByte) {
  QImage argb(2, 1, QImage::Format_ARGB32);
  // Red has to come out as the 129 of the level test, with its alpha of 0x80 carried over
  // unchanged.
  argb.setPixel(0, 0, qRgba(255, 0, 0, 0x80));
  argb.setPixel(1, 0, qRgba(0, 0, 0, 0x00));
  const QImage grey = MakeGreyBitmap(argb);
  EXPECT_EQ(grey.pixel(0, 0), qRgba(129, 129, 129, 0x80));
  EXPECT_EQ(grey.pixel(1, 0), qRgba(0, 0, 0, 0));
  // QImage copies share their pixels until one of them is written, so a conversion that wrote into
  // the shared data would show up here.
  EXPECT_EQ(argb.pixel(0, 0), qRgba(255, 0, 0, 0x80)) << "the source is left alone";

  // These formats order their channels differently in memory. Pure blue gives 99 in each of them
  // only if the right byte is read as blue; taking it for red would give 129.
  for (QImage::Format format :
       {QImage::Format_RGB888, QImage::Format_BGR888, QImage::Format_RGB32}) {
    QImage image(1, 1, format);
    image.setPixel(0, 0, qRgb(0, 0, 255));
    EXPECT_EQ(MakeGreyBitmap(image).pixel(0, 0), qRgb(99, 99, 99)) << format;
  }
}

TEST(GreyImageTest, IndexedImagesGreyTheirColourTableOnly) {
  QImage indexed(3, 1, QImage::Format_Indexed8);
  indexed.setColorTable({0u, qRgb(255, 255, 255), qRgba(255, 0, 0, 0x40)});
  // For an indexed format setPixel takes a table index, not a colour, so x = 0, 1, 2 hold the
  // indices 2, 1, 0.
  for (int x = 0; x < 3; ++x) indexed.setPixel(x, 0, static_cast<uint>(2 - x));
  const QImage grey = MakeGreyBitmap(indexed);
  ASSERT_EQ(grey.format(), QImage::Format_Indexed8);
  EXPECT_EQ(grey.color(0), 0u) << "a zero entry stays zero";
  EXPECT_EQ(grey.color(1), qRgb(241, 241, 241));
  EXPECT_EQ(grey.color(2), qRgba(129, 129, 129, 0x40));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(grey.pixelIndex(x, 0), 2 - x) << "pixels untouched";

  // Mono has one bit per pixel and a table of two colours, so converting the table is enough here
  // too: entry 1 is pure blue and becomes 99.
  QImage mono(8, 1, QImage::Format_Mono);
  mono.setColorTable({qRgb(0, 0, 0), qRgb(0, 0, 255)});
  EXPECT_EQ(MakeGreyBitmap(mono).color(1), qRgb(99, 99, 99));
}

TEST(GreyImageTest, SixteenBitPixelsGreyIntoAllThreeFields) {
  QImage image(2, 1, QImage::Format_RGB555);
  // The 16-bit words are written directly, without setPixel's colour conversion. In 0x7fff all
  // three five-bit fields are full.
  auto* p = reinterpret_cast<quint16*>(image.scanLine(0));
  p[0] = 0x7fff;  // white
  p[1] = 0;       // black
  const QImage grey = MakeGreyBitmap(image);
  const auto* q = reinterpret_cast<const quint16*>(grey.constScanLine(0));
  // 103 out of 255 corresponds to about 12.5 out of 31 and comes out as 13; merely dropping the
  // low three bits of 103 would give 12.
  const unsigned g = controls::GreyLevel5(31, 31, 31);
  EXPECT_EQ(g, 13u);  // T[31] = 103 on the 8-bit scale
  // The level is repeated at bits 0, 5 and 10: 13 + 416 + 13312 = 13741.
  EXPECT_EQ(q[0], g | g << 5 | g << 10);
  EXPECT_EQ(q[1], 0) << "black stays black";
}

TEST(GreyImageTest, AnUnknownFormatComesBackAsTheSameImage) {
  QImage image(4, 4, QImage::Format_RGB666);
  image.fill(Qt::red);
  // cacheKey identifies the shared pixel data, so equal keys mean that no pixels were copied. A
  // deep copy with the same content would have another key.
  const QImage grey = MakeGreyBitmap(image);
  EXPECT_EQ(grey.cacheKey(), image.cacheKey()) << "the data is held once";
}

TEST(IconButtonTest, ThemedStatesTakeTheFirstRowThatHolds) {
  struct Case {
    // The flags stand in the parameter order of ChooseThemedStates. It takes six bools in a row,
    // so a swapped pair would compile without complaint.
    bool pressed, hover, focusRect, focused, disabled, flat;
    controls::ThemedStates want;
  };
  // The first row sets pressed, hover and both focus flags together, so its {3, 1} shows that
  // pressed outranks the others. The third row differs from a hot button by being disabled, which
  // is enough to lose the hot state.
  const Case cases[] = {
      {true, true, true, true, false, false, {3, 1}},    // pressed wins
      {false, true, false, false, false, true, {2, 2}},  // hot
      {false, true, false, false, true, false, {4, 4}},  // no hot state while disabled
      {false, false, true, true, false, false, {5, 5}},  // focused push button: fifth state
      {false, false, false, true, false, true, {0, 4}},  // flat draws no focus state
      {false, false, false, false, true, true, {0, 4}},  // flat at rest: no background
      {false, false, false, false, false, false, {1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(controls::ChooseThemedStates(c.pressed, c.hover, c.focusRect, c.focused, c.disabled,
                                           c.flat),
              c.want)
        << c.pressed << c.hover << c.focusRect << c.focused << c.disabled << c.flat;
  }
}

TEST(IconButtonTest, SetImageLoadsTheIconAndItsGreyCopy) {
  QPushButton push;
  CIconButton button;
  ASSERT_TRUE(button.AttachControl(&push));
  EXPECT_FALSE(button.AttachControl(&push)) << "attached once";
  ASSERT_TRUE(button.SetImage(148, 0, true, controls::kImageIcon));
  EXPECT_EQ(button.imageWidth(), 24);
  EXPECT_EQ(button.imageKind(), 3);
  const QImage grey = button.greyImage().convertToFormat(QImage::Format_ARGB32);
  // Fully transparent pixels are skipped, as their colour is not seen. The flag makes sure the
  // loop compared something and did not pass on an empty image.
  bool sawOpaque = false;
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) {
      const QRgb p = grey.pixel(x, y);
      if (qAlpha(p) == 0) continue;
      sawOpaque = true;
      ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x << "," << y;
    }
  EXPECT_TRUE(sawOpaque);

  // A failed load does not keep the previous picture: icon 148 was set above, and image() is null
  // afterwards.
  EXPECT_FALSE(button.SetImage(9999, 0, true, controls::kImageIcon)) << "no such icon";
  EXPECT_TRUE(button.image().isNull());
  // With false as the third argument, id 0 counts as success and leaves no images, where the
  // unknown id was reported as a failure.
  EXPECT_TRUE(button.SetImage(0, 0, false, controls::kImageIcon));
  EXPECT_TRUE(button.image().isNull() && button.greyImage().isNull());
}

// A flat button drawn without visual styles, looked at through its own pixels.
class ClassicFlatButton : public ::testing::Test {
 protected:
  void SetUp() override {
    CIconButton::SetVisualStylesAvailable(false);
    push.resize(40, 36);
    ASSERT_TRUE(button.AttachControl(&push));
    ASSERT_TRUE(button.SetImage(150, 0, true, controls::kImageIcon));
    push.setText(QString());
    button.SetFlat(true);
    ASSERT_EQ(button.theme(), controls::ThemeClass::None);
  }
  // The switch is static and outlives the fixture, so it has to be turned back on for tests that
  // expect a theme. GoogleTest calls TearDown even when an assertion in SetUp has failed.
  void TearDown() override { CIconButton::SetVisualStylesAvailable(true); }
  // Each call paints the button afresh, so the pixel shows the state of that moment. The corner
  // lies on the frame, which makes it light when raised and dark when sunken.
  QRgb TopLeft() { return push.grab().toImage().pixel(0, 0); }

  // Declared before button and therefore destroyed after it, so the widget still exists while the
  // icon button goes away.
  QPushButton push;
  CIconButton button;
};

TEST_F(ClassicFlatButton, FrameFollowsHoverAndPress) {
  const QPalette& palette = push.palette();
  EXPECT_EQ(TopLeft(), palette.color(QPalette::Button).rgb()) << "no frame at rest";
  // The TopLeft call above has painted the button at rest, so this is the resting rectangle: a
  // 24-pixel image in a 40 x 36 button starts at (8, 6).
  const QRect rest = button.lastImageRect();
  EXPECT_EQ(rest.topLeft(), QPoint((40 - 24) / 2, (36 - 24) / 2));

  QEvent enter(QEvent::Enter);
  // The event is sent by hand, so the result does not depend on where the real pointer is.
  QApplication::sendEvent(&push, &enter);
  EXPECT_TRUE(button.hover());
  EXPECT_EQ(TopLeft(), palette.color(QPalette::Light).rgb()) << "raised while hot";

  push.setDown(true);
  EXPECT_EQ(TopLeft(), palette.color(QPalette::Dark).rgb()) << "sunken while pressed";
  // A pressed button shifts its image one pixel right and down, here from (8, 6) to (9, 7).
  EXPECT_EQ(button.lastImageRect().topLeft(), rest.topLeft() + QPoint(1, 1));
  push.setDown(false);

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&push, &leave);
  EXPECT_FALSE(button.hover());
  EXPECT_EQ(TopLeft(), palette.color(QPalette::Button).rgb());
}

TEST_F(ClassicFlatButton, DisabledShowsTheGreyImageAndNoHotFrame) {
  push.setEnabled(false);
  QEvent enter(QEvent::Enter);
  // If the disabled button took the hover into account, the corner would have the Light colour
  // instead of the plain button colour.
  QApplication::sendEvent(&push, &enter);
  const QImage shot = push.grab().toImage();
  EXPECT_EQ(shot.pixel(0, 0), push.palette().color(QPalette::Button).rgb());
  const QRect r = button.lastImageRect();
  bool sawColour = false;
  // right() and bottom() of a QRect are the last pixels inside it, hence the <=. The scan also
  // meets background showing through the image, so it relies on a button colour that is itself
  // grey.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = shot.pixel(x, y);
      if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) sawColour = true;
    }
  EXPECT_FALSE(sawColour) << "the disabled image is grey";
}

// A dark-blue symbol (the note; the player's are alike) on a dark button is drawn with their
// lightness turned round, so that it stays visible; on a light button the image is drawn as it is.
TEST(IconButtonTest, ADarkImageIsDrawnLightOnADarkButtonOnly) {
  CIconButton::SetVisualStylesAvailable(false);
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    QPushButton push;
    push.resize(40, 36);
    CIconButton button;
    ASSERT_TRUE(button.AttachControl(&push));
    ASSERT_TRUE(button.SetImage(135, 0, true, controls::kImageIcon));  // the dark-blue note
    push.setText(QString());
    button.SetFlat(true);
    QPalette palette = push.palette();
    if (dark) {
      palette.setColor(QPalette::Button, QColor(0x2b, 0x2b, 0x2b));
      palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    }
    // The palette changes after the image has been set, so the choice between the two drawings has
    // to follow the button's later colour.
    push.setPalette(palette);
    const QImage shot = push.grab().toImage();
    const QRect r = button.lastImageRect();
    const QImage original = button.image().convertToFormat(QImage::Format_ARGB32);
    long long sum = 0, count = 0, same = 0;
    for (int y = 0; y < r.height(); ++y)
      for (int x = 0; x < r.width(); ++x) {
        const QRgb o = original.pixel(x, y);
        // Partly transparent pixels are mixed with the background, so only opaque ones can be
        // compared with the original exactly.
        if (qAlpha(o) < 255) continue;
        const QRgb p = shot.pixel(r.left() + x, r.top() + y);
        sum += QColor(p).lightness();
        ++count;
        if ((p & 0xFFFFFF) == (o & 0xFFFFFF)) ++same;
      }
    ASSERT_GT(count, 0);
    if (dark) {
      // Turning the lightness round maps L to 255 - L, so the average below 100 that the light
      // case expects becomes one above about 155, well clear of this bound.
      EXPECT_GT(sum / count, 128) << "light on the dark button";
    } else {
      EXPECT_LT(sum / count, 100) << "the symbol is dark";
      EXPECT_EQ(same, count) << "drawn as it is";
    }
  }
  CIconButton::SetVisualStylesAvailable(true);
}

TEST(IconButtonTest, ThemeClassFollowsTheLookAcrossStyleChanges) {
  QPushButton push;
  CIconButton button;
  ASSERT_TRUE(button.AttachControl(&push));
  EXPECT_EQ(button.theme(), controls::ThemeClass::Button);
  EXPECT_TRUE(button.drawsFocusRect());
  button.SetFlat(true);
  EXPECT_EQ(button.theme(), controls::ThemeClass::Toolbar);
  EXPECT_FALSE(button.drawsFocusRect());
  // A style change can make the button choose its theme again, and that choice has to respect the
  // flat look instead of returning to Button.
  QEvent change(QEvent::StyleChange);
  QApplication::sendEvent(&push, &change);
  EXPECT_EQ(button.theme(), controls::ThemeClass::Toolbar)
      << "a flat button keeps the TOOLBAR look";
  push.grab();  // the styled path draws without trouble
}

}  // namespace
