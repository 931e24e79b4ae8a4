#pragma once
// Commands for a sensor that sits on the RS-485 bus of a remote device: the 0x83 request frame, the "S485=" command
// line that carries it through the server, and the pure part of the command composers (checks, data bytes,
// settings part, description). Qt-free: the simulator and the fuzzers link this too.

#include "SettingsWrite.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Header and checksum of a remote request: 11 as on the serial link plus the password field every command carries.
constexpr std::size_t RemoteRequestOverhead = 19;

// Bytes 0-17 + n and the checksum of a remote request for `address`. The password text goes in Windows-1251, cut
// or padded with zero bytes to 8. Empty when the frame would not fit its 16-bit length field.
std::vector<std::uint8_t> BuildRemoteRequest(std::uint8_t address, std::uint8_t subCommand, std::string_view password,
                                             std::span<const std::uint8_t> data, std::uint32_t timestamp);

// Upper-case hexadecimal, two digits per byte, no separators.
std::string EncodeHex(std::span<const std::uint8_t> bytes);

// "S485=<frame length>:<reply length>:300:<speed>:<frame hex>;". Empty when `speedText` is not a plain decimal
// number: the remote device splits the line at ':' and ';', so a speed must not be able to add fields.
std::string FormatRemoteCommandLine(std::size_t frameLength, int replyLength, std::string_view speedText,
                                    std::string_view frameHex);

// The command line for one remote request, stamped with `timestamp` (seconds since 2014-01-01 local time).
// Empty when the frame cannot be built or the speed text is refused.
std::string BuildRemoteFrame(std::uint8_t address, std::string_view speedText, int replyLength,
                             std::uint8_t subCommand, std::string_view password, std::span<const std::uint8_t> data,
                             std::uint32_t timestamp);
// The same, stamped with the current time.
std::string BuildRemoteFrame(std::uint8_t address, std::string_view speedText, int replyLength,
                             std::uint8_t subCommand, std::string_view password, std::span<const std::uint8_t> data);

// Which target field of the command window refused the command.
enum TRemoteTargetField : int { RemoteTargetOk = 0, RemoteTargetAddress = 1, RemoteTargetPassword = 2 };

struct TRemoteTarget {
  TRemoteTargetField Field = RemoteTargetOk;
  std::string Message;       // the balloon text for Field; empty when Field is RemoteTargetOk
  std::uint8_t Address = 0;  // the sensor address when accepted
};

// Checks the sensor address (0-254) and the 8-character sensor password typed in the command window.
TRemoteTarget CheckRemoteTarget(std::string_view addressText, std::string_view passwordText);

// The main-window controls that compose a remote command, in the order the catalogue tries them.
enum TRemoteSetting : int {
  RemoteProtocol,      // cbProtocolVersion, item index
  RemoteBaudRate,      // cbBaudRateRS, text
  RemoteEmptyTank,     // edEmptyTank, text
  RemoteOutputFormat,  // cbFormatOut, item index
  RemoteBtPassword,    // edPassBT, text
  RemoteBluetooth,     // cbActivateBT, tick state as Index (non-zero: ticked)
  RemoteFreqMode,      // cbTypeSignal, item index
  RemoteFullTank,      // edFullTank, text
  RemoteAveraging,     // edTimeAveraging, text
  RemoteFreqFull,      // edFreqOutFull, text
  RemoteFreqEmpty,     // edFreqOutEmpty, text
  RemoteAddress,       // edNetAddr, text
  RemoteReadSettings,  // btReadSettings, reads nothing
};

// What a composer reads from its control: the text, or the item index (the tick state for a check box).
struct TRemoteInput {
  std::string Text;
  int Index = -1;
};

// One composed command before it gets its frame, or the reason it was refused.
struct TRemoteCommand {
  bool Composed = false;
  std::string Error;                 // balloon text at the control when refused; empty for a silent refusal
  ParamDUTWrite Settings{};          // the written fields and exactly their Mask bits; all zero for the read
  std::uint8_t SubCommand = 0;       // CMD_WRITE_PARAMS or CMD_READ_PARAMS
  std::vector<std::uint8_t> Data;    // parameter records, or the ids to read
  int ReplyLength = 0;               // the reply size the remote device waits for, fixed per command
  bool UsesDefaultPassword = false;  // the read goes with the default sensor password, not the typed one
  std::string Description;
};

// The ids the remote settings read asks for, in this order.
extern const std::array<std::uint8_t, 18> RemoteReadSettingsIds;

// Checks the control's value and builds the command's data and settings part. `defaultPassword` is the default
// sensor password, which a new Bluetooth password may not equal.
TRemoteCommand ComposeRemoteCommand(TRemoteSetting setting, const TRemoteInput& input,
                                    std::string_view defaultPassword);

// The values a write command line ("S485=" with a 0x83 frame, sub-command 244) carries, with exactly their Mask
// bits; nothing for any other line or a frame that fails its checks. Rows restored without their composed values
// get them back from the line the server returns.
std::optional<ParamDUTWrite> WrittenSettingsFromCommandLine(std::string_view commandLine);
