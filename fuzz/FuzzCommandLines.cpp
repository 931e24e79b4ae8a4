// The argument parsers that take numbers: pemuctl's options and its write-settings fields, pemu-sim's command line,
// configuration text and sensor descriptions, pemu-server's command line. Words are the input split at NUL bytes;
// the first byte picks the parser. An accepted line keeps every number within its documented range.
#include "CliSettingsCommands.h"
#include "ServerOptions.h"
#include "SettingsWrite.h"
#include "SimOptions.h"
#include "TCliOptions.h"

#include "FuzzRequire.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Options that open files are left out: the fuzzer must not wander the disk or block on a pipe.
bool NamesAFile(std::string_view word) {
  for (const std::string_view option :
       {"--config", "--password-file", "--new-password-file", "--server-password-file", "--ask-password"}) {
    if (word.starts_with(option)) return true;
  }
  return false;
}

std::vector<std::string> Words(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      word.push_back(static_cast<char>(data[i]));
      continue;
    }
    if (!NamesAFile(word)) words.push_back(word);
    word.clear();
  }
  if (!NamesAFile(word)) words.push_back(word);
  return words;
}

void CheckPemuctl(const std::vector<std::string>& words) {
  TCliOptions options;
  std::string error;
  if (!TCliOptions::Parse(words, options, error)) {
    Require(!error.empty());
    return;
  }
  Require(options.Polls >= 1);
  Require(options.SpeedBaud == 0 || (options.SpeedBaud >= 9600 && options.SpeedBaud <= 115200));
  Require(!options.Address || *options.Address <= 254);
  ParamDUTWrite record;
  bool addressGiven = false;
  QString fieldError;
  if (!ParseWriteFields(options.Arguments, record, addressGiven, fieldError)) Require(!fieldError.isEmpty());
}

void CheckSimulator(const std::vector<std::string>& words, std::string_view text) {
  TSimSetup setup;
  std::string error;
  if (!ParseCommandLine(words, setup, error)) Require(!error.empty());
  TSimSetup fromText;
  if (!ParseConfigText(text, fromText, error)) Require(!error.empty());
  TSimSensorConfig config;
  if (ParseSensorSpec(text, config, error)) Require(config.Address <= 254);
}

void CheckServer(const std::vector<std::string>& words) {
  TServerSetup setup;
  std::string error;
  if (!ParseServerCommandLine(words, "from-env", setup, error)) {
    Require(!error.empty());
    return;
  }
  Require(setup.Options.Port >= 0 && setup.Options.Port <= 65535);
  for (const auto& [device, addresses] : setup.Options.Devices) {
    Require(device >= 1);
    for (const std::uint8_t address : addresses) Require(address <= 254);
  }
  for (const TServerFaultSpec& fault : setup.Faults) Require(fault.Count >= 1 && !fault.Path.empty());
}

}  // namespace

// No terminal to ask a password on, whatever the fuzzer was started from.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!std::freopen("/dev/null", "r", stdin)) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::string> words = Words(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: CheckPemuctl(words); break;
    case 1: CheckSimulator(words, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)); break;
    default: CheckServer(words); break;
  }
  return 0;
}
