/*
 * Turns raw reply values into display values: a clamped level percentage, a volt text with three
 * significant digits, fixed texts chosen by a code, and a combo-box index found by speed. Each
 * function stands alone and keeps no state.
 */
#include "LiveStatusFormat.h"

#include "SensorLimits.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int SignificantDigits = 3;

}  // namespace

int LevelPercent(double levelRaw, double fullPoint, double emptyPoint) {
  if (fullPoint == emptyPoint) return 0;
  // This works with the points either way round: empty 100, full 500 and raw 300 give 50, and so
  // do empty 500, full 100 and raw 300.
  const double percent = (levelRaw - emptyPoint) / (fullPoint - emptyPoint) * 100.0;
  // Clamped while still a double: a far-off reading must not overflow on its way to an int.
  return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

QString VoltText(double millivolts) {
  const double volts = millivolts / 1000.0;
  // Zero and non-finite values would break log10, so they print as "0.00".
  if (volts == 0.0 || !std::isfinite(volts)) return QStringLiteral("0.00");
  // digits counts the places before the point. 4567 mV is 4.567 V: one digit, scale 100, giving
  // 4.57. 12 mV gives digits -1, scale 10000, and the text "0.01".
  const int digits = static_cast<int>(std::floor(std::log10(std::fabs(volts)))) + 1;
  const double scale = std::pow(10.0, SignificantDigits - digits);
  return QString::number(std::round(volts * scale) / scale, 'f', 2);
}

QString ErrorCodeText(unsigned errorCode) {
  switch (errorCode) {
    case 0: return TLiveStatusTexts::tr("Ошибок нет");
    case 129: return TLiveStatusTexts::tr("Замыкание трубок");
    case 130: return TLiveStatusTexts::tr("Неисправность трубок");
    case 131: return TLiveStatusTexts::tr("Частота вне диапазона");
    case 132: return TLiveStatusTexts::tr("Акселерометр не исправен");
    default: return TLiveStatusTexts::tr("Неизвестная ошибка");
  }
}

QString ProbeLengthText(unsigned lengthCode) {
  switch (lengthCode) {
    case 0: return QStringLiteral("750 mm");
    case 1: return QStringLiteral("1000 mm");
    case 2: return QStringLiteral("2000 mm");
    case 3: return QStringLiteral("1500 mm");
    case 4: return QStringLiteral("3000 mm");
    default: return QStringLiteral("Unknown");
  }
}

int BaudRateItem(std::uint32_t baud) {
  // Finds the index of the first equal speed in LineSpeedsBaud, with baud compared as an int.
  const auto found = std::find(LineSpeedsBaud.begin(), LineSpeedsBaud.end(), static_cast<int>(baud));
  return found == LineSpeedsBaud.end() ? -1 : static_cast<int>(found - LineSpeedsBaud.begin());
}
