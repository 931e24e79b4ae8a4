/*
 * Listens on udev's netlink monitor, filtered to the tty subsystem, and emits DevicesChanged once
 * per drained batch that holds at least one add or remove event. A QSocketNotifier on the
 * monitor's descriptor drives the reads from the event loop. If the context, the monitor, the
 * filter or enabling receipt fails, no notifier is made and the signal is never emitted.
 */
#include "TDeviceChangeWatcher.h"

#include <QDebug>
#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>

namespace {

// One deleter type serves all three udev handles, since overload resolution picks the matching
// unref.
struct TUdevUnref {
  void operator()(udev* context) const { udev_unref(context); }
  void operator()(udev_monitor* monitor) const { udev_monitor_unref(monitor); }
  void operator()(udev_device* device) const { udev_device_unref(device); }
};

template <class T>
using TUdevPtr = std::unique_ptr<T, TUdevUnref>;

// A missing action, or any action other than add and remove, counts as no change.
bool IsArrivalOrRemoval(udev_device* device) {
  const char* action = udev_device_get_action(device);
  return action != nullptr && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0);
}

}  // namespace

// Members are destroyed bottom-up: the notifier lets go of the socket before the monitor closes it.
struct TDeviceChangeWatcher::TPlatformWatch {
  TUdevPtr<udev> context;
  TUdevPtr<udev_monitor> monitor;
  std::unique_ptr<QSocketNotifier> notifier;
};

TDeviceChangeWatcher::TDeviceChangeWatcher(QObject* parent)
    : QObject(parent), platform_(std::make_unique<TPlatformWatch>()) {
  TPlatformWatch& watch = *platform_;
  watch.context.reset(udev_new());
  if (watch.context) watch.monitor.reset(udev_monitor_new_from_netlink(watch.context.get(), "udev"));
  const bool listening = watch.monitor &&
                         udev_monitor_filter_add_match_subsystem_devtype(watch.monitor.get(), "tty", nullptr) >= 0 &&
                         udev_monitor_enable_receiving(watch.monitor.get()) >= 0;
  if (!listening) {
    watch.monitor.reset();
    qInfo("Device watcher: no udev monitor; the port list is not refreshed on plug-in");
    return;
  }

  // The socket is non-blocking: read until it is empty, so it never fills and the notifier does not spin.
  watch.notifier =
      std::make_unique<QSocketNotifier>(udev_monitor_get_fd(watch.monitor.get()), QSocketNotifier::Read, this);
  connect(watch.notifier.get(), &QSocketNotifier::activated, this, [this] {
    bool changed = false;
    while (TUdevPtr<udev_device> device{udev_monitor_receive_device(platform_->monitor.get())}) {
      // Once a change is seen, later events are only drained, not inspected.
      changed = changed || IsArrivalOrRemoval(device.get());
    }
    if (changed) emit DevicesChanged();
  });
}

TDeviceChangeWatcher::~TDeviceChangeWatcher() = default;
