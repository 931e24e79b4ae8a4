/*
 * Builds the UTF-16 lines of the update log: FormatLogLine prefixes a message with its widened
 * time stamp, Utf8ToUtf16 turns native UTF-8 into UTF-16, and EncodeUtf16Le flattens the result
 * into bytes for the file.
 */
#include "UpdateLog.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr char16_t ReplacementChar = u'\xFFFD';

// Number of continuation bytes after a lead byte, or -1 for a byte that cannot start a sequence.
int ContinuationCount(unsigned char lead) {
  // Lead bytes C0, C1 and F5 to FF, and every continuation byte, fall through to -1.
  if (lead < 0x80) return 0;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

}  // namespace

std::u16string FormatLogLine(const TLogStamp& stamp, std::u16string_view message) {
  char prefix[64];
  const int length =
      std::snprintf(prefix, sizeof prefix, "[%02d.%02d.%04d %02d:%02d:%02d.%03d]\t", stamp.day, stamp.month,
                    stamp.year, stamp.hour, stamp.minute, stamp.second, stamp.millisecond);
  std::u16string line;
  // snprintf returns the untruncated length, so the loop also stops at the buffer's last written
  // byte; a negative result adds nothing.
  for (int i = 0; i < length && i < static_cast<int>(sizeof prefix) - 1; ++i)
    line.push_back(static_cast<char16_t>(static_cast<unsigned char>(prefix[i])));
  line.append(message);
  line.append(u"\r\n");
  return line;
}

std::string EncodeUtf16Le(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    // Low byte first, e.g. U+00E9 gives E9 00.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string text;
  // The result never has more units than the input has bytes.
  text.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int count = ContinuationCount(lead);
    // A sequence that would run past the end is also rejected, one byte at a time.
    if (count < 0 || i + static_cast<std::size_t>(count) >= utf8.size()) {
      text.push_back(ReplacementChar);
      ++i;
      continue;
    }
    // The lead keeps 5, 4 or 3 payload bits for 1, 2 or 3 continuations.
    std::uint32_t code = count == 0 ? lead : lead & (0x3Fu >> count);
    bool valid = true;
    for (int k = 1; k <= count; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    const bool overlong = (count == 2 && code < 0x800) || (count == 3 && code < 0x10000);
    if (!valid || overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
      text.push_back(ReplacementChar);
      // Only the lead is skipped, so each following continuation byte becomes its own U+FFFD.
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      // For example, U+1F600 leaves 0xF600, giving D83D and then DE00.
      text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(code));
    }
    i += static_cast<std::size_t>(count) + 1;
  }
  return text;
}
