// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page of the frame's page area (compilation, grab or burn page): a child window of the frame
// that fills the area the frame gives it.

#include <QKeyEvent>
#include <QWidget>

namespace pages {

// The smallest page area in which every page's controls are usable: the largest of the page
// templates (the compilation page's 607 x 461, the grab page's 622 x 399, the burn page's
// 637 x 388). The pages only ever stretch their controls from the template's layout.
inline constexpr QSize kMinimumPageArea{637, 461};

class CPage : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  // Moves and stretches the controls so that the page fills the frame's page area, then
  // repaints the page.
  virtual void LayoutControls() = 0;

 protected:
  // Enter and Escape do nothing on a page: a page is closed only by its own buttons.
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
        event->accept();
        return;
      default:
        QWidget::keyPressEvent(event);
    }
  }
};

}  // namespace pages
