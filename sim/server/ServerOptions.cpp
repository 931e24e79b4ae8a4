/*
 * Turns pemu-server's argument list into a TServerSetup and readies its certificate folder.
 * ParseServerCommandLine walks the arguments in order, handing --device values to ParseDevice and
 * --fault values to ParseFault. ParseFault looks kinds up in the FaultNames table through
 * ParseSimServerFault. Each parser reports the first problem through `error` and stops there.
 * PrepareCertDir reads the CertDir and MakeCerts fields that parsing fills, so it works on an
 * already parsed setup.
 */
#include "ServerOptions.h"

#include "UserRuntimeFolder.h"

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

namespace {

struct TFaultName {
  std::string_view Name;
  TSimServerFault Fault;
};

// Lookup table for ParseSimServerFault: a linear scan matches the exact, case-sensitive name, so
// "Stall" is unknown.
constexpr std::array<TFaultName, 10> FaultNames = {{
    {"401", SimServerFaultUnauthorized},
    {"500", SimServerFaultServerError},
    {"stall", SimServerFaultStall},
    {"malformed", SimServerFaultMalformedJson},
    {"redirect", SimServerFaultRedirect},
    {"other-device", SimServerFaultOtherDevice},
    {"missing-keys", SimServerFaultMissingKeys},
    {"ill-typed", SimServerFaultIllTyped},
    {"drop", SimServerFaultDropConnection},
    {"trickle", SimServerFaultTrickle},
}};

// Accepts only the whole text as one decimal number within [low, high]. from_chars rejects leading
// spaces and a '+', and the end check rejects trailing text, so " 80" and "80x" both fail. `value`
// may already hold the parsed number when only the range check fails.
template <typename T>
bool ParseNumber(std::string_view text, T low, T high, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

// "ID" or "ID:ADDR,ADDR,...".
bool ParseDevice(std::string_view spec, TSimServerOptions& options, std::string& error) {
  // With no colon, substr(0, npos) is the whole spec, so "42" alone is taken as the id.
  const std::size_t colon = spec.find(':');
  std::int64_t id = 0;
  // Ids start at 1, so 0 and negative ids are refused.
  if (!ParseNumber<std::int64_t>(spec.substr(0, colon), 1, std::numeric_limits<std::int64_t>::max(), id)) {
    error = "--device: bad device id in \"" + std::string(spec) + "\"";
    return false;
  }
  // operator[] makes an empty address list for a new id, so "ID" alone registers a device without
  // sensors. A repeated id appends to the addresses already given: "--device 7:1 --device 7:2"
  // gives device 7 the addresses 1 and 2.
  std::vector<std::uint8_t>& addresses = options.Devices[id];
  if (colon == std::string_view::npos) return true;
  std::string_view list = spec.substr(colon + 1);
  while (true) {
    const std::size_t comma = list.find(',');
    int address = 0;
    // Every comma-separated piece must be a number, so "7:" or "7:1," fails on the empty piece,
    // and 255 is outside the range.
    if (!ParseNumber(list.substr(0, comma), 0, 254, address)) {
      error = "--device: sensor addresses are 0 to 254, in \"" + std::string(spec) + "\"";
      return false;
    }
    addresses.push_back(static_cast<std::uint8_t>(address));
    if (comma == std::string_view::npos) return true;
    list = list.substr(comma + 1);
  }
}

// "PATH=KIND" or "PATH=KINDxCOUNT".
bool ParseFault(std::string_view spec, TServerFaultSpec& fault, std::string& error) {
  const std::size_t equals = spec.find('=');
  if (equals == std::string_view::npos || equals == 0 || spec[0] != '/') {
    error = "--fault: expected PATH=KIND[xCOUNT], got \"" + std::string(spec) + "\"";
    return false;
  }
  fault.Path = std::string(spec.substr(0, equals));
  std::string_view kind = spec.substr(equals + 1);
  // The last 'x' splits off the count: "/token=stallx3" gives Path "/token", kind "stall" and
  // Count 3. Without an 'x', Count keeps its default of 1.
  const std::size_t times = kind.rfind('x');
  if (times != std::string_view::npos) {
    if (!ParseNumber(kind.substr(times + 1), 1, 1'000'000, fault.Count)) {
      error = "--fault: bad count in \"" + std::string(spec) + "\"";
      return false;
    }
    kind = kind.substr(0, times);
  }
  // The kind is looked up only after the count is cut off.
  if (!ParseSimServerFault(kind, fault.Fault)) {
    error = "--fault: unknown kind \"" + std::string(kind) + "\"";
    return false;
  }
  return true;
}

}  // namespace

bool ParseSimServerFault(std::string_view name, TSimServerFault& fault) {
  for (const TFaultName& known : FaultNames) {
    if (known.Name == name) {
      fault = known.Fault;
      return true;
    }
  }
  return false;
}

bool ParseServerCommandLine(const std::vector<std::string>& args, const char* environmentPassword,
                            TServerSetup& setup, std::string& error) {
  // Lets the first --device discard whatever Devices held before parsing, while later --device
  // options add to it.
  bool devicesGiven = false;
  // Set once a --user has taken PEMU_SERVER_PASSWORD, so a second bare LOGIN is refused.
  bool passwordFromEnvironment = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Returns at once: later arguments are not looked at, and the at-least-one-user check is
    // skipped.
    if (option == "--help" || option == "-h") {
      setup.Help = true;
      return true;
    }
    if (option == "--make-certs") {
      setup.MakeCerts = true;
      continue;
    }
    // Every other option takes the next argument as its value. A lone last argument is therefore
    // reported as needing a value when it starts with "--", and as unknown otherwise.
    if (i + 1 >= args.size()) {
      error = option.starts_with("--") ? option + " needs a value" : "unknown argument \"" + option + "\"";
      return false;
    }
    // ++i consumes the value so the loop's own ++i lands on the next option; an unknown option
    // also swallows one argument before it is rejected.
    const std::string& value = args[++i];
    if (option == "--port") {
      if (!ParseNumber(value, 0, 65535, setup.Options.Port)) {
        error = "--port: 0 to 65535";
        return false;
      }
    } else if (option == "--cert-dir") {
      setup.CertDir = value;
    } else if (option == "--user") {
      // Splitting at the first colon lets a password contain colons: "ann:a:b" gives login "ann"
      // and password "a:b".
      const std::size_t colon = value.find(':');
      std::string login = value.substr(0, colon);
      std::string password;
      if (colon != std::string::npos) {
        password = value.substr(colon + 1);
      } else if (passwordFromEnvironment) {
        error = "--user: only one login may take its password from PEMU_SERVER_PASSWORD";
        return false;
      } else {
        passwordFromEnvironment = true;
        // An unset variable yields an empty password, which the check below refuses.
        password = environmentPassword ? environmentPassword : "";
      }
      if (login.empty() || password.empty()) {
        error = "--user: expected LOGIN:PASSWORD, or LOGIN with the password in PEMU_SERVER_PASSWORD";
        return false;
      }
      // A repeated login replaces the earlier password.
      setup.Options.Users[login] = password;
    } else if (option == "--access-lifetime" || option == "--refresh-lifetime") {
      // Both options share one parse; the reference picks which field receives it.
      int& lifetime = option == "--access-lifetime" ? setup.Options.AccessLifetimeS : setup.Options.RefreshLifetimeS;
      if (!ParseNumber(value, 0, std::numeric_limits<int>::max(), lifetime)) {
        error = option + ": seconds, 0 or more";
        return false;
      }
    } else if (option == "--device") {
      if (!devicesGiven) setup.Options.Devices.clear();
      devicesGiven = true;
      if (!ParseDevice(value, setup.Options, error)) return false;
    } else if (option == "--reply-delay") {
      if (!ParseNumber(value, 0, 3'600'000, setup.Options.ReplyDelayMs)) {
        error = "--reply-delay: milliseconds, 0 to 3600000";
        return false;
      }
    } else if (option == "--fault") {
      TServerFaultSpec fault;
      if (!ParseFault(value, fault, error)) return false;
      setup.Faults.push_back(fault);
    } else {
      error = "unknown option \"" + option + "\"";
      return false;
    }
  }
  // Checked after the loop, so --user may appear anywhere among the options.
  if (setup.Options.Users.empty()) {
    error = "at least one --user is required";
    return false;
  }
  return true;
}

bool PrepareCertDir(TServerSetup& setup, std::string& error) {
  if (setup.CertDir.empty()) {
    // When no runtime folder is found, false is returned with `error` as UserRuntimeFolder left
    // it.
    const std::optional<std::filesystem::path> runtime = UserRuntimeFolder(error);
    if (!runtime) return false;
    setup.CertDir = *runtime / "pemu-certs";
  }
  // mkdir makes only the last path component, with owner-only permissions. An existing folder
  // (EEXIST) is accepted and checked below like any other. Without --make-certs nothing is
  // created.
  if (setup.MakeCerts && ::mkdir(setup.CertDir.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
    error = setup.CertDir.string() + ": " + std::strerror(errno);
    return false;
  }
  // The ownership check runs in every case, including on a folder that was just made.
  return CheckOwnFolder(setup.CertDir, false, error);
}

std::string ServerUsage() {
  return "usage: pemu-server [--cert-dir DIR] [--make-certs] --user LOGIN[:PASSWORD]... [options]\n"
         "  --port N                 listen on 127.0.0.1:N (0, the default: any free port)\n"
         "  --cert-dir DIR           ca.pem, server.pem and server.key live here (pemu-certs in the user's\n"
         "                           runtime folder, $XDG_RUNTIME_DIR); refused when another user owns it\n"
         "                           or may write into it\n"
         "  --make-certs             make a test CA and server certificate in DIR when missing or\n"
         "                           about to expire\n"
         "  --user LOGIN:PASSWORD    a login (repeatable); a single --user LOGIN takes its password\n"
         "                           from PEMU_SERVER_PASSWORD\n"
         "  --access-lifetime S      access-token lifetime in seconds (3600)\n"
         "  --refresh-lifetime S     refresh-token lifetime in seconds (86400)\n"
         "  --device ID[:ADDR,...]   a remote device and its sensors' addresses (repeatable;\n"
         "                           default 123456 with a sensor at address 1)\n"
         "  --reply-delay MS         time before an accepted command line runs (1000)\n"
         "  --fault PATH=KIND[xN]    the next N requests to PATH get a fault: 401, 500, stall, malformed,\n"
         "                           redirect, other-device, missing-keys, ill-typed (repeatable)\n"
         "  --help, -h               this text\n";
}
