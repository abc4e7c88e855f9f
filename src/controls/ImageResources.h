// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's images by resource number: icons are ":/icons/<number>.xpm", bitmaps
// ":/bitmaps/<number>.xpm" (or .png), built into the program from resources/. An image may also
// have a drawing at twice its size, "<number>@2x.xpm", for scaled screens.

#include <QIcon>
#include <QImage>

namespace controls {

// Image types of SetImage and friends, with the values the dialogs were written against.
inline constexpr unsigned kImageBitmap = 0;
inline constexpr unsigned kImageIcon = 1;

// The image of the given type and number at its own size; a null image when there is none.
QImage LoadImageResource(unsigned id, unsigned type);

// The double-size drawing of that image with device pixel ratio 2, so that it covers the same
// logical size; a null image when there is none.
QImage LoadImageResource2x(unsigned id, unsigned type);

// The icon with the given number as a QIcon, with its double-size drawing where there is one
// (null icon when missing).
QIcon LoadIconResource(unsigned id);

}  // namespace controls
