#pragma once
// Sensor passwords: the generator, the password files, the hash shown for a reset and the reset code.

#include "FrameCodec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Default of the setting [COMMON] "DefaultSensorPassword": what a sensor has after a reset, and what is tried for a
// sensor without a password file.
inline constexpr char DefaultSensorPasswordText[] = "rudobexa";

// Folder under the working directory that keeps one file per sensor whose password this program set.
inline constexpr char PasswordFolderName[] = "PASS";

constexpr std::size_t SensorHashBytes = 16;
constexpr std::size_t ResetCodeBytes = 16;
constexpr std::size_t ResetCodeDigits = 2 * ResetCodeBytes;
constexpr int ReadHashTimeoutMs = 2000;
constexpr int ResetPasswordTimeoutMs = 1000;

using TSensorHash = std::array<std::uint8_t, SensorHashBytes>;
using TResetCode = std::array<std::uint8_t, ResetCodeBytes>;

// Eight characters from [0-9A-Za-z]: each draw r gives the byte r mod 255, kept only when it is such a character.
// `draw` must eventually yield one, or this does not return.
std::string GeneratePassword(const std::function<std::uint32_t()>& draw);
// The same rule fed by the system's non-deterministic source, so passwords cannot be guessed from the clock.
std::string GeneratePassword();

// A password as the sensor compares it: the text in Windows-1251, exactly eight bytes; nullopt otherwise.
std::optional<TPassword> PasswordFromText(std::string_view utf8);

// "%07d.pass.txt" of the serial number, e.g. 0012345.pass.txt.
std::string PasswordFileName(std::uint32_t serialNumber);
// The file of a new password sent to the sensor and not yet confirmed: PasswordFileName + ".new".
std::string PendingPasswordFileName(std::uint32_t serialNumber);
// The file holds the eight password bytes and nothing else.
std::vector<std::uint8_t> EncodePasswordFile(const TPassword& password);
// The first eight bytes; nullopt for a shorter file, for which the default password is used.
std::optional<TPassword> DecodePasswordFile(std::span<const std::uint8_t> content);

// Reply data of command 241 (`length` is Transact's result): its first 16 bytes; nullopt when fewer arrived.
std::optional<TSensorHash> ParseHashReply(const std::uint8_t* data, int length);
// 32 uppercase hexadecimal digits, two per byte in order.
std::string HashText(const TSensorHash& hash);

// Exactly 32 hexadecimal digits of either case; nullopt for anything else (then nothing is sent).
std::optional<TResetCode> ParseResetCode(std::string_view text);
// Data of command 240.
std::vector<std::uint8_t> BuildResetRequest(const TResetCode& code);

enum TResetReply : int {
  ResetDone = 0,
  ResetNoReply,   // no reply, or one without a status byte
  ResetRejected,  // the sensor refused the code
};
// Judges the reply of command 240 from Transact's result and the reply data.
TResetReply CheckResetReply(const std::uint8_t* data, int length);
