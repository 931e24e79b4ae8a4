// pemu-bench-poll: what the live poll costs. Runs the real contact thread on a serial port against the simulator
// in this process and reports
//  - the contact thread's CPU time over the polls as a share of one core (CLOCK_THREAD_CPUTIME_ID read inside
//    ApplyParams, which runs inline on that thread, so the simulator's own work is not counted), and
//  - how long after the simulator writes a reply's last byte to the line the thread has the reply decoded in its
//    ApplyParams: Transact's added latency, plus the decode, so an upper bound.
// Exit status 0 when both are within their targets.
// Use: pemu-bench-poll [--polls N]   (default 60)

#include "TContactDut.h"
#include "TDeviceList.h"
#include "TPollProbe.h"
#include "TSerialTransport.h"
#include "TSimBus.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static constexpr int DefaultPolls = 60;
static constexpr double CpuTargetPercent = 2.0;
static constexpr double LatencyTargetMs = 1.0;
static constexpr std::uint8_t SensorAddress = 1;
static constexpr int SensorSpeedBaud = 19200;
// A poll cycle is the 500 ms window plus one exchange; twice that per poll is a generous bound.
static constexpr int BoundPerPollMs = 1000;

static double Milliseconds(std::chrono::steady_clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

static double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  int polls = DefaultPolls;
  if (argc == 3 && std::string(argv[1]) == "--polls") polls = std::max(1, std::atoi(argv[2]));

  TPollProbe probe;
  TSimBus bus;
  TSimSensorConfig sensor;
  sensor.Address = SensorAddress;
  sensor.Speed = SensorSpeedBaud;
  bus.AddSensor(sensor);
  // Requests and replies take their time on the line, as on a real one.
  bus.SetWireTime(true);
  bus.SetFrameLog([&probe](const std::string& line) {
    if (line.starts_with("tx ")) probe.NoteReplySent();
  });
  if (!bus.Start()) {
    std::fprintf(stderr, "pemu-bench-poll: %s\n", bus.ErrorText().c_str());
    return 1;
  }

  TSerialTransport transport(QString::fromStdString(bus.SlavePath()));
  if (!transport.Open()) {
    std::fprintf(stderr, "pemu-bench-poll: %s\n", transport.ErrorText().toUtf8().constData());
    return 1;
  }
  TDeviceList devices;
  std::vector<TPollSample> samples;
  {
    TContactDut dut(transport, probe, devices, SensorSpeedBaud);
    dut.Start();
    dut.Post(WM_DUT_SET_SPEED, SensorSpeedBaud);
    dut.Post(WM_DUT_SET_ADDRESS, SensorAddress);
    std::printf("pemu-bench-poll: %d polls of the sensor at %d baud, about %d s\n", polls, SensorSpeedBaud,
                polls / 2 + 1);
    std::fflush(stdout);
    // Sample 0 is the connection check; 1 is the first poll, where the measured span starts.
    const auto wanted = static_cast<std::size_t>(polls) + 2;
    if (!probe.WaitForSamples(wanted, BoundPerPollMs * (polls + 3))) {
      std::fprintf(stderr, "pemu-bench-poll: only %zu of %zu polls came\n", probe.Samples().size(), wanted);
      return 1;
    }
    samples = probe.Samples();
  }
  transport.Close();
  bus.Stop();

  const TPollSample& first = samples[1];
  const TPollSample& last = samples[static_cast<std::size_t>(polls) + 1];
  const double wallMs = Milliseconds(last.Applied - first.Applied);
  const double cpuMs = std::chrono::duration<double, std::milli>(last.ThreadCpu - first.ThreadCpu).count();
  const double cpuPercent = 100.0 * cpuMs / wallMs;

  std::vector<double> latencyMs;
  for (std::size_t i = 1; i < samples.size(); ++i)
    latencyMs.push_back(Milliseconds(samples[i].Applied - samples[i].ReplySent));
  const double median = Percentile(latencyMs, 0.5);

  std::printf("contact thread CPU: %.2f ms over %.1f s of %d polls = %.3f %% of one core (target under %.0f %%)\n",
              cpuMs, wallMs / 1000.0, polls, cpuPercent, CpuTargetPercent);
  std::printf(
      "reply decoded after its last byte: median %.3f ms, 90th percentile %.3f ms, max %.3f ms "
      "(target median under %.0f ms)\n",
      median, Percentile(latencyMs, 0.9), *std::max_element(latencyMs.begin(), latencyMs.end()), LatencyTargetMs);
  const bool met = cpuPercent < CpuTargetPercent && median < LatencyTargetMs;
  std::printf("%s\n", met ? "targets met" : "TARGET MISSED");
  return met ? 0 : 1;
}
