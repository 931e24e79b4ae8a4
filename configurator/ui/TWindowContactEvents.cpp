#include "TWindowContactEvents.h"

#include "TFormMain.h"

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
  OnWindow([&] { form_.ApplyParams(params, *dut_); });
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

void TWindowContactEvents::ShowAddress(std::uint8_t address) {
  OnWindow([&] { form_.ShowAddress(address); });
}

bool TWindowContactEvents::LoadFirmwareFile(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version) {
  bool loaded = false;
  OnWindow([&] { loaded = form_.LoadFirmwareFile(blocks, version); });
  return loaded;
}

void TWindowContactEvents::SetFirmwareProgressMax(int maximum) {
  OnWindow([&] { form_.SetFirmwareProgressMax(maximum); });
}

void TWindowContactEvents::SetFirmwareProgress(int position) {
  OnWindow([&] { form_.SetFirmwareProgress(position); });
}

void TWindowContactEvents::LinkEnded() {
  // The thread's last call: it must not wait for the window, which may be waiting for it.
  TContactDut* ended = dut_;
  QMetaObject::invokeMethod(&form_, [form = &form_, ended] { form->OnLinkEnded(ended); }, Qt::QueuedConnection);
}
