#pragma once
// The settings read and write on the contact thread. The read reports "Настройки считаны" after its ApplyParams
// (while taring runs, the taring settings' ApplyParams follows), or nothing at all when the sensor does not
// answer. The write's status is its last callback: "Настройки записаны" after ShowAddress, or
// "Ошибка записи настроек" after ShowSettingsWriteError. A new password is stored as the sensor's pending password
// before anything is sent; when that fails, the write ends there with its own text and error box.

struct TOperationTable;

// WM_DUT_READ_SETTINGS; WM_DUT_WRITE_SETTINGS with a ParamDUTWrite payload.
void RegisterSettingsOperations(TOperationTable& table);
