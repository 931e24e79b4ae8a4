/*
 * Drives the simulator's serial line from the client side, one blocking exchange at a time. The
 * constructor opens the device non-blocking and sets it raw. Send writes a whole buffer, and
 * ReadBytes waits with poll against one deadline. Transact strings them together: it drops stale
 * input, sends a framed request, reads the five-byte header and then the rest its length field
 * announces, and hands the whole reply to CheckReply. RequestFrame and PasswordOf build the inputs
 * Transact sends.
 */
#include "TSimTestPort.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

// Milliseconds left before `deadline`, floored at 0, so once the deadline has passed poll returns
// at once instead of being handed a negative timeout, which would make it wait without end.
int RemainingMs(TClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

TSimTestPort::TSimTestPort(const std::string& path, speed_t speed, bool twoStopBits) {
  // O_NONBLOCK keeps open and read from waiting on the line, so waits happen only in poll. A
  // failed open leaves Fd negative, and every method checks for that.
  Fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (Fd >= 0 && !SetLine(speed, twoStopBits)) {
    close(Fd);
    Fd = -1;
  }
  // Drops whatever the line held before this client opened it; does nothing when the open or the
  // setup failed.
  Flush();
}

TSimTestPort::~TSimTestPort() {
  if (Fd >= 0) close(Fd);
}

bool TSimTestPort::SetLine(speed_t speed, bool twoStopBits) {
  termios settings{};
  if (tcgetattr(Fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  // Both bits are cleared first so a port set up before ends at 8N1, or 8N2 when asked; cfmakeraw
  // has already set eight data bits.
  settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB);
  if (twoStopBits) settings.c_cflag |= CSTOPB;
  cfsetispeed(&settings, speed);
  cfsetospeed(&settings, speed);
  return tcsetattr(Fd, TCSANOW, &settings) == 0;
}

void TSimTestPort::Flush() {
  if (Fd >= 0) tcflush(Fd, TCIOFLUSH);
}

bool TSimTestPort::Send(const TBytes& bytes) {
  return Fd >= 0 && write(Fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

TBytes TSimTestPort::ReadBytes(std::size_t count, int timeoutMs) {
  TBytes bytes;
  const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
  while (Fd >= 0 && bytes.size() < count) {
    pollfd wait = {Fd, POLLIN, 0};
    // Zero (time is up) or an error ends the read with what has come so far.
    if (poll(&wait, 1, RemainingMs(deadline)) <= 0) break;
    std::uint8_t chunk[4096];
    // Asks only for the bytes still wanted, and at most the 4096 of the chunk, so the tail of a
    // reply is never read into the next exchange.
    const ssize_t got = read(Fd, chunk, std::min(sizeof chunk, count - bytes.size()));
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

int TSimTestPort::Transact(std::uint8_t address, std::uint8_t command, const TBytes& request, int timeoutMs,
                           TBytes& data, const TPassword& password) {
  // Drops bytes left from an earlier exchange, so the header read below belongs to this request.
  Flush();
  if (!Send(RequestFrame(address, command, request, password))) return TransactNoReply;
  // The whole exchange shares one deadline: the read of the tail gets only the time the read of
  // the header left.
  const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
  TBytes reply = ReadBytes(5, timeoutMs);
  if (reply.empty()) return TransactNoReply;
  if (reply.size() == 5) {
    if (reply[0] != ReplyStart || reply[1] != address || reply[2] != ReplyType) return TransactNoReply;
    // Little-endian length of the whole frame, header included: the bytes 0x0C, 0x00 give a length
    // of 12, so seven more bytes are read.
    const std::size_t length = reply[3] | (reply[4] << 8);
    if (length > reply.size()) {
      const TBytes rest = ReadBytes(length - reply.size(), RemainingMs(deadline));
      reply.insert(reply.end(), rest.begin(), rest.end());
    }
  }
  std::uint8_t answered = 0;
  const int result = CheckReply(LinkSerial, reply, address, 0, answered);
  if (result < 0) return result;
  // The data is the first `result` bytes of `reply` as CheckReply left it; a reply to another
  // command still fills `data` and then reports TransactWrongCommand.
  data.assign(reply.begin(), reply.begin() + result);
  return answered == command ? result : TransactWrongCommand;
}

TBytes RequestFrame(std::uint8_t address, std::uint8_t command, const TBytes& data, const TPassword& password) {
  TBytes frame(FrameBufferBytes);
  frame.resize(BuildRequest(frame, LinkSerial, address, password, command, data, FrameTimestampNow()));
  return frame;
}

TPassword PasswordOf(const std::string& text) {
  // Zero-filled first, then the text's bytes are copied: a shorter text leaves trailing zeros, and
  // a longer one is cut at the password's size.
  TPassword password{};
  for (std::size_t i = 0; i < password.size() && i < text.size(); ++i)
    password[i] = static_cast<std::uint8_t>(text[i]);
  return password;
}
