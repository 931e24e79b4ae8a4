// Tare text files and the tare replies of the sensor.
#include "TareCodec.h"
#include "TareFile.h"

#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TTareFileLoad load = ParseTareFile(bytes);
  if (load.Result != TareFileOk && !load.Points.empty()) __builtin_trap();
  if (load.Points.size() > MaxTarePoints) __builtin_trap();

  // What was loaded, shown and saved again loads back to as many points. (No point saves as the header alone,
  // which loads as too few lines.)
  if (load.Result == TareFileOk && !load.Points.empty()) {
    std::vector<TTareFileRow> rows;
    for (const TTareFilePoint& point : load.Points)
      rows.push_back({FormatTareVolume(point.Volume, ','), std::to_string(point.Raw), ""});
    const TTareFileLoad again = ParseTareFile(BuildTareFile(rows));
    if (again.Result != TareFileOk || again.Points.size() != load.Points.size()) __builtin_trap();
    for (std::size_t i = 0; i < load.Points.size(); ++i)
      if (again.Points[i].Raw != load.Points[i].Raw) __builtin_trap();
  }

  std::uint32_t count = 0;
  ParseReadTareCountReply(data, size, count);
  std::vector<TTarePoint> points;
  if (ParseReadTarePointsReply(data, size, points) == TareReplyOk &&
      (points.empty() || points.size() != (size - 1) / TareReadPointBytes))
    __builtin_trap();
  ParseWriteTareReply(data, size, size % 31);
  return 0;
}
