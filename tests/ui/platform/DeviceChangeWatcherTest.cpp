// Real plug events need hardware (a pseudo-terminal raises none), so these pin the life cycle: the watcher
// comes up and goes down cleanly whether or not the system has a udev to listen to.
#include "TDeviceChangeWatcher.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(DeviceChangeWatcher, severalWatchers_comeAndGoWhileEventsRun) {
  for (int round = 0; round < 3; ++round) {
    auto first = std::make_unique<TDeviceChangeWatcher>();
    auto second = std::make_unique<TDeviceChangeWatcher>();
    QSignalSpy changed(first.get(), &TDeviceChangeWatcher::DevicesChanged);
    ASSERT_TRUE(changed.isValid());
    QCoreApplication::processEvents();
    first.reset();
    QCoreApplication::processEvents();
    second.reset();
  }
}

}  // namespace
