/*
 * Passes messages from any posting thread to the contact thread. Post appends under the lock and
 * wakes the waiter. TakeAll empties the whole queue at once.
 */
#include "TDutMessageQueue.h"

#include <iterator>
#include <utility>

void TDutMessageQueue::Post(TDutMessage message) {
  {
    std::lock_guard lock(lock_);
    messages_.push_back(std::move(message));
  }
  posted_.notify_one();
}

std::vector<TDutMessage> TDutMessageQueue::TakeAll(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(lock_);
  // Returns as soon as a message is posted. At the deadline it may return an empty batch.
  posted_.wait_until(lock, deadline, [this] { return !messages_.empty(); });
  std::vector<TDutMessage> taken(std::make_move_iterator(messages_.begin()),
                                 std::make_move_iterator(messages_.end()));
  messages_.clear();
  return taken;
}
