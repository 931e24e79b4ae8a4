#include "TareFile.h"

#include "Cp1251.h"
#include "TTareTable.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

constexpr char32_t ReplacementChar = 0xFFFD;

// Next code point of UTF-8 text; malformed bytes give U+FFFD one byte at a time.
char32_t NextUtf8(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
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
    ++at;
    return ReplacementChar;
  }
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

void AppendUtf16Le(std::string& out, char16_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

std::string Utf8ToUtf16Le(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t at = 0; at < text.size();) {
    const char32_t cp = NextUtf8(text, at);
    if (cp < 0x10000) {
      AppendUtf16Le(out, static_cast<char16_t>(cp));
    } else {
      const char32_t offset = cp - 0x10000;
      AppendUtf16Le(out, static_cast<char16_t>(0xD800 + (offset >> 10)));
      AppendUtf16Le(out, static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    }
  }
  return out;
}

// An odd last byte is dropped; an unpaired surrogate becomes U+FFFD.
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

bool StartsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// Line ends CR LF, LF or CR; a line end at the very end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(std::string_view line, std::size_t& at) {
  while (at < line.size() && IsBlank(line[at])) ++at;
}

// The longest prefix from `at` that reads as a finite decimal number, as scanf's %f takes it (no hexadecimal,
// no infinity, no NaN: a tare volume is neither).
bool ScanVolume(std::string_view line, std::size_t& at, float& volume) {
  std::string number;
  std::size_t i = at;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
    if (line[i] == '-') number += '-';
    ++i;
  }
  std::size_t digits = 0;
  for (; i < line.size() && IsDigit(line[i]); ++i, ++digits) number += line[i];
  if (i < line.size() && line[i] == '.') {
    number += '.';
    ++i;
    for (; i < line.size() && IsDigit(line[i]); ++i, ++digits) number += line[i];
  }
  if (digits == 0) return false;
  if (i < line.size() && (line[i] == 'e' || line[i] == 'E')) {
    std::size_t e = i + 1;
    if (e < line.size() && (line[e] == '+' || line[e] == '-')) ++e;
    if (e < line.size() && IsDigit(line[e])) {
      number += line.substr(i, e - i);
      for (i = e; i < line.size() && IsDigit(line[i]); ++i) number += line[i];
    }
  }
  float value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec != std::errc{} || result.ptr != number.data() + number.size() || !std::isfinite(value)) return false;
  volume = value;
  at = i;
  return true;
}

// scanf's %d: optional sign and at least one digit; a value outside 32 bits does not scan.
bool ScanRaw(std::string_view line, std::size_t& at, std::int32_t& raw) {
  std::size_t i = at;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  const std::size_t first = i;
  while (i < line.size() && IsDigit(line[i])) ++i;
  if (i == first) return false;
  std::string number = negative ? "-" : "";
  number += line.substr(first, i - first);
  std::int32_t value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec != std::errc{} || result.ptr != number.data() + number.size()) return false;
  raw = value;
  at = i;
  return true;
}

bool ScanTareLine(std::string line, TTareFilePoint& point) {
  for (char& c : line)
    if (c == ',') c = '.';
  std::size_t at = 0;
  SkipBlanks(line, at);
  if (!ScanVolume(line, at, point.Volume)) return false;
  SkipBlanks(line, at);  // the tab of "%f\t%d" takes any run of blanks, none included
  return ScanRaw(line, at, point.Raw);
}

bool IsAllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

std::string BuildFile(std::string_view header, const std::vector<TTareFileRow>& rows, bool withFrequency) {
  std::string text(header);
  for (const TTareFileRow& row : rows) {
    if (row.Volume.empty() || row.Raw.empty()) continue;
    text += row.Volume;
    text += '\t';
    text += row.Raw;
    if (withFrequency) {
      text += "\t\t";
      text += row.Frequency;
    }
    text += "\r\n";
  }
  return "\xFF\xFE" + Utf8ToUtf16Le(text);
}

}  // namespace

std::string BuildTareFile(const std::vector<TTareFileRow>& rows) {
  return BuildFile("Литры\tЗначение АЦП\r\n", rows, false);
}

std::string BuildAutoTareFile(const std::vector<TTareFileRow>& rows) {
  return BuildFile("Литры\tЗначение АЦП\tЧастота\r\n", rows, true);
}

std::string DecodeTextFile(std::string_view bytes) {
  if (StartsWith(bytes, "\xFF\xFE")) return Utf16ToUtf8(bytes.substr(2), false);
  if (StartsWith(bytes, "\xFE\xFF")) return Utf16ToUtf8(bytes.substr(2), true);
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  return FromCp1251(bytes);
}

TTareFileLoad ParseTareFile(std::string_view bytes) {
  TTareFileLoad load;
  const std::string text = DecodeTextFile(bytes);
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.size() < 2) {
    load.Result = TareFileTooFewLines;
    return load;
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    TTareFilePoint point;
    if (!ScanTareLine(std::string(lines[i]), point)) continue;
    if (load.Points.size() == MaxTarePoints) {
      load.Result = TareFileTooManyPoints;
      load.Points.clear();
      return load;
    }
    load.Points.push_back(point);
  }
  return load;
}

std::optional<std::string> BuildTareFileName(std::string_view serialText, std::string_view addressText,
                                             const std::tm& localTime) {
  if (!IsAllDigits(serialText) || !IsAllDigits(addressText)) return std::nullopt;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "_%02d.%02d.%02d_%02d.%02d.%02d.txt", localTime.tm_mday, localTime.tm_mon + 1,
                (localTime.tm_year + 1900) % 100, localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
  std::string name = "PEMU-";
  name += serialText;
  name += '(';
  name += addressText;
  name += ')';
  name += stamp;
  return name;
}

TTareFileResult SaveTareFile(const std::filesystem::path& file, std::string_view bytes) {
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  if (error) return TareFileWriteError;

  std::filesystem::path partial = file;
  partial += ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) {
      std::filesystem::remove(partial, error);
      return TareFileWriteError;
    }
  }
  std::filesystem::rename(partial, file, error);
  if (error) {
    std::filesystem::remove(partial, error);
    return TareFileWriteError;
  }
  return TareFileOk;
}

TTareFileLoad LoadTareFile(const std::filesystem::path& file) {
  TTareFileLoad load;
  std::error_code error;
  std::ifstream in;
  if (std::filesystem::is_regular_file(file, error)) in.open(file, std::ios::binary);
  if (!in.is_open()) {
    load.Result = TareFileReadError;
    return load;
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    load.Result = TareFileReadError;
    return load;
  }
  return ParseTareFile(bytes);
}
