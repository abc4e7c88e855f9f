// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Controls of the dialog templates carry their number twice: as the object name "ctl<number>"
// and as the dynamic property "id". Code finds them by number, as the dialogs were written.

#include <QString>
#include <QWidget>

namespace controls {

inline QString ControlName(int id) { return QStringLiteral("ctl%1").arg(id); }

// The descendant of root with the number id, or null.
template <typename T = QWidget>
T* FindControl(const QWidget* root, int id) {
  return root ? root->findChild<T*>(ControlName(id)) : nullptr;
}

// The number of a control (its "id" property), or -1 when it has none.
inline int ControlId(const QWidget* control) {
  const QVariant v = control ? control->property("id") : QVariant();
  return v.isValid() ? v.toInt() : -1;
}

}  // namespace controls
