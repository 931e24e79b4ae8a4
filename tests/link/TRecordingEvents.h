#pragma once
// Records every callback of the contact thread as one line ("status Прибор найден", "apply", "disconnected",
// "tare 1", ...), so tests can wait for a line and check the order. Inspect runs inside each callback, on the
// contact thread while it waits: the one place a test may read the thread's state mid-run.

#include "TContactEvents.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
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
  // The busy window: "action show <text>", "action update <text>", "action hide".
  void ShowActionForm(const QString& text) override { Add("action show " + text.toStdString()); }
  void UpdateActionForm(const QString& text) override { Add("action update " + text.toStdString()); }
  void HideActionForm() override { Add("action hide"); }
  void LinkEnded() override { Add("ended"); }
  // Settings, password, calibration: "write-error <text> shifted|centred", "address 7", "hash <32 digits>".
  void ShowSettingsWriteError(const QString& text, bool noReply) override {
    Add("write-error " + text.toStdString() + (noReply ? " shifted" : " centred"));
  }
  void ShowAddress(std::uint8_t address) override { Add("address " + std::to_string(address)); }
  void SettingsReadNeedsPassword() override { Add("read needs password"); }
  void ShowHash(const QString& hash) override { Add("hash " + hash.toStdString()); }
  // Tare table: "tare-table clear", "tare-point 12.5 1234", "tare-read end", "tare-write end".
  void ClearTareTable() override { Add("tare-table clear"); }
  void AddTarePoint(float volumeLitres, std::int32_t raw) override;
  void TareReadEnded() override { Add("tare-read end"); }
  void TareWriteEnded() override { Add("tare-write end"); }
  // Event log: "log-table clear", "log-row <date>|<action>|<description>", "log-read end".
  void ClearLogTable() override { Add("log-table clear"); }
  void AddLogRow(const QString& date, const QString& action, const QString& description) override;
  void LogReadEnded() override { Add("log-read end"); }
  // Firmware update: loads FirmwareFile ("firmware-load ok" or "firmware-load failed"), then
  // "firmware-progress-max 1009", "firmware-progress 504", ..., "firmware-update end".
  bool LoadFirmwareFile(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version) override;
  void SetFirmwareProgressMax(int maximum) override { Add("firmware-progress-max " + std::to_string(maximum)); }
  void SetFirmwareProgress(int position) override { Add("firmware-progress " + std::to_string(position)); }
  void FirmwareUpdateEnded() override { Add("firmware-update end"); }
  // Automatic taring: "autotare-clear", "autotare-point 2 2.500 1024 875" (number, litres, raw, frequency),
  // "autotare-target 5.00", "autotare-rate 60.00", "autotare-done 1044 1" (message, succeeded).
  void ClearAutoTarePoints() override { Add("autotare-clear"); }
  void AddAutoTarePoint(int number, double litres, unsigned raw, unsigned frequency) override {
    Add("autotare-point " + std::to_string(number) + " " + QString::number(litres, 'f', 3).toStdString() + " " +
        std::to_string(raw) + " " + std::to_string(frequency));
  }
  void ShowAutoTareTarget(double litres) override {
    Add("autotare-target " + QString::number(litres, 'f', 2).toStdString());
  }
  void ShowAutoTareFlowRate(double litresPerMinute) override {
    Add("autotare-rate " + QString::number(litresPerMinute, 'f', 2).toStdString());
  }
  void AutoTareCommandDone(int messageId, bool succeeded) override {
    Add("autotare-done " + std::to_string(messageId) + (succeeded ? " 1" : " 0"));
  }

  std::vector<std::string> Lines() const;
  std::size_t Count(const std::string& line) const;
  // True once `line` has been recorded at least `count` times within `timeoutMs`.
  bool WaitFor(const std::string& line, int timeoutMs, std::size_t count = 1);
  // Presence sets the ApplyParams calls were given, in order.
  std::vector<std::uint64_t> AppliedPresence() const;
  paramDUT LastApplied() const;

  // Set before the thread starts.
  std::function<void(const std::string& line)> Inspect;
  // The file LoadFirmwareFile loads; set before the update is posted.
  std::filesystem::path FirmwareFile;

 private:
  void Add(const std::string& line);

  mutable std::mutex lock_;
  std::condition_variable added_;
  std::vector<std::string> lines_;
  std::vector<std::uint64_t> presence_;
  paramDUT lastApplied_;
};
