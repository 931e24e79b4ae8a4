#pragma once
// Watches the contact thread from inside its own callbacks: each ApplyParams notes the moment, the thread's CPU
// time and the moment the simulator put the reply on the line.

#include "TContactEvents.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

struct TPollSample {
  std::chrono::steady_clock::time_point Applied;    // ApplyParams ran: Transact has returned and decoded
  std::chrono::nanoseconds ThreadCpu{0};            // CPU time of the contact thread so far
  std::chrono::steady_clock::time_point ReplySent;  // the simulator's write of that reply
};

class TPollProbe final : public TContactEvents {
 public:
  // Bus thread (the simulator's frame log): a reply is about to be written to the line.
  void NoteReplySent();

  void ApplyParams(paramDUT& params) override;

  // Waits until `count` samples are in; false when that takes longer than `timeoutMs`.
  bool WaitForSamples(std::size_t count, int timeoutMs);
  std::vector<TPollSample> Samples() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable sampled_;
  std::chrono::steady_clock::time_point lastReplySent_;  // guarded by lock_
  std::vector<TPollSample> samples_;                     // guarded by lock_
};
