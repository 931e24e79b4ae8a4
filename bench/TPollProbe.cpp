/*
 * Records one sample inside each ApplyParams on the contact thread: the moment, that thread's
 * processor time, and the latest reply-sent moment stored by NoteReplySent from the bus thread.
 * lock_ guards both, so WaitForSamples and Samples on the main thread see whole samples.
 */
#include "TPollProbe.h"

#include <ctime>

// CPU time of the calling thread only: the simulator's thread and the main thread do not count.
static std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void TPollProbe::NoteReplySent() {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(lock_);
  lastReplySent_ = now;
}

void TPollProbe::ApplyParams(paramDUT& params) {
  (void)params;
  const auto applied = std::chrono::steady_clock::now();
  const std::chrono::nanoseconds cpu = ThreadCpuTime();
  {
    std::lock_guard lock(lock_);
    // Pairs this decode with the last reply written before it.
    samples_.push_back({applied, cpu, lastReplySent_});
  }
  sampled_.notify_all();
}

bool TPollProbe::WaitForSamples(std::size_t count, int timeoutMs) {
  std::unique_lock lock(lock_);
  return sampled_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return samples_.size() >= count; });
}

std::vector<TPollSample> TPollProbe::Samples() const {
  std::lock_guard lock(lock_);
  return samples_;
}
