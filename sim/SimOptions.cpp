/*
 * Turns the simulator's command line, its configuration file and its comma-separated sensor
 * descriptions into a TSimSetup. ParseCommandLine walks the arguments in order. A --sensor option
 * hands its text to ParseSensorSpec on a fresh TSimSensorConfig. A --config option reads a file
 * whose lines ParseConfigText sends to ApplyGlobalKey, or, after a [sensor] header, to
 * ApplySensorKey on the newest sensor. ApplySensorKey is the one place sensor keys are recognised,
 * so both sources accept the same keys and ranges. Every parser stops at the first bad entry and
 * returns false with a one-line message in `error`, keeping whatever was applied before it.
 */
#include "SimOptions.h"

#include "Cp1251.h"
#include "SettingsValidators.h"
#include "SimFirmwareFaults.h"
#include "paramDUT.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

namespace {

// Strips spaces, tabs and carriage returns from both ends, which lets files with Windows line
// endings parse. An all-blank text gives an empty view.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Decimal, or hexadecimal after 0x (capability and status words read better so).
bool ParseNumber(std::string_view text, std::uint64_t& value) {
  int base = 10;
  // A bare "0x" is shorter than three characters, so it stays decimal and then fails at the x.
  // Example: "0x1F" and "31" both give 31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  // from_chars takes no sign, prefix or spaces here, and the whole text must be consumed. So "12a"
  // or "-1" fail, and a value beyond 64 bits fails as out of range.
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return result == std::errc() && end == text.data() + text.size();
}

// Checks the range on the 64-bit value before narrowing to T, so the cast only sees values within
// [low, high]. Each caller picks bounds that fit its T. The message names the key and both bounds.
template <typename T>
bool ParseRanged(std::string_view key, std::string_view text, std::uint64_t low, std::uint64_t high, T& out,
                 std::string& error) {
  std::uint64_t value = 0;
  if (!ParseNumber(text, value) || value < low || value > high) {
    error = std::string(key) + ": \"" + std::string(text) + "\" is not a number from " + std::to_string(low) +
            " to " + std::to_string(high);
    return false;
  }
  out = static_cast<T>(value);
  return true;
}

// Only these exact lowercase words and digits are accepted, so "On" or "TRUE" fail.
bool ParseSwitch(std::string_view key, std::string_view text, bool& out, std::string& error) {
  if (text == "1" || text == "on" || text == "yes" || text == "true") {
    out = true;
    return true;
  }
  if (text == "0" || text == "off" || text == "no" || text == "false") {
    out = false;
    return true;
  }
  error = std::string(key) + ": \"" + std::string(text) + "\" is not on or off";
  return false;
}

// Texts go to the sensor in Windows-1251, so their length counts in those bytes.
bool ParseText(std::string_view key, std::string_view text, std::size_t maxBytes, bool exact, std::string& out,
               std::string& error) {
  // Measures the Windows-1251 form but stores the text as given. With `exact`, as for the
  // password, a shorter text is refused too.
  const std::size_t bytes = ToCp1251(text).size();
  if (bytes > maxBytes || (exact && bytes != maxBytes)) {
    error = std::string(key) + ": \"" + std::string(text) + "\" must be " + (exact ? "exactly " : "at most ") +
            std::to_string(maxBytes) + " characters";
    return false;
  }
  out = std::string(text);
  return true;
}

bool ParseSpeed(std::string_view text, std::uint32_t& speed, std::string& error) {
  std::uint64_t value = 0;
  if (ParseNumber(text, value) && IsLineSpeed(static_cast<std::int64_t>(value))) {
    speed = static_cast<std::uint32_t>(value);
    return true;
  }
  error = "speed: \"" + std::string(text) + "\" is not one of 9600, 19200, 38400, 57600, 115200";
  return false;
}

bool ParseStopBits(std::string_view text, TSimSensorConfig& config, std::string& error) {
  // The two flags say which stop-bit counts the sensor accepts, and "any" sets both.
  if (text == "1") {
    config.OneStopBit = true;
    config.TwoStopBits = false;
  } else if (text == "2") {
    config.OneStopBit = false;
    config.TwoStopBits = true;
  } else if (text == "any") {
    config.OneStopBit = config.TwoStopBits = true;
  } else {
    error = "stopbits: \"" + std::string(text) + "\" is not 1, 2 or any";
    return false;
  }
  return true;
}

// "N" or "N@COMMAND": the sensor carries out the next N commands (of that code) but their replies never leave.
bool ParseLostReplies(std::string_view text, TSimSensorConfig& config, std::string& error) {
  // Each lose key appends its own fault, so several can be set side by side. Example: "3@24" gives
  // Replies 3 and Command 24, while "3" leaves Command as TSimFault initialises it. substr(0,
  // npos) takes the whole text when there is no '@'.
  TSimFault fault{.Kind = SimFaultSilence};
  const auto at = text.find('@');
  if (!ParseRanged("lose", text.substr(0, at), 1, 100000, fault.Replies, error)) return false;
  if (at != std::string_view::npos && !ParseRanged("lose", text.substr(at + 1), 0, 255, fault.Command, error))
    return false;
  config.Faults.push_back(fault);
  return true;
}

// Keys valid before the first [sensor] line of a configuration file. The link value is stored
// verbatim.
bool ApplyGlobalKey(std::string_view key, std::string_view value, TSimSetup& setup, std::string& error) {
  if (key == "link") {
    setup.LinkPath = std::string(value);
    return true;
  }
  if (key == "wire-time") return ParseSwitch(key, value, setup.WireTime, error);
  if (key == "verbose") return ParseSwitch(key, value, setup.Verbose, error);
  error = "unknown setting \"" + std::string(key) + "\"";
  return false;
}

bool ReadFile(const std::string& path, std::string& text, std::string& error) {
  // Binary mode keeps the bytes as they are; carriage returns are left for Trim to remove line by
  // line.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read the configuration file " + path;
    return false;
  }
  std::ostringstream content;
  content << file.rdbuf();
  text = content.str();
  return true;
}

}  // namespace

// Keys go either to the sensor's own fields in `config` or to its stored parameters in
// config.Settings. A key given twice keeps its last value, since each call overwrites.
bool ApplySensorKey(std::string_view key, std::string_view value, TSimSensorConfig& config, std::string& error) {
  paramDUT& settings = config.Settings;
  constexpr std::uint64_t u32 = std::numeric_limits<std::uint32_t>::max();
  constexpr std::uint64_t u16 = std::numeric_limits<std::uint16_t>::max();
  // ApplyFirmwareFaultKey answers with a value only for the keys it owns, and that value is the
  // result. An empty optional means the key is not a firmware fault key, and matching continues
  // below.
  if (const std::optional<bool> taken = ApplyFirmwareFaultKey(key, value, config.FirmwareFaults, error))
    return *taken;
  if (key == "address") return ParseRanged(key, value, 0, 254, config.Address, error);
  if (key == "speed") return ParseSpeed(value, config.Speed, error);
  if (key == "stopbits") return ParseStopBits(value, config, error);
  if (key == "serial") return ParseRanged(key, value, 0, u32, config.SerialNumber, error);
  if (key == "fw") return ParseText(key, value, FirmwareTextBytes, false, config.FirmwareText, error);
  if (key == "type") return ParseRanged(key, value, 0, u32, config.HardwareType, error);
  if (key == "caps") return ParseRanged(key, value, 0, u32, config.Capabilities, error);
  if (key == "password") return ParseText(key, value, PasswordTextBytes, true, config.Password, error);
  if (key == "boot") return ParseSwitch(key, value, config.BootMode, error);
  if (key == "protocol") return ParseRanged(key, value, 0, 1, settings.Protocol, error);
  if (key == "full") return ParseRanged(key, value, 0, u32, settings.FullTank, error);
  if (key == "empty") return ParseRanged(key, value, 0, u32, settings.EmptyTank, error);
  if (key == "average") return ParseRanged(key, value, 1, 199, settings.AverageTime, error);
  if (key == "levelfull") return ParseRanged(key, value, 0, u16, settings.LevelFull, error);
  if (key == "levelempty") return ParseRanged(key, value, 0, u16, settings.LevelEmpty, error);
  if (key == "freqfull") return ParseRanged(key, value, 100, 3000, settings.FreqFull, error);
  if (key == "freqempty") return ParseRanged(key, value, 100, 3000, settings.FreqEmpty, error);
  if (key == "analogfull") return ParseRanged(key, value, 0, 10000, settings.AnalogFull, error);
  if (key == "analogempty") return ParseRanged(key, value, 0, 10000, settings.AnalogEmpty, error);
  if (key == "bt") return ParseRanged(key, value, 0, 1, settings.Bluetooth, error);
  if (key == "btid") return ParseText(key, value, BtIdentBytes, false, settings.BtIdent, error);
  if (key == "pump" || key == "timescale") {
    // Whole numbers: litres per minute, or simulated seconds per real second.
    std::uint32_t number = 0;
    // Both keys are read as whole numbers from 1 to 100000 and stored into the double fields of
    // TSimAutoTareConfig.
    if (!ParseRanged(key, value, 1, 100000, number, error)) return false;
    (key == "pump" ? config.AutoTare.PumpLitresPerMinute : config.AutoTare.TimeScale) = number;
    return true;
  }
  if (key == "error") {
    std::uint8_t code = 0;
    if (!ParseRanged(key, value, 0, 255, code, error)) return false;
    // Replaces only bits 16 to 23 of the status word with the code and keeps the others. Example:
    // Status 0x00000003 with error=5 becomes 0x00050003.
    settings.Status = (settings.Status & ~0x00FF0000u) | (static_cast<std::uint32_t>(code) << 16);
    return true;
  }
  if (key == "tare" || key == "log") {
    // Sample contents to read back: a tare table of N points, a log of N records an hour apart.
    std::uint32_t count = 0;
    // A tare table takes at most 255 points and the log up to 100000 records. Either key replaces
    // any sample set before rather than adding to it.
    if (!ParseRanged(key, value, 0, key == "tare" ? 255 : 100000, count, error)) return false;
    constexpr std::uint32_t FirstLogTime = 163260451;  // 05.03.2019 14:07:31 in the log's seconds since 2014
    if (key == "tare")
      config.Tare = TSimTareStore::SampleTable(count);
    else
      config.Log = TSimEventLog::SampleRecords(count, FirstLogTime);
    return true;
  }
  if (key == "lose") return ParseLostReplies(value, config, error);
  error = "unknown sensor key \"" + std::string(key) + "\"";
  return false;
}

bool ParseSensorSpec(std::string_view spec, TSimSensorConfig& config, std::string& error) {
  // Splits on each comma, trims each piece and skips empty ones, so "address=7,,speed=9600," is
  // accepted; a value therefore cannot contain a comma. Keys apply in order onto `config`, and an
  // error leaves the earlier keys applied.
  while (!spec.empty()) {
    const auto comma = spec.find(',');
    const std::string_view pair = Trim(spec.substr(0, comma));
    spec = comma == std::string_view::npos ? std::string_view{} : spec.substr(comma + 1);
    if (pair.empty()) continue;
    // The pair splits at its first '=', so a value may itself contain '=' signs.
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos) {
      // Built apart and moved in: g++ 12 at -O3 takes copying a literal into the caller's string for an
      // overlapping copy (-Wrestrict).
      std::string message(1, '"');
      message.append(pair).append("\" is not key=value");
      error = std::move(message);
      return false;
    }
    if (!ApplySensorKey(Trim(pair.substr(0, equals)), Trim(pair.substr(equals + 1)), config, error)) return false;
  }
  return true;
}

bool ParseConfigText(std::string_view text, TSimSetup& setup, std::string& error) {
  // Counts every line, blank and comment lines included, so messages match the file as an editor
  // numbers it.
  int lineNumber = 0;
  // Keys before any [sensor] header are global. After one, every key belongs to the last sensor,
  // so a global key placed after a section is reported as an unknown sensor key.
  bool inSensor = false;
  while (!text.empty()) {
    ++lineNumber;
    const auto newline = text.find('\n');
    const std::string_view line = Trim(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    // Comments are whole lines starting with # or ;. Text after a value is part of the value, so
    // "speed = 9600 # x" fails.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;

    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (line.front() == '[') {
      if (line != "[sensor]") {
        error = where + "unknown section " + std::string(line);
        return false;
      }
      // Each header appends a sensor with the defaults of TSimSensorConfig, which the keys below
      // it then change.
      setup.Sensors.emplace_back();
      inSensor = true;
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      error = where + "\"" + std::string(line) + "\" is not key = value";
      return false;
    }
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    const bool applied =
        inSensor ? ApplySensorKey(key, value, setup.Sensors.back(), error) : ApplyGlobalKey(key, value, setup, error);
    if (!applied) {
      error = where + error;
      return false;
    }
  }
  return true;
}

// Options are handled strictly in order, so a later --link or --config overrides an earlier one.
// Sensors are appended in the order given, whether from --sensor or from a file. --help only sets
// a flag, and parsing goes on.
bool ParseCommandLine(const std::vector<std::string>& args, TSimSetup& setup, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::string value;
    bool hasValue = false;
    // Only long options accept the --name=value form, and the text after the first '=' becomes the
    // value.
    if (const auto equals = option.find('='); option.starts_with("--") && equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
      hasValue = true;
    }
    // Uses the inline value if there was one; otherwise it consumes the next argument by advancing
    // i, so that argument is not read again as an option.
    auto takeValue = [&]() {
      if (hasValue) return true;
      if (i + 1 >= args.size()) {
        error = option + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };

    if (option == "--help" || option == "-h") {
      setup.Help = true;
    } else if (option == "--wire-time") {
      setup.WireTime = true;
    } else if (option == "--verbose" || option == "-v") {
      setup.Verbose = true;
    } else if (option == "--link") {
      if (!takeValue()) return false;
      setup.LinkPath = value;
    } else if (option == "--sensor") {
      if (!takeValue()) return false;
      // Each --sensor starts from the defaults of TSimSensorConfig, not from the previous sensor.
      TSimSensorConfig config;
      if (!ParseSensorSpec(value, config, error)) {
        error = "--sensor " + value + ": " + error;
        return false;
      }
      setup.Sensors.push_back(config);
    } else if (option == "--ble-socket") {
      if (!takeValue()) return false;
      setup.BleSocket = value;
    } else if (option == "--ble-serial") {
      if (!takeValue()) return false;
      std::uint64_t serial = 0;
      // Decimal only, unlike the sensor keys, which go through ParseNumber; zero is refused.
      const auto [stop, failure] = std::from_chars(value.data(), value.data() + value.size(), serial);
      if (failure != std::errc{} || stop != value.data() + value.size() || serial == 0 || serial > 0xFFFFFFFFu) {
        error = "--ble-serial: \"" + value + "\" is not a number from 1 to 4294967295";
        return false;
      }
      setup.BleSerial = static_cast<std::uint32_t>(serial);
    } else if (option == "--ble-version") {
      if (!takeValue()) return false;
      int major = 0;
      int minor = 0;
      char tail = 0;
      // The trailing %c raises the count to 3 for any text after MINOR, so "2.1x" and "2.1 " are
      // refused, as is "2".
      if (std::sscanf(value.c_str(), "%d.%d%c", &major, &minor, &tail) != 2 || major < 0 || minor < 0) {
        error = "--ble-version: \"" + value + "\" is not MAJOR.MINOR";
        return false;
      }
      setup.BleVersionMajor = major;
      setup.BleVersionMinor = minor;
    } else if (option == "--config") {
      if (!takeValue()) return false;
      std::string text;
      // The file is read and applied at this point, so later options override its global settings.
      // Its errors are prefixed with the file's path.
      if (!ReadFile(value, text, error)) return false;
      if (!ParseConfigText(text, setup, error)) {
        error = value + ", " + error;
        return false;
      }
    } else {
      error = "unknown option " + args[i];
      return false;
    }
  }
  return true;
}

std::string SimUsage() {
  return "Usage: pemu-sim [options]\n"
         "Simulated PEMU sensors on one line, served on a pseudo-terminal. Prints the slave path.\n"
         "\n"
         "  --sensor SPEC    add a sensor, SPEC = key=value[,key=value...] (repeatable), e.g.\n"
         "                   address=7,speed=19200,serial=1234567,fw=PEMU-1.55,type=40001,caps=0\n"
         "  --config FILE    read settings and [sensor] sections from FILE\n"
         "  --link PATH      make PATH a symlink to the slave (a stale link is replaced); removed on exit;\n"
         "                   a bare name (pemu0) lies in the user's runtime folder ($XDG_RUNTIME_DIR)\n"
         "  --wire-time      delay requests and replies by their time on the line at the set speed\n"
         "  --verbose, -v    log every frame in hex on stderr\n"
         "  --ble-socket PATH  serve the BLE adapter for libRLUSB.so on this local socket (a bare name:\n"
         "                   in the runtime folder, as for --link)\n"
         "  --ble-serial N   the adapter's serial number (20001)\n"
         "  --ble-version X.Y  the adapter's version, listed as BLE-X.Y (2.1)\n"
         "  --help, -h       this text\n"
         "\n"
         "Sensor keys: address speed stopbits(1|2|any) serial fw type caps password boot protocol full empty\n"
         "average levelfull levelempty freqfull freqempty analogfull analogempty bt btid error\n"
         "lose(N or N@COMMAND: the replies to the next N commands, or to the next N of that code, are lost).\n"
         "Firmware faults (each strikes once): powercut=WHEN linecut=WHEN oldimage=on\n"
         "(WHEN: a block number from 0, finish or restart)\n"
         "outage=MS (how long a cut lasts, 3000).\n"
         "Without sensors: one at address 1, 19200 baud. Runs until SIGINT or SIGTERM.\n";
}
