#include "TDeviceChangeWatcher.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

#include <dbt.h>

// Windows broadcasts WM_DEVICECHANGE to every top-level window; the application's filter sees it on the GUI thread.
struct TDeviceChangeWatcher::TPlatformWatch : QAbstractNativeEventFilter {
  explicit TPlatformWatch(TDeviceChangeWatcher& watcher) : owner(watcher) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~TPlatformWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_DEVICECHANGE && msg->wParam == DBT_DEVNODES_CHANGED) {
      // Queued when the watcher lives on another thread, direct otherwise.
      QMetaObject::invokeMethod(&owner, [this] { emit owner.DevicesChanged(); });
    }
    return false;  // other windows and Qt itself may want the message too
  }

  TDeviceChangeWatcher& owner;
};

TDeviceChangeWatcher::TDeviceChangeWatcher(QObject* parent)
    : QObject(parent), platform_(std::make_unique<TPlatformWatch>(*this)) {}

TDeviceChangeWatcher::~TDeviceChangeWatcher() = default;
