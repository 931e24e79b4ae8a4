/*
 * Opens and closes the master/slave pseudo-terminal pair and reads back the speed and stop bits
 * the client has set on the slave. Open must succeed before MasterFd, SlavePath or
 * ReadLineSettings give anything usable. Close resets both descriptors to -1, so calling it again
 * does nothing.
 */
#include "TSimPty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

TSimPty::~TSimPty() { Close(); }

bool TSimPty::Open(std::string& error) {
  // Reopening releases any pair already held.
  Close();
  Master = posix_openpt(O_RDWR | O_NOCTTY);
  if (Master < 0) {
    error = SystemError("posix_openpt");
    return false;
  }
  char name[256] = {};
  // The slave can be opened only after grantpt and unlockpt, and ptsname_r gives its path.
  if (grantpt(Master) != 0 || unlockpt(Master) != 0 || ptsname_r(Master, name, sizeof name) != 0) {
    error = SystemError("pseudo-terminal slave");
    Close();
    return false;
  }
  // The bus thread waits in poll(), never in read().
  const int flags = fcntl(Master, F_GETFL);
  fcntl(Master, F_SETFL, flags | O_NONBLOCK);
  fcntl(Master, F_SETFD, FD_CLOEXEC);

  Path = name;
  Slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (Slave < 0) {
    error = SystemError(name);
    Close();
    return false;
  }
  // Raw from the start: an echoing line discipline would hand every reply straight back as a request.
  termios settings{};
  if (tcgetattr(Slave, &settings) == 0) {
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    // 19200 baud matches the default sensor speed until the client sets its own.
    cfsetispeed(&settings, B19200);
    cfsetospeed(&settings, B19200);
    tcsetattr(Slave, TCSANOW, &settings);
  }
  return true;
}

void TSimPty::Close() {
  if (Slave >= 0) close(Slave);
  if (Master >= 0) close(Master);
  Slave = -1;
  Master = -1;
  Path.clear();
}

bool TSimPty::ReadLineSettings(TSimLineSettings& settings) const {
  termios current{};
  if (Slave < 0 || tcgetattr(Slave, &current) != 0) return false;
  // The output speed stands for the line's speed.
  settings.Speed = BaudFromSpeed(cfgetospeed(&current));
  settings.StopBits = (current.c_cflag & CSTOPB) ? 2 : 1;
  return true;
}

std::uint32_t BaudFromSpeed(unsigned speed) {
  struct TSpeed {
    speed_t Constant;
    std::uint32_t Baud;
  };
  static constexpr TSpeed speeds[] = {
      {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
      {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
      {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
      {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
  };
  // Linear search; B0 and any speed not listed give 0.
  for (const TSpeed& entry : speeds)
    if (entry.Constant == speed) return entry.Baud;
  return 0;
}
