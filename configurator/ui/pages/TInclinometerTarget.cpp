/*
 * Shows a fixed-size target picture with a cross-shaped marker over it. The circles and cross are
 * drawn once into the `target` pixmap. SetAngles turns the angles into a clamped top-left corner
 * for the marker and asks for a repaint, and Reset drops the marker. paintEvent copies the pixmap
 * and then draws the marker's two lines. A palette change redraws the pixmap, because its colours
 * come from the palette.
 */
#include "TInclinometerTarget.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int RingStepDegrees = 30;
constexpr int RingCount = 3;
// 213 / 2 is 106 in integer division: pixel 106 has 106 pixels on each side, so both cross lines
// and the marker's resting centre use it.
constexpr int CentrePx = TInclinometerTarget::PictureSidePx / 2;
}  // namespace

// The pixmap is drawn here with the palette the widget has at construction; changeEvent redraws it
// later if the palette changes.
TInclinometerTarget::TInclinometerTarget(QWidget* parent) : QWidget(parent), target(DrawTarget()) {
  setFixedSize(PictureSidePx, PictureSidePx);
}

void TInclinometerTarget::SetAngles(int newRoll, int newPitch) {
  roll = newRoll;
  pitch = newPitch;
  // Past about 99 degrees the marker rests at the edge, where it still shows the way the sensor leans.
  constexpr int lastOriginPx = PictureSidePx - MarkerSidePx;
  markerPosition =
      QPoint(std::clamp(roll + MarkerOriginPx, 0, lastOriginPx), std::clamp(pitch + MarkerOriginPx, 0, lastOriginPx));
  // Every call asks for a repaint, even when the angles are unchanged, so each line's colour is
  // drawn again from the current roll and pitch.
  update();
}

void TInclinometerTarget::Reset() {
  roll = 0;
  pitch = 0;
  markerPosition.reset();
  update();
}

std::optional<QPoint> TInclinometerTarget::MarkerPosition() const { return markerPosition; }

QSize TInclinometerTarget::sizeHint() const { return {PictureSidePx, PictureSidePx}; }

void TInclinometerTarget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, target);
  // Before the first SetAngles and after Reset only the target is shown.
  if (!markerPosition) return;
  const QPoint origin = *markerPosition;
  // Both ends are inclusive, so 0..14 covers all 15 marker pixels.
  const int last = MarkerSidePx - 1;
  painter.setPen(roll != 0 ? Qt::black : Qt::white);
  painter.drawLine(origin + QPoint(MarkerCentrePx, 0), origin + QPoint(MarkerCentrePx, last));
  painter.setPen(pitch != 0 ? Qt::black : Qt::white);
  painter.drawLine(origin + QPoint(0, MarkerCentrePx), origin + QPoint(last, MarkerCentrePx));
}

void TInclinometerTarget::changeEvent(QEvent* event) {
  // The picture sits on the button-face colour, so it follows the palette.
  if (event->type() == QEvent::PaletteChange) {
    target = DrawTarget();
    update();
  }
  QWidget::changeEvent(event);
}

QPixmap TInclinometerTarget::DrawTarget() const {
  QPixmap picture(PictureSidePx, PictureSidePx);
  picture.fill(palette().color(QPalette::Button));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  for (int ring = 1; ring <= RingCount; ++ring) {
    // Ring radii are 30.5, 60.5 and 90.5 pixels, so at one pixel per degree the rings mark 30, 60
    // and 90 degrees; the centre at 106.5 is the middle of pixel 106.
    const double radius = ring * RingStepDegrees + 0.5;
    painter.drawEllipse(QPointF(CentrePx + 0.5, CentrePx + 0.5), radius, radius);
  }
  // Antialiasing is off for the cross, so each 1-pixel line falls on whole pixels in column and
  // row 106 instead of being spread over two.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(palette().color(QPalette::Dark), 1));
  painter.drawLine(CentrePx, 0, CentrePx, PictureSidePx - 1);
  painter.drawLine(0, CentrePx, PictureSidePx - 1, CentrePx);
  return picture;
}
