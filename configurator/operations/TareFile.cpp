/*
 * Turns tare grid rows into tare file bytes and turns tare file bytes back into points. Building
 * joins a header line and one tab-separated CR LF line per filled row, converts the UTF-8 text to
 * UTF-16 LE and puts the byte-order mark in front. Parsing decodes the bytes to UTF-8 by their
 * byte-order mark and splits them into lines. It then skips the header and scans each other line
 * on a comma-to-dot copy with hand-written scanners that follow scanf's %f and %d, so the process
 * locale plays no part. SaveTareFile and LoadTareFile add folder creation, the atomic replace and
 * a whole-file binary read.
 */
#include "TareFile.h"

#include "AtomicFile.h"
#include "Cp1251.h"
#include "TTareTable.h"
#include "TextScan.h"
#include "Unicode.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// A prefix longer than the bytes makes substr return fewer bytes, which then compare unequal, so
// short input is never read past its end.
bool StartsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// Line ends CR LF, LF or CR; a line end at the very end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // A CR directly followed by LF is one line end; stepping i onto the LF keeps it from closing a
    // second, empty line. Example: "a\r\nb" gives "a" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last line end is the final line. After a trailing line end, start equals the
  // size and nothing is added, so "a\n" gives one line and empty text gives none.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

void SkipBlanks(std::string_view line, std::size_t& at) {
  while (at < line.size() && IsBlank(line[at])) ++at;
}

// The longest prefix from `at` that reads as a finite decimal number, as scanf's %f takes it (no hexadecimal,
// no infinity, no NaN: a tare volume is neither).
bool ScanVolume(std::string_view line, std::size_t& at, float& volume) {
  std::string number;
  std::size_t i = at;
  // The sign is consumed even if no digits follow. Only a minus is copied, because from_chars does
  // not accept a leading plus.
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
  // digits counts both sides of the point, so ".5" and "5." scan but a lone "." or sign does not;
  // on failure `at` and the volume stay untouched.
  if (digits == 0) return false;
  if (i < line.size() && (line[i] == 'e' || line[i] == 'E')) {
    std::size_t e = i + 1;
    if (e < line.size() && (line[e] == '+' || line[e] == '-')) ++e;
    // An exponent counts only when a digit follows its optional sign; otherwise the number ends
    // before the 'e', so "1e" scans as 1 with `at` on the 'e'.
    if (e < line.size() && IsDigit(line[e])) {
      number += line.substr(i, e - i);
      for (i = e; i < line.size() && IsDigit(line[i]); ++i) number += line[i];
    }
  }
  float value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  // A value out of float range fails with result_out_of_range, and an infinite result fails the
  // isfinite test; either way neither output changes.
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
  // from_chars on the signed copy decides the 32-bit range: "2147483648" fails, while
  // "-2147483648" scans.
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec != std::errc{} || result.ptr != number.data() + number.size()) return false;
  raw = value;
  at = i;
  return true;
}

// The line is taken by copy because the comma-to-dot replacement edits it; "1,5\t20" scans as
// volume 1.5 and raw 20.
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
  // Empty text is refused, so an empty serial or address gives no file name.
  if (text.empty()) return false;
  for (const char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

// The header must bring its own CR LF. Each kept row becomes volume, tab and raw, plus two tabs
// and the frequency in the automatic-taring layout, and then CR LF.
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
  // The whole text, header included, goes to UTF-16 LE behind the FF FE mark, which DecodeTextFile
  // recognises on load.
  return "\xFF\xFE" + Utf8ToUtf16Le(text);
}

}  // namespace

std::string BuildTareFile(const std::vector<TTareFileRow>& rows) {
  return BuildFile("Литры\tЗначение АЦП\r\n", rows, false);
}

std::string BuildAutoTareFile(const std::vector<TTareFileRow>& rows) {
  return BuildFile("Литры\tЗначение АЦП\tЧастота\r\n", rows, true);
}

// The marks are checked in turn and the mark itself is dropped from the result; bytes with no mark
// are read as Windows-1251.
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
  // A file needs its header line and at least one more. The header is never scanned, whatever it
  // holds.
  if (lines.size() < 2) {
    load.Result = TareFileTooFewLines;
    return load;
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    TTareFilePoint point;
    // A line that does not scan is skipped rather than failing the load, so blank lines pass.
    if (!ScanTareLine(std::string(lines[i]), point)) continue;
    // The check comes before the push, so exactly MaxTarePoints points load. One more accepted
    // line clears them all and reports the overflow; skipped lines never count.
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
  // tm_mon counts from 0 and tm_year from 1900, so both are shifted, and only the year's last two
  // digits are kept.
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
  // A bare file name has no parent and creates nothing. A failure to create the folder stops the
  // save before any write.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  if (error) return TareFileWriteError;

  // WriteFileAtomic returns an error code, and a set code means the write failed.
  return WriteFileAtomic(file, bytes, TFileAccess::Default) ? TareFileWriteError : TareFileOk;
}

TTareFileLoad LoadTareFile(const std::filesystem::path& file) {
  TTareFileLoad load;
  std::error_code error;
  std::ifstream in;
  // The error_code overload keeps is_regular_file from throwing. A missing path or a folder leaves
  // the stream unopened, which is reported as a read error.
  if (std::filesystem::is_regular_file(file, error)) in.open(file, std::ios::binary);
  if (!in.is_open()) {
    load.Result = TareFileReadError;
    return load;
  }
  // The whole file is read in binary, so no newline translation touches UTF-16 bytes before they
  // are decoded.
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Reaching the end sets only eof and fail, which is expected here; bad() marks a real stream
  // failure during the read.
  if (in.bad()) {
    load.Result = TareFileReadError;
    return load;
  }
  return ParseTareFile(bytes);
}
