/*
 * Keeps the link state in step with decoded sensor parameters. ApplyDecoded updates only what the
 * present parameters carry, and ClearOnLinkLost resets the link's flags. The password is kept
 * behind its own lock so that other threads read a copy.
 */
#include "TLinkState.h"

#include "AutoTareSettingsRecord.h"
#include "SensorFeatures.h"
#include "SensorParamIds.h"

#include <algorithm>

namespace {

constexpr double Analog5V = 5.0;
constexpr double Analog10V = 10.0;

}  // namespace

double TLinkState::AnalogRange() const {
  // The stored code holds only the analog-output bits of Capabilities. Any code other than the two
  // known ranges gives 0.
  switch (AnalogRangeCode.load()) {
    case CapAnalog5V: return Analog5V;
    case CapAnalog10V: return Analog10V;
    default: return 0.0;
  }
}

TPassword TLinkState::CurrentPassword() const {
  std::lock_guard lock(passwordLock_);
  return currentPassword_;
}

void TLinkState::SetCurrentPassword(const TPassword& password) {
  std::lock_guard lock(passwordLock_);
  currentPassword_ = password;
}

bool TLinkState::PasswordEmpty() const {
  std::lock_guard lock(passwordLock_);
  return currentPassword_[0] == 0;
}

void TLinkState::ApplyDecoded(const paramDUT& params, const TPasswordSource& passwords) {
  if (params.Has(ParamId::Capabilities)) AnalogRangeCode = params.Capabilities & CapAnalogOutputMask;
  // FirmwareLevel is still the previous level at this point, because firmware text in the same
  // batch is applied only below.
  if (params.Has(ParamId::PrimaryData) && !ReportsStability(FirmwareLevel)) UpdateStability(params.PrimaryData);
  // A text that does not scan is no known firmware: level 0 gates everything off rather than keeping an old
  // sensor's level.
  if (params.Has(ParamId::FirmwareText)) FirmwareLevel = FirmwareLevelFromText(params.FirmwareText, 0);
  // A password is loaded only when none is held, and VerifyPassword makes the next connection
  // check test it.
  if (params.Has(ParamId::SerialNumber) && PasswordEmpty()) {
    VerifyPassword = true;
    SetCurrentPassword(LoadSensorPassword(params.SerialNumber, passwords));
  }
  if (params.Has(ParamId::Status)) {
    AutoTareActive = (params.Status & StatusAutoTareRunning) != 0;
    AutoTareTableReady = (params.Status & StatusAutoTareTableReady) != 0;
  }
  if (params.Has(ParamId::AutoTareSettings))
    PulsesPerLitre = ParseAutoTareSettings(params.AutoTareSettings).PulsesPerLitre;
}

void TLinkState::ClearOnLinkLost() {
  Connected = false;
  PasswordAccepted = false;
  VerifyPassword = false;
  AutoTareActive = false;
  AutoTareTableReady = false;
  AutoTareTableRead = false;
  SetCurrentPassword(TPassword{});
}

bool TLinkState::UpdateStability(std::uint32_t primaryData) {
  PrimaryHistory[PrimaryHistoryPos] = primaryData;
  // A ring: after PrimaryHistorySlots writes the oldest slot is overwritten. For example, 100 and
  // 104 in the slots give a spread of 4, which is stable under a limit of 5.
  PrimaryHistoryPos = (PrimaryHistoryPos + 1) % PrimaryHistorySlots;
  const auto [low, high] = std::minmax_element(PrimaryHistory.begin(), PrimaryHistory.end());
  HistoryStable = *high - *low <= StableSpreadMax;
  return HistoryStable;
}
