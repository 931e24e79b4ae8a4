/*
 * Rolling chart of level against time covering the last TrendSpanMs. AddSample always stores into
 * samples_, but the chart is built lazily at the first showEvent and is fed only while the window
 * is visible. Each show replaces the series with the stored samples. Samples older than the span
 * behind the newest one are dropped from both, and the axes follow the newest time and the level
 * range.
 */
#include "TTrendWindow.h"

#include "ControlNames.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int TrendDefaultWidth = 640;
constexpr int TrendDefaultHeight = 360;
// Room above and below the curve, as a share of its range.
constexpr double LevelMarginShare = 0.05;
// Range of a flat curve, so a constant level still draws inside the plot.
constexpr double FlatLevelMargin = 1.0;

}  // namespace

TTrendWindow::TTrendWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("TrendWindow"));
  setWindowTitle(tr("Тренд уровня"));
  resize(TrendDefaultWidth, TrendDefaultHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void TTrendWindow::MakeChart() {
  auto* chart = new QChart;
  chart->legend()->hide();
  series_ = new QLineSeries;
  series_->setName(tr("Уровень"));
  chart->addSeries(series_);

  timeAxis_ = new QDateTimeAxis;
  timeAxis_->setFormat(QStringLiteral("hh:mm:ss"));
  timeAxis_->setTitleText(tr("Время"));
  timeAxis_->setTickCount(6);
  chart->addAxis(timeAxis_, Qt::AlignBottom);
  series_->attachAxis(timeAxis_);

  levelAxis_ = new QValueAxis;
  levelAxis_->setTitleText(tr("Уровень"));
  chart->addAxis(levelAxis_, Qt::AlignLeft);
  series_->attachAxis(levelAxis_);

  chartTrend = NameControl(new QChartView(chart), "chartTrend");
  chartTrend->setAccessibleName(tr("Тренд уровня"));
  chartTrend->setRenderHint(QPainter::Antialiasing);
  layout()->addWidget(chartTrend);
}

void TTrendWindow::AddSample(qint64 msSinceEpoch, double level) {
  const QPointF sample(static_cast<qreal>(msSinceEpoch), level);
  // DropSamplesBefore relies on times in ascending order, so a sample earlier than the last one
  // starts the trend afresh.
  if (!samples_.isEmpty() && sample.x() < samples_.last().x()) {
    samples_.clear();
    if (series_) series_->clear();
  }
  samples_.append(sample);
  // While hidden, samples are only stored; series_ does not exist before the first show.
  if (isVisible()) series_->append(sample);
  // Keeps only the span behind this sample. For example, with samples at 0, 10000 and 70000 ms and
  // a span of 60000, the cut is at 10000, so only the first sample goes.
  DropSamplesBefore(msSinceEpoch - TrendSpanMs);
  if (isVisible()) UpdateAxes();
}

void TTrendWindow::showEvent(QShowEvent* event) {
  if (!chartTrend) MakeChart();
  // Rebuilds the series from the stored samples, taking in everything added while the window was
  // hidden.
  series_->replace(samples_);
  UpdateAxes();
  QWidget::showEvent(event);
}

void TTrendWindow::DropSamplesBefore(qint64 oldestMs) {
  const auto firstKept = std::find_if(samples_.cbegin(), samples_.cend(),
                                      [oldestMs](const QPointF& p) { return p.x() >= static_cast<qreal>(oldestMs); });
  const auto dropped = static_cast<int>(firstKept - samples_.cbegin());
  if (dropped == 0) return;
  samples_.remove(0, dropped);
  // While visible, the series mirrors samples_ point for point, so the same leading count comes
  // off both.
  if (isVisible()) series_->removePoints(0, dropped);
}

void TTrendWindow::UpdateAxes() {
  // With no samples, the time window ends at the current clock.
  const qint64 newestMs =
      samples_.isEmpty() ? QDateTime::currentMSecsSinceEpoch() : static_cast<qint64>(samples_.last().x());
  timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(newestMs - TrendSpanMs),
                      QDateTime::fromMSecsSinceEpoch(newestMs));

  if (samples_.isEmpty()) {
    levelAxis_->setRange(0, FlatLevelMargin);
    return;
  }
  const auto [lowest, highest] = std::minmax_element(
      samples_.cbegin(), samples_.cend(), [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
  const double span = highest->y() - lowest->y();
  // Adds 5% of the range above and below. For example, levels 10 to 30 give a margin of 1 and an
  // axis of 9 to 31 before nice numbers; a flat curve at 12 gives 11 to 13.
  const double margin = span > 0 ? span * LevelMarginShare : FlatLevelMargin;
  levelAxis_->setRange(lowest->y() - margin, highest->y() + margin);
  levelAxis_->applyNiceNumbers();
}
