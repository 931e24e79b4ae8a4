#pragma once
// Reply lines of a remote device ("S485=<n>:<frame hex>") and what they mean for the command that asked.
// Qt-free: the simulator and the fuzzers link this too.

#include "SettingsWrite.h"
#include "paramDUT.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// A reply line announcing this many bytes or more is not a reply.
constexpr std::size_t RemoteReplyLimitBytes = 1024;

// Hexadecimal text to bytes, two characters per byte, the first the high half; either case counts, and any other
// character counts as 0. Stops when `buffer` is full or fewer than two characters are left. Returns the bytes
// written.
std::size_t DecodeHex(std::string_view text, std::span<std::uint8_t> buffer);

enum TRemoteReplyKind : int {
  RemoteReplyUnreadable = 0,  // not a reply line, or a frame that fails its checks; the text is empty
  RemoteReplyNoAnswer,        // the sensor did not answer the remote device
  RemoteReplySettingsRead,    // a read reply, decoded into the window's paramDUT
  RemoteReplyWriteConfirmed,  // the echo confirmed every value the command wrote
  RemoteReplyWriteFailed,     // the echo left some values unconfirmed; their Mask bits stay set
  RemoteReplyOther,           // a valid frame that answers neither; the text is the reply line itself
};

struct TRemoteReply {
  TRemoteReplyKind Kind = RemoteReplyUnreadable;
  std::string Text;  // what column "Ответ" shows
};

// Interprets one reply line for the command whose settings part is `settings`. A read reply is decoded into
// `params` (presence bits accumulate there until the window clears them); a write echo clears the Mask bits of
// `settings` that it confirms. Anything malformed changes neither.
TRemoteReply InterpretReply(std::string_view replyLine, ParamDUTWrite& settings, paramDUT& params);

// A write echo as text for a command whose written values are not known here: "Записано: " and the echoed
// parameters as id=value (a new sensor password as asterisks). Empty for any other line.
std::string DescribeWriteEcho(std::string_view replyLine);
