// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The etched separator every page draws along its top edge, under the frame's dialog bar: a
// 1-pixel line in the button-shadow colour at y = 2 and one in the button-highlight colour at
// y = 3, from x = 0 across the width of the frame's client area.

#include <QPainter>
#include <QPalette>

namespace pages {

inline void DrawEtchedLine(QPainter& painter, const QPalette& palette, int width) {
  painter.fillRect(0, 2, width, 1, palette.color(QPalette::Dark));
  painter.fillRect(0, 3, width, 1, palette.color(QPalette::Light));
}

}  // namespace pages
