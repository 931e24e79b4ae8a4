#include "PumpPicture.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace {
constexpr int BladeCount = 4;
}

QPixmap DrawPumpPicture(bool running) {
  const QColor body = running ? QColor(40, 170, 60) : QColor(150, 150, 150);
  const QColor outline = body.darker(170);
  QPixmap pump(PumpPictureSidePx, PumpPictureSidePx);
  pump.fill(Qt::transparent);
  QPainter painter(&pump);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(outline, 1.5));

  // Outlet pipe on top, base underneath, round housing in between.
  painter.setBrush(body.lighter(120));
  painter.drawRect(QRectF(19, 2, 7, 12));
  painter.drawRect(QRectF(5, 26, 22, 4));
  painter.setBrush(body);
  const QPointF hub(15, 17);
  painter.drawEllipse(hub, 11, 11);

  // Impeller blades; a running pump shows them turned, so the two pictures differ at a glance.
  painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
  const double turn = running ? std::numbers::pi / 4 : 0.0;
  for (int blade = 0; blade < BladeCount; ++blade) {
    const double angle = turn + blade * std::numbers::pi / 2;
    painter.drawLine(hub, hub + QPointF(7 * std::cos(angle), 7 * std::sin(angle)));
  }
  painter.setBrush(Qt::white);
  painter.drawEllipse(hub, 2, 2);
  return pump;
}
