#include "SettingsOperations.h"

#include "AutoTareOperations.h"
#include "ParamIdLists.h"
#include "PasswordStore.h"
#include "SensorParamIds.h"
#include "SettingsWrite.h"
#include "TContactDut.h"
#include "TOperationTable.h"

#include <QCoreApplication>

#include <array>
#include <cstdint>

namespace {

constexpr int SettingsReadTimeoutMs = 1000;
constexpr int SettingsWriteTimeoutMs = 1000;


// What the echo of a write changes on this link beyond the record's mask.
class TContactEchoThread final : public TWriteEchoThread {
 public:
  explicit TContactEchoThread(TContactDut& dut) : dut_(dut) {}
  void SetFullPoint(double value) override { dut_.LevelPoints().FullPoint = value; }
  void SetEmptyPoint(double value) override { dut_.LevelPoints().EmptyPoint = value; }
  void AcceptNewPassword(const TPassword& newPassword) override {
    // A rename that fails leaves the pending file, which the next password check still finds; the write says so.
    commitFailed_ = !CommitPendingPassword(dut_.Options().Passwords, dut_.Params().SerialNumber);
    dut_.LinkState().SetCurrentPassword(newPassword);
    dut_.LinkState().PasswordAccepted = true;
    passwordTaken_ = true;
  }
  bool PasswordTaken() const { return passwordTaken_; }
  bool CommitFailed() const { return commitFailed_; }

 private:
  TContactDut& dut_;
  bool passwordTaken_ = false;
  bool commitFailed_ = false;
};

// `confirmedMask`: the parameters the sensor's echo confirmed before the write failed (none when nothing was sent).
void ReportWriteError(TContactDut& dut, const QString& text, bool noReply, std::uint64_t confirmedMask = 0) {
  dut.Events().SettingsWriteEnded(confirmedMask);
  dut.Events().ShowSettingsWriteError(text, noReply);
  dut.ReportStatus(text);
}

void ReadSettings(TContactDut& dut) {
  TLinkState& state = dut.LinkState();
  state.VerifyPassword = true;
  state.Connected = dut.ConnectionCheck();
  const std::vector<std::uint8_t> ids = BuildSettingsReadIdList(state.FirmwareLevel, dut.Params().Capabilities);
  const int length = dut.Transact(CMD_READ_PARAMS_PW, ids.data(), ids.size(), SettingsReadTimeoutMs);
  if (length > 0) {
    DecodeParams(dut.ReplyData(static_cast<std::size_t>(length)).data(), static_cast<std::size_t>(length),
                 dut.Params(), &dut.LevelPoints());
    dut.ShowParams();
    state.Connected = true;
    dut.ReportStatus(TContactDut::tr("Настройки считаны"));
  } else if (state.Connected && !state.PasswordAccepted) {
    // The sensor answers, but not to its password: a wrong or unknown one, which only the user can give.
    dut.Events().SettingsReadNeedsPassword();
    dut.ReportStatus(SettingsReadPasswordRefusedText());
  }
  if (state.AutoTareActive) ReadAutoTareSettings(dut);
}

// Settles the pending password of an earlier, unconfirmed change before a new one may replace it: the sensor may
// hold that password, and its file is the only copy. False, after the write's error report, when it cannot be.
bool SettlePendingPassword(TContactDut& dut) {
  if (!LoadPendingPassword(dut.Options().Passwords, dut.Params().SerialNumber)) return true;
  switch (dut.VerifyPassword()) {
    case PendingSettled: return true;
    case PendingUnsettled:
      ReportWriteError(dut,
                       TContactDut::tr("Датчик не подтвердил ни текущий, ни ранее отправленный новый пароль; "
                                       "настройки не записаны"),
                       false);
      return false;
    case PendingCommitFailed:
      ReportWriteError(
          dut, TContactDut::tr("Пароль датчика не удалось сохранить в папку паролей; настройки не записаны"), false);
      return false;
  }
  return false;
}

void WriteSettings(TContactDut& dut, const TDutMessage& message) {
  ParamDUTWrite* record = message.PayloadAs<ParamDUTWrite>();
  if (!record) return;
  TLinkState& state = dut.LinkState();
  const TPasswordSource& passwords = dut.Options().Passwords;
  const std::uint32_t serialNumber = dut.Params().SerialNumber;
  const bool passwordChanges = (record->Mask & ParamBit(ParamId::Password)) != 0;
  // The echo check clears the bits it confirms.
  const std::uint64_t sent = record->Mask;
  if (passwordChanges) {
    if (!SettlePendingPassword(dut)) return;
    // The only copy of the new password must exist before the sensor can take it.
    if (!StorePendingPassword(passwords, serialNumber, record->NewPassword)) {
      ReportWriteError(
          dut, TContactDut::tr("Новый пароль не удалось сохранить в папку паролей; настройки не записаны"), false);
      return;
    }
  }
  std::array<std::uint8_t, MaxWriteListBytes> list{};
  const std::size_t listLength = BuildWriteList(*record, list);
  const bool addressChanges = record->Address != dut.CurrentAddress();
  // The sensor answers a new address from that address.
  if (addressChanges) dut.SetAltAddress(record->Address);
  const int length = dut.Transact(CMD_WRITE_PARAMS, list.data(), listLength, SettingsWriteTimeoutMs);
  // Only while this write is under way: a stale second address would let another sensor's replies pass.
  dut.SetAltAddress(0);

  const QString failed = TContactDut::tr("Ошибка записи настроек");
  TContactEchoThread echo(dut);
  const bool confirmed = length > 0 && CheckWriteEcho(dut.ReplyData(static_cast<std::size_t>(length)).data(),
                                                      static_cast<std::size_t>(length), *record, &echo);
  if (passwordChanges && !echo.PasswordTaken()) {
    // A reply without the password refuses it; without a usable reply the sensor may have taken it all the same,
    // so the next password check tries the pending file.
    if (length < 0)
      state.VerifyPassword = true;
    else
      DiscardPendingPassword(passwords, serialNumber);
  }
  if (length <= 0) {
    ReportWriteError(dut, failed, true);
    return;
  }
  state.Connected = true;
  if (!confirmed) {
    ReportWriteError(dut, failed, false, sent & ~record->Mask);
    return;
  }
  state.PasswordAccepted = true;
  // A password the user gave and the sensor took with this write is kept like one this program set.
  if (!echo.PasswordTaken()) KeepConfirmedPassword(passwords, serialNumber, state.CurrentPassword());
  if (addressChanges) {
    dut.SetCurrentAddress(record->Address);
    dut.Events().ShowAddress(record->Address);
  }
  if (echo.CommitFailed()) {
    ReportWriteError(dut,
                     TContactDut::tr("Настройки записаны, но новый пароль не удалось перенести в папку паролей: "
                                     "он остался в файле %1")
                         .arg(QString::fromStdString(PendingPasswordFileName(serialNumber))),
                     false, sent);
    return;
  }
  dut.Events().SettingsWriteEnded(sent);
  dut.ReportStatus(TContactDut::tr("Настройки записаны"));
}

}  // namespace

void RegisterSettingsOperations(TOperationTable& table) {
  table.Handlers[WM_DUT_READ_SETTINGS] = [](TContactDut& dut, TDutMessage&) { ReadSettings(dut); };
  table.Handlers[WM_DUT_WRITE_SETTINGS] = [](TContactDut& dut, TDutMessage& message) { WriteSettings(dut, message); };
}

QString SettingsReadPasswordRefusedText() { return TContactDut::tr("Датчик не принял пароль: настройки не считаны"); }
