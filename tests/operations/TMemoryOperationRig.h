#pragma once
// A contact thread with every sensor operation on an in-memory line with one simulated sensor at address 1,
// where each reply can be spoiled exactly: `Spoil` replaces the reply data of the requests it picks, or (an
// empty inner optional) drops the reply. Plus the small readers of recorded callbacks these tests share.

#include "TContactDut.h"
#include "TMemoryTransport.h"
#include "TRecordingEvents.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

constexpr int MemoryRigDoneBoundMs = 10000;

struct TMemoryOperationRig {
  using TReplacement = std::optional<std::optional<std::vector<std::uint8_t>>>;

  explicit TMemoryOperationRig(int linkKind = LinkSerial);
  ~TMemoryOperationRig();

  // Starts the thread with the sensor password set; on a serial line also connects to address 1 first.
  void Start(bool connect = true);

  std::function<TReplacement(const TSimRequest&)> Spoil;
  std::filesystem::path PasswordFolder = "/nonexistent/pemu-pass";
  TMemoryTransport line;
  TSimSensor* sensor = nullptr;
  TRecordingEvents events;
  TDeviceList devices;
  std::unique_ptr<TContactDut> dut;
};

// The recorded lines from index `mark` on that start with `prefix`.
std::vector<std::string> LinesFrom(const TRecordingEvents& events, std::size_t mark, const std::string& prefix);
std::vector<std::string> Statuses(const TRecordingEvents& events, std::size_t mark);
std::size_t CountCommand(const std::vector<TLoggedRequest>& requests, std::uint8_t command);
