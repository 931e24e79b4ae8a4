#pragma once
// Request and reply frames of the sensor protocol, their checksums and the command codes.
// Qt-free: the simulator, the fuzzers and the command-line tool link this too.

#include "SensorPassword.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>

// Which layout a link speaks; fixed for the life of a contact thread.
enum TLinkKind : int { LinkSerial = 0, LinkBle = 1 };

// Both frame buffers of the contact thread hold this many bytes.
constexpr std::size_t FrameBufferBytes = 4096;

// Results of Transact below zero; zero or more is the reply's data length.
constexpr int TransactNoReply = -1;       // nothing usable, or not a reply header for this sensor
constexpr int TransactBadFrame = -2;      // a reply that fails the frame check
constexpr int TransactWrongCommand = -3;  // a valid reply to another command

enum TCommandCode : std::uint8_t {
  CMD_FW_HEADER = 2,
  CMD_FW_BLOCK = 6,
  CMD_AUTOTARE_POINT = 239,
  CMD_RESET_PASSWORD = 240,
  CMD_READ_HASH = 241,
  CMD_CLEAR_LOG = 242,
  CMD_WRITE_TARE = 243,
  CMD_WRITE_PARAMS = 244,
  CMD_READ_PARAMS_PW = 245,
  CMD_READ_TARE = 248,
  CMD_READ_LOG = 250,
  CMD_READ_PARAMS = 251,
  CMD_SEARCH = 253,
  CMD_FW_FINISH = 254,
};

constexpr std::uint8_t RequestStart = 0x31;  // "1"
constexpr std::uint8_t ReplyStart = 0x3E;    // ">"
constexpr std::uint8_t RequestType = 0x82;
constexpr std::uint8_t RemoteRequestType = 0x83;
constexpr std::uint8_t ReplyType = 0x92;
constexpr std::uint8_t BroadcastAddress = 255;
constexpr std::uint8_t StatusDone = 0x80;  // first reply byte of a command that was carried out


// Fixed parts of each layout: header and CRC, without password and data.
constexpr std::size_t SerialRequestOverhead = 11;
constexpr std::size_t BleRequestOverhead = 9;
constexpr std::size_t SerialReplyOverhead = 8;
constexpr std::size_t BleReplyOverhead = 5;

std::uint8_t Crc8(const std::uint8_t* bytes, std::size_t count);
std::uint32_t Crc32Update(std::uint32_t reg, const std::uint8_t* bytes, std::size_t count);

// Only the password-protected commands 242 to 245 carry the 8-byte password field.
constexpr bool CommandCarriesPassword(std::uint8_t command) {
  return command >= CMD_CLEAR_LOG && command <= CMD_READ_PARAMS_PW;
}

// Seconds between 2014-01-01 00:00:00 local time and `now` (absolute, low 32 bits).
std::uint32_t FrameTimestamp(std::time_t now);
std::uint32_t FrameTimestampNow();

// Writes a request in the layout of `linkKind` into `tx` and returns its length; 0 when it does not fit.
std::size_t BuildRequest(std::span<std::uint8_t> tx, int linkKind, std::uint8_t address, const TPassword& password,
                         std::uint8_t command, std::span<const std::uint8_t> data, std::uint32_t timestamp);

// Checks a received reply in the layout of `linkKind`. On success returns the data length (0 or more), sets
// `command` to the answered command and moves the data part to the start of `received`. Otherwise returns
// TransactNoReply (serial header not for this sensor) or TransactBadFrame. Bytes past the announced length are
// ignored; a length field is never trusted beyond the bytes received.
int CheckReply(int linkKind, std::span<std::uint8_t> received, std::uint8_t currentAddress, std::uint8_t altAddress,
               std::uint8_t& command);
