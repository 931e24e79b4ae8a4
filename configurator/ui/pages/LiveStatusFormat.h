#pragma once
// How the pages write a reply's numbers: the level percentage, volts, and the texts chosen by a code. Pure
// functions, so the rules are tested without a window.

#include <QCoreApplication>
#include <QString>

#include <cstdint>

// The live readings' texts, in the translation context they have always had, whichever page shows them.
class TLiveStatusTexts {
  Q_DECLARE_TR_FUNCTIONS(TLiveStatusDisplay)
};

// (raw - empty) / (full - empty) x 100, clamped to 0-100 before the fraction is dropped; 0 when full equals empty.
int LevelPercent(double levelRaw, double fullPoint, double emptyPoint);

// Volts from millivolts, rounded to three significant digits and shown with two decimals ("4.57", "10.50").
QString VoltText(double millivolts);

// lbErrorCode's text for the error code of the status word (bits 16-23); 0 is "Ошибок нет".
QString ErrorCodeText(unsigned errorCode);

// lbLenSensor's text for the probe length code (Capabilities bits 2-4).
QString ProbeLengthText(unsigned lengthCode);

// The five speeds of cbBaudRateRS in item order; -1 for any other speed.
int BaudRateItem(std::uint32_t baud);
