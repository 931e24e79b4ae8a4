#pragma once
// The BLE adapter, simulated: it answers the adapter's text commands on a local socket (our libRLUSB.so is the
// client) and carries frames to the bus's sensors that have a Bluetooth module (Capabilities bit 0). Every public
// member is safe to call from any thread while the adapter runs.
//
// A sensor advertises "PEMU-" and its serial number in eight digits unless a test names it otherwise. A "BLE_STR_GET:"
// answer is "BLE_STR:" (8 bytes), a piece of the sensor's reply and ";"; with nothing to hand over it is "NO_DATA;".

#include "TSimBus.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TSimBleAdapterConfig {
  std::string SocketPath;
  std::uint32_t SerialNumber = 20001;
  int VersionMajor = 2;
  int VersionMinor = 1;
  bool AnswersVersion = true;  // false: "READ_BLE_VERSION" gets no answer (an adapter the listing skips)
};

class TSimBleAdapter {
 public:
  static constexpr std::size_t DefaultPieceBytes = 240;

  // The sensors come from `bus`, which must outlive the adapter; the bus need not be started.
  TSimBleAdapter(TSimBus& bus, TSimBleAdapterConfig config);
  ~TSimBleAdapter();
  TSimBleAdapter(const TSimBleAdapter&) = delete;
  TSimBleAdapter& operator=(const TSimBleAdapter&) = delete;

  // Binds the socket (a stale socket file at the path is replaced) and serves; false with ErrorText otherwise.
  bool Start();
  // Stops serving and removes the socket file. Safe to call twice.
  void Stop();
  std::string ErrorText() const;

  static std::string DefaultAdvertisedName(std::uint32_t serialNumber);
  // The name the sensor with this serial number advertises instead of the default.
  void SetAdvertisedName(std::uint32_t serialNumber, const std::string& name);
  // Largest piece of a reply one "BLE_STR_GET:" hands over (1 to 491 bytes).
  void SetPieceBytes(std::size_t bytes);
  // "NO_DATA;" answers before the first piece of each reply.
  void SetNoDataAnswers(int count);
  // Discovery answers ("BLE_SRVC_DISC_RSP;", "BLE_CHAR_DISC_RSP;", "BLE_DESC_DISC_RSP;" in turn) before
  // "BLE_CONNECTED;"; 0: connected at the first status poll.
  void SetDiscoverySteps(int steps);
  // The connection never settles: every status poll answers "BLE_SRVC_DISC_RSP;".
  void SetConnectHangs(bool hangs);
  // The sensor refuses: the first status poll answers "BLE_NOT_CONNECT;".
  void SetConnectRefused(bool refused);

  // Text commands taken, in order; a frame command shows as "BLE_STR_SEND:" only.
  std::vector<std::string> Commands() const;
  // Command codes of the frames carried to the sensor ("BLE_STR_SEND:" with a frame that passed its check).
  std::vector<std::uint8_t> FrameCommands() const;
  // Name of the connected sensor; empty when none.
  std::string ConnectedName() const;

 private:
  void Run();
  std::string Handle(const std::string& request);                       // one socket request, its reply
  std::string Answer(const std::string& command);                       // one text command; empty: no answer
  std::string ScanList() const;                                         // callers hold lock_
  std::vector<std::pair<std::string, TSimSensor*>> Advertised() const;  // callers hold lock_

  TSimBus& bus_;
  const TSimBleAdapterConfig config_;
  int listenFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::thread thread_;
  std::string error_;

  mutable std::mutex lock_;
  std::map<std::uint32_t, std::string> names_;
  std::size_t pieceBytes_ = DefaultPieceBytes;
  int noDataAnswers_ = 0;
  int discoverySteps_ = 0;
  bool connectHangs_ = false;
  bool connectRefused_ = false;
  std::vector<std::string> commands_;
  std::vector<std::uint8_t> frameCommands_;
  bool powered_ = true;
  std::string filter_;
  std::string connectingName_;  // after "BLE_CONNECT:"
  int statusPolls_ = 0;         // status polls of the current attempt
  TSimSensor* connected_ = nullptr;
  std::string connectedName_;
  std::deque<std::string> answers_;  // not yet read; one read takes at most one
  std::string incoming_;             // the sensor's reply bytes not yet handed over
  int noDataLeft_ = 0;
  std::chrono::steady_clock::time_point incomingDue_;
};
