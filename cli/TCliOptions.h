#pragma once
// What one pemuctl run was asked to do: the command and its options, checked against the command's needs.

#include "AutoTareOperations.h"
#include "FrameCodec.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;  // the operation ran and failed
constexpr int ExitUsage = 2;   // the arguments were wrong; nothing was sent

constexpr int DefaultWatchPolls = 10;

struct TCliCommand;

struct TCliOptions {
  const TCliCommand* Command = nullptr;
  std::string Port;   // device path, empty when not given
  int SpeedBaud = 0;  // 0 = "Авто"
  std::optional<std::uint8_t> Address;
  std::optional<TPassword> Password;  // already in the sensor's code page
  bool Json = false;
  bool Help = false;
  int Polls = DefaultWatchPolls;        // watch --count
  std::string File;                     // the file argument of a command that takes one (firmware FILE)
  std::optional<std::string> Device;    // BLE link: the scanned number of the sensor; remote send: the device
  std::optional<std::string> OutFile;   // --out: where a read's result is saved (tare read)
  std::optional<std::string> PdfFile;   // --pdf: where the tare certificate is written (tare read)
  std::optional<std::string> Snapshot;  // --snapshot: the snapshot a diff compares with
  std::optional<std::string> Profile;   // --profile: the profile file a diff compares with
  std::map<std::string, std::string> AutoTareValues;  // autotare start: --tank, --points, ... as given
  TAutoTareSettings AutoTare;                         // checked from AutoTareValues
  bool Save = false;                                  // autotare points --save
  std::vector<std::string> Arguments;  // the words after a command that takes them (write-settings F=V ...)
  // --address and --password as typed: remote compose checks them with the command window's own rules and texts,
  // the other commands take Address and Password.
  std::optional<std::string> AddressText;
  std::optional<std::string> PasswordText;
  // Where the passwords come from instead of an argument (see CliSecrets.h): the sensor's (--password-file,
  // --ask-password, else PEMU_SENSOR_PASSWORD), a written NewPassword field's (--new-password-file, else
  // PEMU_NEW_PASSWORD, else asked twice) and the server's (--server-password-file, else PEMU_SERVER_PASSWORD,
  // else asked). Parse reads the first two into PasswordText and the NewPassword=VALUE word.
  std::optional<std::string> PasswordFile;
  bool AskPassword = false;
  std::optional<std::string> NewPasswordFile;
  std::optional<std::string> ServerPasswordFile;
  // The arguments that carried a password ("--password", "NewPassword=..."): warned about once the run is over.
  std::vector<std::string> ArgumentSecrets;
  // remote send and status: the server, the login, a CA file besides the system's, and DEVICE:QUERY_ID pairs.
  std::optional<std::string> Server;
  std::optional<std::string> Login;
  std::optional<std::string> CaFile;
  std::vector<std::string> Queries;

  // Fills `options` from the arguments after the program name; on a usage error returns false with a one-line
  // message in `error`. Options may stand before or after the command, as "--name value" or "--name=value".
  static bool Parse(const std::vector<std::string>& arguments, TCliOptions& options, std::string& error);
};
