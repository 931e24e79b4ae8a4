#pragma once
// A stand-in for the remote-configuration web server, over HTTPS on 127.0.0.1: tokens, command submission and
// status, and remote devices whose RS-485 buses carry simulated sensors. Linux, no Qt; for tools and tests.
//
// In a test:
//   MakeTestCertificates(folder, error);
//   TSimServer server;
//   server.Start({.Users = {{"operator", "secret"}}, .ReplyDelayMs = 50,
//                 .CertFile = folder / "server.pem", .KeyFile = folder / "server.key"});
//   connect to https://127.0.0.1:<server.Port()> trusting folder / "ca.pem" ...
//   server.QueueFault("/gettoken", SimServerFaultStall);
//   server.Sensor(123456, 1).Values() ...
//   server.Stop();
// No global state and no signal handlers: it can live in any process, next to Qt's own TLS. Every public member
// is safe to call from any thread.

#include "SimTestCertificates.h"
#include "TSimSensor.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What a queued fault makes of the next request to its path, instead of the normal answer.
enum TSimServerFault : int {
  SimServerFaultUnauthorized,    // 401
  SimServerFaultServerError,     // 500
  SimServerFaultStall,           // no reply until Stop or StallLimitS, long past a client's time-out
  SimServerFaultMalformedJson,   // 200 with a body that is not JSON
  SimServerFaultRedirect,        // 302 to the same path on another host (127.0.0.2, same port)
  SimServerFaultOtherDevice,     // the normal answer, but every "device_id" in it names another device
  SimServerFaultMissingKeys,     // 200 with a JSON object lacking the keys the client reads
  SimServerFaultIllTyped,        // the normal answer with "expires_in" / "query_id" as strings
  SimServerFaultDropConnection,  // the connection closed after the request was read, before any byte of a reply
  SimServerFaultTrickle,         // 200, then a body that never ends: a blank every TrickleIntervalMs until Stop
                                 // or StallLimitS, never silent long enough for a client's time-out
};

struct TSimServerOptions {
  std::map<std::string, std::string> Users;  // login -> password
  int AccessLifetimeS = 3600;
  int RefreshLifetimeS = 86400;
  // Device id -> addresses of the sensors on its RS-485 bus; each is pemu-sim's default sensor (19200 baud) at
  // that address. An empty list stands for one sensor at address 1.
  std::map<std::int64_t, std::vector<std::uint8_t>> Devices = {{123456, {1}}};
  int ReplyDelayMs = 1000;         // from accepting a command line to running it on the device's bus
  std::filesystem::path CertFile;  // PEM server certificate
  std::filesystem::path KeyFile;   // PEM private key
  int Port = 0;                    // 0: any free port
};

class TSimServer {
 public:
  // How long a stalled request holds its reply when nobody stops the server.
  static constexpr int StallLimitS = 60;
  static constexpr int TrickleIntervalMs = 100;
  // Query ids start above 2^32, so a client that keeps them in 32 bits loses them.
  static constexpr std::int64_t FirstQueryId = 5'000'000'000;

  TSimServer();
  ~TSimServer();
  TSimServer(const TSimServer&) = delete;
  TSimServer& operator=(const TSimServer&) = delete;

  // Listens on 127.0.0.1 and serves on its own threads; false (see ErrorText) when the certificate or the port
  // cannot be had. Not restartable: one Start per object.
  bool Start(const TSimServerOptions& options);
  // Ends every request in progress (a stalled one too) and the threads; safe to call twice.
  void Stop();
  int Port() const;
  std::string ErrorText() const;

  // The next `count` requests to `path` ("/gettoken", ...) get `fault` instead of the normal answer.
  void QueueFault(const std::string& path, TSimServerFault fault, int count = 1);

  // The simulated sensor at `address` on device `deviceId`'s bus; throws std::out_of_range when there is none.
  TSimSensor& Sensor(std::int64_t deviceId, std::uint8_t address);
  // Command lines run on the devices so far.
  std::uint64_t LinesRun() const;
  // Requests to `path` received so far, faulted ones included.
  int RequestsReceived(const std::string& path) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};
