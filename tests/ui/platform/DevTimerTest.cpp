#include "TDevTimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Well inside the 500 ms window, so each restart lands before the previous one could fire.
constexpr int NotificationGapMs = 200;
constexpr int FireBoundMs = 5000;

TEST(DevTimer, burstOfRestarts_firesOnceAfterTheLast) {
  TDevTimer timer;
  QSignalSpy fired(&timer, &TDevTimer::Timeout);
  QElapsedTimer sinceLast;

  for (int notification = 0; notification < 3; ++notification) {
    sinceLast.start();  // before Restart, so the measured delay is never shorter than the real one
    timer.Restart();
    if (notification < 2) {
      EXPECT_FALSE(fired.wait(NotificationGapMs)) << "fired inside the burst";
    }
  }

  ASSERT_TRUE(fired.wait(FireBoundMs));
  EXPECT_GE(sinceLast.elapsed(), DevTimerDelay.count());
  EXPECT_FALSE(fired.wait(int(DevTimerDelay.count()) * 2)) << "a burst must end in one rebuild";
  EXPECT_EQ(fired.count(), 1);
}

TEST(DevTimer, restartAfterFiring_firesAgain) {
  TDevTimer timer;
  QSignalSpy fired(&timer, &TDevTimer::Timeout);
  timer.Restart();
  ASSERT_TRUE(fired.wait(FireBoundMs));
  timer.Restart();
  ASSERT_TRUE(fired.wait(FireBoundMs));
  EXPECT_EQ(fired.count(), 2);
}

}  // namespace
