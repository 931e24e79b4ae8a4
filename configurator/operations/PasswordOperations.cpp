/*
 * Handles the hash read and password reset exchanges on the contact thread. A successful hash read
 * shows the hash text, then reports its status. A successful reset switches the link to the
 * configured default password, deletes the saved password files for the sensor's serial number,
 * and reports the new password. Each failure reports a status text and leaves the link state
 * unchanged.
 */
#include "PasswordOperations.h"

#include "Cp1251.h"
#include "PasswordCodec.h"
#include "TContactDut.h"
#include "TOperationTable.h"

#include <QCoreApplication>

#include <string>
#include <vector>

namespace {


void ReadHash(TContactDut& dut) {
  // The command is sent with no data.
  const int length = dut.Transact(CMD_READ_HASH, nullptr, 0, ReadHashTimeoutMs);
  // A reply shorter than a hash would show bytes the sensor never sent.
  const std::optional<TSensorHash> hash =
      ParseHashReply(length > 0 ? dut.ReplyData(static_cast<std::size_t>(length)).data() : nullptr, length);
  if (!hash) {
    dut.ReportStatus(TContactDut::tr("Ошибка получения HASH 1"));
    return;
  }
  dut.Events().ShowHash(QString::fromStdString(HashText(*hash)));
  dut.ReportStatus(TContactDut::tr("HASH получен"));
  dut.LinkState().Connected = true;
}

void ResetPassword(TContactDut& dut, const TDutMessage& message) {
  const TResetCode* code = message.PayloadAs<TResetCode>();
  // A message without a TResetCode payload is dropped with no status text.
  if (!code) return;
  const std::vector<std::uint8_t> request = BuildResetRequest(*code);
  const int length = dut.Transact(CMD_RESET_PASSWORD, request.data(), request.size(), ResetPasswordTimeoutMs);
  const std::uint8_t* reply = length > 0 ? dut.ReplyData(static_cast<std::size_t>(length)).data() : nullptr;
  switch (CheckResetReply(reply, length)) {
    case ResetNoReply: dut.ReportStatus(TContactDut::tr("Ошибка сброса пароля 1")); return;
    case ResetRejected: dut.ReportStatus(TContactDut::tr("Ошибка сброса пароля")); return;
    case ResetDone: break;
  }
  TLinkState& state = dut.LinkState();
  state.Connected = true;
  // The sensor now holds its factory password, which the default-password setting names.
  const TPassword fallback = ConfiguredDefaultPassword(dut.Options().Passwords);
  // Set before the files are removed, so later exchanges on this link use the factory password.
  state.SetCurrentPassword(fallback);
  // Decoded from Windows-1251, the form the password bytes are held in, so the status shows them
  // as text.
  const std::string shown =
      FromCp1251(std::string_view(reinterpret_cast<const char*>(fallback.data()), fallback.size()));
  // Removes the saved passwords for this serial number, which no longer match the sensor.
  RemovePasswordFiles(dut.Options().Passwords, dut.Params().SerialNumber);
  dut.ReportStatus(TContactDut::tr("Пароль сброшен на %1").arg(QString::fromStdString(shown)));
}

}  // namespace

void RegisterPasswordOperations(TOperationTable& table) {
  table.Handlers[WM_DUT_READ_HASH] = [](TContactDut& dut, TDutMessage&) { ReadHash(dut); };
  table.Handlers[WM_DUT_RESET_PASSWORD] = [](TContactDut& dut, TDutMessage& message) { ResetPassword(dut, message); };
}
