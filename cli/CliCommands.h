#pragma once
// The commands of pemuctl: one row each, so a new command is one function and one row.

#include <span>
#include <string_view>

struct TCliOptions;
class TCliRun;

// What a command needs before it runs: nothing, an open line (--port), or one connected sensor (--port,
// --address), for which the run posts the speed and the address and waits for the connection check first.
enum class TCliTarget { None, Line, Sensor };

// Options that only some commands take, as bits of TCliCommand::Options.
enum TCliCommandOption : unsigned {
  CliOptionCount = 1u << 0,
  CliOptionFile = 1u << 1,       // one file argument after the command name (TCliOptions::File), required
  CliOptionOut = 1u << 2,        // --out FILE (TCliOptions::OutFile)
  CliOptionArguments = 1u << 3,  // any further words after the command name (TCliOptions::Arguments)
  CliOptionAutoTare = 1u << 8,   // the taring settings: --tank, --points, --barrel, --pulses, --fix, --deviation
  CliOptionSave = 1u << 9,       // --save: the automatic-taring file into the tare folder
  // --address and --password as typed (TCliOptions::AddressText, PasswordText), --speed from the list without
  // "Авто", 19200 when not given: the remote command window's target fields.
  CliOptionRemoteTarget = 1u << 10,
  CliOptionServer = 1u << 11,        // --server, --login, --ca-file; the password never comes as an argument
  CliOptionRemoteDevice = 1u << 12,  // --device is the remote device number, not a BLE sensor
  CliOptionQuery = 1u << 13,         // --query DEVICE:QUERY_ID, repeatable
  CliOptionPdf = 1u << 14,           // --pdf FILE (TCliOptions::PdfFile)
  CliOptionFileOptional = 1u << 15,  // with CliOptionFile: the command also runs without its file
  CliOptionSnapshot = 1u << 16,      // --snapshot ID or --profile FILE (TCliOptions), one of them required
};

struct TCliCommand {
  const char* Name;
  TCliTarget Target;
  unsigned Options;          // TCliCommandOption bits
  int (*Run)(TCliRun& run);  // exit status
  const char* Usage;         // arguments after the name, for --help
  const char* Summary;
};

std::span<const TCliCommand> CliCommands();
const TCliCommand* FindCliCommand(std::string_view name);
