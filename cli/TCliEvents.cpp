/*
 * Collects the contact thread's callbacks for pemuctl. Each end-of-operation callback becomes a
 * queued TCliEvent that the main thread pulls with Next. Tare rows, log rows, auto-tare points,
 * the settings mask and the hash are stored under the same mutex and read once the matching event
 * has arrived. Status texts go to stderr at once through Report. The firmware bar shares stderr,
 * and progressShown_ makes the next status or bar start on a fresh line.
 */
#include "TCliEvents.h"

#include "CliFirmwareCommands.h"

#include <chrono>
#include <cstdio>
#include <utility>

static void WriteStatusLine(const QString& text) {
  const QByteArray line = text.toUtf8() + '\n';
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
  std::fflush(stderr);
}

// Printed before it is queued, so the line is on stderr by the time a waiting command sees the
// Status event.
void TCliEvents::ShowStatus(const QString& text) {
  Report(text);
  Push({TCliEventKind::Status, text, {}});
}

// The event holds its own copy of the record, so later changes the thread makes to params do not
// reach the command.
void TCliEvents::ApplyParams(paramDUT& params) { Push({TCliEventKind::Params, {}, params}); }

void TCliEvents::ShowDisconnected() { Push({TCliEventKind::Disconnected, {}, {}}); }

void TCliEvents::SearchDone() { Push({TCliEventKind::SearchDone, {}, {}}); }

void TCliEvents::LinkEnded() { Push({TCliEventKind::LinkEnded, {}, {}}); }

// Row callbacks only fill the lists under the lock and queue nothing; the end callback that
// follows is the event a command waits for.
void TCliEvents::ClearTareTable() {
  std::lock_guard lock(lock_);
  tarePoints_.clear();
}

void TCliEvents::AddTarePoint(float volumeLitres, std::int32_t raw) {
  std::lock_guard lock(lock_);
  tarePoints_.emplace_back(volumeLitres, raw);
}

void TCliEvents::TareReadEnded() { Push({TCliEventKind::TareReadEnded, {}, {}}); }

void TCliEvents::TareWriteEnded() { Push({TCliEventKind::TareWriteEnded, {}, {}}); }

void TCliEvents::ClearLogTable() {
  std::lock_guard lock(lock_);
  logRows_.clear();
}

void TCliEvents::AddLogRow(const QString& date, const QString& action, const QString& description) {
  std::lock_guard lock(lock_);
  logRows_.push_back({date, action, description});
}

void TCliEvents::LogReadEnded() { Push({TCliEventKind::LogReadEnded, {}, {}}); }

// std::exchange hands back the collected rows and leaves the list empty, so a second take without
// a new read gives nothing.
std::vector<std::pair<float, std::int32_t>> TCliEvents::TakeTarePoints() {
  std::lock_guard lock(lock_);
  return std::exchange(tarePoints_, {});
}

std::vector<std::array<QString, 3>> TCliEvents::TakeLogRows() {
  std::lock_guard lock(lock_);
  return std::exchange(logRows_, {});
}

// The predicate form of wait_for returns false only when the time ran out with the queue still
// empty, so an event queued before the call is taken at once; events come out oldest first.
std::optional<TCliEvent> TCliEvents::Next(int timeoutMs) {
  std::unique_lock lock(lock_);
  if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !events_.empty(); }))
    return std::nullopt;
  TCliEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

// Takes the same lock as the bar writers, so a status from the main thread and one from the
// contact thread cannot mix on stderr.
void TCliEvents::Report(const QString& text) {
  std::lock_guard lock(lock_);
  lastStatus_ = text;
  // A status ends the firmware progress bar's line first.
  if (progressShown_) std::fputc('\n', stderr);
  progressShown_ = false;
  // Under the lock, so that lines from both threads never interleave or swap.
  WriteStatusLine(text);
}

QString TCliEvents::LastStatus() const {
  std::lock_guard lock(lock_);
  return lastStatus_;
}

// The lock is released before notifying, so the woken main thread can take it straight away; Next
// is the only waiter.
void TCliEvents::Push(TCliEvent event) {
  {
    std::lock_guard lock(lock_);
    events_.push_back(std::move(event));
  }
  arrived_.notify_one();
}

void TCliEvents::SetFirmwareFile(std::vector<TFirmwareBlock> blocks, const TFirmwareVersion& version) {
  std::lock_guard lock(lock_);
  firmwareBlocks_ = std::move(blocks);
  firmwareVersion_ = version;
}

// The blocks are copied, not moved, so the stored file stays for another load; false when the
// command handed over no blocks.
bool TCliEvents::LoadFirmwareFile(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version) {
  std::lock_guard lock(lock_);
  blocks = firmwareBlocks_;
  version = firmwareVersion_;
  return !blocks.empty();
}

void TCliEvents::SetFirmwareProgressMax(int maximum) {
  std::lock_guard lock(lock_);
  // A new maximum starts a new bar; the thread's reset at the end draws nothing.
  if (progressShown_) std::fputc('\n', stderr);
  progressShown_ = false;
  progressMax_ = maximum;
}

// Each position redraws the bar over the same line with a carriage return; progressShown_ then
// makes the next status or maximum end that line first.
void TCliEvents::SetFirmwareProgress(int position) {
  std::lock_guard lock(lock_);
  const QByteArray bar = '\r' + FirmwareProgressBar(position, progressMax_).toUtf8();
  std::fwrite(bar.constData(), 1, static_cast<std::size_t>(bar.size()), stderr);
  std::fflush(stderr);
  progressShown_ = true;
}

void TCliEvents::FirmwareUpdateEnded() { Push({TCliEventKind::FirmwareEnded, {}, {}}); }

void TCliEvents::ClearAutoTarePoints() {
  std::lock_guard lock(lock_);
  autoTarePoints_.clear();
}

void TCliEvents::AddAutoTarePoint(int number, double litres, unsigned raw, unsigned frequency) {
  std::lock_guard lock(lock_);
  autoTarePoints_.push_back({number, litres, raw, frequency});
}

// The flag is set before the event is queued, so a command that has taken AutoTareDone reads this
// outcome.
void TCliEvents::AutoTareCommandDone(int messageId, bool succeeded) {
  (void)messageId;  // one command per run: the outcome is that command's
  {
    std::lock_guard lock(lock_);
    autoTareSucceeded_ = succeeded;
  }
  Push({TCliEventKind::AutoTareDone, {}, {}});
}

std::vector<TCliAutoTarePoint> TCliEvents::AutoTarePoints() const {
  std::lock_guard lock(lock_);
  return autoTarePoints_;
}

bool TCliEvents::AutoTareSucceeded() const {
  std::lock_guard lock(lock_);
  return autoTareSucceeded_;
}

// Only stored, with no event queued: the command waits for the status that follows and then reads
// the mask.
void TCliEvents::SettingsWriteEnded(std::uint64_t confirmedMask) {
  std::lock_guard lock(lock_);
  settingsConfirmed_ = confirmedMask;
}

std::uint64_t TCliEvents::SettingsWriteConfirmed() const {
  std::lock_guard lock(lock_);
  return settingsConfirmed_;
}

// Kept like the settings mask: the status that follows is the event, and LastHash is read after
// it.
void TCliEvents::ShowHash(const QString& hash) {
  std::lock_guard lock(lock_);
  hash_ = hash;
}

QString TCliEvents::LastHash() const {
  std::lock_guard lock(lock_);
  return hash_;
}
