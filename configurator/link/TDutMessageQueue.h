#pragma once
// The contact thread's message queue: any thread posts, the contact thread takes everything queued at once.

#include "TDutMessage.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

class TDutMessageQueue {
 public:
  void Post(TDutMessage message);

  // Waits until a message is queued or `deadline` passes; returns every queued message in posting order
  // (empty at the deadline).
  std::vector<TDutMessage> TakeAll(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex lock_;
  std::condition_variable posted_;
  std::deque<TDutMessage> messages_;
};
