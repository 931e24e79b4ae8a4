#include "TGuiStallProbe.h"

#include <algorithm>

TGuiStallProbe::TGuiStallProbe() {
  // A coarse timer is allowed to fire up to 5 % late; that would read as a stall that is not there.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(TickMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

void TGuiStallProbe::Start() {
  clock_.start();
  lastTickNs_ = 0;
  longestGapNs_ = 0;
  timer_.start();
}

void TGuiStallProbe::Stop() {
  Tick();
  timer_.stop();
}

double TGuiStallProbe::LongestGapMs() const { return static_cast<double>(longestGapNs_) / 1e6; }

void TGuiStallProbe::Tick() {
  const qint64 now = clock_.nsecsElapsed();
  longestGapNs_ = std::max(longestGapNs_, now - lastTickNs_);
  lastTickNs_ = now;
}
