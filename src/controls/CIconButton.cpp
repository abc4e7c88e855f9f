// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/CIconButton.h"

#include <qdrawutil.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionToolButton>
#include <atomic>

#include "controls/GreyImage.h"
#include "controls/ImageResources.h"

namespace controls {

namespace {

// Takes over the painting of an attached button through an event filter, so that the button shows
// an image beside its text in either a themed or a classic look. The filter keeps the hover flag
// and sends each paint event to DrawItem, which lays out image and text, draws the background into
// an offscreen buffer and puts the image on top. SetImage prepares a normal and a grey image, with
// optional double-size versions, and DrawItem picks among them at paint time. The flag here is
// shared by all buttons; each takes it over when LoadThemeLibrary runs, so a later change reaches
// a button only at its next SetFlat or theme change.
std::atomic<bool> g_visualStyles{true};

constexpr int kKindIcon = 3;
constexpr int kKindBitmap = 4;

// The double buffer of DrawItem: paints into an image of the target's size (in device pixels, so
// that a scaled screen gets a sharp copy), filled with the target's background, and copies it to
// the target in one block when it goes out of scope.
class COffscreenDC {
 public:
  // The buffer is sized in device pixels: a 100x30 item at ratio 1.5 gets 150x45. With the ratio
  // set before painting begins, drawing code goes on using the item's logical coordinates, and the
  // translation puts the item's top left corner at the buffer's origin.
  COffscreenDC(QPainter& target, const QRect& rect, const QColor& background, qreal ratio)
      : target_(target),
        rect_(rect),
        buffer_(rect.size() * ratio, QImage::Format_ARGB32_Premultiplied) {
    buffer_.setDevicePixelRatio(ratio);
    buffer_.fill(background);
    painter_.begin(&buffer_);
    painter_.translate(-rect.topLeft());
    painter_.setFont(target.font());
  }
  ~COffscreenDC() {
    // Painting on the buffer has to end before the buffer is read as an image. The target painter
    // must outlive this object.
    painter_.end();
    target_.drawImage(rect_.topLeft(), buffer_);
  }
  QPainter& painter() { return painter_; }

 private:
  QPainter& target_;
  QRect rect_;
  QImage buffer_;
  QPainter painter_;
};

}  // namespace

// Gives the background and text states for DrawThemed; the first match wins, so a pressed button
// looks pressed whatever else holds. Background 0 means that none is drawn: a flat button at rest
// gives {0, 4}, just its image and text on the plain fill.
ThemedStates ChooseThemedStates(bool pressed, bool hover, bool drawFocusRect, bool focused,
                                bool disabled, bool flat) {
  if (pressed) return {3, 1};
  if (hover && !disabled) return {2, 2};
  if (drawFocusRect && focused && !disabled) return {5, 5};
  if (!flat && disabled) return {4, 4};
  if (!flat) return {1, 1};
  return {0, 4};
}

void CIconButton::SetVisualStylesAvailable(bool available) { g_visualStyles = available; }
bool CIconButton::VisualStylesAvailable() { return g_visualStyles; }

CIconButton::CIconButton(QObject* parent) : QObject(parent) {}

CIconButton::~CIconButton() {
  if (m_button) m_button->removeEventFilter(this);
}

// Serves one button: a null button, or a second one while the first is attached, is refused with
// false. The hover attribute makes Qt send the hover events that eventFilter turns into m_hover.
bool CIconButton::AttachControl(QAbstractButton* button) {
  if (!button || m_button) return false;
  m_button = button;
  button->installEventFilter(this);
  button->setAttribute(Qt::WA_Hover, true);
  LoadThemeLibrary();
  if (m_hThemeLib) OpenTheme(ThemeClass::Button);
  button->update();
  return true;
}

void CIconButton::LoadThemeLibrary() {
  m_hThemeLib = g_visualStyles.load() && QApplication::style() != nullptr;
}

void CIconButton::OpenTheme(ThemeClass themeClass) {
  m_hTheme = m_hThemeLib ? themeClass : ThemeClass::None;
}

// Clears the availability flag too, so LoadThemeLibrary must run before the next OpenTheme, which
// would otherwise choose None.
void CIconButton::CloseTheme() {
  m_hTheme = ThemeClass::None;
  m_hThemeLib = false;
}

// Switches the focus rectangle off in both directions, so a caller who wants one must ask for it
// after this call. With visual styles unavailable the theme stays None and DrawItem takes the
// classic path.
void CIconButton::SetFlat(bool flat) {
  m_flat = flat;
  m_drawFocusRect = false;
  if (m_hTheme != ThemeClass::None) CloseTheme();
  LoadThemeLibrary();
  if (m_hThemeLib) OpenTheme(flat ? ThemeClass::Toolbar : ThemeClass::Button);
  if (m_button) m_button->update();
}

void CIconButton::OnThemeChanged() {
  if (m_hTheme != ThemeClass::None) CloseTheme();
  LoadThemeLibrary();
  if (m_hThemeLib) OpenTheme(m_flat ? ThemeClass::Toolbar : ThemeClass::Button);
}

void CIconButton::FreeImages() {
  // QImage shares its data: a disabled image that is the normal image is held once.
  m_hImage = QImage();
  m_hGreyImage = QImage();
  m_hImage2x = QImage();
  m_hGreyImage2x = QImage();
}

// Averages the lightness (0 to 255) of the pixels that are at least half opaque, so that
// transparent surroundings don't count. Two such pixels of 40 and 150 average 95, below 100, and
// the image is dark; an image with no such pixel is not.
bool CIconButton::IsDarkImage(const QImage& image) {
  if (image.isNull()) return false;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  long long sum = 0, count = 0;
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) {
      const QColor c = QColor::fromRgba(argb.pixel(x, y));
      if (c.alpha() < 128) continue;
      sum += c.lightness();
      ++count;
    }
  return count > 0 && sum / count < 100;
}

// Keeps the last result, since this runs during painting; the cache key differs for a new or
// altered image, so FreeImages need not clear it. The returned reference changes its content when
// another image is asked for.
const QImage& CIconButton::LightVariant(const QImage& image) {
  if (m_lightSource.cacheKey() != image.cacheKey() || m_lightImage.isNull()) {
    QImage light = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < light.height(); ++y)
      for (int x = 0; x < light.width(); ++x) {
        const QColor c = QColor::fromRgba(light.pixel(x, y));
        if (c.alpha() == 0) continue;
        // Hue and saturation stay and only lightness is mirrored: 40 becomes 215. The new colour
        // starts opaque, so the alpha is copied back to keep soft edges.
        QColor turned = QColor::fromHsl(c.hslHue(), c.hslSaturation(), 255 - c.lightness());
        turned.setAlpha(c.alpha());
        light.setPixel(x, y, turned.rgba());
      }
    light.setDevicePixelRatio(image.devicePixelRatio());
    m_lightSource = image;
    m_lightImage = light;
  }
  return m_lightImage;
}

// The old images go first, so a failed load does not bring them back. An id of 0 just clears the
// image and counts as success. Without makeGrey there is no grey image, and DrawItem shows the
// normal one on a disabled button as well.
bool CIconButton::SetImage(unsigned id, unsigned greyId, bool makeGrey, unsigned type) {
  FreeImages();
  if (id == 0) return true;
  m_imageKind = type == kImageIcon ? kKindIcon : kKindBitmap;
  const unsigned resourceType = type == kImageIcon ? kImageIcon : kImageBitmap;
  m_hImage = LoadImageResource(id, resourceType);
  if (m_hImage.isNull()) return false;
  if (makeGrey) {
    if (greyId != 0) {
      m_hGreyImage = LoadImageResource(greyId, resourceType);
    } else {
      // An icon keeps its own mask: the greying keeps the alpha channel.
      m_hGreyImage = MakeGreyBitmap(m_hImage);
    }
    if (m_hGreyImage.isNull()) return false;
  }
  // The double-size drawing is an extra: without one (or without its disabled image) the button
  // shows the image above on every screen.
  m_hImage2x = LoadImageResource2x(id, resourceType);
  if (!m_hImage2x.isNull() && makeGrey) {
    if (greyId != 0) {
      m_hGreyImage2x = LoadImageResource2x(greyId, resourceType);
    } else {
      m_hGreyImage2x = MakeGreyBitmap(m_hImage2x);
      m_hGreyImage2x.setDevicePixelRatio(m_hImage2x.devicePixelRatio());
    }
    // Without this, a disabled button on a scaled screen would pick the double-size set, find no
    // grey image in it and show the coloured one.
    if (m_hGreyImage2x.isNull()) m_hImage2x = QImage();
  }
  // The layout size comes from the normal image alone; DrawItem fits the double-size one into the
  // same rectangle.
  m_cxImage = m_hImage.width();
  m_cyImage = m_hImage.height();
  if (m_button) m_button->update();
  return true;
}

// Returning true for a paint event keeps the button's own painting from running over this one. The
// other events go on to the button, which still needs them for its own behaviour.
bool CIconButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_button) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Paint: {
      QPainter painter(m_button);
      DrawItem(painter);
      return true;
    }
    case QEvent::Enter:
    case QEvent::HoverEnter:
      // Entering can arrive as both Enter and HoverEnter; the flag lets only the first of them ask
      // for a repaint.
      if (!m_hover) {
        m_hover = true;
        m_button->update();
      }
      break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
      if (m_hover) {
        m_hover = false;
        m_button->update();
      }
      break;
    case QEvent::StyleChange:
    case QEvent::ThemeChange:
      OnThemeChanged();
      m_button->update();
      break;
    default:
      break;
  }
  return false;
}

void CIconButton::DrawItem(QPainter& target) {
  if (!m_button) return;
  QAbstractButton& button = *m_button;
  const QRect item = button.rect();
  const qreal ratio = target.device() ? target.device()->devicePixelRatioF() : 1.0;
  COffscreenDC offscreen(target, item, button.palette().color(button.backgroundRole()), ratio);
  QPainter& painter = offscreen.painter();
  painter.setFont(button.font());

  const QString text = button.text();
  const bool disabled = !button.isEnabled();
  const bool pressed = button.isDown();
  const bool focused = button.hasFocus();
  // QRect::right() is the last column inside the rectangle, so adding 1 gives the width for an
  // item starting at 0.
  const int w = item.right() + 1;
  const int h = item.bottom() + 1;
  const bool hasImage = !m_hImage.isNull();
  const int cx = hasImage ? m_cxImage : 0;
  const int cy = hasImage ? m_cyImage : 0;

  QPoint imagePos;
  QRect textRect;
  if (text.isEmpty()) {
    imagePos = QPoint((w - cx) / 2, (h - cy) / 2);
  } else {
    const QSize extent = painter.fontMetrics().size(Qt::TextSingleLine, text);
    const int tw = extent.width();
    const int th = extent.height();
    if (hasImage) {
      // Image, a gap of 3 and text are centred as one block. For a width of 100, an image of 16
      // and text of 40, the image starts at (100 - 16 - 40 - 3) / 2 = 20 and the text at 39.
      imagePos = QPoint((w - cx - tw - 3) / 2, (h - cy) / 2);
      textRect = QRect(imagePos.x() + cx + 3, (h - th) / 2, tw, th);
    } else {
      textRect = QRect((w - tw) / 2, (h - th) / 2, tw, th);
    }
  }

  if (m_hTheme != ThemeClass::None) {
    const ThemedStates states =
        ChooseThemedStates(pressed, m_hover, m_drawFocusRect, focused, disabled, m_flat);
    DrawThemed(painter, item, states, disabled, text, textRect);
  } else {
    DrawClassic(painter, item, pressed, disabled);
    // Only the classic look moves image and text by one pixel while pressed; the themed look
    // leaves them in place.
    if (pressed) {
      imagePos += QPoint(1, 1);
      textRect.translate(1, 1);
    }
    if (!text.isEmpty()) {
      QPalette palette = button.palette();
      palette.setCurrentColorGroup(disabled ? QPalette::Disabled : QPalette::Active);
      button.style()->drawItemText(&painter, textRect, Qt::AlignCenter | Qt::TextSingleLine,
                                   palette, !disabled, text, QPalette::ButtonText);
    }
  }

  // Normal and grey image are taken from the same set, so enabling or disabling the button does
  // not change the sharpness.
  const bool use2x = ratio > 1.0 && !m_hImage2x.isNull();
  const QImage& normal = use2x ? m_hImage2x : m_hImage;
  const QImage& grey = use2x ? m_hGreyImage2x : m_hGreyImage;
  const QImage& image = disabled && !grey.isNull() ? grey : normal;
  // A dark image (the player's dark-blue symbols) vanishes on a dark button: there it is drawn
  // with its lightness turned round. Light palettes keep the image as it is.
  const bool darkButton = button.palette().color(QPalette::Button).lightness() < 128;
  const QImage& shown = darkButton && IsDarkImage(image) ? LightVariant(image) : image;
  m_lastImageRect = QRect();
  m_lastImage = shown;
  if (!shown.isNull()) {
    m_lastImageRect = QRect(imagePos, QSize(cx, cy));
    // The rectangle is in logical units: a 32-pixel drawing in a 16-unit rectangle covers 32
    // device pixels at ratio 2 and is not scaled.
    painter.drawImage(m_lastImageRect, shown);
  }

  if (m_drawFocusRect && focused && !disabled) {
    QStyleOptionFocusRect focus;
    focus.initFrom(&button);
    focus.rect = item.adjusted(3, 3, -3, -3);
    button.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, &button);
  }
}

void CIconButton::DrawThemed(QPainter& painter, const QRect& item, const ThemedStates& states,
                             bool disabled, const QString& text, const QRect& textRect) {
  QAbstractButton& button = *m_button;
  QStyle* style = button.style();
  auto stateFlags = [&](int state) {
    QStyle::State flags = QStyle::State_None;
    // State 4 is the disabled one, the only state without the enabled flag.
    if (state != 4) flags |= QStyle::State_Enabled;
    switch (state) {
      case 1:
        flags |= QStyle::State_Raised;
        break;
      case 2:
        flags |= QStyle::State_Raised | QStyle::State_MouseOver;
        break;
      case 3:
        flags |= QStyle::State_Sunken;
        break;
      case 5:
        flags |= QStyle::State_Raised | QStyle::State_HasFocus;
        break;
      default:
        break;
    }
    return flags;
  };

  if (states.background != 0) {
    if (m_hTheme == ThemeClass::Toolbar) {
      QStyleOptionToolButton option;
      option.initFrom(&button);
      option.rect = item;
      // Replaces the state that initFrom took from the widget, so that the look follows the chosen
      // state number alone.
      option.state = stateFlags(states.background) | QStyle::State_AutoRaise;
      if (states.background == 5) option.state |= QStyle::State_On;
      style->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, &button);
    } else {
      QStyleOptionButton option;
      option.initFrom(&button);
      option.rect = item;
      option.state = stateFlags(states.background);
      if (states.background == 5) option.features |= QStyleOptionButton::DefaultButton;
      style->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, &button);
    }
  }
  if (!text.isEmpty()) {
    QPalette palette = button.palette();
    // Text state 4 alone does not grey the text, because an enabled flat button at rest has it
    // too; the button must also be disabled.
    const bool textEnabled = states.text != 4 || !disabled;
    palette.setCurrentColorGroup(textEnabled ? QPalette::Active : QPalette::Disabled);
    style->drawItemText(&painter, textRect, Qt::AlignCenter | Qt::TextSingleLine, palette,
                        textEnabled, text, QPalette::ButtonText);
  }
}

void CIconButton::DrawClassic(QPainter& painter, const QRect& item, bool pressed, bool disabled) {
  const QPalette& palette = m_button->palette();
  painter.fillRect(item, palette.color(QPalette::Button));
  const QColor shadow = palette.color(QPalette::Dark);
  const QColor highlight = palette.color(QPalette::Light);
  auto draw3dRect = [&](const QColor& topLeft, const QColor& bottomRight) {
    const QRect r = item;
    // The top and left lines stop one pixel short, so the top right and bottom left corners take
    // the other colour. In a 10-pixel width the top line covers columns 0 to 8.
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
  };
  // A flat button gets an edge only when pressed (sunken) or hovered while enabled (raised); at
  // rest the plain fill is all.
  if (m_flat) {
    if (pressed) {
      draw3dRect(shadow, highlight);
    } else if (m_hover && !disabled) {
      draw3dRect(highlight, shadow);
    }
  } else {
    qDrawWinButton(&painter, item, palette, pressed);
  }
}

}  // namespace controls
