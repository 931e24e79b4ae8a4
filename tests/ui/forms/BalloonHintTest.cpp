/*
 * Checks the balloon hint widget. It must hide on its own after the time it is given. A second
 * ShowAt must replace the first rather than open another window. It must sit inside the screen's
 * available area with its tail at the given point, even near the bottom or right edges.
 */
#include "TBalloonHint.h"
#include "WidgetDriving.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString BalloonText(const TBalloonHint& balloon) {
  return balloon.findChild<QLabel*>(QStringLiteral("BalloonHint1"))->text();
}

TEST(BalloonHintTest, HidesAfterItsTime) {
  TBalloonHint balloon;
  balloon.ShowAt(QStringLiteral("Некорректный адрес"), QPoint(200, 200), 50);
  EXPECT_TRUE(balloon.isVisible());
  EXPECT_EQ(BalloonText(balloon), QStringLiteral("Некорректный адрес"));
  // Shown for only 50 ms, the balloon is given up to 10 s to hide.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !balloon.isVisible(); }, 10000));
}

TEST(BalloonHintTest, SecondHint_replacesTheFirst) {
  TBalloonHint balloon;
  balloon.ShowAt(QStringLiteral("Первая"), QPoint(100, 100), 60000);
  balloon.ShowAt(QStringLiteral("Вторая, подлиннее первой"), QPoint(300, 250), 60000);
  // Only one balloon may be visible after two calls, and the moved geometry must contain the
  // second point.
  EXPECT_EQ(VisibleTopLevels<TBalloonHint>().size(), 1);
  EXPECT_EQ(BalloonText(balloon), QStringLiteral("Вторая, подлиннее первой"));
  EXPECT_TRUE(balloon.geometry().contains(QPoint(300, 250)));
}

TEST(BalloonHintTest, StaysOnTheScreen_withItsTailAtThePoint) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* name;
    QPoint point;
  };
  const Case cases[] = {
      {"middle", area.center()},
      {"near the bottom", QPoint(area.center().x(), area.bottom() - 2)},
      {"near the right edge", QPoint(area.right() - 2, area.center().y())},
      {"bottom right corner", area.bottomRight() - QPoint(2, 2)},
  };
  TBalloonHint balloon;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    balloon.ShowAt(QStringLiteral("Некорректное значение АЦП в строке 12"), c.point, 60000);
    const QRect shown = balloon.geometry();
    EXPECT_TRUE(area.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                      << shown.height();
    // The tail lies at the point: x falls within the balloon's columns (right + 1 is the outer
    // edge), and y touches the top edge or the line just under the bottom. Near the bottom, for
    // example, the balloon must sit above the point, so bottom + 1 equals the point's y.
    EXPECT_GE(c.point.x(), shown.left());
    EXPECT_LE(c.point.x(), shown.right() + 1);
    EXPECT_TRUE(c.point.y() == shown.top() || c.point.y() == shown.bottom() + 1) << c.point.y();
  }
}

}  // namespace
