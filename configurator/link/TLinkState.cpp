#include "TLinkState.h"

#include "ByteOrder.h"
#include "ParamIdLists.h"

#include <algorithm>

namespace {

constexpr std::uint32_t CapAnalog5V = 0x40;
constexpr std::uint32_t CapAnalog10V = 0x80;
constexpr double Analog5V = 5.0;
constexpr double Analog10V = 10.0;
// Parameter 36 keeps pulses per litre times 100 in value bytes 5 to 8.
constexpr std::size_t PulsesPerLitreOffset = 5;
constexpr double PulsesPerLitreScale = 100.0;

}  // namespace

double TLinkState::AnalogRange() const {
  switch (AnalogRangeCode.load()) {
    case CapAnalog5V:
      return Analog5V;
    case CapAnalog10V:
      return Analog10V;
    default:
      return 0.0;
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
  if (params.Has(21)) AnalogRangeCode = params.Capabilities & CapAnalogOutputMask;
  if (params.Has(8) && FirmwareLevel < StatusStabilityLevel) UpdateStability(params.PrimaryData);
  // A text that does not scan is no known firmware: level 0 gates everything off rather than keeping an old
  // sensor's level.
  if (params.Has(11)) FirmwareLevel = FirmwareLevelFromText(params.FirmwareText, 0);
  if (params.Has(12) && PasswordEmpty()) {
    VerifyPassword = true;
    SetCurrentPassword(LoadSensorPassword(params.SerialNumber, passwords));
  }
  if (params.Has(13)) {
    AutoTareActive = (params.Status & StatusAutoTareRunning) != 0;
    AutoTareTableReady = (params.Status & StatusAutoTareTableReady) != 0;
  }
  if (params.Has(36))
    PulsesPerLitre = GetU32(params.AutoTareSettings.data() + PulsesPerLitreOffset) / PulsesPerLitreScale;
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
  PrimaryHistoryPos = (PrimaryHistoryPos + 1) % PrimaryHistorySlots;
  const auto [low, high] = std::minmax_element(PrimaryHistory.begin(), PrimaryHistory.end());
  HistoryStable = *high - *low <= StableSpreadMax;
  return HistoryStable;
}
