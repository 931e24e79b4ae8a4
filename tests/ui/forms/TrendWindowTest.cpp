/*
 * Checks the trend window's rolling ten-minute view. Samples go in through AddSample with
 * epoch-millisecond times. The series keeps only the points within TrendSpanMs of the newest one,
 * whether the samples arrive while hidden or while shown. The time axis spans exactly that window,
 * and the level axis leaves room around the data. A sample older than the newest one starts the
 * series over.
 */
#include "TTrendWindow.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace {

// A fixed epoch time in milliseconds, with samples 30 s apart.
constexpr qint64 StartMs = 1'700'000'000'000;
constexpr qint64 StepMs = 30'000;

class TrendWindowTest : public ::testing::Test {
 protected:
  QChart* Chart() { return trend.findChild<QChartView*>(QStringLiteral("chartTrend"))->chart(); }
  // Takes the chart's first series and treats it as a QLineSeries.
  QLineSeries* Series() { return static_cast<QLineSeries*>(Chart()->series().first()); }

  // Samples every 30 s from `fromMs` for `count` steps, level rising 1 per step from `firstLevel`.
  void AddRun(qint64 fromMs, int count, double firstLevel) {
    for (int i = 0; i < count; ++i) trend.AddSample(fromMs + i * StepMs, firstLevel + i);
  }

  TTrendWindow trend;
};

TEST_F(TrendWindowTest, HiddenThenShown_keepsOnlyTheLastTenMinutes) {
  // 41 samples at levels 0..40 cover 40 × 30 s, which is 20 minutes.
  AddRun(StartMs, 41, 0);  // 20 minutes
  trend.show();
  const QList<QPointF> points = Series()->points();
  // Ten minutes at 30 s steps is 20 steps, and both ends count, so 21 points remain: levels
  // 20..40.
  ASSERT_EQ(points.size(), 21);
  const qint64 newestMs = StartMs + 40 * StepMs;
  EXPECT_EQ(static_cast<qint64>(points.first().x()), newestMs - TTrendWindow::TrendSpanMs);
  EXPECT_EQ(static_cast<qint64>(points.last().x()), newestMs);

  const auto* timeAxis = static_cast<QDateTimeAxis*>(Chart()->axes(Qt::Horizontal).first());
  EXPECT_EQ(timeAxis->max().toMSecsSinceEpoch(), newestMs);
  EXPECT_EQ(timeAxis->min().toMSecsSinceEpoch(), newestMs - TTrendWindow::TrendSpanMs);
  const auto* levelAxis = static_cast<QValueAxis*>(Chart()->axes(Qt::Vertical).first());
  // The shown levels run from 20 to 40, and the axis must reach past both ends.
  EXPECT_LT(levelAxis->min(), 20.0);
  EXPECT_GT(levelAxis->max(), 40.0);
}

TEST_F(TrendWindowTest, WhileShown_olderPointsLeaveAsNewOnesCome) {
  trend.show();
  AddRun(StartMs, 21, 0);
  // 21 + 5 = 26 samples. The 21 newest keep levels 5..25, and the five oldest have left.
  AddRun(StartMs + 21 * StepMs, 5, 21);
  const QList<QPointF> points = Series()->points();
  ASSERT_EQ(points.size(), 21);
  EXPECT_DOUBLE_EQ(points.first().y(), 5.0);
  EXPECT_DOUBLE_EQ(points.last().y(), 25.0);
}

TEST_F(TrendWindowTest, ClockSetBack_startsTheTrendAnew) {
  trend.show();
  AddRun(StartMs, 10, 0);
  // An hour before the first sample, this clears the ten points, and the new sample stands alone.
  trend.AddSample(StartMs - 3'600'000, 7.5);
  const QList<QPointF> points = Series()->points();
  ASSERT_EQ(points.size(), 1);
  EXPECT_DOUBLE_EQ(points.first().y(), 7.5);
}

}  // namespace
