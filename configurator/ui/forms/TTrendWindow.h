#pragma once
// A live trend of the level over the last ten minutes.

#include <QList>
#include <QPointF>
#include <QWidget>

class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

class TTrendWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr qint64 TrendSpanMs = 10 * 60 * 1000;

  explicit TTrendWindow(QWidget* parent = nullptr);

  // Samples come in time order; one older than the last means the clock went back, and the trend starts anew.
  void AddSample(qint64 msSinceEpoch, double level);

 protected:
  // The chart is made on the first show and brought up to date on each; while hidden only the samples are kept.
  void showEvent(QShowEvent* event) override;

 private:
  void MakeChart();
  void DropSamplesBefore(qint64 oldestMs);
  void UpdateAxes();

  // x = ms since the epoch, y = level; the last ten minutes only.
  QList<QPointF> samples_;
  // Null until the first show.
  QChartView* chartTrend = nullptr;
  QLineSeries* series_ = nullptr;
  QDateTimeAxis* timeAxis_ = nullptr;
  QValueAxis* levelAxis_ = nullptr;
};
