/*
 * Serves the tare table commands from Points. A read is either [0], which asks for the point
 * count, or [1, first as a 32-bit value], which asks for up to PagePoints points starting at
 * first. A write stores 9-byte records only when the password is right.
 */
#include "TSimTareStore.h"

#include "ByteOrder.h"
#include "FrameCodec.h"
#include "SimFrameCodec.h"

#include <algorithm>

namespace {

// Index byte, then volume and raw value as 32-bit values.
constexpr std::size_t WriteRecordBytes = 9;

}  // namespace

std::vector<std::uint8_t> TSimTareStore::AnswerRead(const std::vector<std::uint8_t>& data) const {
  if (data.size() == 1 && data[0] == 0) {
    std::vector<std::uint8_t> reply = {StatusDone, 0};
    AppendU32(reply, static_cast<std::uint32_t>(Points.size()));
    return reply;
  }
  if (data.size() != 5 || data[0] != 1) return {StatusRefused};
  std::vector<std::uint8_t> reply = {StatusDone};
  const std::size_t first = GetU32(data.data() + 1);
  // With 45 points and first = 30, 15 points come back. When first is at or past the end, only the
  // status byte comes back.
  for (std::size_t i = first; i < Points.size() && i - first < PagePoints; ++i) {
    AppendU32(reply, static_cast<std::uint32_t>(Points[i].VolumeHundredths));
    AppendU32(reply, static_cast<std::uint32_t>(Points[i].Raw));
  }
  return reply;
}

std::vector<std::uint8_t> TSimTareStore::AnswerWrite(const std::vector<std::uint8_t>& data, bool passwordRight) {
  ++WriteRequests;
  if (!passwordRight) return {StatusRefused};
  std::uint32_t accepted = 0;
  for (std::size_t at = 0; at + WriteRecordBytes <= data.size(); at += WriteRecordBytes) {
    const std::size_t index = data[at];
    // Indexes 100 to 255 are skipped and are not counted.
    if (index >= CapacityPoints) continue;
    if (index == 0) Points.clear();
    // Gaps are filled with zero points: records at indexes 0, 1 and 5 leave a table of 6 points,
    // with points 2 to 4 zero. A trailing partial record is never read.
    if (Points.size() <= index) Points.resize(index + 1);
    Points[index] = {static_cast<std::int32_t>(GetU32(&data[at + 1])),
                     static_cast<std::int32_t>(GetU32(&data[at + 5]))};
    ++accepted;
  }
  std::vector<std::uint8_t> reply = {StatusDone};
  AppendU32(reply, accepted);
  return reply;
}

std::vector<TSimTarePoint> TSimTareStore::SampleTable(std::size_t count) {
  std::vector<TSimTarePoint> points(count);
  for (std::size_t i = 0; i < count; ++i)
    points[i] = {static_cast<std::int32_t>(i * 1000), static_cast<std::int32_t>(1000 + i * 317)};
  return points;
}
