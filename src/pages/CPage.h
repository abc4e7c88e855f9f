#pragma once
// A page of the frame's page area (compilation, grab or burn page): a child window of the frame
// that fills the area the frame gives it.

#include <QWidget>

namespace pages {

class CPage : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  // Moves and stretches the controls so that the page fills the frame's page area, then
  // repaints the page.
  virtual void LayoutControls() = 0;
};

}  // namespace pages
