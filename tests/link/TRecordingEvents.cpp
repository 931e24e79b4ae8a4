/*
 * Implements the recording callbacks. Every callback reduces to Add, which runs the optional
 * Inspect hook, appends the line under the mutex and wakes WaitFor. ApplyParams also keeps each
 * presence mask and a copy of the last record, so tests can check them after the run.
 */
#include "TRecordingEvents.h"

#include "FirmwareImage.h"

#include <algorithm>
#include <chrono>

void TRecordingEvents::ApplyParams(paramDUT& params) {
  {
    std::lock_guard lock(lock_);
    presence_.push_back(params.Present);
    // The record is copied, so later changes made through the caller's reference do not show in
    // LastApplied.
    lastApplied_ = params;
  }
  // The line is recorded only after the copy is stored, so a test woken by "apply" already sees
  // the new record.
  Add("apply");
}

void TRecordingEvents::AddTarePoint(float volumeLitres, std::int32_t raw) {
  // The 'g' format with 7 significant digits writes 12.5 as "12.5", with no trailing zeros.
  Add("tare-point " + QString::number(volumeLitres, 'g', 7).toStdString() + " " + std::to_string(raw));
}

void TRecordingEvents::AddLogRow(const QString& date, const QString& action, const QString& description) {
  Add("log-row " + (date + "|" + action + "|" + description).toStdString());
}

bool TRecordingEvents::LoadFirmwareFile(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version) {
  const bool loaded = LoadFirmwareImage(FirmwareFile, version, blocks) == FirmwareImageOk;
  Add(loaded ? "firmware-load ok" : "firmware-load failed");
  return loaded;
}

void TRecordingEvents::Add(const std::string& line) {
  // Inspect runs before the line is stored and without the mutex held, so it can call Lines or
  // Count, which lock the same non-recursive mutex.
  if (Inspect) Inspect(line);
  {
    std::lock_guard lock(lock_);
    lines_.push_back(line);
  }
  added_.notify_all();
}

std::vector<std::string> TRecordingEvents::Lines() const {
  std::lock_guard lock(lock_);
  return lines_;
}

std::size_t TRecordingEvents::Count(const std::string& line) const {
  std::lock_guard lock(lock_);
  return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

bool TRecordingEvents::WaitFor(const std::string& line, int timeoutMs, std::size_t count) {
  std::unique_lock lock(lock_);
  return added_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    // Only exact matches of the whole line are counted.
    return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line)) >= count;
  });
}

std::vector<std::uint64_t> TRecordingEvents::AppliedPresence() const {
  std::lock_guard lock(lock_);
  return presence_;
}

paramDUT TRecordingEvents::LastApplied() const {
  std::lock_guard lock(lock_);
  return lastApplied_;
}
