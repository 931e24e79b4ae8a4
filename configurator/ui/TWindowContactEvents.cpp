#include "TWindowContactEvents.h"

#include "TAutoTarePage.h"
#include "TFormMain.h"
#include "TLogPage.h"
#include "TRidaPage.h"
#include "TServicePage.h"
#include "TTarePage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

TWindowContactEvents::TWindowContactEvents(TFormMain& form) : form_(form) {}

void TWindowContactEvents::BeginClosing() { closing_ = true; }

void TWindowContactEvents::ReleaseWaitingCalls() { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); }

template <class Work>
void TWindowContactEvents::OnWindow(Work&& work) {
  if (closing_) return;
  // A call posted just before closing began still arrives; it then does nothing and releases the thread.
  QMetaObject::invokeMethod(
      this,
      [this, &work] {
        if (!closing_) work();
      },
      Qt::BlockingQueuedConnection);
}

void TWindowContactEvents::ShowStatus(const QString& text) {
  OnWindow([&] { form_.SetStatusText(text); });
}

void TWindowContactEvents::ShowTareMark(bool active) {
  OnWindow([&] { form_.ShowTareIndicator(active); });
}

void TWindowContactEvents::EnableLinkControls() {
  OnWindow([&] { form_.EnableLinkControls(); });
}

void TWindowContactEvents::ApplyParams(paramDUT& params) {
  OnWindow([&] { form_.ApplyParams(params, *Dut()); });
}

void TWindowContactEvents::ShowDisconnected() {
  OnWindow([&] { form_.ShowDisconnected(); });
}

void TWindowContactEvents::SearchDone() {
  OnWindow([&] { form_.SearchDone(); });
}

void TWindowContactEvents::ShowActionForm(const QString& text) {
  OnWindow([&] { form_.ShowActionForm(text); });
}

void TWindowContactEvents::UpdateActionForm(const QString& text) {
  OnWindow([&] { form_.UpdateActionForm(text); });
}

void TWindowContactEvents::HideActionForm() {
  OnWindow([&] { form_.HideActionForm(); });
}

void TWindowContactEvents::ShowSettingsWriteError(const QString& text, bool noReply) {
  if (closing_) return;
  // A message box runs its own loop: queued, so the thread goes on polling while the user reads it.
  QMetaObject::invokeMethod(
      &form_, [form = &form_, text, noReply] { form->TabRida->ShowSettingsWriteError(text, noReply); },
      Qt::QueuedConnection);
}

void TWindowContactEvents::ShowAddress(std::uint8_t address) {
  OnWindow([&] { form_.ShowAddress(address); });
}

void TWindowContactEvents::ShowHash(const QString& hash) {
  OnWindow([&] { form_.TabFW->ShowHash(hash); });
}

void TWindowContactEvents::CalibrationWriteEnded(bool applied) {
  OnWindow([&] { form_.TabFW->CalibrationWriteEnded(applied); });
}

void TWindowContactEvents::ClearTareTable() {
  OnWindow([&] { form_.TabTare->ClearTareTable(); });
}

void TWindowContactEvents::AddTarePoint(float volumeLitres, std::int32_t raw) {
  OnWindow([&] { form_.TabTare->AddTarePoint(volumeLitres, raw); });
}

void TWindowContactEvents::TareReadEnded() {
  OnWindow([&] { form_.TabTare->TareReadEnded(); });
}

void TWindowContactEvents::TareWriteEnded() {
  OnWindow([&] { form_.TabTare->TareWriteEnded(); });
}

void TWindowContactEvents::ClearLogTable() {
  OnWindow([&] { form_.TabLog->ClearLogTable(); });
}

void TWindowContactEvents::AddLogRow(const QString& date, const QString& action, const QString& description) {
  OnWindow([&] { form_.TabLog->AddLogRow(date, action, description); });
}

void TWindowContactEvents::LogReadEnded() {
  OnWindow([&] { form_.TabLog->LogReadEnded(); });
}

bool TWindowContactEvents::LoadFirmwareFile(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version) {
  bool loaded = false;
  OnWindow([&] { loaded = form_.TabFW->LoadFirmwareFile(blocks, version); });
  return loaded;
}

void TWindowContactEvents::SetFirmwareProgressMax(int maximum) {
  OnWindow([&] { form_.TabFW->SetFirmwareProgressMax(maximum); });
}

void TWindowContactEvents::SetFirmwareProgress(int position) {
  OnWindow([&] { form_.TabFW->SetFirmwareProgress(position); });
}

void TWindowContactEvents::FirmwareUpdateEnded() {
  OnWindow([&] { form_.TabFW->FirmwareUpdateEnded(); });
}

void TWindowContactEvents::ClearAutoTarePoints() {
  OnWindow([&] { form_.TabAutoTare->ClearAutoTarePoints(); });
}

void TWindowContactEvents::AddAutoTarePoint(int number, double litres, unsigned raw, unsigned frequency) {
  OnWindow([&] { form_.TabAutoTare->AddAutoTarePoint(number, litres, raw, frequency); });
}

void TWindowContactEvents::ShowAutoTareTarget(double litres) {
  OnWindow([&] { form_.TabAutoTare->ShowAutoTareTarget(litres); });
}

void TWindowContactEvents::ShowAutoTareFlowRate(double litresPerMinute) {
  OnWindow([&] { form_.TabAutoTare->ShowAutoTareFlowRate(litresPerMinute); });
}

void TWindowContactEvents::AutoTareCommandDone(int messageId, bool succeeded) {
  OnWindow([&] { form_.TabAutoTare->AutoTareCommandDone(messageId, succeeded); });
}
