#include "TCliEvents.h"

#include <chrono>
#include <cstdio>

static void WriteStatusLine(const QString& text) {
  const QByteArray line = text.toUtf8() + '\n';
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
  std::fflush(stderr);
}

void TCliEvents::ShowStatus(const QString& text) {
  Report(text);
  Push({TCliEventKind::Status, text, {}});
}

void TCliEvents::ApplyParams(paramDUT& params) { Push({TCliEventKind::Params, {}, params}); }

void TCliEvents::ShowDisconnected() { Push({TCliEventKind::Disconnected, {}, {}}); }

void TCliEvents::SearchDone() { Push({TCliEventKind::SearchDone, {}, {}}); }

void TCliEvents::LinkEnded() { Push({TCliEventKind::LinkEnded, {}, {}}); }

std::optional<TCliEvent> TCliEvents::Next(int timeoutMs) {
  std::unique_lock lock(lock_);
  if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !events_.empty(); }))
    return std::nullopt;
  TCliEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

void TCliEvents::Report(const QString& text) {
  std::lock_guard lock(lock_);
  lastStatus_ = text;
  // Under the lock, so that lines from both threads never interleave or swap.
  WriteStatusLine(text);
}

QString TCliEvents::LastStatus() const {
  std::lock_guard lock(lock_);
  return lastStatus_;
}

void TCliEvents::Push(TCliEvent event) {
  {
    std::lock_guard lock(lock_);
    events_.push_back(std::move(event));
  }
  arrived_.notify_one();
}
