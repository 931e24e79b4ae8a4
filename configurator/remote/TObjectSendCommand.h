#pragma once
// One prepared remote command: a row of the command window's table, or one line of `pemuctl remote`.

#include "SettingsWrite.h"

#include <QString>

#include <cstdint>
#include <string>

// Remote devices are numbered with five to seven digits.
constexpr std::int32_t MinDeviceNumber = 10000;
constexpr std::int32_t MaxDeviceNumber = 9999999;

enum TCommandState : std::int32_t {
  Composed = 0,  // composed here, not yet sent
  Pending = 1,   // accepted by the server, reply not yet received
  Rejected = 2,  // refused by the server or completed with an error
  Answered = 3,  // completed with a reply
};

struct TObjectSendCommand {
  // The values the command writes and exactly their Mask bits (zero for a read).
  ParamDUTWrite Settings{};
  // False for a row restored from the pending list until a returned command line gives the written values back:
  // an echo is then shown decoded, never checked against an empty Mask.
  bool SettingsKnown = true;
  std::int64_t QueryId = 0;
  std::int32_t DeviceNumber = 0;
  std::string CommandText;  // the "S485=" line, 8-bit
  std::string ReplyText;    // the remote device's reply line, once received
  QString Description;
  TCommandState State = Composed;
  // The server that accepted the command: it is polled there and nowhere else.
  QString ServerAddress;
};
