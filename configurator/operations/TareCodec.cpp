/*
 * Encodes and decodes the tare read and write exchanges with the sensor, and turns grid cell texts
 * into a validated table. Replies are checked by length and status byte before any field is read.
 * Writes are cut into batches sized for the link, and BuildTareTable parses each row's volume and
 * raw text with the parsers here. Volumes travel as hundredths of a litre and are formatted and
 * parsed independently of the locale.
 */
#include "TareCodec.h"

#include "ByteOrder.h"
#include "FrameCodec.h"
#include "TextScan.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::uint8_t> BuildReadTareCountRequest() { return {0}; }

std::vector<std::uint8_t> BuildReadTarePointsRequest(std::uint32_t firstIndex) {
  std::vector<std::uint8_t> data = {1};
  AppendU32(data, firstIndex);
  return data;
}

TTareReplyResult ParseReadTareCountReply(const std::uint8_t* data, std::size_t length, std::uint32_t& count) {
  if (length < 1) return TareReplyShort;
  // The status is read before the length check on the fields, so a rejection is reported even for
  // a one-byte reply.
  if (data[0] != StatusDone) return TareReplyRejected;
  if (length < 6) return TareReplyShort;
  count = GetU32(data + 2);
  return TareReplyOk;
}

TTareReplyResult ParseReadTarePointsReply(const std::uint8_t* data, std::size_t length,
                                          std::vector<TTarePoint>& points) {
  if (length < 1) return TareReplyShort;
  if (data[0] != StatusDone) return TareReplyRejected;
  // Example: length 20 gives 19 / 8 = 2 points, and the remaining 3 bytes are ignored.
  const std::size_t pointCount = (length - 1) / TareReadPointBytes;
  if (pointCount == 0) return TareReplyNoPoints;
  // Decoded into a local vector first, so a failure leaves the caller's points untouched.
  std::vector<TTarePoint> decoded(pointCount);
  for (std::size_t i = 0; i < pointCount; ++i) {
    const std::uint8_t* at = data + 1 + i * TareReadPointBytes;
    decoded[i].VolumeHundredths = GetU32(at);
    decoded[i].Raw = static_cast<std::int32_t>(GetU32(at + 4));
  }
  points = std::move(decoded);
  return TareReplyOk;
}

std::size_t TareBatchPoints(int linkKind) { return linkKind == LinkBle ? TareBatchPointsBle : TareBatchPointsSerial; }

std::vector<TTareBatch> BuildWriteTareBatches(const TTareTable& table, int linkKind) {
  std::vector<TTareBatch> batches;
  if (!table.IsValid()) return batches;
  const std::size_t batchPoints = TareBatchPoints(linkKind);
  for (std::size_t index = 0; index < table.Count(); ++index) {
    // Example: 40 points make batches of 30 and 10 on a serial link, or six batches of 6 and one
    // of 4 over BLE.
    if (batches.empty() || batches.back().PointCount == batchPoints) batches.emplace_back();
    TTareBatch& batch = batches.back();
    // The index fits in one byte because a valid table has at most 100 points. A negative volume
    // or raw value is sent as its two's-complement bits.
    batch.Data.push_back(static_cast<std::uint8_t>(index));
    AppendU32(batch.Data, static_cast<std::uint32_t>(table.VolumeHundredths(index)));
    AppendU32(batch.Data, static_cast<std::uint32_t>(table.Raw(index)));
    ++batch.PointCount;
  }
  return batches;
}

TTareReplyResult ParseWriteTareReply(const std::uint8_t* data, std::size_t length, std::size_t batchPoints) {
  if (length < 1) return TareReplyShort;
  if (data[0] != StatusDone) return TareReplyRejected;
  if (length < 5) return TareReplyShort;
  return GetU32(data + 1) == batchPoints ? TareReplyOk : TareReplyCountMismatch;
}

// Divided in double precision and only then narrowed to float.
float TareVolumeFromWire(std::uint32_t hundredths) { return static_cast<float>(hundredths / 100.0); }

std::optional<std::int32_t> TareVolumeToWire(float litres) {
  const double hundredths = std::trunc(static_cast<double>(litres) * 100.0);
  if (!std::isfinite(hundredths) || hundredths < std::numeric_limits<std::int32_t>::min() ||
      hundredths > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(hundredths);
}

std::string FormatTareVolume(float litres, char decimalSeparator) {
  char text[64];
  // to_chars ignores the locale, so the separator is always '.' until it is replaced below; 64
  // bytes leave room for any float in general format.
  const auto result = std::to_chars(text, text + sizeof text, litres, std::chars_format::general, 7);
  std::string out(text, result.ptr);
  for (char& c : out)
    if (c == '.') c = decimalSeparator;
  return out;
}

bool ParseTareVolumeText(std::string_view text, char decimalSeparator, float& litres) {
  text = Trim(text);
  // Normalised to what from_chars reads: no '+', a '.' separator.
  std::string number;
  std::size_t i = 0;
  // Example with ',' as the separator: "  -12,5 " becomes "-12.5". A '.' stops the digit loop, so
  // the check on trailing text rejects "12.5".
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  std::size_t mantissaDigits = 0;
  bool separatorSeen = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      ++mantissaDigits;
      number += c;
    } else if (c == decimalSeparator && !separatorSeen) {
      separatorSeen = true;
      number += '.';
    } else {
      break;
    }
  }
  // A sign, a separator or an exponent alone is rejected; at least one mantissa digit is needed.
  if (mantissaDigits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    number += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    std::size_t exponentDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits) number += text[i];
    if (exponentDigits == 0) return false;
  }
  if (i != text.size()) return false;

  float value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  // An out-of-range exponent shows up as an error from from_chars or a value that is not finite,
  // and both are refused.
  if (result.ec != std::errc{} || result.ptr != number.data() + number.size() || !std::isfinite(value)) return false;
  litres = value;
  return true;
}

bool ParseTareRawText(std::string_view text, std::int32_t& raw) {
  text = Trim(text);
  // from_chars for integers does not accept '+', so it is removed here. A digit must follow, which
  // rejects "+" alone and "+-5".
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || !IsDigit(text.front())) return false;
  }
  std::int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return false;
  raw = value;
  return true;
}

TTareCheck BuildTareTable(const std::vector<TTareCells>& rows, char decimalSeparator) {
  TTareCheck check;
  if (rows.empty() || rows.size() > MaxTarePoints) {
    check.Result = TareCheckBadCount;
    return check;
  }
  auto table = std::make_unique<TTareTable>(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    float litres = 0;
    std::optional<std::int32_t> hundredths;
    // Both a volume that does not parse and one that does not fit 32-bit hundredths report
    // TareCheckBadVolume.
    if (ParseTareVolumeText(rows[i].Volume, decimalSeparator, litres)) hundredths = TareVolumeToWire(litres);
    if (!hundredths) {
      check.Result = TareCheckBadVolume;
      check.Row = i + 1;
      return check;
    }
    std::int32_t raw = 0;
    if (!ParseTareRawText(rows[i].Raw, raw)) {
      check.Result = TareCheckBadRaw;
      check.Row = i + 1;
      return check;
    }
    // i is always below the table's count, so SetPoint cannot fail here.
    table->SetPoint(i, *hundredths, raw);
  }
  check.Table = std::move(table);
  return check;
}
