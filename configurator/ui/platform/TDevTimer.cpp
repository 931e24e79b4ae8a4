#include "TDevTimer.h"

TDevTimer::TDevTimer(QObject* parent) : QObject(parent), timer_(this) {
  timer_.setSingleShot(true);
  timer_.setInterval(DevTimerDelay);
  // A coarse timer may fire up to 5 % early; the rebuild must not come before the burst is over.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &TDevTimer::Timeout);
}

void TDevTimer::Restart() { timer_.start(); }
