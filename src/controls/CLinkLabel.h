// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A hyperlink label: turns a dialog's push button (or a window it creates) into a link. It
// paints its text in link colours, underlined, shows a hand cursor and a tooltip, opens its
// target with the shell's "open" on a click or Enter, lets the user drag the link out, and
// reports mouse and focus events to its parent as LinkNotifyEvents.
//
// Attachment works like subclassing: the label filters every event of the window it is
// attached to, so the button's own painting, clicking and key handling never run.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "controls/LinkNotification.h"
#include "platform/ui/ShellExecuteQt.h"

class QDrag;
class QWidget;

class CLinkLabel : public QObject {
  Q_OBJECT

 public:
  CLinkLabel();
  ~CLinkLabel() override;

  // Attaches to the child of `dialog` that carries control number `id`.
  bool SubclassDlgItem(int id, QWidget* dialog);
  // Attaches to an existing window.
  bool SubclassWindow(QWidget* window);
  // Creates a child window of `parent` with control number `id` and attaches to it.
  bool Create(QWidget* parent, const QRect& rect, int id);

  void SetText(const char* text);
  void SetURL(const char* url);
  void SetTooltipText(const char* text);

  void OpenLink();
  int32_t NotifyParent(int32_t code, int32_t defaultResult);

  QWidget* GetSafeHwnd() const { return m_wnd; }
  const QString& GetText() const { return m_text; }
  const QString& GetURL() const { return m_url; }
  bool IsVisited() const { return m_visited; }
  // The text's area from the last paint, client coordinates.
  QRect TextRect() const { return m_textRect; }

  // The colours, as set at construction.
  QColor LinkColor() const { return m_linkColor; }
  QColor DisabledColor() const { return m_disabledColor; }
  QColor BackgroundColor() const { return m_backgroundColor; }
  static constexpr QRgb kVisitedColor = qRgb(128, 0, 128);
  static constexpr QRgb kHoverColor = qRgb(0, 0, 255);
  // At most this many bytes of the link travel with a drag (plus a terminating zero).
  static constexpr int kMaxDrag_bytes = 4096;
  static constexpr const char* kUrlFormat = "UniformResourceLocator";
  // How long the mouse must rest before the hover notification.
  static constexpr int kHoverTime_ms = 400;

  // Runs a drag and returns the drop effect (Qt::DropAction values are the drop-effect bits).
  // Tests replace it, since a real drag needs a user at the mouse.
  using DragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions allowed)>;
  static DragRunner SetDragRunner(DragRunner runner);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs after attachment: cursor, tooltip, mouse tracking.
  void PreSubclassWindow();
  void Initialise();
  QString TooltipToolText() const;
  void OnPaint();
  bool HandleMouse(QEvent* event);
  bool HandleKey(QEvent* event);
  void OnMouseMove(const QPoint& point);
  void OnMouseLeave();
  void OnButtonDown(const QPoint& point, bool right);
  void StartDrag();
  void CancelTracking();
  void RedrawNow();
  void ForwardToWindow(QEvent* event);

  platform::ShellExecuteInfo m_shellRequest;
  QWidget* m_wnd = nullptr;
  QColor m_backgroundColor;
  QColor m_linkColor;
  QColor m_disabledColor;
  QColor m_visitedColor = QColor(kVisitedColor);
  QColor m_hoverColor = QColor(kHoverColor);
  QString m_url;
  QString m_text;
  QString m_tooltipText;
  QPoint m_dragOrigin;
  bool m_hoverEffect = true;
  bool m_tooltipActive = true;
  bool m_visited = false;
  bool m_urlSet = false;
  bool m_tracking = false;
  bool m_pressed = false;
  bool m_dragArmed = false;
  bool m_rightDrag = false;
  bool m_doubleClickSeen = false;
  QRect m_textRect;
  std::optional<QFont> m_normalFont;
  std::optional<QFont> m_underlineFont;
  // Screen position of the mouse event being processed, for the record sent to the parent.
  std::optional<QPoint> m_messagePos;
  // Screen position of the last mouse event, for the hover look.
  QPoint m_lastMousePos;
  QTimer m_hoverTimer;
};
