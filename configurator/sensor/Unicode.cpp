/*
 * Converts between UTF-8 and UTF-16 bytes by way of code points. NextUtf8 decodes one UTF-8
 * sequence and AppendUtf8 encodes one, and the two UTF-16 converters walk their input unit by
 * unit, splitting or joining surrogate pairs. Malformed input never stops a conversion; it turns
 * into U+FFFD.
 */
#include "Unicode.h"

char32_t NextUtf8(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The lead byte is read without a bounds check, so the caller keeps `at` below text.size().
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    // A stray continuation byte (10xxxxxx) or a lead of 0xF8 to 0xFF lands here, and only that one
    // byte is consumed.
    ++at;
    return ReplacementChar;
  }
  // Example: a lone 0xC3 as the last byte gives at 0, extra 1 and size 1; since 1 >= 1 it is
  // replaced.
  if (at + extra >= text.size()) {
    ++at;
    return ReplacementChar;
  }
  for (std::size_t i = 1; i <= extra; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return ReplacementChar;
    }
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past U+10FFFF, and
  // surrogate halves.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++at;
    return ReplacementChar;
  }
  at += extra + 1;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

void AppendUtf16Le(std::string& out, char16_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

}  // namespace

std::string Utf8ToUtf16Le(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t at = 0; at < text.size();) {
    const char32_t cp = NextUtf8(text, at);
    if (cp < 0x10000) {
      AppendUtf16Le(out, static_cast<char16_t>(cp));
    } else {
      // Example: U+1F600 gives offset 0xF600, a high unit of 0xD800 + 0x3D = 0xD83D and a low unit
      // of 0xDC00 + 0x200 = 0xDE00.
      const char32_t offset = cp - 0x10000;
      AppendUtf16Le(out, static_cast<char16_t>(0xD800 + (offset >> 10)));
      AppendUtf16Le(out, static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t i) -> char16_t {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    return static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  };
  std::string out;
  out.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    // A high surrogate joins the next unit only when that unit is a low surrogate, and the pair
    // then consumes two units.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, ReplacementChar);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}
