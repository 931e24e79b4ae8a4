#pragma once
// UTF-8 and UTF-16 conversions for texts that leave or enter the program as bytes (sensor texts, tare files).

#include <cstddef>
#include <string>
#include <string_view>

constexpr char32_t ReplacementChar = 0xFFFD;

// Next code point of UTF-8 text at `at`, which moves past it; malformed bytes give U+FFFD one byte at a time.
char32_t NextUtf8(std::string_view text, std::size_t& at);
void AppendUtf8(std::string& out, char32_t cp);
// UTF-16 LE bytes without a byte-order mark.
std::string Utf8ToUtf16Le(std::string_view text);
// An odd last byte is dropped; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);
