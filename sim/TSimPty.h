#pragma once
// The pseudo-terminal that stands in for the RS-485 line. The bus reads requests from the master side; a client
// opens the slave path as its serial port. The slave stays open here too, so a client may come and go without
// the master seeing a hang-up, and so the line settings the client chose can be read at any time.

#include <cstdint>
#include <string>

// The frame format a client has set on its side of the line.
struct TSimLineSettings {
  std::uint32_t Speed = 0;  // baud; 0 for a speed without a number (B0)
  int StopBits = 1;         // 1 or 2
};

class TSimPty {
 public:
  TSimPty() = default;
  ~TSimPty();
  TSimPty(const TSimPty&) = delete;
  TSimPty& operator=(const TSimPty&) = delete;

  // Opens master and slave (raw mode, 8 data bits); false with `error` set when the system refuses.
  bool Open(std::string& error);
  void Close();

  int MasterFd() const { return Master; }
  const std::string& SlavePath() const { return Path; }
  // The settings as the client left them in the slave's termios; false when they cannot be read.
  bool ReadLineSettings(TSimLineSettings& settings) const;

 private:
  int Master = -1;
  int Slave = -1;
  std::string Path;
};

// Baud rate of a termios speed constant, 0 for one this table does not know.
std::uint32_t BaudFromSpeed(unsigned speed);
