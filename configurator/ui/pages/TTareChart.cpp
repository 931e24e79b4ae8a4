#include "TTareChart.h"

#include <QChart>
#include <QFont>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>

namespace {
constexpr int TickCount = 5;
constexpr int AxisFontPt = 7;

// Both axes start at zero when the data allow it: a tank is read from empty upwards.
void FitAxis(QValueAxis* axis, double low, double high) {
  low = std::min(low, 0.0);
  if (high <= low) high = low + 1;
  axis->setRange(low, high);
  axis->applyNiceNumbers();
}
}  // namespace

// The view gets its chart at construction: a view made without one makes its own, which setChart would release
// without deleting.
TTareChart::TTareChart(QWidget* parent) : QChartView(new QChart, parent) {
  QChart* chart = this->chart();
  chart->legend()->hide();
  // The page leaves the chart a narrow column: the plot gets all of it.
  chart->setMargins(QMargins(2, 2, 2, 2));
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  chart->setBackgroundRoundness(0);
  series_ = new QLineSeries(chart);
  series_->setPointsVisible(true);
  chart->addSeries(series_);

  QFont axisFont = font();
  axisFont.setPointSize(AxisFontPt);
  rawAxis_ = new QValueAxis(chart);
  rawAxis_->setTitleText(tr("АЦП"));
  litresAxis_ = new QValueAxis(chart);
  litresAxis_->setTitleText(tr("Литры"));
  for (QValueAxis* axis : {rawAxis_, litresAxis_}) {
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setLabelsFont(axisFont);
    axis->setTitleFont(axisFont);
    axis->setTickCount(TickCount);
  }
  chart->addAxis(rawAxis_, Qt::AlignBottom);
  chart->addAxis(litresAxis_, Qt::AlignLeft);
  series_->attachAxis(rawAxis_);
  series_->attachAxis(litresAxis_);
  setRenderHint(QPainter::Antialiasing);
  ShowPoints({});
}

void TTareChart::ShowPoints(const QList<QPointF>& points) {
  series_->replace(points);
  double rawLow = 0, rawHigh = 0, litresLow = 0, litresHigh = 0;
  for (const QPointF& point : points) {
    rawLow = std::min(rawLow, point.x());
    rawHigh = std::max(rawHigh, point.x());
    litresLow = std::min(litresLow, point.y());
    litresHigh = std::max(litresHigh, point.y());
  }
  FitAxis(rawAxis_, rawLow, rawHigh);
  FitAxis(litresAxis_, litresLow, litresHigh);
}

QList<QPointF> TTareChart::Points() const { return series_->points(); }
