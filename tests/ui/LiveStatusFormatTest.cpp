// The live display's number rules.
#include "LiveStatusFormat.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(LiveStatusFormat, LevelPercent) {
  struct TCase {
    double raw, full, empty;
    int expected;
  };
  const TCase cases[] = {
      {1500, 1000, 3000, 75},                         // full below empty: the scale runs backwards
      {500, 1000, 3000, 100},                         // past full, clamped
      {3500, 1000, 3000, 0},                          // past empty
      {2000, 2000, 2000, 0},                          // no scale at all
      {4e12, 1, 0, 100},                              // clamped before it becomes an int
      {150, 200, 100, 50},    {199.9, 200, 100, 99},  // the fraction is dropped
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(LevelPercent(c.raw, c.full, c.empty), c.expected);
  }
}

TEST(LiveStatusFormat, VoltText_threeSignificantDigitsTwoDecimals_whateverTheLocale) {
  std::setlocale(LC_ALL, "ru_RU.UTF-8");
  const std::pair<double, const char*> cases[] = {
      {4567, "4.57"}, {10456, "10.50"}, {0, "0.00"}, {4560, "4.56"}, {5, "0.01"}, {999, "1.00"}, {12, "0.01"},
  };
  for (const auto& [millivolts, text] : cases) {
    SCOPED_TRACE(millivolts);
    EXPECT_EQ(VoltText(millivolts).toStdString(), text);
  }
  std::setlocale(LC_ALL, "C");
}

TEST(LiveStatusFormat, CodeTexts) {
  EXPECT_EQ(ErrorCodeText(0), "Ошибок нет");
  EXPECT_EQ(ErrorCodeText(131), "Частота вне диапазона");
  EXPECT_EQ(ErrorCodeText(7), "Неизвестная ошибка");
  EXPECT_EQ(ProbeLengthText(3), "1500 mm");
  EXPECT_EQ(ProbeLengthText(6), "Unknown");
  EXPECT_EQ(BaudRateItem(57600), 3);
  EXPECT_EQ(BaudRateItem(4800), -1);
}

}  // namespace
