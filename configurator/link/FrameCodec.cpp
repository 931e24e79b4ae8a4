/*
 * Builds and checks the frames of the sensor protocol in its serial and BLE layouts. BuildRequest
 * writes a header, an optional password and the data, then closes the frame with Crc8 over every
 * earlier byte. CheckReply verifies the same checksum on a reply, reads the answered command and
 * moves the data to the buffer's start. Both CRCs use byte tables computed at compile time, and
 * FrameTimestamp supplies the request's 32-bit time field.
 */
#include "FrameCodec.h"

#include "ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// CRC-8/MAXIM-DOW: reflected polynomial 0x8C (x^8 + x^5 + x^4 + 1), register starts at 0, no final XOR.
constexpr std::array<std::uint8_t, 256> MakeCrc8Table() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8C : crc >> 1;
    table[i] = static_cast<std::uint8_t>(crc);
  }
  return table;
}

// Reflected CRC-32 table on 0xEDB88320; Crc32Update applies no initial value or final XOR, so the
// caller chooses both and can feed data in pieces.
constexpr std::array<std::uint32_t, 256> MakeCrc32Table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    table[i] = crc;
  }
  return table;
}

constexpr auto Crc8Table = MakeCrc8Table();
constexpr auto Crc32Table = MakeCrc32Table();

}  // namespace

std::uint8_t Crc8(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < count; ++i) crc = Crc8Table[crc ^ bytes[i]];
  return crc;
}

std::uint32_t Crc32Update(std::uint32_t reg, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) reg = (reg >> 8) ^ Crc32Table[(reg ^ bytes[i]) & 0xFF];
  return reg;
}

std::uint32_t FrameTimestamp(std::time_t now) {
  std::tm epoch{};
  epoch.tm_year = 2014 - 1900;
  epoch.tm_mon = 0;
  epoch.tm_mday = 1;
  epoch.tm_isdst = -1;
  // mktime reads the fields as local time and settles daylight saving itself (tm_isdst -1), so the
  // epoch follows the machine's time zone.
  const std::time_t start = std::mktime(&epoch);
  const long long diff = static_cast<long long>(now) - static_cast<long long>(start);
  // The difference is taken as an absolute value and truncated to 32 bits, so a clock set before
  // the epoch still gives a positive count.
  return static_cast<std::uint32_t>(diff < 0 ? -diff : diff);
}

std::uint32_t FrameTimestampNow() { return FrameTimestamp(std::time(nullptr)); }

std::size_t BuildRequest(std::span<std::uint8_t> tx, int linkKind, std::uint8_t address, const TPassword& password,
                         std::uint8_t command, std::span<const std::uint8_t> data, std::uint32_t timestamp) {
  const std::size_t passwordBytes = CommandCarriesPassword(command) ? PasswordBytes : 0;
  const std::size_t overhead = linkKind == LinkBle ? BleRequestOverhead : SerialRequestOverhead;
  // The length counts the whole frame, CRC byte included: a serial command 244 with 4 data bytes
  // is 11 + 8 + 4 = 23 bytes, CRC at index 22.
  const std::size_t length = overhead + passwordBytes + data.size();
  // Beyond 0xFFFF the length would not fit its 16-bit field.
  if (length > tx.size() || length > 0xFFFF) return 0;

  std::uint8_t* at = tx.data();
  if (linkKind == LinkBle) {
    PutU16(at, static_cast<std::uint16_t>(length));
    PutU32(at + 2, timestamp);
    at[6] = RequestType;
    at[7] = command;
    at += 8;
  } else {
    at[0] = RequestStart;
    at[1] = address;
    at[2] = RequestType;
    PutU16(at + 3, static_cast<std::uint16_t>(length));
    PutU32(at + 5, timestamp);
    at[9] = command;
    at += 10;
  }
  if (passwordBytes) at = std::copy(password.begin(), password.end(), at);
  if (!data.empty()) std::memcpy(at, data.data(), data.size());
  // The CRC covers every byte before it, header included, and fills the frame's last byte.
  tx[length - 1] = Crc8(tx.data(), length - 1);
  return length;
}

int CheckReply(int linkKind, std::span<std::uint8_t> received, std::uint8_t currentAddress, std::uint8_t altAddress,
               std::uint8_t& command) {
  const std::uint8_t* rx = received.data();
  const std::size_t count = received.size();
  std::size_t length = 0;
  std::size_t dataOffset = 0;
  if (linkKind == LinkBle) {
    if (count < BleReplyOverhead) return TransactBadFrame;
    if (rx[2] != ReplyType) return TransactBadFrame;
    length = GetU16(rx);
    if (length < BleReplyOverhead) return TransactBadFrame;
    dataOffset = 4;
  } else {
    if (count < 6) return TransactBadFrame;
    if (rx[0] != ReplyStart || (rx[1] != currentAddress && rx[1] != altAddress) || rx[2] != ReplyType)
      return TransactNoReply;
    length = GetU16(rx + 3);
    if (length < SerialReplyOverhead) return TransactBadFrame;
    dataOffset = 7;
  }
  // The announced length must lie within the bytes received, so the CRC index below stays inside
  // the buffer.
  if (length > count) return TransactBadFrame;
  if (Crc8(rx, length - 1) != rx[length - 1]) return TransactBadFrame;
  // The command byte sits just before the data: index 3 for BLE, 6 for serial.
  command = rx[dataOffset - 1];
  // The minimum lengths checked above keep this from going negative; a serial reply of length 10
  // carries 10 - 7 - 1 = 2 data bytes.
  const std::size_t dataLength = length - dataOffset - 1;
  // memmove, because source and destination overlap in the same buffer.
  if (dataLength > 0) std::memmove(received.data(), rx + dataOffset, dataLength);
  return static_cast<int>(dataLength);
}
