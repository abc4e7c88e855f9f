// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a hyperlink label tells its parent window: the record and its codes. The label sends it
// as a LinkNotifyEvent (synchronously, like WM_NOTIFY); the parent may change `result`.

#include <QEvent>
#include <QPoint>
#include <cstdint>

class QWidget;

namespace link_code {
inline constexpr int32_t kOpen = -90;  // about to open; result 0 cancels
inline constexpr int32_t kMouseEnter = -89;
inline constexpr int32_t kMouseHover = -88;
inline constexpr int32_t kMouseLeave = -87;
inline constexpr int32_t kBeginDrag = -86;       // result 0 cancels
inline constexpr int32_t kEndDrag = -85;         // default result: the drop effect
inline constexpr int32_t kBeginRightDrag = -84;  // result 0 cancels
inline constexpr int32_t kEndRightDrag = -83;    // default result: the drop effect
inline constexpr int32_t kMiddleClick = -82;
inline constexpr int32_t kMiddleDoubleClick = -81;
inline constexpr int32_t kDoubleClick = -3;
inline constexpr int32_t kRightClick = -5;
inline constexpr int32_t kRightDoubleClick = -6;
inline constexpr int32_t kSetFocus = -7;
inline constexpr int32_t kKillFocus = -8;
}  // namespace link_code

// Bits of LinkNotification::keyState. The desktop does not tell left from right modifier
// keys, so only the side-less bits (6 to 8) are ever set.
namespace link_key {
inline constexpr uint32_t kRightCtrl = 1u << 0, kLeftCtrl = 1u << 1, kRightShift = 1u << 2,
                          kLeftShift = 1u << 3, kRightAlt = 1u << 4, kLeftAlt = 1u << 5,
                          kCtrl = 1u << 6, kShift = 1u << 7, kAlt = 1u << 8;
}  // namespace link_key

struct LinkNotification {
  QWidget* hwndFrom = nullptr;
  uint32_t idFrom = 0;
  int32_t code = 0;
  int32_t result = 0;
  uint32_t keyState = 0;
  QPoint pt;  // cursor position, screen coordinates
};

class LinkNotifyEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 0x4E);
  explicit LinkNotifyEvent(LinkNotification& record) : QEvent(kType), m_record(record) {}
  LinkNotification& Record() const { return m_record; }

 private:
  LinkNotification& m_record;
};
