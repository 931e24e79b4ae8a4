/*
 * Draws a ring of segments in which a lit head steps clockwise on a timer while the widget is
 * shown. SetPosition keeps the head within 0 to SegmentCount-1; SegmentColour colours each segment
 * by how far it lies behind the head, and paintEvent draws every segment as an annular slice in
 * that colour.
 */
#include "TCircularProgress.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Behind the head: one segment in the transition colour, then this many in the active colour.
constexpr int ActiveTrail = 3;

}  // namespace

TCircularProgress::TCircularProgress(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  stepTimer_.setInterval(StepIntervalMs);
  connect(&stepTimer_, &QTimer::timeout, this, &TCircularProgress::Step);
}

void TCircularProgress::SetPosition(int position) {
  // The double modulo also folds negative input: -1 becomes SegmentCount - 1.
  position_ = ((position % SegmentCount) + SegmentCount) % SegmentCount;
  update();
}

void TCircularProgress::Step() { SetPosition(position_ + 1); }

QColor TCircularProgress::SegmentColour(int segment) const {
  // Counts segments back from the head with wraparound; the head itself is 0.
  const int behind = (position_ - segment + SegmentCount) % SegmentCount;
  if (behind == 0) return QColor(ProgressColour);
  if (behind == 1) return QColor(TransitionColour);
  // Distances 2 to 4 behind the head are active, and every segment farther back is inactive.
  if (behind <= 1 + ActiveTrail) return QColor(ActiveColour);
  return QColor(InactiveColour);
}

void TCircularProgress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(width(), height());
  // Two pixels inside the smaller side, with the hole at 55% of the radius and a fifth of each
  // slice left as a gap.
  const qreal outer = side / 2 - 2;
  const qreal inner = outer * 0.55;
  const qreal sweep = 360.0 / SegmentCount;
  const qreal gap = sweep * 0.2;
  const QRectF outerRect(-outer, -outer, 2 * outer, 2 * outer);
  const QRectF innerRect(-inner, -inner, 2 * inner, 2 * inner);

  painter.translate(width() / 2.0, height() / 2.0);
  painter.setPen(Qt::NoPen);
  for (int segment = 0; segment < SegmentCount; ++segment) {
    // Segment 0 sits at twelve o'clock and the run goes clockwise.
    const qreal start = 90 - segment * sweep - gap / 2;
    // Qt measures angles counterclockwise from three o'clock, so 90 is twelve o'clock and a
    // negative span runs clockwise.
    const qreal span = -(sweep - gap);
    QPainterPath path;
    path.arcMoveTo(outerRect, start);
    path.arcTo(outerRect, start, span);
    // Returns along the inner arc in the opposite direction, closing a ring slice.
    path.arcTo(innerRect, start + span, -span);
    path.closeSubpath();
    painter.setBrush(SegmentColour(segment));
    painter.drawPath(path);
  }
}

void TCircularProgress::showEvent(QShowEvent* event) {
  // The timer runs only while the widget is shown, so a hidden ring costs no repaints.
  stepTimer_.start();
  QWidget::showEvent(event);
}

void TCircularProgress::hideEvent(QHideEvent* event) {
  stepTimer_.stop();
  QWidget::hideEvent(event);
}
