// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/CLinkLabel.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QStyleHints>
#include <QVariant>
#include <QWidget>

#include "platform/Utf16.h"

namespace {

// The 3-D edge of the classic look, which the text is inset by.
constexpr int kEdgeX = 2;
constexpr int kEdgeY = 2;

// Function-local static, so every label shares one runner. It starts out empty, and StartDrag then
// falls back to QDrag::exec.
CLinkLabel::DragRunner& DragRunnerSlot() {
  static CLinkLabel::DragRunner runner;
  return runner;
}

// Null becomes an empty string, so the setters built on this accept null.
QString FromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// Reads the modifiers at the moment of the call and combines them as bits: Ctrl with Shift gives
// kCtrl | kShift.
uint32_t CurrentKeyState() {
  const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  uint32_t state = 0;
  if (m & Qt::ControlModifier) state |= link_key::kCtrl;
  if (m & Qt::ShiftModifier) state |= link_key::kShift;
  if (m & Qt::AltModifier) state |= link_key::kAlt;
  return state;
}

// Windows' PtInRect: the right and bottom edges lie outside.
bool PointIn(const QRect& r, const QPoint& p) {
  // With left 0 and width 10, x from 0 to 9 is inside and 10 is not. An empty rectangle contains
  // no point, so before the first paint fills m_textRect no press can arm a drag.
  return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() &&
         p.y() < r.top() + r.height();
}

}  // namespace

CLinkLabel::CLinkLabel() {
  const QPalette palette = QApplication::palette();
  m_backgroundColor = palette.color(QPalette::Active, QPalette::Button);
  m_linkColor = palette.color(QPalette::Active, QPalette::Highlight);
  m_disabledColor = palette.color(QPalette::Disabled, QPalette::WindowText);
  // Single shot: one rest of the mouse gives one hover notification. Once it has fired,
  // OnMouseMove does not restart it until tracking has ended and begun again.
  m_hoverTimer.setSingleShot(true);
  m_hoverTimer.setInterval(kHoverTime_ms);
  connect(&m_hoverTimer, &QTimer::timeout, this, [this] {
    if (m_tracking) NotifyParent(link_code::kMouseHover, 0);
  });
}

CLinkLabel::~CLinkLabel() {
  // A non-null m_wnd is still alive, because the destroyed handler clears the pointer. The window
  // itself is not deleted here.
  if (m_wnd) m_wnd->removeEventFilter(this);
}

CLinkLabel::DragRunner CLinkLabel::SetDragRunner(DragRunner runner) {
  // Hands back the previous runner so that the caller can restore it; an empty one brings back the
  // real drag.
  return std::exchange(DragRunnerSlot(), std::move(runner));
}

bool CLinkLabel::SubclassDlgItem(int id, QWidget* dialog) {
  if (!dialog) return false;
  // The search covers all descendants, not just direct children, and the first match decides the
  // result.
  for (QWidget* child : dialog->findChildren<QWidget*>()) {
    if (child->property("id").toInt() == id) return SubclassWindow(child);
  }
  return false;
}

bool CLinkLabel::SubclassWindow(QWidget* window) {
  // One label serves one window at a time. m_wnd is cleared only when that window is destroyed, so
  // attaching again is refused until then.
  if (!window || m_wnd) return false;
  m_wnd = window;
  m_wnd->installEventFilter(this);
  // Forget the window if it goes first (a dialog deletes its controls).
  connect(m_wnd, &QObject::destroyed, this, [this] { m_wnd = nullptr; });
  PreSubclassWindow();
  return true;
}

bool CLinkLabel::Create(QWidget* parent, const QRect& rect, int id) {
  if (m_wnd) return false;
  auto* window = new QWidget(parent);
  window->setGeometry(rect);
  // The number is stored both as property and as object name (5 gives "ctl5"), the two forms by
  // which controls are looked up. NotifyParent reads the property for idFrom.
  window->setProperty("id", id);
  window->setObjectName(QStringLiteral("ctl%1").arg(id));
  // HandleKey opens the link on Enter only while the window has the focus, so it must be able to
  // take it.
  window->setFocusPolicy(Qt::StrongFocus);
  window->show();
  m_wnd = window;
  m_wnd->installEventFilter(this);
  connect(m_wnd, &QObject::destroyed, this, [this] { m_wnd = nullptr; });
  Initialise();
  return true;
}

void CLinkLabel::PreSubclassWindow() { Initialise(); }

void CLinkLabel::Initialise() {
  m_wnd->setCursor(Qt::PointingHandCursor);
  // Mouse moves without a button down are what start the tracking.
  m_wnd->setMouseTracking(true);
  m_wnd->setToolTip(TooltipToolText());
}

// Falls back from the tooltip text to the URL and then to the label text. Initialise asks for it
// once, at attachment, so a URL or text meant as the fallback has to be set before that.
QString CLinkLabel::TooltipToolText() const {
  if (!m_tooltipText.isEmpty()) return m_tooltipText;
  if (!m_url.isEmpty()) return m_url;
  return m_text;
}

void CLinkLabel::SetText(const char* text) {
  m_text = FromUtf8(text);
  if (m_wnd) m_wnd->repaint();
}

void CLinkLabel::SetURL(const char* url) {
  m_url = FromUtf8(url);
  // Set even for a null or empty URL: OpenLink then uses the label text as target. Without any
  // SetURL call, a click only notifies the parent and marks the link visited.
  m_urlSet = true;
  if (m_wnd) m_wnd->repaint();
}

void CLinkLabel::SetTooltipText(const char* text) {
  m_tooltipText = FromUtf8(text);
  if (m_wnd) m_wnd->setToolTip(m_tooltipText);
}

// Sends the record synchronously, so the parent's handler has finished when this returns. Without
// a window or parent the result is 0, whatever the default; OpenLink and StartDrag take that as a
// refusal.
int32_t CLinkLabel::NotifyParent(int32_t code, int32_t defaultResult) {
  QWidget* parent = m_wnd ? m_wnd->parentWidget() : nullptr;
  if (!parent) return 0;
  LinkNotification record;
  record.hwndFrom = m_wnd;
  record.idFrom = static_cast<uint32_t>(m_wnd->property("id").toInt());
  record.code = code;
  record.result = defaultResult;
  record.keyState = CurrentKeyState();
  // During a mouse event this is the event's own position; for hover, focus and leave
  // notifications it is the current cursor position.
  record.pt = m_messagePos.value_or(QCursor::pos());
  LinkNotifyEvent event(record);
  QCoreApplication::sendEvent(parent, &event);
  return record.result;
}

void CLinkLabel::OpenLink() {
  // The parent's handler may destroy the window, so it is watched through a QPointer across the
  // notification.
  QPointer<QWidget> window = m_wnd;
  // A result of 0 vetoes the opening, and the link then keeps its unvisited colour.
  if (NotifyParent(link_code::kOpen, 1) == 0) return;
  m_visited = true;
  if (window) window->update();
  if (!m_urlSet) return;
  m_shellRequest = {};
  m_shellRequest.owner = window.data();
  m_shellRequest.verb = "open";
  m_shellRequest.file = (m_url.isEmpty() ? m_text : m_url).toStdString();
  m_shellRequest.show = platform::kSwShowNormal;
  // A target that cannot be opened is not reported: the label counts as visited all the same.
  (void)platform::ShellExecuteEx(&m_shellRequest);
}

void CLinkLabel::RedrawNow() {
  if (m_wnd) m_wnd->repaint();
}

void CLinkLabel::OnPaint() {
  QPainter painter(m_wnd);
  // The fonts are derived from the window's font at the first paint and kept from then on.
  if (!m_normalFont) {
    m_normalFont = m_wnd->font();
    m_underlineFont = *m_normalFont;
    m_underlineFont->setUnderline(true);
  }
  // Disabled wins over visited, and visited over the plain link colour; the hover colour below may
  // still replace the choice.
  QColor color = !m_wnd->isEnabled() ? m_disabledColor : m_visited ? m_visitedColor : m_linkColor;
  const QRect client = m_wnd->rect();
  const QFont* font = &*m_underlineFont;
  // At rest the text is underlined. While tracking, it is underlined in the hover colour if the
  // last mouse position lies inside, and loses the underline if it lies outside.
  if (m_hoverEffect && m_tracking) {
    const QPoint cursor = m_wnd->mapFromGlobal(m_lastMousePos);
    if (PointIn(client, cursor)) {
      color = m_hoverColor;
    } else {
      font = &*m_normalFont;
    }
  }
  painter.setFont(*font);
  const QFontMetrics metrics(*font);
  const int textWidth = metrics.horizontalAdvance(m_text);
  const int textHeight = metrics.height();
  // (e_x, e_y) to (tw + 2 e_x, th + 2 e_y), grown by half an edge all round.
  const int left = kEdgeX - kEdgeX / 2, top = kEdgeY - kEdgeY / 2;
  const int right = textWidth + 2 * kEdgeX + kEdgeX / 2,
            bottom = textHeight + 2 * kEdgeY + kEdgeY / 2;
  // For a text 50 wide and 16 high the corners are (1, 1) and (55, 21), giving a rectangle of 54
  // by 20. OnButtonDown arms a drag only inside it.
  m_textRect = QRect(left, top, right - left, bottom - top);

  // Opaque over the whole client area, the text at the top left whatever the alignment.
  painter.fillRect(client, m_backgroundColor);
  painter.setPen(color);
  // drawText takes the baseline, so the ascent is added to put the top of the text at kEdgeY.
  painter.drawText(QPoint(kEdgeX, kEdgeY + metrics.ascent()), m_text);
}

void CLinkLabel::CancelTracking() { m_hoverTimer.stop(); }

void CLinkLabel::OnMouseMove(const QPoint& point) {
  if (!m_tracking) {
    m_tracking = true;
    m_hoverTimer.start();
    NotifyParent(link_code::kMouseEnter, 0);
  } else if (m_hoverTimer.isActive()) {
    m_hoverTimer.start();  // the mouse has not rested yet
  }
  // The kMouseEnter handler may have destroyed the window.
  if (!m_wnd) return;
  if (m_tracking) RedrawNow();
  if (m_dragArmed) {
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    const QPoint moved = point - m_dragOrigin;
    // Either axis is enough: with a distance of 10, a move by (3, -10) starts the drag.
    if (std::abs(moved.x()) >= distance || std::abs(moved.y()) >= distance) StartDrag();
  }
}

void CLinkLabel::OnMouseLeave() {
  CancelTracking();
  // Cleared before the redraw, so that OnPaint goes back to the look at rest.
  m_tracking = false;
  NotifyParent(link_code::kMouseLeave, 0);
  RedrawNow();
}

void CLinkLabel::OnButtonDown(const QPoint& point, bool right) {
  if (PointIn(m_textRect, point)) {
    m_dragOrigin = point;
    m_dragArmed = true;
    m_rightDrag = right;
  } else {
    m_dragArmed = false;
    m_rightDrag = false;
  }
  // Set for a press outside the text too, since a click counts anywhere in the client area; only
  // dragging is tied to the text.
  m_pressed = true;
  m_wnd->setFocus(Qt::MouseFocusReason);
}

void CLinkLabel::StartDrag() {
  QPointer<QWidget> window = m_wnd;
  const bool right = m_rightDrag;
  if (NotifyParent(right ? link_code::kBeginRightDrag : link_code::kBeginDrag, 1) == 0) {
    // After a veto only the drag is disarmed. m_pressed stays, so releasing the left button over
    // the label still opens the link.
    m_dragArmed = false;
    m_rightDrag = false;
    return;
  }
  if (!window) return;
  auto* drag = new QDrag(window);
  auto* data = new QMimeData;
  Qt::DropActions allowed;
  if (!right) {
    const QByteArray link = (m_url.isEmpty() ? m_text : m_url).toUtf8();
    const size_t length =
        platform::Utf8PrefixLength(std::string_view(link.constData(), link.size()), kMaxDrag_bytes);
    QByteArray bytes = link.left(static_cast<qsizetype>(length));
    // Lines of text/uri-list end in CR LF, while the kUrlFormat copy ends in a zero byte, which
    // comes on top of the byte limit.
    data->setData("text/uri-list", bytes + "\r\n");
    bytes.append('\0');
    data->setData(kUrlFormat, bytes);
    allowed = Qt::LinkAction;
  } else {
    allowed = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  }
  drag->setMimeData(data);
  const DragRunner& runner = DragRunnerSlot();
  const Qt::DropAction effect = runner ? runner(*drag, allowed) : drag->exec(allowed);
  drag->deleteLater();
  // The drag runs its own event loop, in which the window may have been destroyed.
  if (!window) return;
  NotifyParent(right ? link_code::kEndRightDrag : link_code::kEndDrag,
               static_cast<int32_t>(effect));
  // The release that ended the drag may not reach HandleMouse, so the press state is cleared here.
  // A drag left armed would start again on the next move.
  m_pressed = false;
  m_dragArmed = false;
  m_tracking = false;
  m_rightDrag = false;
  CancelTracking();
}

void CLinkLabel::ForwardToWindow(QEvent* event) {
  // The window's own handling, run before ours as the default message handling would be.
  static_cast<QObject*>(m_wnd)->event(event);
}

bool CLinkLabel::HandleMouse(QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint point = mouse->position().toPoint();
  // Kept only while this event is handled, for NotifyParent; every way out resets it.
  m_messagePos = mouse->globalPosition().toPoint();
  m_lastMousePos = *m_messagePos;
  const bool disabled = !m_wnd->isEnabled();
  const Qt::MouseButton button = mouse->button();
  const bool middlePress = event->type() == QEvent::MouseButtonPress && button == Qt::MiddleButton;
  if (disabled && !middlePress) {
    m_messagePos.reset();
    return true;
  }

  switch (event->type()) {
    case QEvent::MouseMove:
      OnMouseMove(point);
      break;
    case QEvent::MouseButtonPress:
      if (button == Qt::LeftButton) {
        OnButtonDown(point, false);
      } else if (button == Qt::RightButton) {
        OnButtonDown(point, true);
      } else if (button == Qt::MiddleButton) {
        m_wnd->setFocus(Qt::MouseFocusReason);
      }
      break;
    case QEvent::MouseButtonRelease:
      if (button == Qt::LeftButton) {
        // A double click arrives as press, release, double click, release. The first release
        // clears m_pressed and the double click does not set it, so the link opens only once.
        if (m_pressed && PointIn(m_wnd->rect(), point)) OpenLink();
        m_pressed = false;
        m_dragArmed = false;
        m_tracking = false;
        CancelTracking();
      } else if (button == Qt::RightButton) {
        // The release that ends a double click must not count as another click. The flag swallows
        // exactly that one and is then cleared.
        if (m_doubleClickSeen) {
          m_doubleClickSeen = false;
        } else {
          NotifyParent(link_code::kRightClick, 0);
        }
        // The press armed a right-button drag; with the button up no drag may start any more.
        m_pressed = false;
        m_dragArmed = false;
        m_rightDrag = false;
      } else if (button == Qt::MiddleButton) {
        if (m_doubleClickSeen) {
          m_doubleClickSeen = false;
        } else {
          NotifyParent(link_code::kMiddleClick, 0);
        }
      }
      break;
    case QEvent::MouseButtonDblClick:
      if (button == Qt::LeftButton) {
        NotifyParent(link_code::kDoubleClick, 0);
      } else if (button == Qt::RightButton) {
        NotifyParent(link_code::kRightDoubleClick, 0);
        m_doubleClickSeen = true;
      } else if (button == Qt::MiddleButton) {
        NotifyParent(link_code::kMiddleDoubleClick, 0);
        m_doubleClickSeen = true;
      }
      break;
    default:
      break;
  }
  m_messagePos.reset();
  return true;
}

bool CLinkLabel::HandleKey(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  // Focus moves and Escape belong to the dialog, as the dialog manager took them first.
  switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
      return false;
    default:
      break;
  }
  // A disabled label swallows the remaining keys without acting on them.
  if (!m_wnd->isEnabled()) return true;
  if (event->type() == QEvent::KeyPress && m_wnd->hasFocus() &&
      (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
    OpenLink();
  }
  return true;
}

bool CLinkLabel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_wnd) return false;
  switch (event->type()) {
    case QEvent::Paint:
      OnPaint();
      return true;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return HandleMouse(event);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return HandleKey(event);
    case QEvent::Leave:
      // A left release has already ended the tracking, so leaving after a click sends no
      // kMouseLeave unless the mouse moved over the label again.
      if (m_tracking) OnMouseLeave();
      return false;
    case QEvent::ToolTip:
      return !m_tooltipActive;
    case QEvent::FocusIn: {
      QPointer<QWidget> window = m_wnd;
      // The window handles the focus change before the parent hears of it. Returning true
      // afterwards keeps it from getting the event twice.
      ForwardToWindow(event);
      if (window) NotifyParent(link_code::kSetFocus, 0);
      return true;
    }
    case QEvent::FocusOut: {
      QPointer<QWidget> window = m_wnd;
      ForwardToWindow(event);
      if (!window) return true;
      // Losing the focus during tracking also drops a pending press or armed drag, so a later
      // release opens nothing.
      if (m_tracking) {
        CancelTracking();
        m_pressed = false;
        m_dragArmed = false;
        m_tracking = false;
        RedrawNow();
      }
      NotifyParent(link_code::kKillFocus, 0);
      return true;
    }
    case QEvent::EnabledChange:
      m_wnd->update();
      return false;
    default:
      return false;
  }
}
