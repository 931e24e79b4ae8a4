/*
 * Turns pemuctl's argument list into a TCliOptions. Parse walks the words once: the first plain
 * word, or two for a group such as tare read, is the command; later plain words become its file or
 * free arguments; each --name option is stored raw. Once the command is known, the values are
 * checked against its option bits: server options, then speed and address, then count, auto-tare,
 * save, out, pdf, snapshot, file, port, device and address. TakeSecrets runs last, so passwords
 * are read from files, variables or the terminal only once every other check has passed.
 */
#include "TCliOptions.h"

#include "BleCodec.h"
#include "CliAutoTareCommands.h"
#include "CliCommands.h"
#include "CliSecrets.h"
#include "CliText.h"
#include "PasswordCodec.h"
#include "SettingsValidators.h"

#include <charconv>
#include <string_view>

// Both overloads translate a pemuctl text and return it as std::string for the error
// out-parameter; the second also fills its %1.
static std::string Message(const char* source) { return CliText(source).toStdString(); }
static std::string Message(const char* source, const std::string& argument) {
  return CliText(source).arg(QString::fromStdString(argument)).toStdString();
}

// Variable names handed to ReadSecret as a source for the sensor's password and for the new one.
static constexpr const char* SensorPasswordVariable = "PEMU_SENSOR_PASSWORD";
static constexpr const char* NewPasswordVariable = "PEMU_NEW_PASSWORD";
static constexpr std::string_view NewPasswordField = "NewPassword";

// Whole decimal numbers only: "7x" or "" must not pass for 7 or 0.
static bool ParseInt(std::string_view text, int& value) {
  // from_chars takes an optional minus but no plus or spaces, so "-5" parses while "+5", " 5" and
  // "7x" fail; a number beyond int fails with result_out_of_range, and an empty text fails too.
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc{} && stop == end && !text.empty();
}

// "tare" of "tare read": a word that only starts command names.
static bool IsCommandGroup(std::string_view word) {
  // The word plus a space must start some command's name, so "tare" matches "tare read" but "tar"
  // does not.
  for (const TCliCommand& command : CliCommands()) {
    if (std::string_view(command.Name).starts_with(std::string(word) + ' ')) return true;
  }
  return false;
}

// --speed and --address. The remote command window checks its address and password fields itself, as
// typed and with its own texts, and offers only the five speeds.
static bool CheckTargetOptions(TCliOptions& options, const std::optional<std::string>& speedText,
                               std::string& error) {
  int number = 0;
  // A remote-target command starts from RemoteDefaultSpeedBaud, refuses 0, and returns before the
  // address is looked at, so Address stays unset for it.
  if (options.Command->Options & CliOptionRemoteTarget) {
    options.SpeedBaud = RemoteDefaultSpeedBaud;
    if (speedText && (!ParseInt(*speedText, options.SpeedBaud) || !IsLineSpeed(options.SpeedBaud))) {
      error = Message("Скорость должна быть 9600, 19200, 38400, 57600 или 115200");
      return false;
    }
    return true;
  }
  if (speedText) {
    // For a local command 0 passes as the automatic speed the message names; without --speed,
    // SpeedBaud keeps its default.
    if (!ParseInt(*speedText, number) || (number != 0 && !IsLineSpeed(number))) {
      error = Message("Скорость должна быть 0 (Авто), 9600, 19200, 38400, 57600 или 115200");
      return false;
    }
    options.SpeedBaud = number;
  }
  if (options.AddressText) {
    // The address is kept as text while parsing and only converted here; "12a" fails at ParseInt
    // before the range is checked.
    if (!ParseInt(*options.AddressText, number) || !TargetAddressRange.Holds(number)) {
      error = Message("Адрес должен быть числом от 0 до 254");
      return false;
    }
    options.Address = static_cast<std::uint8_t>(number);
  }
  return true;
}

// The sensor's password from its one source, and each bare NewPassword word completed from its sources.
static bool TakeSecrets(TCliOptions& options, std::string& error) {
  QString failure;
  // Counting the three sources as integers catches any pair, for example --password together with
  // --ask-password.
  if (int(options.PasswordText.has_value()) + int(options.PasswordFile.has_value()) + int(options.AskPassword) > 1) {
    error = Message("Пароль датчика задаётся одним способом: --password, --password-file или --ask-password");
    return false;
  }
  if (options.PasswordText) {
    // Only the option's name goes into ArgumentSecrets, never its value.
    options.ArgumentSecrets.push_back("--password");
  } else {
    // Commands without a sensor (ports, search, the server's) leave the variable alone.
    const bool takesSensorPassword =
        options.Command->Target == TCliTarget::Sensor || (options.Command->Options & CliOptionRemoteTarget);
    // ReadSecret gets the file, the variable (null for commands without a sensor), a prompt only
    // with --ask-password, and an empty repeat prompt; a non-empty failure means a named source
    // could not be used.
    const std::optional<QString> password = ReadSecret({options.PasswordFile,
                                                        takesSensorPassword ? SensorPasswordVariable : nullptr,
                                                        options.AskPassword ? CliText("Пароль датчика: ") : QString(),
                                                        {}},
                                                       failure);
    if (!failure.isEmpty()) {
      error = failure.toStdString();
      return false;
    }
    // With --ask-password, no password and no failure mean no prompt could be shown, which the
    // message puts down to standard input not being a terminal.
    if (!password && options.AskPassword) {
      error = Message("Пароль не введён: стандартный ввод не терминал");
      return false;
    }
    // With no source at all, PasswordText stays unset and no error is raised here.
    if (password) options.PasswordText = password->toStdString();
  }

  bool newPasswordAsked = false;
  // Each argument that is exactly NewPassword is completed in place to NewPassword=secret, its
  // sources read again for every such word; one already carrying a value is only noted in
  // ArgumentSecrets, with the value masked as "...".
  for (std::string& word : options.Arguments) {
    if (word.starts_with(std::string(NewPasswordField) + '=')) {
      options.ArgumentSecrets.push_back(std::string(NewPasswordField) + "=...");
    } else if (word == NewPasswordField) {
      const std::optional<QString> password =
          ReadSecret({options.NewPasswordFile, NewPasswordVariable, CliText("Новый пароль датчика: "),
                      CliText("Новый пароль ещё раз: ")},
                     failure);
      if (!password) {
        error = failure.isEmpty() ? Message(
                                        "Новый пароль не задан: --new-password-file, PEMU_NEW_PASSWORD или "
                                        "ввод с терминала")
                                  : failure.toStdString();
        return false;
      }
      word += '=' + password->toStdString();
      newPasswordAsked = true;
    }
  }
  // --new-password-file is refused unless some bare NewPassword word used it, even when
  // NewPassword came with an inline value.
  if (options.NewPasswordFile && !newPasswordAsked) {
    error = Message("Параметр --new-password-file только для поля NewPassword без значения");
    return false;
  }
  // Remote compose checks the password as typed, with the command window's texts.
  if (options.PasswordText && !(options.Command->Options & CliOptionRemoteTarget)) {
    options.Password = PasswordFromText(*options.PasswordText);
    if (!options.Password) {
      error = Message("Пароль должен быть 8 символов");
      return false;
    }
  }
  return true;
}

// The server options belong to the remote commands alone; the server password is never an argument, where other
// users of the machine could read it.
static bool CheckRemoteOptions(const TCliOptions& options, std::string& error) {
  const TCliCommand& command = *options.Command;
  // Each server option is checked against CliOptionServer in turn; the first one given that the
  // command does not take is named in the error.
  const std::pair<const char*, bool> serverOptions[] = {
      {"server", options.Server.has_value()},
      {"login", options.Login.has_value()},
      {"ca-file", options.CaFile.has_value()},
      {"server-password-file", options.ServerPasswordFile.has_value()}};
  for (const auto& [name, given] : serverOptions) {
    if (given && !(command.Options & CliOptionServer)) {
      error = CliText("Команда %1 не принимает --%2").arg(command.Name, name).toStdString();
      return false;
    }
  }
  if (!options.Queries.empty() && !(command.Options & CliOptionQuery)) {
    error = Message("Команда %1 не принимает --query", command.Name);
    return false;
  }
  const bool sensorPasswordGiven = options.PasswordText || options.PasswordFile || options.AskPassword;
  // A server command refuses every sensor password source.
  if (sensorPasswordGiven && (command.Options & CliOptionServer)) {
    error = Message("Пароль сервера задаётся переменной PEMU_SERVER_PASSWORD или вводится с терминала");
    return false;
  }
  // This refuses --device only for commands without a target that take no remote device; commands
  // with a target are checked again once the port is known.
  if (options.Device && command.Target == TCliTarget::None && !(command.Options & CliOptionRemoteDevice)) {
    error = Message("Команда %1 не принимает --device", command.Name);
    return false;
  }
  return true;
}

bool TCliOptions::Parse(const std::vector<std::string>& arguments, TCliOptions& options, std::string& error) {
  // Resetting first means a failed parse never leaves values from an earlier call in options.
  options = TCliOptions{};
  bool countGiven = false;
  std::optional<std::string> speedText;  // checked once the command is known: remote compose has no "Авто"
  std::string group;                     // the first word of a two-word command ("tare read"), waiting for the second
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!argument.starts_with("--")) {
      // After the command, a plain word fills the file slot when the command takes a file and the
      // slot is still empty, then the free arguments; otherwise it is refused, so in tare write
      // t.csv x the x is reported as extra.
      if (options.Command && (options.Command->Options & CliOptionFile) && options.File.empty()) {
        options.File = std::string(argument);
        continue;
      }
      if (options.Command && (options.Command->Options & CliOptionArguments)) {
        options.Arguments.emplace_back(argument);
        continue;
      }
      if (options.Command) {
        error = Message("Лишний аргумент: %1", std::string(argument));
        return false;
      }
      // Worked case: "tare" finds no command but is a group, so it waits in group, and "read" then
      // forms "tare read". A second word that completes no command is reported together with its
      // group.
      const std::string commandName = group.empty() ? std::string(argument) : group + ' ' + std::string(argument);
      options.Command = FindCliCommand(commandName);
      if (!options.Command && group.empty() && IsCommandGroup(argument)) {
        group = commandName;
        continue;
      }
      if (!options.Command) {
        error = Message("Неизвестная команда: %1", commandName);
        return false;
      }
      continue;
    }

    // --name=value splits at the first =, so --password=a=b keeps a=b; without = the next word is
    // the value, even one starting with --.
    std::string name(argument.substr(2));
    std::optional<std::string> inlineValue;
    if (const auto equals = name.find('='); equals != std::string::npos) {
      inlineValue = name.substr(equals + 1);
      name.resize(equals);
    }
    if (name == "json" || name == "help") {
      // Flags refuse an inline value: --json=1 is an error, not true.
      if (inlineValue) {
        error = Message("Параметр --%1 не принимает значения", name);
        return false;
      }
      (name == "json" ? options.Json : options.Help) = true;
      continue;
    }
    if (name == "save" || name == "ask-password") {
      if (inlineValue) {
        error = Message("Параметр --%1 не принимает значения", name);
        return false;
      }
      (name == "save" ? options.Save : options.AskPassword) = true;
      continue;
    }
    // Unknown names are refused before any value is taken, so a mistyped option never swallows the
    // next word.
    if (name != "port" && name != "speed" && name != "address" && name != "password" && name != "count" &&
        name != "device" && name != "out" && name != "pdf" && name != "snapshot" && name != "profile" &&
        name != "server" && name != "login" && name != "ca-file" && name != "query" && name != "password-file" &&
        name != "new-password-file" && name != "server-password-file" && !IsAutoTareOption(name)) {
      error = Message("Неизвестный параметр: --%1", name);
      return false;
    }
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      error = Message("Параметру --%1 нужно значение", name);
      return false;
    }

    int number = 0;
    if (IsAutoTareOption(name)) {
      // Every option stores its last value, so a repeated one overrides the earlier; --query alone
      // collects each one.
      options.AutoTareValues[name] = value;
    } else if (name == "port") {
      options.Port = value;
    } else if (name == "device") {
      // --device, --snapshot, --profile, --out and --pdf refuse an empty value such as --out=,
      // while an empty --port or --password passes this point.
      if (value.empty()) {
        error = Message("Параметру --%1 нужно значение", name);
        return false;
      }
      options.Device = value;
    } else if (name == "snapshot" || name == "profile") {
      if (value.empty()) {
        error = Message("Параметру --%1 нужно значение", name);
        return false;
      }
      (name == "snapshot" ? options.Snapshot : options.Profile) = value;
    } else if (name == "out" || name == "pdf") {
      if (value.empty()) {
        error = Message("Параметру --%1 нужно значение", name);
        return false;
      }
      (name == "out" ? options.OutFile : options.PdfFile) = value;
    } else if (name == "speed") {
      speedText = value;
    } else if (name == "address") {
      options.AddressText = value;
    } else if (name == "password") {
      options.PasswordText = value;
    } else if (name == "password-file") {
      options.PasswordFile = value;
    } else if (name == "new-password-file") {
      options.NewPasswordFile = value;
    } else if (name == "server-password-file") {
      options.ServerPasswordFile = value;
    } else if (name == "server") {
      options.Server = value;
    } else if (name == "login") {
      options.Login = value;
    } else if (name == "ca-file") {
      options.CaFile = value;
    } else if (name == "query") {
      options.Queries.push_back(value);
    } else {  // count
      // countGiven records that --count was given, for the check against the command's bits.
      if (!ParseInt(value, number) || number < 1) {
        error = Message("Число опросов должно быть целым числом больше 0");
        return false;
      }
      options.Polls = number;
      countGiven = true;
    }
  }

  // --help returns success before any command check, so --help with a bad --speed still passes;
  // unknown options were already refused above.
  if (options.Help) return true;
  // A lone group word such as "tare" is reported as an unknown command.
  if (!options.Command && !group.empty()) {
    error = Message("Неизвестная команда: %1", group);
    return false;
  }
  if (!options.Command) {
    error = Message("Не указана команда (pemuctl --help покажет список)");
    return false;
  }
  const TCliCommand& command = *options.Command;
  // Server options are checked before speed and address, so a misplaced --server is reported ahead
  // of a bad --speed.
  if (!CheckRemoteOptions(options, error)) return false;
  if (!CheckTargetOptions(options, speedText, error)) return false;
  if (countGiven && !(command.Options & CliOptionCount)) {
    error = Message("Команда %1 не принимает --count", command.Name);
    return false;
  }
  if (!options.AutoTareValues.empty() && !(command.Options & CliOptionAutoTare)) {
    // Only one stored auto-tare option is named, the first in the container's order.
    error = CliText("Команда %1 не принимает --%2")
                .arg(command.Name, QString::fromStdString(options.AutoTareValues.begin()->first))
                .toStdString();
    return false;
  }
  if (options.Save && !(command.Options & CliOptionSave)) {
    error = Message("Команда %1 не принимает --save", command.Name);
    return false;
  }
  // Auto-tare values are parsed only once the command is known to take them.
  if ((command.Options & CliOptionAutoTare) && !ParseAutoTareOptions(options, error)) return false;
  if (options.OutFile && !(command.Options & CliOptionOut)) {
    error = Message("Команда %1 не принимает --out", command.Name);
    return false;
  }
  if (options.PdfFile && !(command.Options & CliOptionPdf)) {
    error = Message("Команда %1 не принимает --pdf", command.Name);
    return false;
  }
  for (const auto& [given, name] :
       {std::pair{options.Snapshot.has_value(), "snapshot"}, std::pair{options.Profile.has_value(), "profile"}}) {
    if (given && !(command.Options & CliOptionSnapshot)) {
      error = CliText("Команда %1 не принимает --%2").arg(command.Name, QString::fromLatin1(name)).toStdString();
      return false;
    }
  }
  // Equal has_value means both or neither were given; a snapshot command needs exactly one of
  // them.
  if ((command.Options & CliOptionSnapshot) && options.Snapshot.has_value() == options.Profile.has_value()) {
    error = Message("Команде %1 нужен снимок (--snapshot ID) или профиль (--profile FILE)", command.Name);
    return false;
  }
  if ((command.Options & CliOptionFile) && !(command.Options & CliOptionFileOptional) && options.File.empty()) {
    error = Message("Команде %1 нужен файл", command.Name);
    return false;
  }
  // Every command whose Target is not None needs --port, whatever its other options.
  if (command.Target != TCliTarget::None && options.Port.empty()) {
    error = Message("Не выбран COM-порт");
    return false;
  }
  // A BLE adapter reaches one sensor by its scanned number; its frames carry no address.
  const bool blePort = IsBleEntryName(options.Port);
  if (options.Device && !blePort && !(command.Options & CliOptionRemoteDevice)) {
    error = Message("Параметр --device только для BLE-адаптера (--port BLE-...)");
    return false;
  }
  if (blePort && command.Target == TCliTarget::Sensor && !options.Device) {
    error = Message("Не указан номер устройства (--device)");
    return false;
  }
  if (command.Target == TCliTarget::Sensor && !blePort && !options.Address) {
    error = Message("Не указан адрес датчика (--address)");
    return false;
  }
  // Secrets come last, so no password prompt appears for a command line that is otherwise wrong.
  return TakeSecrets(options, error);
}
