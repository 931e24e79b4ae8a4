#include "CliAutoTareCommands.h"

#include "AutoTareOperations.h"
#include "CliSnapshots.h"
#include "CliText.h"
#include "LocalTime.h"
#include "SensorParamIds.h"
#include "SettingsValidators.h"
#include "TCliOptions.h"
#include "TCliRun.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>

namespace {

// A write and a re-read of up to 1000 ms each, then the next poll; slack for a loaded machine.
constexpr int AutoTareEventBoundMs = 10000;

bool ParseUnsigned(const std::string& text, std::uint32_t& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc{} && stop == end;
}

// Digits with at most one '.', as the settings dialog takes them.
bool ParseDecimal(const std::string& text, double& value) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc{} && stop == end && std::isfinite(value);
}

// Waits for the next poll's reading (it carries the status word); false when the link went away or the thread
// went silent (both reported).
bool WaitForPoll(TCliRun& run, paramDUT& polled) {
  for (;;) {
    std::optional<TCliEvent> event = run.NextEvent(AutoTareEventBoundMs);
    if (!event) return false;
    if (event->Kind == TCliEventKind::Disconnected) {
      run.Events().Report(CliText("Датчик отключен"));
      return false;
    }
    if (event->Kind == TCliEventKind::Params && event->Params.Has(ParamId::Status)) {
      polled = event->Params;
      return true;
    }
  }
}

QJsonObject StateJson(const paramDUT& polled, std::uint8_t points, bool pumpOn) {
  return QJsonObject{{"running", (polled.Status & StatusAutoTareRunning) != 0},
                     {"paused", (polled.Status & StatusAutoTarePaused) != 0},
                     {"tableReady", (polled.Status & StatusAutoTareTableReady) != 0},
                     {"points", points},
                     {"pump", pumpOn}};
}

QString StateText(const paramDUT& polled, std::uint8_t points, bool pumpOn) {
  QString state = CliText("не идёт");
  if (polled.Status & StatusAutoTareRunning)
    state = (polled.Status & StatusAutoTarePaused) ? CliText("пауза") : CliText("идёт");
  return CliText("Автотарировка: %1; точек: %2; %3")
      .arg(state)
      .arg(points)
      .arg(pumpOn ? CliText("Насос запущен") : CliText("Насос выключен"));
}

// Posts a start, stop or pause, waits for its outcome and the next poll, and prints the taring state.
int SendCommand(TCliRun& run, TDutMessage message) {
  run.Dut().Post(std::move(message));
  std::uint8_t points = 0;
  bool pumpOn = false;
  for (;;) {
    std::optional<TCliEvent> event = run.NextEvent(AutoTareEventBoundMs);
    if (!event) return run.Fail();
    // Parameter 37 comes with the stop's and the pause's re-read, and with the live reading of a running taring.
    if (event->Kind == TCliEventKind::Params && event->Params.Has(ParamId::AutoTareState)) {
      points = event->Params.AutoTarePoints;
      pumpOn = event->Params.PumpOn;
    }
    if (event->Kind == TCliEventKind::AutoTareDone) break;
  }
  if (!run.Events().AutoTareSucceeded()) return run.Fail();
  paramDUT polled;
  if (!WaitForPoll(run, polled)) return run.Fail();
  run.PrintResult(StateJson(polled, points, pumpOn), StateText(polled, points, pumpOn));
  return ExitOk;
}

int RunCommand(TCliRun& run, TDutMessage message) {
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  // As the page's button: a pause without a running taring is not sent.
  if (message.Id == WM_DUT_AUTOTARE_PAUSE && !(checked.Status & StatusAutoTareRunning))
    return run.Fail(CliText("Автотарировка не идёт"));
  if (message.Id != WM_DUT_AUTOTARE_START) return SendCommand(run, std::move(message));
  // A start writes the taring settings, and the taring goes on to replace the table.
  return SendAfterSnapshot(run, checked, "autotare start", TSnapshotRead::SettingsAndTare, {"AutoTare"},
                           [&] { return SendCommand(run, std::move(message)); });
}

}  // namespace

bool IsAutoTareOption(std::string_view name) {
  return name == "tank" || name == "points" || name == "barrel" || name == "pulses" || name == "fix" ||
         name == "deviation";
}

bool ParseAutoTareOptions(TCliOptions& options, std::string& error) {
  const auto value = [&](const char* name) -> std::optional<std::string> {
    const auto found = options.AutoTareValues.find(name);
    if (found == options.AutoTareValues.end()) return std::nullopt;
    return found->second;
  };
  const auto fail = [&](const char* text) {
    error = CliText(text).toStdString();
    return false;
  };
  // A refusal of the page's rule, for a number read as pemuctl reads it (one that does not fit 32 bits is none).
  const auto refusal = [](const TNumberRule& rule, const std::string& text, std::uint32_t& value) {
    return NumberRefusal(rule, ParseUnsigned(text, value) ? std::optional(value) : std::nullopt);
  };
  TAutoTareSettings& settings = options.AutoTare;
  settings = TAutoTareSettings{};

  // The page's checks, in its order and with its texts.
  const std::optional<std::string> tank = value("tank");
  if (!tank) return fail("Не указан объём бака (--tank)");
  if (const char* refused = refusal(AutoTareTankRule, *tank, settings.TankLitres)) return fail(refused);
  const std::optional<std::string> points = value("points");
  if (!points) return fail("Не указано количество точек (--points)");
  if (const char* refused = refusal(AutoTareIntervalRule, *points, settings.Intervals)) return fail(refused);
  if (const std::optional<std::string> barrel = value("barrel"); barrel && !barrel->empty()) {
    if (const char* refused = refusal(AutoTareBarrelRule, *barrel, settings.BarrelLitres)) return fail(refused);
  }
  // The settings dialog's values.
  if (const std::optional<std::string> pulses = value("pulses");
      pulses && !ParseDecimal(*pulses, settings.PulsesPerLitre))
    return fail("Частота импульсов должна быть числом с точкой (200.00)");
  if (const std::optional<std::string> fix = value("fix"); fix && !ParseUnsigned(*fix, settings.FixSeconds))
    return fail("Период должен быть целым числом секунд");
  if (const std::optional<std::string> deviation = value("deviation");
      deviation && !ParseUnsigned(*deviation, settings.Deviation))
    return fail("Допустимое отклонение должно быть целым числом");
  return true;
}

int RunAutoTareStart(TCliRun& run) {
  return RunCommand(run, MakeDutMessage(WM_DUT_AUTOTARE_START, std::make_unique<TAutoTareSettingsBlock>(
                                                                   BuildAutoTareSettings(run.Options().AutoTare))));
}

int RunAutoTareStop(TCliRun& run) { return RunCommand(run, MakeDutMessage(WM_DUT_AUTOTARE_STOP)); }

int RunAutoTarePause(TCliRun& run) { return RunCommand(run, MakeDutMessage(WM_DUT_AUTOTARE_PAUSE)); }

int RunAutoTarePoints(TCliRun& run) {
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  // The thread loads a finished table (or follows a running taring) right after a poll; by the next poll's
  // reading it is done.
  paramDUT polled;
  if (!WaitForPoll(run, polled) || !WaitForPoll(run, polled)) return run.Fail();

  QJsonArray points;
  QStringList lines{CliText("№\tЛитры\tПоказания АЦП\tЧастота")};
  std::vector<TTareFileRow> rows;
  for (const TCliAutoTarePoint& point : run.Events().AutoTarePoints()) {
    const TTareFileRow row = AutoTarePointRow(
        {static_cast<std::uint8_t>(point.Number - 1), static_cast<std::uint32_t>(std::lround(point.Litres * 1000)),
         static_cast<std::uint16_t>(point.Raw), static_cast<std::uint16_t>(point.Frequency)});
    points.append(QJsonObject{{"number", point.Number},
                              {"litres", point.Litres},
                              {"raw", static_cast<int>(point.Raw)},
                              {"frequency", static_cast<int>(point.Frequency)}});
    lines.append(QString::number(point.Number) + '\t' + QString::fromStdString(row.Volume) + '\t' +
                 QString::fromStdString(row.Raw) + '\t' + QString::fromStdString(row.Frequency));
    rows.push_back(row);
  }
  QJsonObject result{{"running", (polled.Status & StatusAutoTareRunning) != 0}, {"points", points}};
  if (run.Options().Save) {
    std::error_code ignored;
    const std::optional<std::filesystem::path> file =
        SaveAutoTarePoints(std::filesystem::current_path(ignored) / "Tare", std::to_string(checked.SerialNumber),
                           std::to_string(run.Dut().CurrentAddress()), rows, LocalTimeNow());
    if (!file) return run.Fail(CliText("Не удалось сохранить файл тарировки"));
    run.Events().Report(ThreadText("Тарировка сохранена в файл"));
    result["file"] = QString::fromStdU16String(file->u16string());
  }
  run.PrintResult(result, lines.join('\n'));
  return ExitOk;
}
