/*
 * Carries "S485=" command lines to the simulated sensors of one remote device.
 * ParseRemoteCommandLine splits a line into its fields. RequestFromRemoteFrame checks the embedded
 * frame and rebuilds the request a sensor would get on its own serial line. RunLine hands that
 * request, under BusLock, to the sensor at the frame's address and formats its reply bytes as hex.
 * A line that parses but draws no answer yields "S485=0:".
 */
#include "TSimRemoteDevice.h"

#include "ByteOrder.h"
#include "FrameCodec.h"
#include "RemoteFrame.h"
#include "RemoteReply.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view LinePrefix = "S485=";
constexpr std::string_view NoAnswer = "S485=0:";
// Offsets in a 0x83 frame: sub-command, then the password field every remote request carries.
constexpr std::size_t SubCommandOffset = 9;
constexpr std::size_t PasswordOffset = 10;
// Request data starts right after the password field and runs up to the CRC byte.
constexpr std::size_t DataOffset = PasswordOffset + PasswordBytes;
// The remote device stamps every frame it sends with one stop bit.
constexpr int BusStopBits = 1;

// Parses the whole text as one decimal number; the only range limit is what T can hold.
template <typename T>
bool ParseDecimal(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The request the sensor would read from its own line: the serial layout carries the password field only for
// the commands that need one, so a read drops it.
std::optional<TSimRequest> RequestFromRemoteFrame(const std::vector<std::uint8_t>& frame) {
  // Rejects a frame that is too short, starts with another byte or carries another request type.
  if (frame.size() < RemoteRequestOverhead || frame[0] != RequestStart || frame[2] != RemoteRequestType) return {};
  // The 16-bit length at offset 3 must equal the frame's actual size, and the last byte must be
  // the CRC-8 of all bytes before it.
  if (GetU16(frame.data() + 3) != frame.size() || Crc8(frame.data(), frame.size() - 1) != frame.back()) return {};
  TSimRequest request;
  request.LinkKind = LinkSerial;
  request.Address = frame[1];
  request.Command = frame[SubCommandOffset];
  // For commands without a password, request.Password keeps the value a default TSimRequest gives
  // it.
  if (CommandCarriesPassword(request.Command))
    std::copy_n(frame.begin() + PasswordOffset, PasswordBytes, request.Password.begin());
  // Data leaves out the trailing CRC byte.
  request.Data.assign(frame.begin() + DataOffset, frame.end() - 1);
  return request;
}

}  // namespace

std::optional<TRemoteCommandLine> ParseRemoteCommandLine(std::string_view line) {
  if (!line.starts_with(LinePrefix) || !line.ends_with(';')) return std::nullopt;
  // Strips the prefix and the final ';' so that only the colon-separated fields remain.
  line = line.substr(LinePrefix.size(), line.size() - LinePrefix.size() - 1);
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t colon = line.find(':', start);
    fields.push_back(line.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  // Exactly five fields are needed. "S485=3:5:300:19200:0A0B0C;" gives frame length 3, ReplyLength
  // 5, Speed 19200 and the hex "0A0B0C", while a colon inside the hex makes six fields and fails.
  if (fields.size() != 5) return std::nullopt;
  TRemoteCommandLine command;
  std::size_t frameLength = 0;
  int mode = 0;
  const std::string_view hex = fields[4];
  // The third field must be a decimal number but its value is not kept. The hex must be an
  // even-length run of hex digits whose byte count equals the first field.
  if (!ParseDecimal(fields[0], frameLength) || !ParseDecimal(fields[1], command.ReplyLength) ||
      !ParseDecimal(fields[2], mode) || !ParseDecimal(fields[3], command.Speed) || hex.size() % 2 != 0 ||
      hex.size() / 2 != frameLength || !std::all_of(hex.begin(), hex.end(), IsHexDigit))
    return std::nullopt;
  // Frame is sized to the checked byte count before it is given to DecodeHex.
  command.Frame.resize(frameLength);
  DecodeHex(hex, command.Frame);
  return command;
}

TSimRemoteDevice::TSimRemoteDevice(const std::vector<std::uint8_t>& addresses) {
  for (const std::uint8_t address : addresses) {
    TSimSensorConfig config;
    config.Address = address;
    // Duplicate addresses give several sensors at one address, and FindSensor returns the first of
    // them.
    Sensors.push_back(std::make_unique<TSimSensor>(config));
  }
}

TSimSensor* TSimRemoteDevice::FindSensor(std::uint8_t address) {
  for (const auto& sensor : Sensors)
    if (sensor->Address() == address) return sensor.get();
  return nullptr;
}

std::optional<std::string> TSimRemoteDevice::RunLine(std::string_view line) {
  const std::optional<TRemoteCommandLine> command = ParseRemoteCommandLine(line);
  if (!command) return std::nullopt;
  const std::optional<TSimRequest> request = RequestFromRemoteFrame(command->Frame);
  // A frame that fails its checks gets the silent reply without taking the lock.
  if (!request) return std::string(NoAnswer);
  // The lock spans the lookup and the answer, since answering a write can move a sensor to another
  // address.
  std::lock_guard<std::mutex> guard(BusLock);
  TSimSensor* sensor = FindSensor(request->Address);
  // A sensor that does not hear the line's speed with one stop bit stays silent.
  if (!sensor || !sensor->Hears(command->Speed, BusStopBits)) return std::string(NoAnswer);
  const std::optional<TSimReply> reply = sensor->Answer(*request);
  if (!reply) return std::string(NoAnswer);
  // The number after the prefix counts reply bytes, not hex characters.
  return std::string(LinePrefix) + std::to_string(reply->Bytes.size()) + ":" + EncodeHex(reply->Bytes);
}
