/*
 * Simulates a BLE adapter over a Unix stream socket. Start binds the socket and spawns a thread
 * running Run, which polls a wake pipe, the listening socket and every client, and answers each
 * message through Handle. Handle decodes the one-byte opcode and, under lock_, passes written text
 * commands to Answer, whose replies wait in answers_ until read requests drain them. Answer keeps
 * the power, scan filter, connection and pending-reply state, and forwards framed requests to the
 * connected sensor on the bus. The setters and read-outs share that state under the same lock, and
 * Stop must end the thread before the descriptors are closed.
 */
#include "TSimBleAdapter.h"

#include "SimBleWire.h"
#include "SimFrameCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::string_view StrSend = "BLE_STR_SEND:";
constexpr std::string_view PiecePrefix = "BLE_STR:";
// Eight bytes of "BLE_STR:" plus the closing ";" make 9, so a 491-byte piece gives a 500-byte
// answer.
constexpr std::size_t MaxPieceBytes = 500 - 9;  // a "BLE_STR_GET:" answer fits the configurator's 500-byte read
// Bit of the sensor's Capabilities that Advertised requires before it lists a sensor.
constexpr std::uint32_t BluetoothFitted = 1u << 0;

}  // namespace

TSimBleAdapter::TSimBleAdapter(TSimBus& bus, TSimBleAdapterConfig config) : bus_(bus), config_(std::move(config)) {}

TSimBleAdapter::~TSimBleAdapter() { Stop(); }

std::string TSimBleAdapter::DefaultAdvertisedName(std::uint32_t serialNumber) {
  char name[32];
  // Zero-padded to eight digits, so serial 20001 gives "PEMU-00020001"; larger serials print more
  // digits, well within the 32-byte buffer.
  std::snprintf(name, sizeof name, "PEMU-%08u", serialNumber);
  return name;
}

bool TSimBleAdapter::Start() {
  // Already serving: a second Start leaves the running thread and socket as they are.
  if (thread_.joinable()) return true;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, hence the >= test.
  if (config_.SocketPath.empty() || config_.SocketPath.size() >= sizeof address.sun_path) {
    error_ = "the BLE socket path is empty or too long: " + config_.SocketPath;
    return false;
  }
  std::memcpy(address.sun_path, config_.SocketPath.c_str(), config_.SocketPath.size() + 1);
  // Only a socket left behind by an earlier run is replaced, never another kind of file.
  struct stat existing {};
  // lstat rather than stat, so a symbolic link at the path is judged by itself and not by its
  // target.
  if (::lstat(config_.SocketPath.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) {
      error_ = config_.SocketPath + " exists and is not a socket";
      return false;
    }
    ::unlink(config_.SocketPath.c_str());
  }
  // The wake pipe is made only after listen succeeds; its read end lets Stop break Run out of a
  // poll that has no timeout.
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int wake[2];
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 8) != 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
    error_ = config_.SocketPath + ": " + std::strerror(errno);
    // Closing here leaves no descriptor behind on failure, so Start can be tried again; error_
    // keeps errno's text.
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  thread_ = std::thread([this] { Run(); });
  return true;
}

void TSimBleAdapter::Stop() {
  // Returns at once when Start never succeeded or Stop already ran, so the destructor's call does
  // nothing then.
  if (!thread_.joinable()) return;
  const char stop = 1;
  (void)!::write(wakeWrite_, &stop, 1);
  // The thread must have left poll before the descriptors it watches are closed below.
  thread_.join();
  ::close(listenFd_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
  listenFd_ = wakeRead_ = wakeWrite_ = -1;
  ::unlink(config_.SocketPath.c_str());
}

std::string TSimBleAdapter::ErrorText() const { return error_; }

void TSimBleAdapter::Run() {
  std::vector<int> clients;
  for (;;) {
    // Rebuilt each round: slot 0 is the wake pipe, slot 1 the listening socket, and slots from 2
    // on the clients in order.
    std::vector<pollfd> fds = {{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
    for (const int client : clients) fds.push_back({client, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any event on the wake pipe, even an error, ends serving; the clients are closed after the
    // loop.
    if (fds[0].revents) break;
    std::vector<int> keep;
    for (std::size_t i = 2; i < fds.size(); ++i) {
      std::string request;
      if (fds[i].revents == 0) {
        keep.push_back(fds[i].fd);
      } else if (SimBleReceiveMessage(fds[i].fd, request) && SimBleSendMessage(fds[i].fd, Handle(request))) {
        keep.push_back(fds[i].fd);
      } else {
        ::close(fds[i].fd);
      }
    }
    clients = std::move(keep);
    // Accepting after the client pass means a new connection joins the poll set on the next round.
    if (fds[1].revents & POLLIN) {
      const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) clients.push_back(client);
    }
  }
  for (const int client : clients) ::close(client);
}

std::string TSimBleAdapter::Handle(const std::string& request) {
  // An empty message carries no opcode and gets an empty reply.
  if (request.empty()) return {};
  const std::string payload = request.substr(1);
  // Held across Answer and the queue work, so commands from several clients and the test setters
  // see one consistent state.
  std::lock_guard guard(lock_);
  switch (request[0]) {
    case SimBleIdentify: return std::to_string(config_.SerialNumber);
    case SimBleWrite: {
      const std::string answer = Answer(payload);
      // An empty answer means the command gets none, so nothing is queued for a later read.
      if (!answer.empty()) answers_.push_back(answer);
      return {};
    }
    case SimBleRead: {
      if (answers_.empty() || payload.size() < 4) return {};
      // The capacity is a 24-bit little-endian count in payload bytes 0 to 2: bytes 0x14 0x00 0x00
      // give 20, so a 30-byte answer is returned as 20 bytes now and 10 on the next read.
      const std::size_t capacity = static_cast<unsigned char>(payload[0]) |
                                   (static_cast<unsigned char>(payload[1]) << 8) |
                                   (static_cast<unsigned char>(payload[2]) << 16);
      std::string& front = answers_.front();
      std::string taken = front.substr(0, capacity);
      front.erase(0, taken.size());
      if (front.empty()) answers_.pop_front();
      return taken;
    }
    // Discards every unread answer, including one that was partly read.
    case SimBlePurge: answers_.clear(); return {};
    default: return {};
  }
}

std::vector<std::pair<std::string, TSimSensor*>> TSimBleAdapter::Advertised() const {
  std::vector<std::pair<std::string, TSimSensor*>> sensors;
  for (std::size_t i = 0; i < bus_.SensorCount(); ++i) {
    TSimSensor& sensor = bus_.SensorAt(i);
    if (!(sensor.Values().Capabilities & BluetoothFitted)) continue;
    const auto named = names_.find(sensor.SerialNumber());
    sensors.emplace_back(named != names_.end() ? named->second : DefaultAdvertisedName(sensor.SerialNumber()),
                         &sensor);
  }
  return sensors;
}

std::string TSimBleAdapter::ScanList() const {
  std::string list = "BLE_SCAN_LIST:";
  for (const auto& [name, sensor] : Advertised()) {
    // Prefix match against the filter set by "BLE_SCAN_F:"; an empty filter admits every name.
    if (name.starts_with(filter_)) list += name + ",";
  }
  // Drops the trailing comma; with no match the list stays "BLE_SCAN_LIST:" and only ";" is added.
  if (list.back() == ',') list.pop_back();
  return list + ";";
}

std::string TSimBleAdapter::Answer(const std::string& command) {
  using Clock = std::chrono::steady_clock;
  // Frame commands carry binary bytes, so only their prefix is logged.
  commands_.push_back(command.starts_with(StrSend) ? std::string(StrSend) : command);
  if (command == "READ_BLE_VERSION") {
    if (!config_.AnswersVersion) return {};
    return "BLE_DN-" + std::to_string(config_.VersionMajor) + "." + std::to_string(config_.VersionMinor);
  }
  // Disconnecting also drops reply bytes not yet handed over, which power-off below does not.
  if (command == "DISCONNECT;") {
    connected_ = nullptr;
    connectedName_.clear();
    connectingName_.clear();
    incoming_.clear();
    return "DISCONNECT_OK;";
  }
  if (command == "BLE_PWR_OFF;" || command == "BLE_PWR_ON;") {
    powered_ = command == "BLE_PWR_ON;";
    if (!powered_) {
      connected_ = nullptr;
      connectedName_.clear();
      connectingName_.clear();
    }
    return powered_ ? "BLE_PWR_ON_OK;" : "BLE_PWR_OFF_OK;";
  }
  if (command.starts_with("BLE_SCAN_F:") && command.ends_with(";")) {
    if (!powered_) return "BLE_SCAN_F_ERR;";
    // Strips the 11-character prefix and the final ";": "BLE_SCAN_F:PEMU;" sets the filter to
    // "PEMU".
    filter_ = command.substr(11, command.size() - 12);
    return "BLE_SCAN_F_OK;";
  }
  if (command == "BLE_SCAN_READ;") return powered_ ? ScanList() : "BLE_SCAN_F_ERR;";
  if (command.starts_with("BLE_CONNECT:") && command.ends_with(";")) {
    // A new attempt needs power and no current connection; a pending attempt is simply replaced.
    if (!powered_ || connected_) return "BLE_CONNECT_ERR;";
    // Strips the 12-character prefix and the ";"; the name is matched against advertised names
    // only when the status is polled.
    connectingName_ = command.substr(12, command.size() - 13);
    statusPolls_ = 0;
    return "BLE_CONNECT_START;";
  }
  if (command == "BLE_GET_CONN_STATUS") {
    if (connected_) return "BLE_CONNECTED;";
    if (connectingName_.empty()) return "BLE_NOT_CONNECT;";
    // A hanging connect is checked before the name lookup, so it answers discovery even for a name
    // no sensor advertises.
    if (connectHangs_) return "BLE_SRVC_DISC_RSP;";
    TSimSensor* sensor = nullptr;
    for (const auto& [name, candidate] : Advertised()) {
      if (name == connectingName_) sensor = candidate;
    }
    // An unknown name or a refusal ends the attempt, so later polls keep answering
    // "BLE_NOT_CONNECT;" without retrying.
    if (!sensor || connectRefused_) {
      connectingName_.clear();
      return "BLE_NOT_CONNECT;";
    }
    static constexpr const char* Steps[] = {"BLE_SRVC_DISC_RSP;", "BLE_CHAR_DISC_RSP;", "BLE_DESC_DISC_RSP;"};
    // Steps cycle in order: with five discovery steps the polls answer SRVC, CHAR, DESC, SRVC,
    // CHAR, and the sixth poll connects.
    if (statusPolls_ < discoverySteps_) return Steps[statusPolls_++ % 3];
    connected_ = sensor;
    connectedName_ = connectingName_;
    connectingName_.clear();
    return "BLE_CONNECTED;";
  }
  if (command.starts_with(StrSend)) {
    if (!connected_) return {};
    // Bytes after the prefix are the raw frame, parsed as arriving over the BLE link.
    const auto* frame = reinterpret_cast<const std::uint8_t*>(command.data() + StrSend.size());
    const std::optional<TSimRequest> request =
        ParseRequest(std::span<const std::uint8_t>(frame, command.size() - StrSend.size()), LinkBle);
    // A frame that fails parsing is dropped without an answer and is not added to FrameCommands.
    if (!request) return {};
    frameCommands_.push_back(request->Command);
    const std::optional<TSimReply> reply = connected_->Answer(*request);
    if (reply) {
      // A new reply replaces any unread bytes of the previous one, and restarts its delay and its
      // NO_DATA count.
      incoming_.assign(reply->Bytes.begin(), reply->Bytes.end());
      incomingDue_ = Clock::now() + std::chrono::milliseconds(reply->DelayMs);
      noDataLeft_ = noDataAnswers_;
    }
    return {};
  }
  if (command == "BLE_STR_GET:") {
    // NO_DATA while no reply is held, while the sensor's reply delay runs, or while forced NO_DATA
    // answers remain.
    if (incoming_.empty() || Clock::now() < incomingDue_ || noDataLeft_ > 0) {
      // The forced count falls only while a reply is held: with two set and the delay over, two
      // polls answer NO_DATA and the third gets a piece.
      if (!incoming_.empty() && noDataLeft_ > 0) --noDataLeft_;
      return "NO_DATA;";
    }
    // With the default 240 bytes a 600-byte reply goes out as 240, 240 and 120.
    const std::string piece = incoming_.substr(0, pieceBytes_);
    incoming_.erase(0, piece.size());
    return std::string(PiecePrefix) + piece + ";";
  }
  // Every unrecognised command answers "ERROR;", which still leaves an answer to read.
  return "ERROR;";
}

void TSimBleAdapter::SetAdvertisedName(std::uint32_t serialNumber, const std::string& name) {
  std::lock_guard guard(lock_);
  names_[serialNumber] = name;
}

void TSimBleAdapter::SetPieceBytes(std::size_t bytes) {
  std::lock_guard guard(lock_);
  // Clamped so a piece holds at least one byte and its answer never exceeds 500 bytes.
  pieceBytes_ = std::clamp<std::size_t>(bytes, 1, MaxPieceBytes);
}

void TSimBleAdapter::SetNoDataAnswers(int count) {
  std::lock_guard guard(lock_);
  // Negative counts act as zero.
  noDataAnswers_ = std::max(count, 0);
}

void TSimBleAdapter::SetDiscoverySteps(int steps) {
  std::lock_guard guard(lock_);
  discoverySteps_ = std::max(steps, 0);
}

void TSimBleAdapter::SetConnectRefused(bool refused) {
  std::lock_guard guard(lock_);
  connectRefused_ = refused;
}

void TSimBleAdapter::SetConnectHangs(bool hangs) {
  std::lock_guard guard(lock_);
  connectHangs_ = hangs;
}

std::vector<std::string> TSimBleAdapter::Commands() const {
  std::lock_guard guard(lock_);
  // Returns a copy, so callers can inspect it while the thread keeps appending.
  return commands_;
}

std::vector<std::uint8_t> TSimBleAdapter::FrameCommands() const {
  std::lock_guard guard(lock_);
  return frameCommands_;
}

std::string TSimBleAdapter::ConnectedName() const {
  std::lock_guard guard(lock_);
  return connectedName_;
}
