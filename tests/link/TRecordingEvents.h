#pragma once
// Records every callback of the contact thread as one line ("status Прибор найден", "apply", "disconnected",
// "tare 1", ...), so tests can wait for a line and check the order. Inspect runs inside each callback, on the
// contact thread while it waits: the one place a test may read the thread's state mid-run.

#include "TContactEvents.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TRecordingEvents final : public TContactEvents {
 public:
  void ShowStatus(const QString& text) override { Add("status " + text.toStdString()); }
  void ShowTareMark(bool active) override { Add(active ? "tare 1" : "tare 0"); }
  void EnableLinkControls() override { Add("enable"); }
  void ApplyParams(paramDUT& params) override;
  void ShowDisconnected() override { Add("disconnected"); }
  void SearchDone() override { Add("search done"); }
  void LinkEnded() override { Add("ended"); }

  std::vector<std::string> Lines() const;
  std::size_t Count(const std::string& line) const;
  // True once `line` has been recorded at least `count` times within `timeoutMs`.
  bool WaitFor(const std::string& line, int timeoutMs, std::size_t count = 1);
  // Presence sets the ApplyParams calls were given, in order.
  std::vector<std::uint64_t> AppliedPresence() const;
  paramDUT LastApplied() const;

  // Set before the thread starts.
  std::function<void(const std::string& line)> Inspect;

 private:
  void Add(const std::string& line);

  mutable std::mutex lock_;
  std::condition_variable added_;
  std::vector<std::string> lines_;
  std::vector<std::uint64_t> presence_;
  paramDUT lastApplied_;
};
