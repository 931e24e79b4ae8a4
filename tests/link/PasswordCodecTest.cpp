/*
 * Tests the password helpers: generating eight-character passwords from a draw source, turning
 * text into eight code-page bytes, the per-serial file name and content, the sensor hash reply,
 * and the reset code with its request and reply status. GeneratePassword takes any callable
 * source, so TScriptedSource feeds it fixed draws to pin which ones are kept, while the default
 * source is checked only for shape. The parsers return std::optional and give nullopt for any
 * wrong length or character.
 */
#include "PasswordCodec.h"

#include "FrameCodec.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes exactly eight characters; the literal's terminator is not copied.
TPassword Password(const char (&text)[9]) {
  TPassword password{};
  for (std::size_t i = 0; i < PasswordBytes; ++i) password[i] = static_cast<std::uint8_t>(text[i]);
  return password;
}

// Hands out the given draws in order and counts them; running dry fails the test instead of hanging it.
class TScriptedSource {
 public:
  explicit TScriptedSource(std::vector<std::uint32_t> draws) : draws(std::move(draws)) {}
  std::uint32_t operator()() {
    if (next >= draws.size()) {
      ADD_FAILURE() << "generator drew more than scripted";
      // A digit keeps the generator able to finish, instead of looping, after the failure is
      // recorded.
      return '0';
    }
    return draws[next++];
  }
  std::size_t used() const { return next; }

 private:
  std::vector<std::uint32_t> draws;
  std::size_t next = 0;
};

TEST(GeneratePassword, KeepsOnlyDigitsAndLatinLettersOfEachDrawMod255) {
  // Traced mod 255: 'A' is kept, 128 and 254 fall outside, 255 + 'b' gives 'b', and both 0 and
  // 2^32 - 1 give 0. '7' is kept, the eight neighbours are rejected, and 'z', 'Z', 'a', '0' and
  // 255000 + '9' complete "Ab7zZa09" on the 20th draw.
  TScriptedSource source({
      'A',          // kept
      128,          // negative as a signed byte
      254,          // the largest r mod 255, negative too
      255 + 'b',    // mod 255 gives 'b'
      0,            // not a character
      0xFFFFFFFFu,  // 2^32 - 1 is a multiple of 255
      '7',         '-', ' ', '{', '@',
      '[',         '`', '/', ':',  // neighbours of the accepted ranges
      'z',         'Z', 'a', '0', 255 * 1000 + '9',
      'Q',  // never drawn: the password is complete
  });
  EXPECT_EQ(GeneratePassword(std::ref(source)), "Ab7zZa09");
  // The final draw is never taken, since the password is complete after the 20th.
  EXPECT_EQ(source.used(), 20u);
}

TEST(GeneratePassword, SystemSourceGivesEightPasswordCharacters) {
  const std::string first = GeneratePassword();
  ASSERT_EQ(first.size(), PasswordBytes);
  for (const char c : first) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
  // 62^8 possible passwords: two equal ones mean the source is not random.
  EXPECT_NE(GeneratePassword(), first);
}

TEST(PasswordFromText, TakesExactlyEightCodePageBytes) {
  struct Row {
    const char* text;
    std::optional<TPassword> password;
  };
  const Row rows[] = {
      {"rudobexa", Password("rudobexa")},
      {"пароль12", TPassword{0xEF, 0xE0, 0xF0, 0xEE, 0xEB, 0xFC, '1', '2'}},
      {"rudobex", std::nullopt},
      {"rudobexa1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(PasswordFromText(row.text), row.password);
  }
  EXPECT_EQ(PasswordFromText(DefaultSensorPasswordText), Password("rudobexa"));
}

TEST(PasswordFile, NameIsTheSerialNumberWithSevenDigits) {
  struct Row {
    std::uint32_t serial;
    const char* name;
  };
  // Serials are zero-padded to seven digits; longer ones keep all their digits, up to the full
  // uint32 range.
  const Row rows[] = {
      {12345, "0012345.pass.txt"},          {0, "0000000.pass.txt"},
      {9999999, "9999999.pass.txt"},        {12345678, "12345678.pass.txt"},
      {4294967295u, "4294967295.pass.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.serial);
    EXPECT_EQ(PasswordFileName(row.serial), row.name);
  }
}

TEST(PasswordFile, ContentIsTheEightBytesAndShortFilesGiveNothing) {
  const TPassword password = Password("Ab7zZa09");
  const Bytes content = EncodePasswordFile(password);
  EXPECT_EQ(content, Bytes({'A', 'b', '7', 'z', 'Z', 'a', '0', '9'}));

  struct Row {
    const char* name;
    Bytes content;
    std::optional<TPassword> password;
  };
  // Only the first eight bytes count, so a trailing CR LF is ignored, while any file shorter than
  // eight bytes gives no password.
  const Row rows[] = {
      {"written by us", content, password},
      {"longer file: its first eight bytes",
       {'1', '2', '3', '4', '5', '6', '7', '8', '\r', '\n'},
       Password("12345678")},
      {"five bytes", {'1', '2', '3', '4', '5'}, std::nullopt},
      {"seven bytes", {'1', '2', '3', '4', '5', '6', '7'}, std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DecodePasswordFile(row.content), row.password);
  }
}

TEST(SensorHash, ReplyGivesThirtyTwoUppercaseDigits) {
  std::uint8_t reply[20];
  for (std::size_t i = 0; i < sizeof reply; ++i) reply[i] = static_cast<std::uint8_t>(i);
  const auto hash = ParseHashReply(reply, 16);
  ASSERT_TRUE(hash.has_value());
  // Each of the first 16 bytes becomes two uppercase hex digits, in reply order.
  EXPECT_EQ(HashText(*hash), "000102030405060708090A0B0C0D0E0F");

  // Bytes after the sixteenth are not part of the hash.
  EXPECT_EQ(ParseHashReply(reply, 20), hash);

  TSensorHash high{};
  high.fill(0xAB);
  high[15] = 0xFF;
  EXPECT_EQ(HashText(high), "ABABABABABABABABABABABABABABABFF");
}

TEST(SensorHash, ReplyShorterThanSixteenBytesIsNoHash) {
  const std::uint8_t reply[16] = {};
  // The negative Transact codes, passed in as lengths, also give no hash.
  for (const int length : {15, 1, 0, TransactNoReply, TransactBadFrame, TransactWrongCommand}) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(ParseHashReply(reply, length).has_value());
  }
}

TEST(ResetCode, ParseCases) {
  const TResetCode expected = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  struct Row {
    const char* name;
    std::string text;
    std::optional<TResetCode> code;
  };
  // Exactly 32 hex digits of any case are required, with no prefix, sign or whitespace; the length
  // is counted in bytes, and an embedded zero is still rejected.
  const Row rows[] = {
      {"upper case", "00112233445566778899AABBCCDDEEFF", expected},
      {"lower case", "00112233445566778899aabbccddeeff", expected},
      {"mixed case", "00112233445566778899aAbBcCdDeEfF", expected},
      {"31 digits", "00112233445566778899AABBCCDDEEF", std::nullopt},
      {"33 digits", "00112233445566778899AABBCCDDEEFF0", std::nullopt},
      {"empty", "", std::nullopt},
      {"G at the end", "00112233445566778899AABBCCDDEEFG", std::nullopt},
      {"space inside", "0011223344556677 899AABBCCDDEEFF", std::nullopt},
      {"leading 0x", "0x112233445566778899AABBCCDDEEFF", std::nullopt},
      {"sign", "+0112233445566778899AABBCCDDEEFF", std::nullopt},
      // 30 digits and one two-byte character: 32 bytes, 31 characters.
      {"Cyrillic letter", "00112233445566778899AABBCCDDEEЯ", std::nullopt},
      {"embedded zero",
       std::string("0011223344556677\0"
                   "899AABBCCDDEEFF",
                   32),
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ParseResetCode(row.text), row.code);
  }
}

TEST(ResetCode, RequestCarriesTheSixteenBytesWithoutPassword) {
  const auto code = ParseResetCode("0123456789abcdefFEDCBA9876543210");
  ASSERT_TRUE(code.has_value());
  // Each pair of digits becomes one byte, in order.
  const Bytes data = BuildResetRequest(*code);
  EXPECT_EQ(data,
            Bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}));

  std::uint8_t tx[FrameBufferBytes];
  // CMD_RESET_PASSWORD is 240, outside 242–245, so the password passed in is not sent: 11 + 16 =
  // 27 bytes, with the data starting at byte 10.
  EXPECT_EQ(BuildRequest(tx, LinkSerial, 3, Password("rudobexa"), CMD_RESET_PASSWORD, data, 0), 11 + 16u);
  EXPECT_EQ(Bytes(tx + 10, tx + 26), data);
}

TEST(ResetCode, ReplyStatusDecidesTheOutcome) {
  const std::uint8_t done[] = {StatusDone, 0x01};
  const std::uint8_t refused[] = {0x01};
  struct Row {
    const char* name;
    const std::uint8_t* data;
    int length;
    TResetReply reply;
  };
  // StatusDone as the first data byte means the reset is done, and any other status is a
  // rejection. A zero length or a negative Transact code counts as no reply.
  const Row rows[] = {
      {"status 0x80", done, 2, ResetDone},
      {"other status", refused, 1, ResetRejected},
      {"reply without data", done, 0, ResetNoReply},
      {"no reply", done, TransactNoReply, ResetNoReply},
      {"reply to another command", done, TransactWrongCommand, ResetNoReply},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CheckResetReply(row.data, row.length), row.reply);
  }
}

}  // namespace
