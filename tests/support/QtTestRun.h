#pragma once
// Runs the tests of a program whose code needs a Qt application object, and ends it cleanly.

#include <gtest/gtest.h>

// Returns once every other thread of the process has exited, or after a bound.
//
// QThread::wait returns when the thread's work is over, before the thread has released its Qt thread data; a
// process that ends in between has Qt delete the key of that data at exit, so the thread drops it unreleased and
// LeakSanitizer reports it as lost.
void WaitForOtherThreadsToExit();

// `App` is QCoreApplication or QApplication.
template <typename App>
int RunTestsWithApplication(int argc, char** argv) {
  int result = 0;
  {
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  WaitForOtherThreadsToExit();
  return result;
}
