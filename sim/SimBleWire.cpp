/*
 * Frames the messages of the BLE socket exchange. A send writes the 4-byte little-endian length
 * and then the bytes. A receive reads the length, refuses one above SimBleMaxPayload, and then
 * reads exactly that many bytes. Both helpers loop over partial transfers and retry calls
 * interrupted by a signal.
 */
#include "SimBleWire.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool SendAll(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    // MSG_NOSIGNAL makes a send to a closed peer a failed call instead of a SIGPIPE that would end
    // the process.
    const ssize_t sent = ::send(fd, bytes, count, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    count -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool ReceiveAll(int fd, char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t got = ::recv(fd, bytes, count, 0);
    if (got < 0 && errno == EINTR) continue;
    // A return of 0 means the peer closed mid-message, which fails the same way as an error.
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

bool SimBleSendMessage(int fd, const std::string& bytes) {
  if (bytes.size() > SimBleMaxPayload) return false;
  const auto length = static_cast<std::uint32_t>(bytes.size());
  const char header[4] = {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                          static_cast<char>((length >> 16) & 0xFF), static_cast<char>(length >> 24)};
  return SendAll(fd, header, sizeof header) && SendAll(fd, bytes.data(), bytes.size());
}

bool SimBleReceiveMessage(int fd, std::string& bytes) {
  unsigned char header[4];
  if (!ReceiveAll(fd, reinterpret_cast<char*>(header), sizeof header)) return false;
  // header[3] is widened before the shift, because shifting a promoted int by 24 overflows for
  // bytes above 0x7F.
  const std::uint32_t length = header[0] | (header[1] << 8) | (header[2] << 16) | (std::uint32_t{header[3]} << 24);
  if (length > SimBleMaxPayload) return false;
  bytes.assign(length, '\0');
  return ReceiveAll(fd, bytes.data(), length);
}
