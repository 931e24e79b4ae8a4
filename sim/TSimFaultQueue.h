#pragma once
// Faults waiting for the next replies, oldest first. Tests inject from their own thread while the bus thread
// spoils replies, so every member takes the lock.

#include "SimFrameCodec.h"
#include "TSimFault.h"

#include <deque>
#include <mutex>

class TSimFaultQueue {
 public:
  void Inject(const TSimFault& fault);
  void Clear();
  bool Empty() const;

  // Spoils `reply` with the fault at the head of the queue and counts one reply off it, unless that fault waits
  // for another command. False when that fault silences the reply (nothing is to be sent).
  bool Spoil(TSimReply& reply);

 private:
  mutable std::mutex Lock;
  std::deque<TSimFault> Faults;
};
