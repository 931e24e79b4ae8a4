#pragma once
// The client end of the simulator's line, opened the way the configurator opens a serial port: raw, with the
// speed and stop bits set through termios, and a reply read by the length its header announces.

#include "FrameCodec.h"

#include <cstdint>
#include <string>
#include <termios.h>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

class TSimTestPort {
 public:
  explicit TSimTestPort(const std::string& path, speed_t speed = B19200, bool twoStopBits = false);
  ~TSimTestPort();
  TSimTestPort(const TSimTestPort&) = delete;
  TSimTestPort& operator=(const TSimTestPort&) = delete;

  bool IsOpen() const { return Fd >= 0; }
  int Handle() const { return Fd; }
  bool SetLine(speed_t speed, bool twoStopBits);
  void Flush();
  bool Send(const TBytes& bytes);

  // Reads until `count` bytes have come or `timeoutMs` has passed; returns what came.
  TBytes ReadBytes(std::size_t count, int timeoutMs);

  // One exchange as the configurator's Transact makes it: flush, send, read the reply by its announced length
  // (stopping at once on a foreign header), check it. Returns the data length or TransactNoReply,
  // TransactBadFrame, TransactWrongCommand; `data` gets the reply's data part.
  int Transact(std::uint8_t address, std::uint8_t command, const TBytes& request, int timeoutMs, TBytes& data,
               const TPassword& password = TPassword{});

 private:
  int Fd = -1;
};

// A serial request frame with the current timestamp.
TBytes RequestFrame(std::uint8_t address, std::uint8_t command, const TBytes& data = {},
                    const TPassword& password = TPassword{});

TPassword PasswordOf(const std::string& text);
