// The stand-in server's JSON: what clients send must parse, what it writes must read back the same.

#include "SimJson.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(SimJson, RoundTrip_keepsValuesKeyOrderAndEscapes) {
  const std::string text =
      R"({"devices":[{"device_id":123456,"result":"ok","query_id":5000000001,)"
      R"("commands":[{"command":"S485=1:2;","note":"a\"b\\c\n\u0001"}]}],"ok":true,"none":null,"x":-1.5e3})";
  // The output must match the input byte for byte, so the writer keeps key order, the escapes and
  // the number forms as given.
  const std::optional<TSimJson> parsed = ParseJson(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(WriteJson(*parsed), text);
  // 5000000001 does not fit in 32 bits, so AsInt64 must keep the full value.
  EXPECT_EQ(parsed->Find("devices")->Items[0].Find("query_id")->AsInt64(), 5000000001);
}

TEST(SimJson, Unicode_escapesBecomeUtf8) {
  // The second string is a surrogate pair, which must join into one four-byte UTF-8 character.
  const std::optional<TSimJson> parsed = ParseJson(R"(["\u041f\u0443\u0441\u0442\u043e\u0439", "\ud83d\ude00"])");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Items[0].Text, "Пустой");
  EXPECT_EQ(parsed->Items[1].Text, "\xF0\x9F\x98\x80");
}

TEST(SimJson, BrokenText_isRefused) {
  // Includes a lone high surrogate, a raw newline inside a string, data after a complete value and
  // a non-string key.
  const char* const cases[] = {
      "",    "{",  R"({"a":1,})", R"({"a" 1})", "[1 2]",    "01x",      R"("\x")", R"("\ud83d")",
      "tru", "1.", "-",           "{} {}",      "\"a\nb\"", R"({1:2})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseJson(text));
  }
  // 100000 nested arrays must be refused, so nesting depth is limited.
  EXPECT_FALSE(ParseJson(std::string(100000, '[') + std::string(100000, ']')));
}

TEST(SimJson, AsInt64_takesIntegersHoweverWrittenEvenUnderACommaLocale) {
  // Qt programs set the user's locale; some use a decimal comma.
  const char* const previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  // A decimal-comma locale changes how C number functions read "5000000001.0"; the old locale is
  // restored at the end.
  std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
  const struct {
    const char* Text;
    std::optional<std::int64_t> Value;
  } cases[] = {
      {"5000000001", 5000000001}, {"5000000001.0", 5000000001}, {"5e9", 5000000000},     {"-7", -7},
      {"1.5", std::nullopt},      {"1e300", std::nullopt},      {"\"5\"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseJson(c.Text)->AsInt64(), c.Value);
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
