#pragma once
// Runs the tests of a program whose code needs a Qt application object, and ends it cleanly.

#include <gtest/gtest.h>

#include <filesystem>

// Returns once every other thread of the process has exited, or after a bound.
//
// QThread::wait returns when the thread's work is over, before the thread has released its Qt thread data; a
// process that ends in between has Qt delete the key of that data at exit, so the thread drops it unreleased and
// LeakSanitizer reports it as lost.
void WaitForOtherThreadsToExit();

// XDG_DATA_HOME pointed at a fresh private folder while it lives; the folder is removed at its end.
class TRunDataHome {
 public:
  TRunDataHome();
  ~TRunDataHome();
  TRunDataHome(const TRunDataHome&) = delete;
  TRunDataHome& operator=(const TRunDataHome&) = delete;

 private:
  std::filesystem::path folder_;
};

// `App` is QCoreApplication or QApplication. What the program keeps in the user's data folder (and programs the
// tests start) goes to a folder of the run's own, never into the data of whoever runs the tests.
template <typename App>
int RunTestsWithApplication(int argc, char** argv) {
  int result = 0;
  const TRunDataHome dataHome;
  {
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  WaitForOtherThreadsToExit();
  return result;
}
