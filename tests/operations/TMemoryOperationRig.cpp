/*
 * Builds the in-memory rig: one default simulated sensor on the line, a reply override driven by
 * Spoil, and a contact thread started on demand. The free helpers filter the recorded event lines
 * and count logged requests.
 */
#include "TMemoryOperationRig.h"

#include "SensorOperations.h"

#include <gtest/gtest.h>

TMemoryOperationRig::TMemoryOperationRig(int linkKind) : line(linkKind) {
  sensor = &line.AddSensor(TSimSensorConfig{});
  // When Spoil is unset or returns no replacement, the sensor replies normally. An empty inner
  // optional silences the sensor through a fault, because returning nothing here means an ordinary
  // reply.
  line.SetReplyOverride([this](const TSimRequest& request) -> std::optional<std::vector<std::uint8_t>> {
    if (!Spoil) return std::nullopt;
    TReplacement replacement = Spoil(request);
    if (!replacement) return std::nullopt;
    if (!*replacement) {
      sensor->InjectFault({.Kind = SimFaultSilence});
      return std::nullopt;
    }
    return *replacement;
  });
}

TMemoryOperationRig::~TMemoryOperationRig() { dut.reset(); }

void TMemoryOperationRig::Start(bool connect) {
  TContactOptions options;
  options.Timings.PollWindowMs = 50;
  options.Passwords.PasswordFolder = PasswordFolder;
  options.Operations = SensorOperationTable();
  // Serial lines run at 19200; other links are given speed 0.
  const int speed = line.LinkKind() == LinkSerial ? 19200 : 0;
  dut = std::make_unique<TContactDut>(line, events, devices, speed, options);
  dut->SetCurrentPassword("rudobexa", 8);
  dut->Start();
  if (connect && line.LinkKind() == LinkSerial) {
    dut->Post(WM_DUT_SET_ADDRESS, 1);
    ASSERT_TRUE(events.WaitFor("status Прибор найден", MemoryRigDoneBoundMs));
  }
}

// mark skips earlier lines: with mark 3, only lines from index 3 on are filtered by prefix.
std::vector<std::string> LinesFrom(const TRecordingEvents& events, std::size_t mark, const std::string& prefix) {
  std::vector<std::string> kept;
  const std::vector<std::string> lines = events.Lines();
  for (std::size_t i = mark; i < lines.size(); ++i)
    if (lines[i].starts_with(prefix)) kept.push_back(lines[i]);
  return kept;
}

std::vector<std::string> Statuses(const TRecordingEvents& events, std::size_t mark) {
  return LinesFrom(events, mark, "status ");
}

std::size_t CountCommand(const std::vector<TLoggedRequest>& requests, std::uint8_t command) {
  std::size_t count = 0;
  for (const TLoggedRequest& logged : requests) count += logged.Request.Command == command;
  return count;
}
