/*
 * Draws a tooltip-coloured balloon whose tail points at a screen position and hides it after a
 * delay or a click. ShowAt sets the text, measures the body, chooses whether the tail sits above
 * or below, clamps the balloon into the screen's available area and stores tailTip_ and
 * tailBelow_. Outline turns those into one path that both paintEvent and the window mask use, so
 * the drawn shape and the clickable shape match.
 */
#include "TBalloonHint.h"

#include "ControlNames.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int TailHeightPx = 10;
constexpr int TailHalfWidthPx = 8;
// Where the tail meets the body, from the body's left edge when nothing pushes the balloon aside.
constexpr int TailOffsetPx = 20;
constexpr int CornerRadiusPx = 6;
constexpr int PaddingPx = 8;
constexpr int MaxTextWidthPx = 320;

}  // namespace

// A tool-tip window without a frame that never takes focus.
TBalloonHint::TBalloonHint(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("BalloonHint"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setPalette(QGuiApplication::palette());
  QPalette tipPalette = palette();
  tipPalette.setColor(QPalette::Window, tipPalette.color(QPalette::ToolTipBase));
  tipPalette.setColor(QPalette::WindowText, tipPalette.color(QPalette::ToolTipText));
  setPalette(tipPalette);

  auto* layout = new QVBoxLayout(this);
  BalloonHint1 = NameControl(new QLabel, "BalloonHint1");
  QFont titleFont = BalloonHint1->font();
  titleFont.setBold(true);
  BalloonHint1->setFont(titleFont);
  BalloonHint1->setWordWrap(true);
  BalloonHint1->setTextFormat(Qt::PlainText);
  layout->addWidget(BalloonHint1);

  hideTimer_.setSingleShot(true);
  connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

void TBalloonHint::ShowAt(const QString& text, QPoint globalPos, int hideAfterMs) {
  BalloonHint1->setText(text);
  // One line when it fits, wrapped at a readable width when it does not.
  const int textWidth = BalloonHint1->fontMetrics().horizontalAdvance(text) + 1;
  BalloonHint1->setFixedWidth(std::min(textWidth, MaxTextWidthPx));
  BalloonHint1->setAccessibleName(text);

  // Measure the body, then decide where the tail goes so the balloon stays on the screen.
  layout()->setContentsMargins(PaddingPx, PaddingPx + TailHeightPx, PaddingPx, PaddingPx);
  adjustSize();
  const QSize size = sizeHint();
  QScreen* screen = QGuiApplication::screenAt(globalPos);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen->availableGeometry();

  // The tail flips below only when the balloon does not fit under the point but does fit above it.
  // Example: y 1000, height 80, bottom 1050 gives 1080 > 1050 and 920 at or below top, so the
  // balloon spans 920 to 1000.
  tailBelow_ = globalPos.y() + size.height() > area.bottom() && globalPos.y() - size.height() >= area.top();
  layout()->setContentsMargins(PaddingPx, PaddingPx + (tailBelow_ ? 0 : TailHeightPx), PaddingPx,
                               PaddingPx + (tailBelow_ ? TailHeightPx : 0));
  int left = globalPos.x() - TailOffsetPx;
  // The upper bound is never below area.left(), so a balloon wider than the screen starts at its
  // left edge.
  left = std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
  const int top = tailBelow_ ? globalPos.y() - size.height() : globalPos.y();
  // The tip stays inside the balloon's width even when clamping moved the body away from the
  // point.
  tailTip_ = QPoint(std::clamp(globalPos.x() - left, 0, size.width()), tailBelow_ ? size.height() : 0);

  resize(size);
  move(left, top);
  // The window is cut to the outline, so the area around the corners and tail is neither drawn nor
  // clickable.
  setMask(QRegion(Outline().toFillPolygon().toPolygon()));
  show();
  raise();
  update();
  hideTimer_.start(hideAfterMs);
}

QPainterPath TBalloonHint::Outline() const {
  const QRectF body = tailBelow_ ? QRectF(0, 0, width(), height() - TailHeightPx)
                                 : QRectF(0, TailHeightPx, width(), height() - TailHeightPx);
  QPainterPath path;
  // Inset by half a pixel so the one-pixel pen lands on whole pixels.
  path.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), CornerRadiusPx, CornerRadiusPx);
  // The tail's base sits one pixel inside the body, so the union leaves no seam under the outline.
  const qreal baseY = tailBelow_ ? body.bottom() - 1 : body.top() + 1;
  const qreal baseX =
      std::clamp<qreal>(tailTip_.x(), CornerRadiusPx + TailHalfWidthPx, width() - CornerRadiusPx - TailHalfWidthPx);
  QPainterPath tail;
  tail.moveTo(baseX - TailHalfWidthPx, baseY);
  tail.lineTo(tailTip_.x(), tailBelow_ ? height() - 0.5 : 0.5);
  tail.lineTo(baseX + TailHalfWidthPx, baseY);
  tail.closeSubpath();
  return path.united(tail);
}

void TBalloonHint::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
  painter.setBrush(palette().color(QPalette::Window));
  painter.drawPath(Outline());
}

// A click dismisses the balloon at once; the timer is stopped so it cannot fire on a later
// balloon.
void TBalloonHint::mousePressEvent(QMouseEvent*) {
  hideTimer_.stop();
  hide();
}
