/*
 * Checks pemuctl's command-line parsing. A table lists argument lists that are either accepted or
 * refused with an exact Russian message, and two further tests read back the fields that Parse
 * fills. Every case parses into a fresh TCliOptions, so nothing carries over between rows. The
 * rows show that options may come before or after the command, that both "--name value" and
 * "--name=value" forms are read, that a command refuses options that are not its own, and that the
 * remote commands follow their own address, speed and password rules.
 */
#include "TCliOptions.h"

#include "CliCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One row of the table. When error is null the arguments must be accepted; otherwise Parse must
// refuse them and leave exactly this text in its error string.
struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* error;  // nullptr: accepted
};

TEST(TCliOptions, Parse_table) {
  // Rows worth noting: address 255 is refused as broadcast while 254 is accepted, and --speed 0
  // means automatic for search. "remote compose" refuses 0 and leaves the address and password
  // unchecked. diff needs exactly one of --snapshot and --profile.
  const std::vector<UsageCase> cases = {
      {"ports needs no port", {"ports"}, nullptr},
      {"search needs a port", {"search"}, "Не выбран COM-порт"},
      {"info needs an address", {"info", "--port", "/dev/x"}, "Не указан адрес датчика (--address)"},
      {"options after the command", {"info", "--port=/dev/x", "--address", "7"}, nullptr},
      {"address 254 is the last", {"--port", "/dev/x", "--address", "254", "info"}, nullptr},
      {"address 255 is broadcast",
       {"--port", "/dev/x", "--address", "255", "info"},
       "Адрес должен быть числом от 0 до 254"},
      {"address not a number",
       {"--port", "/dev/x", "--address", "7x", "info"},
       "Адрес должен быть числом от 0 до 254"},
      {"address negative", {"--port", "/dev/x", "--address=-1", "info"}, "Адрес должен быть числом от 0 до 254"},
      {"speed auto", {"search", "--port", "/dev/x", "--speed", "0"}, nullptr},
      {"speed off the list",
       {"search", "--port", "/dev/x", "--speed", "14400"},
       "Скорость должна быть 0 (Авто), 9600, 19200, 38400, 57600 или 115200"},
      {"password of 7",
       {"info", "--port", "/dev/x", "--address", "1", "--password", "1234567"},
       "Пароль должен быть 8 символов"},
      {"password of 9",
       {"info", "--port", "/dev/x", "--address", "1", "--password", "123456789"},
       "Пароль должен быть 8 символов"},
      {"password of 8 Cyrillic letters",
       {"info", "--port", "/dev/x", "--address", "1", "--password", "пароль12"},
       nullptr},
      {"count on watch", {"watch", "--port", "/dev/x", "--address", "1", "--count", "3"}, nullptr},
      {"count zero",
       {"watch", "--port", "/dev/x", "--address", "1", "--count", "0"},
       "Число опросов должно быть целым числом больше 0"},
      {"count on info",
       {"info", "--port", "/dev/x", "--address", "1", "--count", "3"},
       "Команда info не принимает --count"},
      {"value missing at the end", {"search", "--port"}, "Параметру --port нужно значение"},
      {"unknown option", {"search", "--port", "/dev/x", "--verbose"}, "Неизвестный параметр: --verbose"},
      {"unknown command", {"scan"}, "Неизвестная команда: scan"},
      {"second command", {"ports", "search"}, "Лишний аргумент: search"},
      {"no command", {"--json"}, "Не указана команда (pemuctl --help покажет список)"},
      {"help alone", {"--help"}, nullptr},
      {"server options are the remote commands'",
       {"info", "--port", "/dev/x", "--address", "1", "--login", "x"},
       "Команда info не принимает --login"},
      {"query only for status",
       {"remote", "send", "--query", "123456:1"},
       "Команда remote send не принимает --query"},
      {"remote compose has no Авто",
       {"remote", "compose", "--speed", "0"},
       "Скорость должна быть 9600, 19200, 38400, 57600 или 115200"},
      {"remote compose checks address and password itself",
       {"remote", "compose", "--address", "x", "--password", "1"},
       nullptr},
      {"remote group alone", {"remote"}, "Неизвестная команда: remote"},
      {"sensor password file is not the server's",
       {"remote", "send", "--password-file", "f"},
       "Пароль сервера задаётся переменной PEMU_SERVER_PASSWORD или вводится с терминала"},
      {"server password file only for the server",
       {"info", "--port", "/dev/x", "--address", "1", "--server-password-file", "f"},
       "Команда info не принимает --server-password-file"},
      {"new password file without a bare NewPassword",
       {"write-settings", "AverageTime=1", "--port", "/dev/x", "--address", "1", "--new-password-file", "f"},
       "Параметр --new-password-file только для поля NewPassword без значения"},
      {"diff with a profile", {"diff", "--profile", "p.ini", "--port", "/dev/x", "--address", "1"}, nullptr},
      {"diff with a snapshot and a profile",
       {"diff", "--snapshot", "s", "--profile", "p.ini", "--port", "/dev/x", "--address", "1"},
       "Команде diff нужен снимок (--snapshot ID) или профиль (--profile FILE)"},
      {"diff with neither",
       {"diff", "--port", "/dev/x", "--address", "1"},
       "Команде diff нужен снимок (--snapshot ID) или профиль (--profile FILE)"},
      {"profile only for diff",
       {"info", "--port", "/dev/x", "--address", "1", "--profile", "p.ini"},
       "Команда info не принимает --profile"},
      {"ask-password takes no value",
       {"info", "--port", "/dev/x", "--address", "1", "--ask-password=x"},
       "Параметр --ask-password не принимает значения"},
  };
  // Every case starts from default options and an empty error string, so a failure cannot be
  // caused by an earlier row.
  for (const UsageCase& c : cases) {
    TCliOptions options;
    std::string error;
    const bool accepted = TCliOptions::Parse(c.arguments, options, error);
    if (c.error) {
      EXPECT_FALSE(accepted) << c.name;
      // The full message is compared, so rewording any message in the parser breaks its row here.
      EXPECT_EQ(error, c.error) << c.name;
    } else {
      // If an accepted case is unexpectedly refused, the parser's message is printed next to the
      // case name.
      EXPECT_TRUE(accepted) << c.name << ": " << error;
    }
  }
}

TEST(TCliOptions, Parse_keepsTheValues) {
  TCliOptions options;
  std::string error;
  // This mixes the forms: --json before the command, --speed=19200 joined with "=", and address 0,
  // which --address accepts.
  ASSERT_TRUE(TCliOptions::Parse({"--json", "watch", "--port", "/dev/pts/3", "--speed=19200", "--address", "0",
                                  "--password", "пароль12", "--count", "3"},
                                 options, error))
      << error;
  // Command points at the parsed command's table entry, whose Name is checked next.
  ASSERT_NE(options.Command, nullptr);
  EXPECT_STREQ(options.Command->Name, "watch");
  EXPECT_EQ(options.Port, "/dev/pts/3");
  EXPECT_EQ(options.SpeedBaud, 19200);
  // Address is optional. This comparison holds only when it is set to 0, so address 0 counts as
  // given, not as absent.
  EXPECT_EQ(options.Address, 0);
  EXPECT_TRUE(options.Json);
  // The --count value is stored as Polls.
  EXPECT_EQ(options.Polls, 3);
  // The sensor compares the password in its own code page: "п" is 0xEF there.
  ASSERT_TRUE(options.Password);
  // "пароль12" passes the eight-character check although it is longer in UTF-8. It is stored with
  // one byte per character, so index 7 holds the final '2'.
  EXPECT_EQ((*options.Password)[0], 0xEF);
  EXPECT_EQ((*options.Password)[7], '2');
}


// For "remote compose", the address and password are kept as the typed text ("007" is not turned
// into 7) and Address stays unset. The words after the command's two names go into Arguments.
TEST(TCliOptions, Parse_remoteComposeKeepsTheTargetAsTyped) {
  TCliOptions options;
  std::string error;
  ASSERT_TRUE(TCliOptions::Parse({"remote", "compose", "read-settings", "--address", "007", "--password", "abc"},
                                 options, error))
      << error;
  EXPECT_EQ(options.AddressText, "007");
  EXPECT_EQ(options.PasswordText, "abc");
  EXPECT_FALSE(options.Address);
  // No --speed was given, yet the speed is 19200: the value this command starts from.
  EXPECT_EQ(options.SpeedBaud, 19200);
  EXPECT_EQ(options.Arguments, std::vector<std::string>{"read-settings"});
}
