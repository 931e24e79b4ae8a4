#pragma once
// The tare table as a line: litres against the raw "АЦП" value, point by point in table order, so a mistyped
// point shows as a kink.

#include <QChartView>
#include <QList>
#include <QPointF>

class QLineSeries;
class QValueAxis;

class TTareChart : public QChartView {
  Q_OBJECT

 public:
  explicit TTareChart(QWidget* parent = nullptr);

  // x: raw value, y: litres. An empty list leaves an empty chart.
  void ShowPoints(const QList<QPointF>& points);
  QList<QPointF> Points() const;

 private:
  QLineSeries* series_;
  QValueAxis* rawAxis_;
  QValueAxis* litresAxis_;
};
