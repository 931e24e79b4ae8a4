#pragma once
// The window's side of one contact thread: every callback runs on the GUI thread while the contact thread waits
// (a blocking queued call), so the window reads the thread's Params and state without locks. Closing turns the
// callbacks into no-ops: a thread that is being stopped never waits for a window that is waiting for it.

#include "TLinkEvents.h"

#include <QObject>

#include <atomic>

class TAutoTarePage;
class TFormMain;
class TLogPage;
class TRidaPage;
class TServicePage;
class TTarePage;

// The pages the thread's callbacks go to.
struct TWindowPages {
  TRidaPage* Rida = nullptr;
  TTarePage* Tare = nullptr;
  TLogPage* Log = nullptr;
  TServicePage* Service = nullptr;
  TAutoTarePage* AutoTare = nullptr;
};

class TWindowContactEvents final : public QObject, public TLinkEvents {
  Q_OBJECT
 public:
  TWindowContactEvents(TFormMain& form, TWindowPages pages);

  void BeginClosing() override;
  void ReleaseWaitingCalls() override;

  void ShowStatus(const QString& text) override;
  void ShowTareMark(bool active) override;
  void EnableLinkControls() override;
  void ApplyParams(paramDUT& params) override;
  void ShowDisconnected() override;
  void SearchDone() override;
  void ShowActionForm(const QString& text) override;
  void UpdateActionForm(const QString& text) override;
  void HideActionForm() override;
  void ShowSettingsWriteError(const QString& text, bool noReply) override;
  void SettingsWriteEnded(std::uint64_t confirmedMask) override;
  void ShowAddress(std::uint8_t address) override;
  void SettingsReadNeedsPassword() override;
  void ShowHash(const QString& hash) override;
  void CalibrationWriteEnded(bool applied) override;
  void ClearTareTable() override;
  void AddTarePoint(float volumeLitres, std::int32_t raw) override;
  void TareReadEnded() override;
  void TareWriteEnded() override;
  void ClearLogTable() override;
  void AddLogRow(const QString& date, const QString& action, const QString& description) override;
  void LogReadEnded() override;
  bool LoadFirmwareFile(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version) override;
  void SetFirmwareProgressMax(int maximum) override;
  void SetFirmwareProgress(int position) override;
  void FirmwareUpdateEnded() override;
  void ClearAutoTarePoints() override;
  void AddAutoTarePoint(int number, double litres, unsigned raw, unsigned frequency) override;
  void ShowAutoTareTarget(double litres) override;
  void ShowAutoTareFlowRate(double litresPerMinute) override;
  void AutoTareCommandDone(int messageId, bool succeeded) override;

 private:
  // Contact thread: runs `work` on the GUI thread and waits for it, unless the window is closing.
  template <class Work>
  void OnWindow(Work&& work);

  TFormMain& form_;
  TWindowPages pages_;
  std::atomic<bool> closing_{false};
};
