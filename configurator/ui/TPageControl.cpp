#include "TPageControl.h"

#include <QEvent>
#include <QStackedWidget>
#include <QTabBar>

bool TPageControl::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) {
    const TLayoutInputs inputs = CurrentInputs();
    // The same inputs give the same layout; the tab widget would only repaint what is already on the screen.
    if (inputs == laidOutFor_) return QWidget::event(event);
    laidOutFor_ = inputs;
  }
  return QTabWidget::event(event);
}

TPageControl::TLayoutInputs TPageControl::CurrentInputs() const {
  // The pages' stack is the tab widget's one child besides its tab bar.
  const auto* pages = findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
  return {size(), tabBar()->sizeHint(), pages ? pages->sizeHint() : QSize(),
          pages ? pages->minimumSizeHint() : QSize()};
}
