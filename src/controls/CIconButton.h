// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The owner-drawn icon push button of the dialog bar and the CD player. It takes over an existing
// push button of a dialog template (AttachControl) and paints it itself: an image (icon or
// bitmap) and optionally the caption, with the current widget style as push button ("BUTTON")
// or, in the flat look, as auto-raise tool button ("TOOLBAR"), or with classic 3-D edges when no
// visual styles are in use. It tracks the hot state and shows a grey copy of its image while
// disabled. Painting goes through an off-screen image copied in one block, at the target's device
// pixel ratio; on a scaled screen the image's double-size drawing is shown where there is one.

#include <QAbstractButton>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
class QPainter;

namespace controls {

// The theme class that is open: push button or tool button panel, or none (classic drawing).
enum class ThemeClass { None, Button, Toolbar };

// What the styled path draws: background state 0 means no background (the off-screen fill
// shows); states 1..5 are normal, hot, pressed, disabled and the fifth state (the default
// button for "BUTTON", toggled on for "TOOLBAR").
struct ThemedStates {
  int background = 1;
  int text = 1;
  friend bool operator==(const ThemedStates&, const ThemedStates&) = default;
};

// The first row that holds: pressed; hot and enabled; focus drawn, focused and enabled;
// push-button look disabled; push-button look; flat at rest.
ThemedStates ChooseThemedStates(bool pressed, bool hover, bool drawFocusRect, bool focused,
                                bool disabled, bool flat);

class CIconButton : public QObject {
  Q_OBJECT

 public:
  explicit CIconButton(QObject* parent = nullptr);
  ~CIconButton() override;
  CIconButton(const CIconButton&) = delete;
  CIconButton& operator=(const CIconButton&) = delete;

  // Whether the styled drawing may be used at all (true by default). False stands for a
  // system without visual styles: every button then draws the classic way. Takes effect at the
  // next LoadThemeLibrary (attachment, SetFlat, a style change).
  static void SetVisualStylesAvailable(bool available);
  static bool VisualStylesAvailable();

  // Takes over the button's painting and mouse tracking, then opens the "BUTTON" theme when
  // visual styles are in use. False for a null button or one that is already attached.
  virtual bool AttachControl(QAbstractButton* button);

  // Loads image id of the given type (kImageIcon or kImageBitmap) and, when makeGrey, the
  // disabled image: resource greyId if it is not 0, otherwise a grey copy of the image. id 0
  // frees the images and returns true. False when the image cannot be loaded (no image is
  // shown) or a requested disabled image cannot be made (the image stays, the size is kept).
  bool SetImage(unsigned id, unsigned greyId, bool makeGrey, unsigned type);

  // Switches the flat tool-button look on or off; the focus rectangle is never drawn afterwards.
  void SetFlat(bool flat);

  // Decides whether the styled drawing can be used (the stand-in for loading the visual-styles
  // library); the theme handle stays closed until a theme class is opened.
  virtual void LoadThemeLibrary();

  // Paints the whole button onto painter (button coordinates).
  virtual void DrawItem(QPainter& painter);

  QAbstractButton* button() const { return m_button; }
  ThemeClass theme() const { return m_hTheme; }
  bool themeLibraryLoaded() const { return m_hThemeLib; }
  bool flat() const { return m_flat; }
  bool drawsFocusRect() const { return m_drawFocusRect; }
  bool hover() const { return m_hover; }
  const QImage& image() const { return m_hImage; }
  const QImage& greyImage() const { return m_hGreyImage; }
  // The double-size drawings (device pixel ratio 2) of the image and of its disabled image; null
  // when the image has none. The disabled one is then a grey copy, or resource greyId's drawing.
  const QImage& image2x() const { return m_hImage2x; }
  const QImage& greyImage2x() const { return m_hGreyImage2x; }
  int imageKind() const { return m_imageKind; }
  int imageWidth() const { return m_cxImage; }
  int imageHeight() const { return m_cyImage; }
  // Where the last DrawItem put the image (button coordinates), and which image it drew there
  // (the normal, grey or lightness-turned one, at 1x or 2x).
  QRect lastImageRect() const { return m_lastImageRect; }
  const QImage& lastImage() const { return m_lastImage; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnThemeChanged();
  void FreeImages();
  void OpenTheme(ThemeClass themeClass);
  void CloseTheme();
  void DrawThemed(QPainter& painter, const QRect& item, const ThemedStates& states, bool disabled,
                  const QString& text, const QRect& textRect);
  void DrawClassic(QPainter& painter, const QRect& item, bool pressed, bool disabled);

  QPointer<QAbstractButton> m_button;
  bool m_hThemeLib = false;
  ThemeClass m_hTheme = ThemeClass::None;
  QImage m_hImage;
  QImage m_hGreyImage;
  QImage m_hImage2x;
  QImage m_hGreyImage2x;
  // The lightness-turned copy of the image last drawn on a dark button, and what it was made of.
  QImage m_lightSource;
  QImage m_lightImage;
  static bool IsDarkImage(const QImage& image);
  const QImage& LightVariant(const QImage& image);
  int m_imageKind = 0;  // 3 icons, 4 bitmaps
  int m_cyImage = 0;
  int m_cxImage = 0;
  bool m_drawFocusRect = true;
  bool m_flat = false;
  bool m_hover = false;
  QRect m_lastImageRect;
  QImage m_lastImage;
};

}  // namespace controls
