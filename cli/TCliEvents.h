#pragma once
// pemuctl's side of the contact thread's callbacks. They run inline on the contact thread: each status text goes
// to stderr at once, in the order reported, and every callback is queued for the command waiting on the main
// thread.

#include "TContactEvents.h"
#include "paramDUT.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

enum class TCliEventKind { Status, Params, Disconnected, SearchDone, LinkEnded };

struct TCliEvent {
  TCliEventKind Kind = TCliEventKind::Status;
  QString Text;     // Status
  paramDUT Params;  // Params: the record as the thread handed it over, presence set included
};

class TCliEvents final : public TContactEvents {
 public:
  void ShowStatus(const QString& text) override;
  void ApplyParams(paramDUT& params) override;
  void ShowDisconnected() override;
  void SearchDone() override;
  void LinkEnded() override;

  // Main thread: the oldest event not yet taken; nothing when none comes within `timeoutMs`.
  std::optional<TCliEvent> Next(int timeoutMs);
  // Writes a text of pemuctl's own to stderr as a status line and keeps it as the last status.
  void Report(const QString& text);
  QString LastStatus() const;

 private:
  void Push(TCliEvent event);

  mutable std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<TCliEvent> events_;  // guarded by lock_
  QString lastStatus_;            // guarded by lock_
};
