/*
 * Converts sensor passwords, hashes and reset codes between their text, file and wire forms.
 * GeneratePassword draws bytes until eight are letters or digits, and PasswordFromText and the
 * password-file functions yield the fixed-size TPassword that requests carry. ParseHashReply and
 * CheckResetReply read reply data by Transact's length. HashText and ParseResetCode map 16 bytes
 * to and from 32 hexadecimal digits.
 */
#include "PasswordCodec.h"

#include "Cp1251.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

bool IsPasswordCharacter(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string GeneratePassword(const std::function<std::uint32_t()>& draw) {
  std::string password;
  while (password.size() < PasswordBytes) {
    // Taken as a signed byte, 128 to 254 are negative and never a password character.
    const auto candidate = static_cast<std::int8_t>(draw() % 255);
    if (IsPasswordCharacter(candidate)) password.push_back(static_cast<char>(candidate));
  }
  return password;
}

std::string GeneratePassword() {
  std::random_device source;
  return GeneratePassword([&source] { return static_cast<std::uint32_t>(source()); });
}

std::optional<TPassword> PasswordFromText(std::string_view utf8) {
  const std::string bytes = ToCp1251(utf8);
  // The length is checked on the converted bytes, not on the UTF-8 input.
  if (bytes.size() != PasswordBytes) return std::nullopt;
  TPassword password{};
  for (std::size_t i = 0; i < PasswordBytes; ++i) password[i] = static_cast<std::uint8_t>(bytes[i]);
  return password;
}

std::string PasswordFileName(std::uint32_t serialNumber) {
  char name[32];
  // %07lu pads to seven digits; a serial number with eight or more digits is written in full.
  std::snprintf(name, sizeof name, "%07lu.pass.txt", static_cast<unsigned long>(serialNumber));
  return name;
}

std::string PendingPasswordFileName(std::uint32_t serialNumber) { return PasswordFileName(serialNumber) + ".new"; }

std::vector<std::uint8_t> EncodePasswordFile(const TPassword& password) {
  return std::vector<std::uint8_t>(password.begin(), password.end());
}

std::optional<TPassword> DecodePasswordFile(std::span<const std::uint8_t> content) {
  if (content.size() < PasswordBytes) return std::nullopt;
  TPassword password{};
  // Bytes past the eighth are ignored, so a longer file still yields a password.
  std::copy_n(content.begin(), PasswordBytes, password.begin());
  return password;
}

std::optional<TSensorHash> ParseHashReply(const std::uint8_t* data, int length) {
  // A negative length, as Transact's error results are, fails the same check as a short reply.
  if (data == nullptr || length < static_cast<int>(SensorHashBytes)) return std::nullopt;
  TSensorHash hash{};
  std::copy_n(data, SensorHashBytes, hash.begin());
  return hash;
}

std::string HashText(const TSensorHash& hash) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * hash.size());
  for (const std::uint8_t byte : hash) {
    // High nibble first: byte 0x3C gives "3C".
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0F]);
  }
  return text;
}

std::optional<TResetCode> ParseResetCode(std::string_view text) {
  if (text.size() != ResetCodeDigits) return std::nullopt;
  TResetCode code{};
  // Digits pair up in order, text[2i] being the high nibble of byte i: "0a" at the start gives
  // byte 0 = 0x0A. Any non-hex character rejects the whole code.
  for (std::size_t i = 0; i < ResetCodeBytes; ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    code[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return code;
}

std::vector<std::uint8_t> BuildResetRequest(const TResetCode& code) {
  return std::vector<std::uint8_t>(code.begin(), code.end());
}

TResetReply CheckResetReply(const std::uint8_t* data, int length) {
  if (data == nullptr || length < 1) return ResetNoReply;
  // Only the first data byte is judged: StatusDone means carried out, and any other value is a
  // refusal.
  return data[0] == StatusDone ? ResetDone : ResetRejected;
}
