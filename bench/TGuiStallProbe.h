#pragma once
// How long the GUI thread stops answering: a timer on that thread fires every 5 ms, and the longest gap between
// two firings is the longest time the window could not have reacted to the user.

#include <QElapsedTimer>
#include <QTimer>

class TGuiStallProbe {
 public:
  static constexpr int TickMs = 5;

  TGuiStallProbe();

  // GUI thread: starts a new span; the longest gap so far is forgotten.
  void Start();
  // Ends the span; the time since the last firing counts as a gap too.
  void Stop();
  // The longest gap between two firings of the last span, in milliseconds.
  double LongestGapMs() const;

 private:
  void Tick();

  QTimer timer_;
  QElapsedTimer clock_;
  qint64 lastTickNs_ = 0;
  qint64 longestGapNs_ = 0;
};
