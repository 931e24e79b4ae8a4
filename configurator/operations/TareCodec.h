#pragma once
// Tare table on the wire: the read (248) and write (243) requests and replies, the write batches, and the
// conversions between the grid's litres and the sensor's hundredths of a litre.
// Qt-free: the simulator, the fuzzers and the command-line tool link this too.

#include "TTareTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int TareReadTimeoutMs = 1000;
constexpr int TareWriteTimeoutMs = 9000;  // the sensor stores a whole batch before it answers

// Points per 243 request: the BLE adapter carries shorter frames than a serial line.
constexpr std::size_t TareBatchPointsSerial = 30;
constexpr std::size_t TareBatchPointsBle = 6;

constexpr std::size_t TareWriteRecordBytes = 9;  // index byte, volume x 100, raw value
constexpr std::size_t TareReadPointBytes = 8;    // volume x 100, raw value

// A sensor reporting fewer points than this, or more than MaxTarePoints, has no usable table.
constexpr std::uint32_t MinReadTarePoints = 2;
constexpr bool TareCountIsUsable(std::uint32_t count) { return count >= MinReadTarePoints && count <= MaxTarePoints; }

enum TTareReplyResult {
  TareReplyOk,
  TareReplyRejected,       // status byte other than 0x80
  TareReplyShort,          // the reply ends before the fields its status promises
  TareReplyNoPoints,       // a points reply with nothing after the status: the read cannot advance
  TareReplyCountMismatch,  // the sensor accepted another number of points than the batch carried
};

struct TTarePoint {
  std::uint32_t VolumeHundredths = 0;  // unsigned on the read, as the sensor sends it
  std::int32_t Raw = 0;
};

// 248 request data: {0} asks for the point count, {1, first index} for the points from that index on.
std::vector<std::uint8_t> BuildReadTareCountRequest();
std::vector<std::uint8_t> BuildReadTarePointsRequest(std::uint32_t firstIndex);

// The count stands in reply bytes 2 to 5 (byte 1 is not used). `count` changes only on TareReplyOk.
TTareReplyResult ParseReadTareCountReply(const std::uint8_t* data, std::size_t length, std::uint32_t& count);

// As many whole 8-byte points as follow the status byte; a partial point at the end is ignored.
// On TareReplyOk `points` holds exactly the reply's points; on any other result it is left as it was.
TTareReplyResult ParseReadTarePointsReply(const std::uint8_t* data, std::size_t length,
                                          std::vector<TTarePoint>& points);

// One 243 request: the data bytes and how many points they carry (the count the sensor must confirm).
struct TTareBatch {
  std::vector<std::uint8_t> Data;
  std::size_t PointCount = 0;
};

std::size_t TareBatchPoints(int linkKind);

// The table's points in order, cut into batches of TareBatchPoints; none for a table that is not IsValid.
std::vector<TTareBatch> BuildWriteTareBatches(const TTareTable& table, int linkKind);

// Accepted only with status 0x80 and an accepted count (bytes 1 to 4) equal to `batchPoints`.
TTareReplyResult ParseWriteTareReply(const std::uint8_t* data, std::size_t length, std::size_t batchPoints);

// Litres from the sensor's hundredths, in single precision as the grid shows them.
float TareVolumeFromWire(std::uint32_t hundredths);

// Hundredths for the sensor: litres x 100 truncated toward zero, with the product taken in double precision so
// 0.29 (single 0.2899999...) gives 28 and -0.295 gives -29. Empty when the result is not finite or does not fit
// a signed 32-bit number.
std::optional<std::int32_t> TareVolumeToWire(float litres);

// General format with 7 significant digits (12.5 -> "12.5", 40 -> "40"), whatever the process locale.
std::string FormatTareVolume(float litres, char decimalSeparator = '.');

// A whole cell text as a decimal number written with `decimalSeparator` (surrounding blanks allowed, exponent
// allowed, the other separator not). `litres` changes only on success.
bool ParseTareVolumeText(std::string_view text, char decimalSeparator, float& litres);
// A whole cell text as a signed 32-bit decimal integer (surrounding blanks allowed).
bool ParseTareRawText(std::string_view text, std::int32_t& raw);

// The write check over the grid's data rows, top-down, stopping at the first bad row.
struct TTareCells {
  std::string Volume;
  std::string Raw;
};

enum TTareCheckResult {
  TareCheckOk,
  TareCheckBadVolume,  // "Некорректное значение единиц измерений в строке " + Row
  TareCheckBadRaw,    // "Некорректное значение АЦП в строке " + Row
  TareCheckBadCount,  // no row, or more than MaxTarePoints
};

struct TTareCheck {
  TTareCheckResult Result = TareCheckOk;
  std::size_t Row = 0;                // 1-based data row of the first bad cell
  std::unique_ptr<TTareTable> Table;  // only on TareCheckOk; ownership goes with the write message
};

TTareCheck BuildTareTable(const std::vector<TTareCells>& rows, char decimalSeparator);
