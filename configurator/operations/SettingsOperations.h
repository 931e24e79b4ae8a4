#pragma once
// The settings read and write on the contact thread. The read reports "Настройки считаны" after its ApplyParams
// (while taring runs, the taring settings' ApplyParams follows); when the sensor answers but not to the password,
// SettingsReadNeedsPassword and then SettingsReadPasswordRefusedText(); nothing at all when the sensor does not
// answer. The write's status is its last callback: "Настройки записаны" after ShowAddress, or
// "Ошибка записи настроек" after ShowSettingsWriteError. A new password is stored as the sensor's pending password
// before anything is sent, after the pending password of an earlier unconfirmed change has been settled against
// the sensor; when either fails, the write ends there with its own text and error box, and nothing is sent.

#include <QString>

struct TOperationTable;

// The read's status when the sensor left it unanswered for the password.
QString SettingsReadPasswordRefusedText();

// WM_DUT_READ_SETTINGS; WM_DUT_WRITE_SETTINGS with a ParamDUTWrite payload.
void RegisterSettingsOperations(TOperationTable& table);
