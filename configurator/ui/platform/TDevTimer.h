#pragma once
// Turns a burst of device-change notifications into one port-list rebuild: every Restart() pushes the single
// Timeout() back to DevTimerDelay after the latest call.

#include <QObject>
#include <QTimer>

#include <chrono>

inline constexpr std::chrono::milliseconds DevTimerDelay{500};

class TDevTimer : public QObject {
  Q_OBJECT

 public:
  explicit TDevTimer(QObject* parent = nullptr);

  void Restart();

 signals:
  void Timeout();

 private:
  QTimer timer_;
};
