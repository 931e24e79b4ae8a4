// pemu-bench-operations: how close the long sensor operations come to the line's own speed. Runs the real
// contact thread with every operation on a serial port against the simulator in this process, with the line's
// transfer time emulated at 115200 baud, and for each operation prints
//   wall time (message posted to its end callback) / wire time of every byte sent and received meanwhile,
// where the wire time is 10 bits a byte at the line speed. Target: at most 1.1 for each.
//  - firmware update of an 81 920-byte image (163 blocks); the sensor's restart pause before the check that
//    follows is set to 0, since it is the sensor's time and not the line's;
//  - reading a 100-point tare table;
//  - reading a 600-record event log.
// Each operation runs a few times and the best run counts. Exit status 0 when every figure is within its target.

#include "FirmwareImage.h"
#include "SensorOperations.h"
#include "TContactDut.h"
#include "TDeviceList.h"
#include "TSerialTransport.h"
#include "TSimBus.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t SensorAddress = 1;
constexpr int SensorSpeedBaud = 115200;
constexpr double RatioTarget = 1.1;
constexpr std::size_t ImageBytes = 81920;
constexpr std::size_t TarePoints = 100;
constexpr std::size_t LogRecords = 600;
// Far above any of the operations at this speed (the update's wire time is about 8 s).
constexpr int OperationBoundMs = 60000;
constexpr int ConnectBoundMs = 5000;
// Runs of each operation; the best counts. The short tare read feels a busy machine most.
constexpr int TareRuns = 7;
constexpr int LogRuns = 3;
constexpr int FirmwareRuns = 2;

using Clock = std::chrono::steady_clock;

// The contact thread's callbacks, inline on its thread: the end of each operation and what it produced.
class TBenchEvents final : public TContactEvents {
 public:
  std::vector<TFirmwareBlock> Blocks;
  TFirmwareVersion Version;

  void ShowStatus(const QString& text) override {
    Note([&] { lastStatus_ = text; });
  }
  bool LoadFirmwareFile(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version) override {
    blocks = Blocks;
    version = Version;
    return true;
  }
  void FirmwareUpdateEnded() override {
    Note([&] { ++ended_; });
  }
  void AddTarePoint(float, std::int32_t) override {
    Note([&] { ++rows_; });
  }
  void TareReadEnded() override {
    Note([&] { ++ended_; });
  }
  void AddLogRow(const QString&, const QString&, const QString&) override {
    Note([&] { ++rows_; });
  }
  void LogReadEnded() override {
    Note([&] { ++ended_; });
  }

  // Forgets the last operation's status and rows.
  void Reset() {
    std::lock_guard lock(lock_);
    lastStatus_.clear();
    rows_ = 0;
  }
  bool WaitForStatus(const QString& text, int timeoutMs) {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return lastStatus_ == text; });
  }
  // Waits for the next end callback.
  bool WaitForEnd(int timeoutMs) {
    std::unique_lock lock(lock_);
    const int wanted = ended_ + 1;
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ended_ >= wanted; });
  }
  QString LastStatus() const {
    std::lock_guard lock(lock_);
    return lastStatus_;
  }
  int Rows() const {
    std::lock_guard lock(lock_);
    return rows_;
  }

 private:
  void Note(const std::function<void()>& change) {
    {
      std::lock_guard lock(lock_);
      change();
    }
    changed_.notify_all();
  }

  mutable std::mutex lock_;
  std::condition_variable changed_;
  QString lastStatus_;
  int rows_ = 0;
  int ended_ = 0;
};

// Bytes on the line, both ways, from the simulator's frame log (one "rx 31 01 ..." / "tx 3E 01 ..." per frame).
class TLineCounter {
 public:
  void Note(const std::string& line) {
    // Frames that crossed the line whole; "rx bad crc", "rx dropped" and "tx lost" only come with faults.
    if (!line.starts_with("rx ") && !line.starts_with("tx ")) return;
    if (line.starts_with("rx bad") || line.starts_with("rx dropped") || line.starts_with("tx lost")) return;
    const std::size_t bytes = (line.size() - 2) / 3;
    std::lock_guard lock(lock_);
    bytes_ += bytes;
  }
  std::size_t Take() {
    std::lock_guard lock(lock_);
    const std::size_t bytes = bytes_;
    bytes_ = 0;
    return bytes;
  }

 private:
  std::mutex lock_;
  std::size_t bytes_ = 0;
};

struct TFigure {
  const char* Name;
  double WallMs = 0;
  double WireMs = 0;
  bool Succeeded = false;
  double Ratio() const { return WireMs > 0 ? WallMs / WireMs : 0; }
};

std::vector<std::uint8_t> SamplePayload(std::size_t size) {
  std::vector<std::uint8_t> payload(size);
  for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<std::uint8_t>(i * 31 + i / 509);
  return payload;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);

  TSimBus bus;
  TSimSensorConfig config;
  config.Address = SensorAddress;
  config.Speed = SensorSpeedBaud;
  config.Settings.BaudRate = SensorSpeedBaud;
  TSimSensor& sensor = bus.AddSensor(config);
  sensor.UpdateTare([](TSimTareStore& tare) { tare.Points = TSimTareStore::SampleTable(TarePoints); });
  sensor.UpdateLog([](TSimEventLog& log) { log.Records = TSimEventLog::SampleRecords(LogRecords, 300000000u); });
  bus.SetWireTime(true);
  TLineCounter counter;
  bus.SetFrameLog([&counter](const std::string& line) { counter.Note(line); });
  if (!bus.Start()) {
    std::fprintf(stderr, "pemu-bench-operations: %s\n", bus.ErrorText().c_str());
    return 1;
  }

  TBenchEvents events;
  const std::vector<std::uint8_t> payload = SamplePayload(ImageBytes);
  events.Version.ParseVersion("PEMU-1.60");
  events.Blocks.push_back(*TFirmwareBlock::Create(FirmwareImageAreaAddress, payload));

  TSerialTransport transport(QString::fromStdString(bus.SlavePath()));
  if (!transport.Open()) {
    std::fprintf(stderr, "pemu-bench-operations: %s\n", transport.ErrorText().toUtf8().constData());
    return 1;
  }
  TDeviceList devices;
  std::vector<TFigure> figures;
  {
    TContactOptions options;
    options.Operations = SensorOperationTable();
    options.Timings.FirmwareRestartPauseMs = 0;
    TContactDut dut(transport, events, devices, SensorSpeedBaud, options);
    dut.Start();
    dut.Post(WM_DUT_SET_SPEED, SensorSpeedBaud);
    dut.Post(WM_DUT_SET_ADDRESS, SensorAddress);
    if (!events.WaitForStatus(QCoreApplication::translate("TContactDut", "Прибор найден"), ConnectBoundMs)) {
      std::fprintf(stderr, "pemu-bench-operations: the simulated sensor was not found\n");
      return 1;
    }

    // Posts `message`, waits for its end; `succeeded` judges the outcome from the status and the rows.
    const auto measureOnce = [&](const char* name, int message, const std::function<bool()>& succeeded) {
      events.Reset();
      counter.Take();
      const Clock::time_point start = Clock::now();
      dut.Post(message);
      TFigure figure{name};
      const bool ended = events.WaitForEnd(OperationBoundMs);
      figure.WallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      // The reply that ends the operation is logged as it is written, before the thread sees it.
      const std::size_t bytes = counter.Take();
      figure.WireMs =
          std::chrono::duration<double, std::milli>(TSimBus::WireDuration(bytes, SensorSpeedBaud, 1)).count();
      figure.Succeeded = ended && succeeded();
      if (!figure.Succeeded)
        std::fprintf(stderr, "pemu-bench-operations: %s: %s, last status \"%s\", %d rows\n", name,
                     ended ? "ended" : "did not end", events.LastStatus().toUtf8().constData(), events.Rows());
      return figure;
    };
    // The best of `runs`: the machine's other load only ever adds time.
    const auto measure = [&](const char* name, int message, int runs, const std::function<bool()>& succeeded) {
      std::optional<TFigure> best;
      for (int run = 0; run < runs; ++run) {
        const TFigure figure = measureOnce(name, message, succeeded);
        if (!figure.Succeeded) {
          figures.push_back(figure);
          return;
        }
        if (!best || figure.Ratio() < best->Ratio()) best = figure;
      }
      figures.push_back(*best);
    };
    const QString updated = QCoreApplication::translate("TContactDut", "Датчик обновлён");
    const QString tareRead = QCoreApplication::translate("TContactDut", "Тарировка считана");
    // The reads first: the update adds its own record to the sensor's log.
    measure("tare table read, 100 points", WM_DUT_READ_TARE, TareRuns,
            [&] { return events.LastStatus() == tareRead && events.Rows() == static_cast<int>(TarePoints); });
    measure("event log read, 600 records", WM_DUT_READ_LOG, LogRuns,
            // A settings record may fill more than one row of the grid.
            [&] { return events.LastStatus().isEmpty() && events.Rows() >= static_cast<int>(LogRecords); });
    measure("firmware update, 81920 bytes", WM_DUT_UPDATE_FIRMWARE, FirmwareRuns,
            [&] { return events.LastStatus() == updated && sensor.BootLoader().InstalledImage() == payload; });
  }
  transport.Close();
  bus.Stop();

  bool met = true;
  for (const TFigure& figure : figures) {
    const bool within = figure.Succeeded && figure.Ratio() <= RatioTarget;
    met = met && within;
    std::printf("%-30s wall %8.1f ms, wire %8.1f ms, ratio %.3f (target at most %.1f)%s\n", figure.Name,
                figure.WallMs, figure.WireMs, figure.Ratio(), RatioTarget,
                figure.Succeeded ? "" : "  OPERATION FAILED");
  }
  std::printf("%s\n", met ? "targets met" : "TARGET MISSED");
  return met ? 0 : 1;
}
