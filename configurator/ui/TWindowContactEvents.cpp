/*
 * Carries the contact thread's callbacks to the main window and its pages on the GUI thread. Most
 * go through OnWindow, which blocks the calling thread until the GUI thread has run the work, so
 * the lambdas can capture the caller's arguments by reference. The password prompt and the
 * write-error box run their own loops, so they are queued and copy what they need. Once
 * BeginClosing is called, every callback returns at once, and ReleaseWaitingCalls delivers the
 * calls already posted so a thread blocked in one can return.
 */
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

TWindowContactEvents::TWindowContactEvents(TFormMain& form, TWindowPages pages) : form_(form), pages_(pages) {}

void TWindowContactEvents::BeginClosing() { closing_ = true; }

// Runs this object's pending meta-calls now. With closing_ set their work is skipped, and each
// delivery wakes the thread that posted it.
void TWindowContactEvents::ReleaseWaitingCalls() { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); }

template <class Work>
void TWindowContactEvents::OnWindow(Work&& work) {
  // Nothing is posted once closing has begun, so the thread no longer waits on the window.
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
  OnWindow([&] { form_.ShowThreadStatus(text); });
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
      &form_, [rida = pages_.Rida, text, noReply] { rida->ShowSettingsWriteError(text, noReply); },
      Qt::QueuedConnection);
}

void TWindowContactEvents::SettingsReadNeedsPassword() {
  if (closing_) return;
  // The prompt runs its own loop: queued, so the thread goes on while the user types.
  QMetaObject::invokeMethod(
      &form_, [form = &form_] { form->AskPasswordAndReadSettings(); }, Qt::QueuedConnection);
}

void TWindowContactEvents::ShowAddress(std::uint8_t address) {
  OnWindow([&] { form_.ShowAddress(address); });
}

void TWindowContactEvents::ShowHash(const QString& hash) {
  OnWindow([&] { pages_.Service->ShowHash(hash); });
}

void TWindowContactEvents::CalibrationWriteEnded(bool applied) {
  OnWindow([&] { pages_.Service->CalibrationWriteEnded(applied); });
}

void TWindowContactEvents::SettingsWriteEnded(std::uint64_t confirmedMask) {
  OnWindow([&] { form_.SettingsWriteEnded(confirmedMask); });
}

void TWindowContactEvents::ClearTareTable() {
  OnWindow([&] {
    // While a tare write waits for the table it replaces, the window's snapshot takes the row;
    // otherwise the tare grid does. The same rule holds for adding a point and for the read's end.
    if (!form_.ClearSnapshotTare()) pages_.Tare->ClearTareTable();
  });
}

void TWindowContactEvents::AddTarePoint(float volumeLitres, std::int32_t raw) {
  OnWindow([&] {
    if (!form_.AddSnapshotTarePoint(volumeLitres, raw)) pages_.Tare->AddTarePoint(volumeLitres, raw);
  });
}

void TWindowContactEvents::TareReadEnded() {
  OnWindow([&] {
    if (!form_.EndSnapshotTareRead()) pages_.Tare->TareReadEnded();
  });
}

void TWindowContactEvents::TareWriteEnded() {
  OnWindow([&] {
    // The window records the confirmed tare snapshot first, and then the page learns the write is
    // over.
    form_.TareWriteEnded();
    pages_.Tare->TareWriteEnded();
  });
}

void TWindowContactEvents::ClearLogTable() {
  OnWindow([&] { pages_.Log->ClearLogTable(); });
}

void TWindowContactEvents::AddLogRow(const QString& date, const QString& action, const QString& description) {
  OnWindow([&] { pages_.Log->AddLogRow(date, action, description); });
}

void TWindowContactEvents::LogReadEnded() {
  OnWindow([&] { pages_.Log->LogReadEnded(); });
}

bool TWindowContactEvents::LoadFirmwareFile(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version) {
  // Stays false when closing skips the work, so the thread then sees no firmware file loaded.
  bool loaded = false;
  OnWindow([&] { loaded = pages_.Service->LoadFirmwareFile(blocks, version); });
  return loaded;
}

void TWindowContactEvents::SetFirmwareProgressMax(int maximum) {
  OnWindow([&] { pages_.Service->SetFirmwareProgressMax(maximum); });
}

void TWindowContactEvents::SetFirmwareProgress(int position) {
  OnWindow([&] { pages_.Service->SetFirmwareProgress(position); });
}

void TWindowContactEvents::FirmwareUpdateEnded() {
  OnWindow([&] { pages_.Service->FirmwareUpdateEnded(); });
}

void TWindowContactEvents::ClearAutoTarePoints() {
  OnWindow([&] { pages_.AutoTare->ClearAutoTarePoints(); });
}

void TWindowContactEvents::AddAutoTarePoint(int number, double litres, unsigned raw, unsigned frequency) {
  OnWindow([&] { pages_.AutoTare->AddAutoTarePoint(number, litres, raw, frequency); });
}

void TWindowContactEvents::ShowAutoTareTarget(double litres) {
  OnWindow([&] { pages_.AutoTare->ShowAutoTareTarget(litres); });
}

void TWindowContactEvents::ShowAutoTareFlowRate(double litresPerMinute) {
  OnWindow([&] { pages_.AutoTare->ShowAutoTareFlowRate(litresPerMinute); });
}

void TWindowContactEvents::AutoTareCommandDone(int messageId, bool succeeded) {
  OnWindow([&] { pages_.AutoTare->AutoTareCommandDone(messageId, succeeded); });
}
