// libRLUSB.so: the USB adapter library's eight functions, reaching the simulator's BLE adapters over local
// sockets named by PEMU_RLUSB_SOCKET. The contract is in sim/README.md.

#include "RlusbApi.h"
#include "SimBleWire.h"
#include "UserRuntimeFolder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#if defined(__GNUC__)
// C linkage and default visibility let the entry points be found by name in the shared library
// even when other symbols are hidden.
#define RLUSB_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define RLUSB_EXPORT extern "C"
#endif

namespace {

// The library's return codes: 0 for success and -1 for any failure.
constexpr std::int32_t Done = 0;
constexpr std::int32_t Failed = -1;
// A silent adapter must not hang the caller: every socket call gives up after this long, ms.
constexpr int DefaultIoTimeoutMs = 2000;

std::mutex HandlesLock;
// Handles start at 1 and only grow, so 0, which open and close write on failure or after closing,
// never names a socket.
std::map<std::int32_t, int> Handles;  // handle -> socket, guarded by HandlesLock
std::int32_t NextHandle = 1;          // guarded by HandlesLock

// Splits the variable at each colon, and skips empty pieces such as those in "a::b" or a trailing
// colon. For "a:b", start 0 finds the colon at 1 and takes "a"; start 2 finds none and takes "b";
// start becomes 4, which ends the loop. An unset variable gives no paths.
std::vector<std::string> SocketPaths() {
  std::vector<std::string> paths;
  const char* variable = std::getenv(RlusbSocketVariable);
  if (!variable) return paths;
  std::string rest = variable;
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t colon = rest.find(':', start);
    const std::size_t end = colon == std::string::npos ? rest.size() : colon;
    // A bare name lies in the user's runtime folder; one that is not private is no place to connect to.
    std::string unused;
    if (end > start) {
      // Paths that RuntimePath rejects are dropped without a message; its error text is discarded.
      if (const auto path = RuntimePath(rest.substr(start, end - start), unused)) paths.push_back(path->string());
    }
    start = end + 1;
  }
  return paths;
}

// Splits milliseconds into seconds and microseconds, so 2500 ms gives 2 s and 500000 µs. The same
// bound applies to receive and send.
void SetIoTimeout(int fd, int ms) {
  timeval timeout{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

int Connect(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit sun_path together with its terminating zero; a longer path fails rather than
  // being cut.
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // SOCK_CLOEXEC keeps the socket out of programs the host process executes.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  SetIoTimeout(fd, DefaultIoTimeoutMs);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The operation byte is prefixed to the payload, and exactly one reply is read back; a failed send
// or receive gives false.
bool Request(int fd, char op, const std::string& payload, std::string& reply) {
  return SimBleSendMessage(fd, std::string(1, op) + payload) && SimBleReceiveMessage(fd, reply);
}

// Serial numbers of the adapters that answer, in the order of the variable; each with an open socket when asked.
std::vector<std::string> Identify(std::vector<int>* sockets) {
  std::vector<std::string> serials;
  for (const std::string& path : SocketPaths()) {
    const int fd = Connect(path);
    if (fd < 0) continue;
    std::string serial;
    // An adapter that does not reply, or replies with an empty serial, is skipped and its socket
    // closed.
    if (Request(fd, SimBleIdentify, {}, serial) && !serial.empty()) {
      serials.push_back(serial);
      // Kept sockets line up index for index with the serials, which ZR_OpenDevice relies on.
      if (sockets) {
        sockets->push_back(fd);
        continue;
      }
    }
    ::close(fd);
  }
  return serials;
}

// Returns -1 for an unknown handle. The socket is looked up under the lock but used after the lock
// is released.
int SocketOf(std::int32_t handle) {
  std::lock_guard guard(HandlesLock);
  const auto found = Handles.find(handle);
  return found == Handles.end() ? -1 : found->second;
}

std::int32_t ReadAnswer(std::int32_t handle, void* buffer, std::int32_t capacity, std::int32_t* read) {
  // Zero is written first, so the caller sees 0 read on any failure.
  if (read) *read = 0;
  const int fd = SocketOf(handle);
  if (fd < 0 || !buffer || capacity <= 0 || !read) return Failed;
  const auto room = static_cast<std::uint32_t>(capacity);
  // The capacity goes to the adapter as a 32-bit little-endian count, in the same byte order as
  // the message length.
  const std::string request{static_cast<char>(room & 0xFF), static_cast<char>((room >> 8) & 0xFF),
                            static_cast<char>((room >> 16) & 0xFF), static_cast<char>(room >> 24)};
  std::string answer;
  if (!Request(fd, SimBleRead, request, answer)) return Failed;
  // The answer is cut to the caller's room if the adapter sends more than was asked.
  const std::size_t count = std::min<std::size_t>(answer.size(), room);
  std::memcpy(buffer, answer.data(), count);
  *read = static_cast<std::int32_t>(count);
  return Done;
}

}  // namespace

RLUSB_EXPORT std::int32_t RLUSB_CALL ZR_GetListDevices(std::int32_t deviceType, void* buffer, std::int32_t* count) {
  if (!count) return Failed;
  // Another device type is not an error, only an empty list.
  if (deviceType != BleAdapterDeviceType) {
    *count = 0;
    return Done;
  }
  const std::vector<std::string> serials = Identify(nullptr);
  // Without a buffer, only the number of answering adapters is reported.
  if (!buffer) {
    *count = static_cast<std::int32_t>(serials.size());
    return Done;
  }
  // With a buffer the count says how many entries it has room for.
  const std::size_t room = *count > 0 ? static_cast<std::size_t>(*count) : 0;
  const std::size_t written = std::min(room, serials.size());
  auto* entries = static_cast<unsigned char*>(buffer);
  for (std::size_t i = 0; i < written; ++i) {
    // Each entry is zeroed, then gets the device type as four little-endian bytes at its start and
    // the serial at AdapterEntrySerialOffset. strncpy stops one byte short of the entry's end, so
    // the zeroed last byte ends the string.
    unsigned char* entry = entries + i * AdapterEntryBytes;
    std::memset(entry, 0, AdapterEntryBytes);
    const auto type = static_cast<std::uint32_t>(deviceType);
    for (int b = 0; b < 4; ++b) entry[b] = static_cast<unsigned char>(type >> (8 * b));
    std::strncpy(reinterpret_cast<char*>(entry + AdapterEntrySerialOffset), serials[i].c_str(),
                 AdapterEntryBytes - AdapterEntrySerialOffset - 1);
  }
  *count = static_cast<std::int32_t>(written);
  return Done;
}

RLUSB_EXPORT std::int32_t RLUSB_CALL ZR_OpenDevice(std::int32_t deviceType, const char* serial,
                                                   std::int32_t* handle) {
  if (!handle) return Failed;
  *handle = 0;
  if (deviceType != BleAdapterDeviceType || !serial) return Failed;
  std::vector<int> sockets;
  // Every adapter is connected again and asked for its serial. The first one that matches gets a
  // new handle and keeps its socket, and every other socket is closed. No match leaves *handle at
  // 0 and returns Failed.
  const std::vector<std::string> serials = Identify(&sockets);
  std::int32_t opened = Failed;
  for (std::size_t i = 0; i < serials.size(); ++i) {
    if (opened == Failed && serials[i] == serial) {
      std::lock_guard guard(HandlesLock);
      *handle = NextHandle++;
      Handles[*handle] = sockets[i];
      opened = Done;
    } else {
      ::close(sockets[i]);
    }
  }
  return opened;
}

// An unknown handle fails and leaves *handle unchanged.
RLUSB_EXPORT std::int32_t RLUSB_CALL ZR_CloseDevice(std::int32_t* handle) {
  if (!handle) return Failed;
  std::lock_guard guard(HandlesLock);
  const auto found = Handles.find(*handle);
  if (found == Handles.end()) return Failed;
  ::close(found->second);
  Handles.erase(found);
  *handle = 0;
  return Done;
}

RLUSB_EXPORT std::int32_t RLUSB_CALL ZR_SetTimeouts(std::int32_t* handle, std::int32_t readMs, std::int32_t writeMs) {
  if (!handle) return Failed;
  const int fd = SocketOf(*handle);
  if (fd < 0) return Failed;
  // The adapter answers at once; the time-outs only bound a dead one.
  SetIoTimeout(fd, std::max<int>({readMs, writeMs, DefaultIoTimeoutMs}));
  return Done;
}

RLUSB_EXPORT std::int32_t RLUSB_CALL ZR_Write(std::int32_t handle, const void* bytes, std::int32_t count,
                                              std::int32_t* written) {
  if (written) *written = 0;
  const int fd = SocketOf(handle);
  // A negative count fails; a zero count still sends an empty write request.
  if (fd < 0 || !bytes || count < 0) return Failed;
  std::string reply;
  if (!Request(fd, SimBleWrite, std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(count)), reply))
    return Failed;
  // The whole count is reported as written once the adapter has acknowledged taking it in.
  if (written) *written = count;
  return Done;
}

RLUSB_EXPORT std::int32_t RLUSB_CALL ZR_ReadNotTimeOut(std::int32_t handle, void* buffer, std::int32_t capacity,
                                                       std::int32_t* read) {
  return ReadAnswer(handle, buffer, capacity, read);
}

// The simulated adapter answers every command at once, so a read with a time-out has nothing more to wait for.
RLUSB_EXPORT std::int32_t RLUSB_CALL ZR_Read(std::int32_t handle, void* buffer, std::int32_t capacity,
                                             std::int32_t* read) {
  return ReadAnswer(handle, buffer, capacity, read);
}

RLUSB_EXPORT std::int32_t RLUSB_CALL ZR_Purge(std::int32_t handle) {
  const int fd = SocketOf(handle);
  std::string reply;
  // An unknown handle fails without any socket traffic.
  return fd >= 0 && Request(fd, SimBlePurge, {}, reply) ? Done : Failed;
}
