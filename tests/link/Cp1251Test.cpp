#include "Cp1251.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1251, RoundTripsRussianAndAscii) {
  const std::string text = "Литры\tЗначение АЦП ёЁ №";
  const std::string bytes = ToCp1251(text);
  EXPECT_EQ(bytes.size(), 23u);                            // one byte per character
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xCB);   // Л
  EXPECT_EQ(static_cast<unsigned char>(bytes[19]), 0xB8);  // ё
  EXPECT_EQ(static_cast<unsigned char>(bytes[22]), 0xB9);  // №
  EXPECT_EQ(FromCp1251(bytes), text);
}

TEST(Cp1251, UnmappableAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(ToCp1251("a€b"),
            "a\x88"
            "b");  // the euro sign is in the code page
  EXPECT_EQ(ToCp1251("x中y"), "x?y");
  EXPECT_EQ(ToCp1251("\xC3"), "?");  // truncated sequence
  EXPECT_EQ(ToCp1251("\xFF"
                     "a"),
            "?a");                     // invalid lead byte
  EXPECT_EQ(FromCp1251("\x98"), "?");  // the unassigned byte
}

}  // namespace
