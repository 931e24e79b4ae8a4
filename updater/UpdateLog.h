#pragma once
// Lines of "UpdateLog.log": UTF-16 little-endian text, one stamped line per message.

#include <string>
#include <string_view>

struct TLogStamp {
  int day;
  int month;
  int year;
  int hour;  // 0..23
  int minute;
  int second;
  int millisecond;
};

inline constexpr std::string_view Utf16LeBom = "\xFF\xFE";

// "[dd.mm.yyyy hh:mm:ss.zzz]", a TAB, the message, CR LF.
std::u16string FormatLogLine(const TLogStamp& stamp, std::u16string_view message);

std::string EncodeUtf16Le(std::u16string_view text);

// Malformed bytes become U+FFFD, so a path with stray bytes still gets its log line.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Paths and arguments in their native form: UTF-8 bytes on Linux, UTF-16 already on Windows.
template <class Char>
std::u16string NativeToUtf16(std::basic_string_view<Char> text) {
  static_assert(sizeof(Char) == 1 || sizeof(Char) == 2, "native text is UTF-8 or UTF-16");
  if constexpr (sizeof(Char) == 1) {
    return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  } else {
    std::u16string wide;
    wide.reserve(text.size());
    for (const Char unit : text) wide.push_back(static_cast<char16_t>(unit));
    return wide;
  }
}
