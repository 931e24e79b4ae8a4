#pragma once
// Tells the window that serial devices came or went (a USB adapter plugged in or pulled), so it can rebuild the
// port list. Where the system offers no notifications (no udev in a container) the watcher stays silent.

#include <QObject>

#include <memory>

class TDeviceChangeWatcher : public QObject {
  Q_OBJECT

 public:
  explicit TDeviceChangeWatcher(QObject* parent = nullptr);
  ~TDeviceChangeWatcher() override;

 signals:
  // Emitted on the watcher's thread; bursts are expected, so receivers coalesce (TDevTimer).
  void DevicesChanged();

 private:
  struct TPlatformWatch;
  std::unique_ptr<TPlatformWatch> platform_;
};
