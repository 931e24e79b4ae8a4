#pragma once
// A simulated sensor's event log: the read (250) and clear (242) commands, and the journal itself, which records
// every change a request made to the sensor (settings, password, firmware text, tare table) with the event codes
// the configurator decodes. Held and called under the sensor's lock; tests reach it through
// TSimSensor::UpdateLog.

#include "TSimTareStore.h"
#include "paramDUT.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Time (seconds since 2014-01-01), code, an unused byte, 25 bytes of event data, CRC-8 of the 31 before.
using TSimLogRecord = std::array<std::uint8_t, 32>;

// What a request may change, taken before it is handled.
struct TSimSensorSnapshot {
  paramDUT Settings;
  std::vector<TSimTarePoint> Tare;
};

class TSimEventLog {
 public:
  static constexpr std::size_t DefaultPageRecords = 6;

  std::vector<TSimLogRecord> Records;
  // Records per read reply; more than 6 is a page the configurator refuses (a fault knob).
  std::size_t PageRecords = DefaultPageRecords;

  // Reply data for a 250 request.
  std::vector<std::uint8_t> AnswerRead(const std::vector<std::uint8_t>& data) const;
  // Reply data for a 242 request: with the right password and the sensor's own serial number the journal is
  // emptied and then records its own erasure.
  std::vector<std::uint8_t> AnswerClear(const std::vector<std::uint8_t>& data, bool passwordRight,
                                        std::uint32_t serialNumber, std::uint32_t now);

  static TSimSensorSnapshot Snapshot(const paramDUT& settings, const TSimTareStore& tare);
  // Appends records for whatever differs between `before` and now: settings changes (code 244, as many records
  // as the entries need), a new firmware text (code 2), a changed tare table (code 243).
  void RecordChanges(const TSimSensorSnapshot& before, const paramDUT& settings, const TSimTareStore& tare,
                     std::uint32_t now);

  // A record with its check byte; event data beyond 25 bytes is cut, unused bytes are 0xFF.
  static TSimLogRecord MakeRecord(std::uint32_t time, std::uint8_t code, std::span<const std::uint8_t> eventData);
  // `count` records of every kind in turn (settings, tare, firmware, erase, unknown), an hour apart from
  // `firstTime`, for a log to read without making the changes first.
  static std::vector<TSimLogRecord> SampleRecords(std::size_t count, std::uint32_t firstTime);
};
