#pragma once
// Tare table text files: "Литры\tЗначение АЦП" and one "volume\traw" line per point, saved as UTF-16 LE with a
// byte-order mark; the automatic-taring file adds a frequency column. Loading takes any of the encodings such
// files come in and either decimal separator, whatever the process locale.
// Qt-free: the fuzzers and the command-line tool link this too.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum TTareFileResult {
  TareFileOk,
  TareFileTooFewLines,    // fewer than two lines: the grid keeps what it shows
  TareFileTooManyPoints,  // more accepted lines than a sensor's table holds: the grid keeps what it shows
  TareFileReadError,
  TareFileWriteError,
};

// Grid cell texts (UTF-8), written unchanged. Frequency is used by the automatic-taring file only.
struct TTareFileRow {
  std::string Volume;
  std::string Raw;
  std::string Frequency;
};

struct TTareFilePoint {
  float Volume = 0;  // litres
  std::int32_t Raw = 0;
};

struct TTareFileLoad {
  TTareFileResult Result = TareFileOk;
  std::vector<TTareFilePoint> Points;  // only on TareFileOk; may be empty (no line gave both values)
};

// File bytes; rows with an empty volume or raw cell are left out.
std::string BuildTareFile(const std::vector<TTareFileRow>& rows);
std::string BuildAutoTareFile(const std::vector<TTareFileRow>& rows);

// Text by its byte-order mark (UTF-16 LE, UTF-16 BE, UTF-8), Windows-1251 without one; returned as UTF-8.
std::string DecodeTextFile(std::string_view bytes);

// Every line after the first that scans as a number, blanks and an integer ("%f\t%d", "," read as ".");
// other lines are skipped, and anything after the integer (the frequency column) is ignored.
TTareFileLoad ParseTareFile(std::string_view bytes);

// "PEMU-<serial>(<address>)_dd.mm.yy_hh.mm.ss.txt". Empty when the serial or the address is not all digits
// (placeholder text while no sensor is connected, or anything that would reach outside the tare folder).
std::optional<std::string> BuildTareFileName(std::string_view serialText, std::string_view addressText,
                                             const std::tm& localTime);

// Creates the file's folder when missing and replaces the file only once all bytes are on the disk, so a failed
// save leaves the old file as it was.
TTareFileResult SaveTareFile(const std::filesystem::path& file, std::string_view bytes);
TTareFileLoad LoadTareFile(const std::filesystem::path& file);
