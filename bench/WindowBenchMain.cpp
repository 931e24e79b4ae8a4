// pemu-bench-window: what the main window costs its user. Prints each figure with its target and exits 0 when
// every one is met:
//  1. a cold start of the real program to its window shown with the port list filled (median of 5), and, for
//     comparison, the same window built and shown inside this process; then the real program's first frame on
//     the X display (median of 5), without and with the accessibility bridge;
//  2. the longest stall of the GUI thread during a search at "Авто", a connection, a settings read, a 100-point
//     tare read and a firmware update, against two simulated sensors with the line's transfer time;
//  3. how long closing the window takes while a search runs;
//  4. the CPU share of the window on the X display while it polls one sensor, without and with the
//     accessibility bridge.
// Production timings throughout. Needs an X display with the accessibility bus (scripts/with-display). About two
// minutes in all.

#include "ErawFixture.h"
#include "TColdStartRunner.h"
#include "TFormMain.h"
#include "TGuiStallProbe.h"
#include "TSimBus.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr std::size_t ColdStarts = 5;
constexpr double ColdStartTargetMs = 500;
constexpr double FirstFrameTargetMs = 250;
constexpr double StallTargetMs = 50;
constexpr double CloseTargetMs = 200;
constexpr double CpuTargetPercent = 0.5;
// Sixty polls: long enough that the share does not hang on one redraw.
constexpr int CpuSpanMs = 30000;
// How long the search runs before the window is closed.
constexpr int SearchBeforeCloseMs = 300;

constexpr int LinkBoundMs = 5000;
// "Авто" tries five speeds, two passes each: about nine seconds on the production waits.
constexpr int SearchBoundMs = 30000;
constexpr int OperationBoundMs = 60000;
// How often a wait looks at the window; far below the stalls that matter.
constexpr int CheckIntervalMs = 2;

constexpr std::size_t TarePoints = 100;
// 33 blocks of 504 bytes: about 1.5 s on the line at 115200 baud, plus the sensor's restart pause.
constexpr std::size_t FirmwareImageBytes = 16 * 1024;

// The search finds the first sensor at 19200 baud and connects to it; the user then picks the second, which has
// the tare table and takes the update. The faster line keeps the update short.
const TSimSensorConfig FirstSensor = [] {
  TSimSensorConfig config;
  config.Address = 3;
  config.Speed = 19200;
  config.SerialNumber = 1000003;
  return config;
}();
const TSimSensorConfig SecondSensor = [] {
  TSimSensorConfig config;
  config.Address = 9;
  config.Speed = 115200;
  config.SerialNumber = 1000009;
  config.Tare = TSimTareStore::SampleTable(TarePoints);
  return config;
}();
constexpr int PolledAddress = 5;

struct TAccessibilityCase {
  bool On;
  const char* Name;
};
constexpr TAccessibilityCase AccessibilityCases[] = {{false, "accessibility off"}, {true, "accessibility on"}};
constexpr int PolledSerialNumber = 1000005;
// Runs this program as the window whose CPU share is measured: the option, then the simulator's line.
constexpr const char* PollingCpuChildOption = "--polling-cpu-child";

QString ContactText(const char* text) { return QCoreApplication::translate("TContactDut", text); }

// Runs the window's event loop until `condition` holds; false when it does not within `timeoutMs`. No sleeps:
// the GUI thread stays free for the window and the stall probe.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  if (condition()) return true;
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (condition()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  check.start(CheckIntervalMs);
  loop.exec();
  return condition();
}

void RunEventsFor(int spanMs) {
  QEventLoop loop;
  QTimer::singleShot(spanMs, &loop, &QEventLoop::quit);
  loop.exec();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

class TVerdict {
 public:
  // Prints one figure against its target (under `target`); a figure that could not be measured fails.
  void Figure(const char* name, const std::optional<double>& value, double target, const char* unit) {
    const bool met = value && *value < target;
    allMet_ = allMet_ && met;
    if (value)
      std::printf("%-52s %9.2f %-4s (target under %g %s)  %s\n", name, *value, unit, target, unit,
                  met ? "PASS" : "FAIL");
    else
      std::printf("%-52s %9s %-4s (target under %g %s)  FAIL\n", name, "--", unit, target, unit);
    std::fflush(stdout);
  }
  void Note(const char* name, double value, const char* unit, const char* remark) {
    std::printf("%-52s %9.2f %-4s (%s)\n", name, value, unit, remark);
    std::fflush(stdout);
  }
  void Problem(const QString& text) {
    std::fprintf(stderr, "pemu-bench-window: %s\n", text.toUtf8().constData());
    allMet_ = false;
  }
  bool AllMet() const { return allMet_; }

 private:
  bool allMet_ = true;
};

// A program folder of its own with a settings file naming `port` as the remembered and listed port.
std::unique_ptr<QTemporaryDir> ProgramFolderFor(const QString& port, const QString& extraSettings = {}) {
  auto folder = std::make_unique<QTemporaryDir>();
  QFile ini(QDir(folder->path()).filePath(QStringLiteral("PEMURida.ini")));
  if (!ini.open(QIODevice::WriteOnly)) return nullptr;
  ini.write(QStringLiteral("[COMUNICATION]\nExtraPorts=%1\nCOM=%1\n%2").arg(port, extraSettings).toUtf8());
  return folder;
}

std::unique_ptr<TFormMain> ShowWindow(const QString& programFolder) {
  TFormMainOptions options;
  options.ProgramFolder = programFolder;
  options.ProgramPath = QDir(programFolder).filePath(QStringLiteral("PEMURida"));
  auto form = std::make_unique<TFormMain>(options);
  form->show();
  return form;
}

// A control of the window by its objectName.
template <class T>
T* Named(const QObject& form, const char* name) {
  return form.findChild<T*>(QString::fromLatin1(name));
}

bool LinkReady(const TFormMain& form) {
  return form.CurrentDut() != nullptr && Named<QPushButton>(form, "btFindDut")->isEnabled();
}
QString StatusText(const TFormMain& form) { return Named<QLabel>(form, "StatusBar1.Panels[2]")->text(); }

// --- 1. cold start ----------------------------------------------------------------------------------------------

// The median of `ColdStarts` starts timed by `runner` through `start`, each printed with the processor time the
// program had used by then (the machine's load moves that less); nothing when one failed.
std::optional<double> MedianStartMs(const char* name, TColdStartRunner& runner,
                                    const std::function<std::optional<double>(QString&)>& start, TVerdict& verdict) {
  std::vector<double> startsMs;
  std::vector<double> cpuMs;
  QString error;
  for (std::size_t run = 0; run < ColdStarts; ++run) {
    const std::optional<double> startMs = start(error);
    if (!startMs) {
      verdict.Problem(error);
      return std::nullopt;
    }
    startsMs.push_back(*startMs);
    cpuMs.push_back(runner.LastStartCpuMs());
  }
  std::printf("%s: ", name);
  for (std::size_t run = 0; run < ColdStarts; ++run) std::printf("%.0f (CPU %.0f) ", startsMs[run], cpuMs[run]);
  std::printf("ms\n");
  verdict.Note("  processor time by then, median", Median(cpuMs), "ms", "the program's threads summed");
  return Median(startsMs);
}

void MeasureColdStart(TVerdict& verdict) {
  TSimBus bus;
  bus.AddSensor(FirstSensor);
  if (!bus.Start()) {
    verdict.Problem(QString::fromStdString(bus.ErrorText()));
    return;
  }
  const QString port = QString::fromStdString(bus.SlavePath());
  TColdStartRunner runner(QStringLiteral(PEMURIDA_PATH), QStringLiteral(RLUSB_PATH), port);
  QString error;
  if (!runner.Prepare(error)) {
    verdict.Problem(error);
    verdict.Figure("cold start, median of 5", std::nullopt, ColdStartTargetMs, "ms");
    return;
  }
  verdict.Figure(
      "cold start to the filled port list, median of 5",
      MedianStartMs(
          "cold starts of the program", runner, [&](QString& e) { return runner.StartOnceMs(e); }, verdict),
      ColdStartTargetMs, "ms");
  for (const TAccessibilityCase& accessibility : AccessibilityCases) {
    const std::string runs = std::string("first frames, ") + accessibility.Name;
    const std::string figure = std::string("first frame on the display, ") + accessibility.Name;
    verdict.Figure(
        figure.c_str(),
        MedianStartMs(
            runs.c_str(), runner, [&](QString& e) { return runner.FirstFrameMs(accessibility.On, e); }, verdict),
        FirstFrameTargetMs, "ms");
  }

  // The same window in this process: no process start, no library loading; the first window built here.
  QElapsedTimer clock;
  clock.start();
  std::optional<double> shownMs;
  TFormMainOptions options;
  options.ProgramFolder = runner.ProgramFolder();
  auto form = std::make_unique<TFormMain>(options);
  QObject::connect(form.get(), &TFormMain::LinkStarted,
                   [&] { shownMs = static_cast<double>(clock.nsecsElapsed()) / 1e6; });
  form->show();
  if (WaitUntil([&] { return shownMs.has_value(); }, LinkBoundMs))
    verdict.Note("  in this process: built and shown to its port", *shownMs, "ms",
                 "for comparison, without process start");
  else
    verdict.Problem(QStringLiteral("the window in this process did not open its port"));
  form.reset();
  bus.Stop();
}

// --- 2 and 3. GUI stalls, close during a search -----------------------------------------------------------------

// Runs `act`, then waits for `done` with the probe on throughout; the longest stall, or nothing when `done` did not
// come within `boundMs`.
std::optional<double> LongestStall(TGuiStallProbe& probe, const std::function<void()>& act,
                                   const std::function<bool()>& done, int boundMs) {
  probe.Start();
  act();
  const bool ended = WaitUntil(done, boundMs);
  probe.Stop();
  if (!ended) return std::nullopt;
  return probe.LongestGapMs();
}

// The time `form.close()` takes when the user closes the window 300 ms into a search at "Авто".
std::optional<double> CloseDuringSearchMs(TFormMain& form, TVerdict& verdict) {
  if (!WaitUntil([&] { return Named<QPushButton>(form, "btFindDut")->isEnabled(); }, LinkBoundMs)) {
    verdict.Problem(QStringLiteral("no search could be started"));
    return std::nullopt;
  }
  Named<QComboBox>(form, "cbBaudRate")->setCurrentIndex(0);
  Named<QPushButton>(form, "btFindDut")->click();
  RunEventsFor(SearchBeforeCloseMs);
  QElapsedTimer clock;
  clock.start();
  form.close();
  const double closeMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  if (form.CurrentDut() != nullptr) {
    verdict.Problem(QStringLiteral("the link outlived the close"));
    return std::nullopt;
  }
  return closeMs;
}

void MeasureWindowPhases(TVerdict& verdict) {
  TSimBus bus;
  bus.AddSensor(FirstSensor);
  bus.AddSensor(SecondSensor);
  bus.SetWireTime(true);
  if (!bus.Start()) {
    verdict.Problem(QString::fromStdString(bus.ErrorText()));
    return;
  }
  const QString port = QString::fromStdString(bus.SlavePath());
  const std::unique_ptr<QTemporaryDir> programFolder = ProgramFolderFor(port);
  if (!programFolder) {
    verdict.Problem(QStringLiteral("no program folder"));
    return;
  }
  const QString image = QDir(programFolder->path()).filePath(QStringLiteral("image.eraw"));
  WriteErawFile(image.toStdString(), MakeErawFile("PEMU-1.56", MakeFirmwarePayload(FirmwareImageBytes)));

  std::unique_ptr<TFormMain> form = ShowWindow(programFolder->path());
  if (!WaitUntil([&] { return LinkReady(*form); }, LinkBoundMs)) {
    verdict.Problem(QStringLiteral("the window did not open its port"));
    return;
  }
  const QString settingsRead = ContactText("Настройки считаны");
  const QString tareRead = ContactText("Тарировка считана");
  const QString updated = ContactText("Датчик обновлён");
  const auto shows = [&](const TSimSensorConfig& sensor) {
    return Named<QLabel>(*form, "pSerNum")->text() == QString::number(sensor.SerialNumber) &&
           StatusText(*form) == settingsRead;
  };
  // Each step is what the user does and the sign that it has ended; each follows from the one before.
  struct TStep {
    const char* Name;
    std::function<void()> Act;
    std::function<bool()> Done;
    int BoundMs;
  };
  const std::vector<TStep> steps = {
      // The search ends by connecting to the first sensor found and reading its settings, as the user sees it.
      {"  search at \"Авто\", two sensors",
       [&] {
         Named<QComboBox>(*form, "cbBaudRate")->setCurrentIndex(0);
         Named<QPushButton>(*form, "btFindDut")->click();
       },
       [&] { return Named<QComboBox>(*form, "cbAddrDut")->count() == 2 && shows(FirstSensor); }, SearchBoundMs},
      {"  connection (address chosen in the list)",
       [&] {
         const int index = Named<QComboBox>(*form, "cbAddrDut")->findText(QString::number(SecondSensor.Address));
         Named<QComboBox>(*form, "cbAddrDut")->setCurrentIndex(index);
         emit Named<QComboBox>(*form, "cbAddrDut")->activated(index);
       },
       [&] { return shows(SecondSensor); }, LinkBoundMs},
      {"  settings read", [&] { Named<QPushButton>(*form, "btReadSettings")->click(); },
       [&] { return StatusText(*form) == settingsRead; }, OperationBoundMs},
      {"  tare read, 100 points", [&] { form->CurrentDut()->Post(WM_DUT_READ_TARE); },
       [&] { return StatusText(*form) == tareRead; }, OperationBoundMs},
      {"  firmware update, 16 KiB at 115200 baud",
       [&] {
         Named<QComboBox>(*form, "edFileFW")->setEditText(image);
         form->CurrentDut()->Post(WM_DUT_UPDATE_FIRMWARE);
       },
       [&] { return StatusText(*form) == updated; }, OperationBoundMs},
  };
  std::printf("longest GUI-thread stall (a 5 ms timer's largest gap):\n");
  TGuiStallProbe probe;
  bool stepsEnded = true;
  for (const TStep& step : steps) {
    std::optional<double> stallMs;
    if (stepsEnded) {
      // An empty status first, so the text that ends the step is its own.
      form->SetStatusText({});
      stallMs = LongestStall(probe, step.Act, step.Done, step.BoundMs);
      if (!stallMs)
        verdict.Problem(
            QStringLiteral("%1: did not end, status \"%2\"").arg(QString::fromUtf8(step.Name), StatusText(*form)));
    }
    stepsEnded = stallMs.has_value();
    verdict.Figure(step.Name, stallMs, StallTargetMs, "ms");
  }

  // 3. The user closes the window shortly after starting a search.
  verdict.Figure("window close 300 ms into a search", stepsEnded ? CloseDuringSearchMs(*form, verdict) : std::nullopt,
                 CloseTargetMs, "ms");
  form.reset();
  bus.Stop();
}

// --- 4. CPU while polling ---------------------------------------------------------------------------------------

double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The window runs in a child copy of this program on the X display, as the user sees it, and the simulator in a
// process of its own, so getrusage(RUSAGE_SELF) over the span is the window's whole cost: the GUI thread, the
// contact thread and Qt's own threads, with the accessibility bridge when it is on. The real program would connect
// only when driven through its controls, which needs the accessibility bus and so could not run without it.
std::optional<double> PollingCpuPercent(const QString& port, TVerdict& verdict) {
  const std::unique_ptr<QTemporaryDir> programFolder = ProgramFolderFor(port, QStringLiteral("BaudIndex=2\n"));
  if (!programFolder) {
    verdict.Problem(QStringLiteral("no program folder"));
    return std::nullopt;
  }
  const std::unique_ptr<TFormMain> form = ShowWindow(programFolder->path());
  if (!WaitUntil([&] { return LinkReady(*form); }, LinkBoundMs)) {
    verdict.Problem(QStringLiteral("the window did not open the simulator's line"));
    return std::nullopt;
  }
  // The user types the address and reads the settings; the polls follow.
  Named<QComboBox>(*form, "cbAddrDut")->setEditText(QString::number(PolledAddress));
  Named<QPushButton>(*form, "btReadSettings")->click();
  const QString settingsRead = ContactText("Настройки считаны");
  const auto connected = [&] {
    return Named<QLabel>(*form, "pSerNum")->text() == QString::number(PolledSerialNumber) &&
           StatusText(*form) == settingsRead;
  };
  if (!WaitUntil(connected, LinkBoundMs)) {
    verdict.Problem(QStringLiteral("the polled sensor was not connected, status \"%1\"").arg(StatusText(*form)));
    return std::nullopt;
  }
  QElapsedTimer clock;
  clock.start();
  const double cpuBeforeMs = ProcessCpuMs();
  RunEventsFor(CpuSpanMs);
  const double cpuMs = ProcessCpuMs() - cpuBeforeMs;
  const double wallMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  std::fprintf(stderr, "CPU: %.1f ms in %.1f s\n", cpuMs, wallMs / 1000.0);
  // A lost sensor would have stopped the polls, and with them most of the cost.
  if (Named<QLabel>(*form, "lbErrorCode")->text() == QStringLiteral("Датчик отключен")) {
    verdict.Problem(QStringLiteral("the sensor was lost while polling"));
    return std::nullopt;
  }
  return 100.0 * cpuMs / wallMs;
}

// The child's side: prints the share alone on stdout, or nothing when it could not be measured.
int RunPollingCpuChild(const QString& port) {
  TVerdict verdict;
  const std::optional<double> percent = PollingCpuPercent(port, verdict);
  if (!percent) return 1;
  std::printf("%.4f\n", *percent);
  return 0;
}

std::optional<double> ChildPollingCpuPercent(const QString& port, bool accessibility, TVerdict& verdict) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  TColdStartRunner::SetAccessibility(environment, accessibility);
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(PollingCpuChildOption), port});
  if (!WaitUntil([&] { return child.state() == QProcess::NotRunning; }, CpuSpanMs + 3 * LinkBoundMs)) {
    child.kill();
    child.waitForFinished(LinkBoundMs);
    verdict.Problem(QStringLiteral("the polling window did not end"));
    return std::nullopt;
  }
  bool parsed = false;
  const double percent = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().toDouble(&parsed);
  if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !parsed) {
    verdict.Problem(QStringLiteral("the polling window failed: ") + child.errorString());
    return std::nullopt;
  }
  return percent;
}

void MeasurePollingCpu(TVerdict& verdict) {
  QProcess simulator;
  simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  simulator.start(QStringLiteral(PEMU_SIM_PATH),
                  {QStringLiteral("--wire-time"), QStringLiteral("--sensor"),
                   QStringLiteral("address=%1,speed=19200,serial=%2").arg(PolledAddress).arg(PolledSerialNumber)});
  // The simulator prints its line's path, one line, once it serves.
  const bool serving = WaitUntil([&] { return simulator.canReadLine(); }, LinkBoundMs);
  if (!serving) verdict.Problem(QStringLiteral("pemu-sim did not start: ") + simulator.errorString());
  const QString port = serving ? QString::fromLocal8Bit(simulator.readLine()).trimmed() : QString();
  for (const TAccessibilityCase& accessibility : AccessibilityCases) {
    const std::string figure = std::string("CPU while polling one sensor, 30 s, ") + accessibility.Name;
    verdict.Figure(figure.c_str(), serving ? ChildPollingCpuPercent(port, accessibility.On, verdict) : std::nullopt,
                   CpuTargetPercent, "%");
  }
  simulator.terminate();
  simulator.waitForFinished(LinkBoundMs);
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool pollingCpuChild = argc == 3 && std::strcmp(argv[1], PollingCpuChildOption) == 0;
  // The windows of this run stay off the screen, except those whose cost on the display is measured.
  if (!pollingCpuChild) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The window makes its per-sensor folders in the working folder.
  QTemporaryDir workFolder;
  if (!workFolder.isValid() || !QDir::setCurrent(workFolder.path())) {
    std::fprintf(stderr, "pemu-bench-window: no working folder\n");
    return 1;
  }
  if (pollingCpuChild) return RunPollingCpuChild(QString::fromLocal8Bit(argv[2]));
  std::printf("pemu-bench-window: main window figures, production timings, about two minutes\n");
  std::fflush(stdout);
  TVerdict verdict;
  MeasureColdStart(verdict);
  MeasureWindowPhases(verdict);
  MeasurePollingCpu(verdict);
  std::printf("%s\n", verdict.AllMet() ? "targets met" : "TARGET MISSED");
  return verdict.AllMet() ? 0 : 1;
}
