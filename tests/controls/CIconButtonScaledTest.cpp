// SPDX-License-Identifier: GPL-3.0-or-later
// The icon buttons and icons on a screen scaled by 2: they show the double-size drawings pixel
// for pixel, on light and dark buttons and while disabled, instead of the 1x images enlarged.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <cstdlib>

#include "controls/CIconButton.h"
#include "controls/ImageResources.h"

using controls::CIconButton;

namespace {

// Before main, and so before the QApplication of the test run is made.
[[maybe_unused]] const bool kScaled = [] { return setenv("QT_SCALE_FACTOR", "2", 1) == 0; }();

// The lightness-turned colour a dark image shows on a dark button.
QRgb Turned(QRgb rgb) {
  const QColor c = QColor::fromRgb(rgb);
  return QColor::fromHsl(c.hslHue(), c.hslSaturation(), 255 - c.lightness()).rgb();
}

TEST(ScaledImagesTest, EveryIconHasADrawingOfTwiceItsSize) {
  for (const unsigned id : {128u, 133u, 134u, 135u, 138u, 139u, 140u, 141u, 142u, 143u, 144u, 148u,
                            150u, 151u, 152u, 153u, 154u}) {
    SCOPED_TRACE(id);
    const QImage image = controls::LoadImageResource(id, controls::kImageIcon);
    const QImage image2x = controls::LoadImageResource2x(id, controls::kImageIcon);
    ASSERT_FALSE(image.isNull());
    ASSERT_FALSE(image2x.isNull());
    EXPECT_EQ(image2x.size(), image.size() * 2);
    EXPECT_EQ(image2x.devicePixelRatio(), 2.0);
    EXPECT_EQ(image.devicePixelRatio(), 1.0);
  }
  EXPECT_TRUE(controls::LoadImageResource2x(9999, controls::kImageIcon).isNull());
  EXPECT_TRUE(controls::LoadImageResource2x(155, controls::kImageBitmap).isNull())
      << "a bitmap without a double-size drawing";
}

TEST(ScaledImagesTest, AnIconOfTheFrameGivesItsDoubleSizeDrawing) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
  const QImage shown = controls::LoadIconResource(133).pixmap(QSize(32, 32)).toImage();
  const QImage image2x = controls::LoadImageResource2x(133, controls::kImageIcon);
  EXPECT_EQ(shown.devicePixelRatio(), 2.0);
  EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
            image2x.convertToFormat(QImage::Format_ARGB32));
}

// A flat button drawn without visual styles (so only the image differs from the background),
// grabbed at the screen's scale; the grab's device pixels under the image are compared with the
// double-size drawing's opaque pixels.
struct ButtonCase {
  unsigned id;
  bool dark;      // a dark button palette
  bool disabled;  // shows the grey copy
};

TEST(ScaledIconButtonTest, TheButtonDrawsTheDoubleSizeDrawingPixelForPixel) {
  CIconButton::SetVisualStylesAvailable(false);
  const ButtonCase cases[] = {
      {150, false, false},                       // a dialog-bar icon
      {150, false, true},  {142, false, false},  // the player's dark-blue play symbol
      {142, true, false},                        // ... on a dark button: lightness turned
      {135, true, false},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " dark " << c.dark << " disabled " << c.disabled);
    QPushButton push;
    push.resize(44, 40);
    CIconButton button;
    ASSERT_TRUE(button.AttachControl(&push));
    ASSERT_TRUE(button.SetImage(c.id, 0, true, controls::kImageIcon));
    push.setText(QString());
    button.SetFlat(true);
    if (c.dark) {
      QPalette palette = push.palette();
      palette.setColor(QPalette::Button, QColor(0x2b, 0x2b, 0x2b));
      palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
      push.setPalette(palette);
    }
    push.setEnabled(!c.disabled);
    const QImage shot = push.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shot.devicePixelRatio(), 2.0);
    ASSERT_EQ(shot.size(), push.size() * 2);

    const QImage& expected = c.disabled ? button.greyImage2x() : button.image2x();
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(button.lastImage().devicePixelRatio(), 2.0);
    EXPECT_EQ(button.lastImage().size(), button.image().size() * 2);
    EXPECT_EQ(button.lastImageRect().size(), button.image().size()) << "same logical size";

    const QImage drawing = expected.convertToFormat(QImage::Format_ARGB32);
    const QPoint origin = button.lastImageRect().topLeft() * 2;
    long long opaque = 0, same = 0, sum = 0;
    for (int y = 0; y < drawing.height(); ++y)
      for (int x = 0; x < drawing.width(); ++x) {
        const QRgb o = drawing.pixel(x, y);
        if (qAlpha(o) < 255) continue;
        const QRgb p = shot.pixel(origin + QPoint(x, y));
        ++opaque;
        sum += QColor(p).lightness();
        if ((p & 0xFFFFFF) == ((c.dark ? Turned(o) : o) & 0xFFFFFF)) ++same;
      }
    ASSERT_GT(opaque, 0);
    EXPECT_EQ(same, opaque) << "every opaque pixel of the double-size drawing, unscaled";
    if (c.dark) EXPECT_GT(sum / opaque, 128) << "light on the dark button";
  }
  CIconButton::SetVisualStylesAvailable(true);
}

}  // namespace
