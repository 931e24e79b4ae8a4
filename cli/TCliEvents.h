#pragma once
// pemuctl's side of the contact thread's callbacks. They run inline on the contact thread: each status text goes
// to stderr at once, in the order reported, and every callback is queued for the command waiting on the main
// thread.

#include "TContactEvents.h"
#include "paramDUT.h"

#include <QString>

#include <array>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

enum class TCliEventKind {
  Status,
  Params,
  Disconnected,
  SearchDone,
  LinkEnded,
  FirmwareEnded,
  TareReadEnded,
  TareWriteEnded,
  LogReadEnded,
  AutoTareDone
};

struct TCliAutoTarePoint {
  int Number = 0;
  double Litres = 0;
  unsigned Raw = 0;
  unsigned Frequency = 0;
};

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
  // Firmware update: the command hands over the file it loaded and checked; the bar is drawn on stderr.
  void SetFirmwareFile(std::vector<TFirmwareBlock> blocks, const TFirmwareVersion& version);
  bool LoadFirmwareFile(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version) override;
  void SetFirmwareProgressMax(int maximum) override;
  void SetFirmwareProgress(int position) override;
  void FirmwareUpdateEnded() override;
  // Tare table and event log: the rows of a read are kept here, and the command takes them at the read's end.
  void ClearTareTable() override;
  void AddTarePoint(float volumeLitres, std::int32_t raw) override;
  void TareReadEnded() override;
  void TareWriteEnded() override;
  void ClearLogTable() override;
  void AddLogRow(const QString& date, const QString& action, const QString& description) override;
  void LogReadEnded() override;
  std::vector<std::pair<float, std::int32_t>> TakeTarePoints();
  std::vector<std::array<QString, 3>> TakeLogRows();
  // Automatic taring: the point rows as the grid would hold them, and the outcome of the last start, stop or
  // pause (an AutoTareDone event marks it).
  void ClearAutoTarePoints() override;
  void AddAutoTarePoint(int number, double litres, unsigned raw, unsigned frequency) override;
  void AutoTareCommandDone(int messageId, bool succeeded) override;
  std::vector<TCliAutoTarePoint> AutoTarePoints() const;
  bool AutoTareSucceeded() const;
  // Settings write: the parameters the last one's echo confirmed (ParamBit bits); its status follows.
  void SettingsWriteEnded(std::uint64_t confirmedMask) override;
  std::uint64_t SettingsWriteConfirmed() const;
  // Password reset: the hash the sensor reported last (empty before one); its status follows it.
  void ShowHash(const QString& hash) override;
  QString LastHash() const;

  // Main thread: the oldest event not yet taken; nothing when none comes within `timeoutMs`.
  std::optional<TCliEvent> Next(int timeoutMs);
  // Writes a text of pemuctl's own to stderr as a status line and keeps it as the last status.
  void Report(const QString& text);
  QString LastStatus() const;

 private:
  void Push(TCliEvent event);

  mutable std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<TCliEvent> events_;                            // guarded by lock_
  QString lastStatus_;                                      // guarded by lock_
  std::vector<std::pair<float, std::int32_t>> tarePoints_;  // litres and raw value; guarded by lock_
  std::vector<std::array<QString, 3>> logRows_;             // date, action, description; guarded by lock_
  std::vector<TFirmwareBlock> firmwareBlocks_;              // guarded by lock_
  TFirmwareVersion firmwareVersion_;                        // guarded by lock_
  int progressMax_ = 0;                                     // guarded by lock_
  bool progressShown_ = false;                              // a bar without its line end on stderr; guarded by lock_
  std::vector<TCliAutoTarePoint> autoTarePoints_;           // guarded by lock_
  bool autoTareSucceeded_ = false;                          // guarded by lock_
  QString hash_;                                            // guarded by lock_
  std::uint64_t settingsConfirmed_ = 0;                     // guarded by lock_
};
