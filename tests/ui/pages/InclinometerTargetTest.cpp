// The target marker: where it lands for a roll and pitch, and the colour of its two centre lines.

#include "TInclinometerTarget.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// The test takes the marker's size and centre offset from the class itself.
constexpr int Side = TInclinometerTarget::MarkerSidePx;
constexpr int Centre = TInclinometerTarget::MarkerCentrePx;

// grab() renders the widget, and the image form allows pixel reads.
QImage Picture(TInclinometerTarget& target) { return target.grab().toImage(); }

// The two ends of each centre line, away from their crossing.
QColor VerticalLine(const QImage& picture, QPoint origin) { return picture.pixelColor(origin + QPoint(Centre, 1)); }
// Both lines are read at offsets 1 and Side − 1 from the origin, which keeps clear of their
// crossing at Centre.
QColor VerticalLineEnd(const QImage& picture, QPoint origin) {
  return picture.pixelColor(origin + QPoint(Centre, Side - 1));
}
QColor HorizontalLine(const QImage& picture, QPoint origin) { return picture.pixelColor(origin + QPoint(1, Centre)); }
QColor HorizontalLineEnd(const QImage& picture, QPoint origin) {
  return picture.pixelColor(origin + QPoint(Side - 1, Centre));
}

}  // namespace

TEST(InclinometerTarget, markerSitsAtRollAndPitchPlus99WithWhiteLinesForZeroAngles) {
  const struct {
    int roll;
    int pitch;
    QPoint origin;
    QColor vertical;
    QColor horizontal;
  } cases[] = {
      {0, 0, {99, 99}, Qt::white, Qt::white},     {5, 0, {104, 99}, Qt::black, Qt::white},
      {0, -3, {99, 96}, Qt::white, Qt::black},    {-90, 90, {9, 189}, Qt::black, Qt::black},
      {45, -60, {144, 39}, Qt::black, Qt::black},
  };
  TInclinometerTarget target;
  EXPECT_EQ(target.size(), QSize(213, 213));
  for (const auto& expected : cases) {
    SCOPED_TRACE(testing::Message() << "roll " << expected.roll << " pitch " << expected.pitch);
    target.SetAngles(expected.roll, expected.pitch);
    // This is an ASSERT, so the pixel reads below never use a wrong origin.
    ASSERT_EQ(target.MarkerPosition(), expected.origin);
    const QImage picture = Picture(target);
    EXPECT_EQ(VerticalLine(picture, expected.origin), expected.vertical);
    EXPECT_EQ(VerticalLineEnd(picture, expected.origin), expected.vertical);
    EXPECT_EQ(HorizontalLine(picture, expected.origin), expected.horizontal);
    EXPECT_EQ(HorizontalLineEnd(picture, expected.origin), expected.horizontal);
  }
}

TEST(InclinometerTarget, movingTheMarkerRestoresThePictureWhereItWas) {
  TInclinometerTarget target;
  const QImage bare = Picture(target);
  // The marker for roll 10 and pitch 20 sits at (109, 119).
  const QRect first(QPoint(10 + 99, 20 + 99), QSize(Side, Side));
  target.SetAngles(10, 20);
  EXPECT_NE(Picture(target).copy(first), bare.copy(first));
  target.SetAngles(-30, -40);
  // After the move, the old area must match the picture without any marker.
  EXPECT_EQ(Picture(target).copy(first), bare.copy(first));
}

TEST(InclinometerTarget, resetTakesTheMarkerAway) {
  TInclinometerTarget target;
  const QImage bare = Picture(target);
  // There is no marker before any angles are set.
  EXPECT_FALSE(target.MarkerPosition().has_value());
  target.SetAngles(7, -7);
  target.Reset();
  EXPECT_FALSE(target.MarkerPosition().has_value());
  // Reset must restore the whole picture, not just the marker's area.
  EXPECT_EQ(Picture(target), bare);
}
