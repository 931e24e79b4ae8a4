// The write's checks as a function of the page's texts: what each variant puts into the record, and the refusals
// the window tests do not reach (older firmware, the analog output, the identifier).

#include "TSettingsValidation.h"

#include "ParamBits.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A frequency-output sensor with firmware 1.55 whose every box is valid.
TSettingsTexts ValidTexts() {
  // Every box holds a value the check accepts, so each row below changes only what it tests and
  // starts from a record that would pass.
  TSettingsTexts texts;
  texts.NetAddr = "7";
  texts.BaudRate = "19200";
  texts.FullTank = "4000";
  texts.EmptyTank = "100";
  texts.FreqOutFull = "2000";
  texts.FreqOutEmpty = "500";
  texts.TimeAveraging = "10";
  texts.DefaultPassword = "rudobexa";
  texts.SerialNumber = "12345678";
  texts.AutoIssueInterval = "5";
  texts.LevelsEnabled = true;
  // Firmware level is the version times 100: 155 stands for 1.55, and the 1.54 rows use 154.
  texts.FirmwareLevel = 155;
  texts.FullLevel = "4095";
  texts.EmptyLevel = "0";
  texts.FullTankAnalog = "5";
  texts.EmptyTankAnalog = "0";
  return texts;
}

// Starts from the valid texts, turns on the analog output and sets its voltage ceiling; the analog
// rows then vary the two analog boxes against that ceiling.
TSettingsTexts Analog(double maxVolts) {
  TSettingsTexts texts = ValidTexts();
  texts.AnalogOutput = true;
  texts.AnalogMaxVolts = maxVolts;
  return texts;
}

// Each row edits the valid texts, then gives the exact parameter mask the record must carry and
// checks the values the record holds.
TEST(SettingsValidationTest, AcceptedTexts_fillExactlyTheirParameters) {
  struct Row {
    const char* name;
    std::function<void(TSettingsTexts&)> change;
    std::uint64_t mask;
    std::function<void(const ParamDUTWrite&)> check;
  };
  // Mask bits that are set in every accepted record whatever the variant; each row ORs in the bits
  // its own variant fills.
  const std::uint64_t always = Bits({0, 1, 2, 3, 4, 5, 14, 26});
  const Row rows[] = {
      {"frequency output, firmware 1.55", [](TSettingsTexts&) {}, always | Bits({16, 17, 34, 46}),
       [](const ParamDUTWrite& r) {
         // Each field carries the number parsed from its box, one for one: address 7, rate 19200,
         // tank 4000 and 100, and so on.
         EXPECT_EQ(r.Address, 7);
         EXPECT_EQ(r.BaudRate, 19200u);
         EXPECT_EQ(r.FullTank, 4000u);
         EXPECT_EQ(r.EmptyTank, 100u);
         EXPECT_EQ(r.FreqFull, 2000);
         EXPECT_EQ(r.FreqEmpty, 500);
         EXPECT_EQ(r.AverageTime, 10);
         EXPECT_EQ(r.LevelFull, 4095);
         EXPECT_EQ(r.LevelEmpty, 0);
       }},
      {"PWM skips 50 Hz frequencies",
       [](TSettingsTexts& t) {
         // Index 1 of the signal-type list takes a 50 Hz full frequency, which the refusal test
         // shows is refused when the list is disabled; the mask here lacks bits 16 and 17 that the
         // frequency row carries.
         t.TypeSignalIndex = 1;
         t.FreqOutFull = "50";
       },
       always | Bits({34, 46}), [](const ParamDUTWrite& r) { EXPECT_EQ(r.FreqMode, 1); }},
      {"firmware 1.54, 1023 - 0",
       [](TSettingsTexts& t) {
         // With firmware 1.54 the level range must be one of two fixed pairs: 1023 - 0 is accepted
         // and recorded as output range 1, and the mask carries bit 35 instead of 46.
         t.FirmwareLevel = 154;
         t.FullLevel = "1023";
       },
       always | Bits({16, 17, 34, 35}), [](const ParamDUTWrite& r) { EXPECT_EQ(r.OutputRange, 1); }},
      {"largest tank values",
       [](TSettingsTexts& t) {
         // Tank boundary: 9999999 passes, while the refusal test shows 10000000 does not.
         t.FullTank = "9999999";
         t.EmptyTank = "0";
       },
       always | Bits({16, 17, 34, 46}), [](const ParamDUTWrite& r) { EXPECT_EQ(r.FullTank, 9999999u); }},
      {"password, Bluetooth, output, identifier",
       [](TSettingsTexts& t) {
         // Turning on the password, Bluetooth, auto-issue and identifier adds bits 18, 23, 41 and
         // 44 to the frequency row's mask.
         t.Password = "Qw3rty78";
         t.BluetoothEnabled = true;
         t.BluetoothOn = true;
         t.AutoIssueEnabled = true;
         t.AutoIssueIndex = 2;
         t.AutoIssueInterval = "120";
         t.IdentEnabled = true;
         // A four-character identifier fills the first four of the eight bytes in the record, and
         // the rest are zero.
         t.Ident = "Бак1";
       },
       always | Bits({16, 17, 34, 46, 18, 23, 41, 44}),
       [](const ParamDUTWrite& r) {
         // The password is stored as its eight characters in a fixed array, with no terminator.
         EXPECT_EQ(r.NewPassword, (TPassword{'Q', 'w', '3', 'r', 't', 'y', '7', '8'}));
         EXPECT_EQ(r.Bluetooth, 1);
         EXPECT_EQ(r.AutoIssueMode, 2);
         EXPECT_EQ(r.AutoIssueInterval, 120u);
         EXPECT_EQ(r.BtIdent, (std::array<std::uint8_t, 8>{0xC1, 0xE0, 0xEA, '1', 0, 0, 0, 0}));
       }},
      {"analog 5 V of 5 V, comma",
       [](TSettingsTexts& t) {
         // A 5 V ceiling accepts exactly 5 V, and a comma works as the decimal separator; volts
         // are stored as millivolts, so 5 becomes 5000 and 4,5 becomes 4500. Analog rows carry
         // bits 39 and 40 in place of the frequency bits 16, 17 and 34.
         t = Analog(5);
         t.EmptyTankAnalog = "4,5";
       },
       always | Bits({39, 40, 46}),
       [](const ParamDUTWrite& r) {
         EXPECT_EQ(r.AnalogFull, 5000);
         EXPECT_EQ(r.AnalogEmpty, 4500);
       }},
      // Rounded, so a value read from the sensor ("4.10") goes back unchanged.
      {"analog 4.1 V",
       [](TSettingsTexts& t) {
         // A 10 V ceiling leaves room for 4.1 V, which the record holds as 4100 mV.
         t = Analog(10);
         t.FullTankAnalog = "4.1";
       },
       always | Bits({39, 40, 46}), [](const ParamDUTWrite& r) { EXPECT_EQ(r.AnalogFull, 4100); }},
      {"analog range 0 V takes 0",
       [](TSettingsTexts& t) {
         // A 0 V ceiling still accepts 0 V; the refusal test shows that 0.1 V is then out of
         // range.
         t = Analog(0);
         t.FullTankAnalog = "0";
       },
       always | Bits({39, 40, 46}), [](const ParamDUTWrite& r) { EXPECT_EQ(r.AnalogFull, 0); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from fresh valid texts, so one row's edit cannot leak into the next.
    TSettingsTexts texts = ValidTexts();
    row.change(texts);
    const TSettingsVerdict verdict = TSettingsValidation::Check(texts);
    // On an unexpected refusal the message is printed, showing which check stopped the row.
    ASSERT_TRUE(verdict.Record.has_value()) << verdict.Refusal.toStdString();
    EXPECT_EQ(verdict.Record->Mask, row.mask);
    row.check(*verdict.Record);
  }
}

TEST(SettingsValidationTest, RefusedTexts_nameTheFirstBadField) {
  // Each row breaks one box and expects no record, the exact refusal text, and the field the
  // refusal points at.
  struct Row {
    const char* name;
    std::function<void(TSettingsTexts&)> change;
    const char* refusal;
    TSettingsField field;
  };
  const Row rows[] = {
      {"huge address", [](TSettingsTexts& t) { t.NetAddr = "99999999999999999999999"; },
       "Адрес должен быть в диапазоне от 1 до 254", TSettingsField::NetAddr},
      {"address with sign", [](TSettingsTexts& t) { t.NetAddr = "+7"; }, "Некорректное значение адреса",
       TSettingsField::NetAddr},
      {"tank 10000000", [](TSettingsTexts& t) { t.EmptyTank = "10000000"; }, "Некорректное значение",
       TSettingsField::EmptyTank},
      {"type list disabled, 50 Hz",
       [](TSettingsTexts& t) {
         // With the signal-type list disabled its index is not taken, so the 50 Hz frequency is
         // checked and refused even though the index-1 row accepted it.
         t.TypeSignalEnabled = false;
         t.TypeSignalIndex = 1;
         t.FreqOutEmpty = "50";
       },
       "Частота может быть в диапазоне от 100 до 3000 Гц", TSettingsField::FreqOutEmpty},
      {"firmware 1.54, 1000 - 0",
       [](TSettingsTexts& t) {
         // 1000 - 0 is neither of the two pairs that firmware 1.54 allows.
         t.FirmwareLevel = 154;
         t.FullLevel = "1000";
       },
       "Для данной прошивки диапазон должен быть 4095 - 0 или 1023 - 0", TSettingsField::FullLevel},
      {"analog 5.1 V of 5 V",
       [](TSettingsTexts& t) {
         t = Analog(5);
         t.FullTankAnalog = "5.1";
       },
       "Напряжение вне диапазона", TSettingsField::FullTankAnalog},
      {"analog 0.1 V of 0 V",
       [](TSettingsTexts& t) {
         t = Analog(0);
         t.FullTankAnalog = "0.1";
       },
       "Напряжение вне диапазона", TSettingsField::FullTankAnalog},
      {"analog exponent",
       [](TSettingsTexts& t) {
         // Only plain decimals are taken: exponent notation, nan and a second separator are
         // refused as malformed values, not as out of range.
         t = Analog(5);
         t.EmptyTankAnalog = "1e0";
       },
       "Некорректное значение", TSettingsField::EmptyTankAnalog},
      {"analog nan",
       [](TSettingsTexts& t) {
         t = Analog(5);
         t.EmptyTankAnalog = "nan";
       },
       "Некорректное значение", TSettingsField::EmptyTankAnalog},
      {"analog two separators",
       [](TSettingsTexts& t) {
         t = Analog(5);
         t.FullTankAnalog = "1.2,3";
       },
       "Некорректное значение", TSettingsField::FullTankAnalog},
      {"analog without a link stops silently",
       [](TSettingsTexts& t) {
         t = Analog(5);
         // With no voltage ceiling the check refuses with empty text and no field, so there is
         // nothing to show against a box.
         t.AnalogMaxVolts.reset();
       },
       "", TSettingsField::None},
      {"identifier of 8 characters",
       [](TSettingsTexts& t) {
         t.IdentEnabled = true;
         // Eight characters are refused here, while the four-character identifier above passes.
         t.Ident = "Датчик12";
       },
       "Некорректное значение", TSettingsField::Ident},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TSettingsTexts texts = ValidTexts();
    row.change(texts);
    const TSettingsVerdict verdict = TSettingsValidation::Check(texts);
    // No record on any refusal, the silent one included.
    EXPECT_FALSE(verdict.Record.has_value());
    EXPECT_EQ(verdict.Refusal, QString::fromUtf8(row.refusal));
    EXPECT_EQ(verdict.Field, row.field);
  }
}

}  // namespace
