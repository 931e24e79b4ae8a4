#include "CliTareLogCommands.h"

#include "CliHelpText.h"
#include "CliSnapshots.h"
#include "CliText.h"
#include "LogCsv.h"
#include "TCliRun.h"
#include "TTareCertificate.h"
#include "TTareTable.h"
#include "TareCodec.h"
#include "TareFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStringList>
#include <QTranslator>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

// The longest quiet stretch: one exchange of a tare write (9000 ms) or a log page (5000 ms), with slack.
static constexpr int TareLogEventBoundMs = 20000;

// Waits for the operation's end mark; the last status text reported on the way (empty when none) tells how it
// went. False when the thread went silent (already reported).
static bool WaitForEnd(TCliRun& run, TCliEventKind end, QString& lastStatus) {
  for (;;) {
    std::optional<TCliEvent> event = run.NextEvent(TareLogEventBoundMs);
    if (!event) return false;
    if (event->Kind == TCliEventKind::Status) lastStatus = event->Text;
    if (event->Kind == end) return true;
  }
}

static std::filesystem::path LocalPath(const std::string& text) {
  return std::filesystem::path(QString::fromStdString(text).toStdU16String());
}

// In the language of pemuctl's help; the English texts are the window's, from its translation next to pemuctl.
static bool SaveCertificate(const TTareCertificate& certificate, const QString& path, QString& error) {
  QTranslator english;
  const bool translated = HelpInEnglish() &&
                          english.load(QStringLiteral("PEMURida_en"), QCoreApplication::applicationDirPath()) &&
                          QCoreApplication::installTranslator(&english);
  const auto removeTranslation = qScopeGuard([&] {
    if (translated) QCoreApplication::removeTranslator(&english);
  });
  return certificate.SavePdf(path, error);
}

// Connects and reads the sensor's whole table into `points`; false once a failure has been reported.
static bool ReadSensorTable(TCliRun& run, paramDUT& checked, std::vector<std::pair<float, std::int32_t>>& points) {
  if (!run.ConnectSensor(checked)) return false;
  run.Dut().Post(WM_DUT_READ_TARE);
  QString status;
  if (!WaitForEnd(run, TCliEventKind::TareReadEnded, status)) return false;
  // Every page ends in "Тарировка считана"; anything else stopped the read.
  if (status != ThreadText("Тарировка считана")) return false;
  points = run.Events().TakeTarePoints();
  return true;
}

int RunTareRead(TCliRun& run) {
  paramDUT checked;
  std::vector<std::pair<float, std::int32_t>> sensorPoints;
  if (!ReadSensorTable(run, checked, sensorPoints)) return run.Fail();

  QJsonArray points;
  QStringList lines{CliText("Литры\tЗначение АЦП")};
  std::vector<TTareFileRow> rows;
  // The connection check does not read the address back; a BLE sensor is reached without one.
  const std::optional<std::uint8_t> address = run.Options().Address;
  TTareCertificate certificate{.SerialNumber = QString::number(checked.SerialNumber),
                               .Firmware = QString::fromStdString(checked.FirmwareText),
                               .Address = address ? QString::number(*address) : QString(),
                               .Made = QDateTime::currentDateTime(),
                               .Points = {}};
  for (const auto& [litres, raw] : sensorPoints) {
    certificate.Points.push_back({litres, raw});
    // Seven significant digits, as the grid shows them: 0.29 stays 0.29, not 0.2899999.
    const std::string volume = FormatTareVolume(litres);
    points.append(QJsonObject{{"volume", QString::fromStdString(volume).toDouble()}, {"raw", raw}});
    lines.append(QString::fromStdString(volume) + '\t' + QString::number(raw));
    rows.push_back({volume, std::to_string(raw), {}});
  }
  if (run.Options().OutFile && SaveTareFile(LocalPath(*run.Options().OutFile), BuildTareFile(rows)) != TareFileOk)
    return run.Fail(
        CliText("Не удалось сохранить файл тарировки %1").arg(QString::fromStdString(*run.Options().OutFile)));
  if (run.Options().PdfFile) {
    const QString pdf = QString::fromStdString(*run.Options().PdfFile);
    if (QString error; !SaveCertificate(certificate, pdf, error) || !certificate.SaveJsonTwin(pdf, error))
      return run.Fail(error);
  }
  run.PrintResult(points, lines.join('\n'));
  return ExitOk;
}

// One table row as the comparison shows it: "10 л / 1234", or "нет" past the end of a table.
static QString RowText(const std::vector<TTareCertificatePoint>& points, std::size_t index) {
  if (index >= points.size()) return CliText("нет");
  return CliText("%1 л / %2")
      .arg(QString::fromStdString(FormatTareVolume(points[index].Litres)))
      .arg(points[index].Raw);
}

int RunTareVerify(TCliRun& run) {
  const QString fileName = QString::fromStdString(run.Options().File);
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return run.Fail(CliText("Не удалось прочитать файл %1").arg(fileName));
  QString error;
  const std::optional<TTareCertificate> recorded = TTareCertificate::FromTwinJson(file.readAll(), error);
  if (!recorded) return run.Fail(QStringLiteral("%1: %2").arg(fileName, error));

  paramDUT checked;
  std::vector<std::pair<float, std::int32_t>> sensorPoints;
  if (!ReadSensorTable(run, checked, sensorPoints)) return run.Fail();
  std::vector<TTareCertificatePoint> sensor;
  for (const auto& [litres, raw] : sensorPoints) sensor.push_back({litres, raw});

  QJsonArray differing;
  QStringList lines;
  if (const QString serial = QString::number(checked.SerialNumber); serial != recorded->SerialNumber) {
    differing.append(QJsonObject{{"row", "serial"}, {"file", recorded->SerialNumber}, {"sensor", serial}});
    lines.append(CliText("Серийный номер: в файле %1, в датчике %2").arg(recorded->SerialNumber, serial));
  }
  for (std::size_t i = 0; i < std::max(sensor.size(), recorded->Points.size()); ++i) {
    const QString inFile = RowText(recorded->Points, i);
    const QString inSensor = RowText(sensor, i);
    if (inFile == inSensor) continue;
    differing.append(QJsonObject{{"row", static_cast<int>(i + 1)}, {"file", inFile}, {"sensor", inSensor}});
    lines.append(CliText("Строка %1: в файле %2, в датчике %3").arg(i + 1).arg(inFile, inSensor));
  }
  if (differing.isEmpty()) {
    const QString same = CliText("Таблица совпадает");
    run.PrintResult(QJsonObject{{"result", same}}, same);
    return ExitOk;
  }
  const QString notSame = CliText("Таблица не совпадает");
  run.PrintResult(QJsonObject{{"error", notSame}, {"rows", differing}}, lines.join('\n'));
  // The JSON answer above already carries the verdict.
  if (run.Options().Json) return ExitFailed;
  return run.Fail(notSame);
}

int RunTareWrite(TCliRun& run) {
  const QString fileName = QString::fromStdString(run.Options().File);
  // The file is checked whole before anything goes to the sensor.
  const TTareFileLoad load = LoadTareFile(LocalPath(run.Options().File));
  switch (load.Result) {
    case TareFileOk: break;
    case TareFileTooManyPoints:
      return run.Fail(CliText("В файле %1 больше %2 точек").arg(fileName).arg(MaxTarePoints));
    case TareFileReadError: return run.Fail(CliText("Не удалось прочитать файл %1").arg(fileName));
    default: return run.Fail(CliText("В файле %1 нет таблицы тарировки").arg(fileName));
  }
  if (load.Points.empty()) return run.Fail(CliText("В файле %1 нет таблицы тарировки").arg(fileName));
  auto table = std::make_unique<TTareTable>(load.Points.size());
  for (std::size_t i = 0; i < load.Points.size(); ++i) {
    const std::optional<std::int32_t> hundredths = TareVolumeToWire(load.Points[i].Volume);
    if (!hundredths) return run.Fail(CliText("Некорректное значение единиц измерений в строке %1").arg(i + 1));
    table->SetPoint(i, *hundredths, load.Points[i].Raw);
  }

  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  return SendAfterSnapshot(run, checked, "tare write", TSnapshotRead::SettingsAndTare, {"Tare"}, [&] {
    run.Dut().Post(WM_DUT_WRITE_TARE, std::move(table));
    QString status;
    if (!WaitForEnd(run, TCliEventKind::TareWriteEnded, status)) return run.Fail();
    // Each accepted batch reports success; a later failed one has the last word.
    const QString written = ThreadText("Таблица тарировки записана");
    if (status != written) return run.Fail();
    run.PrintResult(QJsonObject{{"result", written}}, written);
    return ExitOk;
  });
}

// Reads the whole log; false (reported) when the read stopped short.
static bool ReadLog(TCliRun& run, std::vector<std::array<QString, 3>>& rows) {
  run.Dut().Post(WM_DUT_READ_LOG);
  QString status;
  if (!WaitForEnd(run, TCliEventKind::LogReadEnded, status)) return false;
  // A complete read says nothing; any text is why it stopped ("Лог отсутствует", an error).
  if (!status.isEmpty()) return false;
  rows = run.Events().TakeLogRows();
  return true;
}

int RunLogRead(TCliRun& run) {
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  std::vector<std::array<QString, 3>> read;
  if (!ReadLog(run, read)) return run.Fail();

  QJsonArray rows;
  QStringList lines;
  for (const auto& [date, action, description] : read) {
    rows.append(QJsonObject{{"date", date}, {"action", action}, {"description", description}});
    lines.append(date + '\t' + action + '\t' + description);
  }
  run.PrintResult(rows, lines.join('\n'));
  return ExitOk;
}

int RunLogClear(TCliRun& run) {
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  // The erase loses nothing: the log is kept beside the sensor's snapshots first, and erased only once kept.
  std::vector<TLogCsvRow> rows{{CliText("Дата"), CliText("Действие"), CliText("Описание")}};
  std::vector<std::array<QString, 3>> read;
  if (!ReadLog(run, read)) return run.Fail(CliText("Лог не считан; лог не стёрт"));
  rows.insert(rows.end(), read.begin(), read.end());
  QString path;
  if (!SaveLogBeforeClear(checked.SerialNumber, rows, path))
    return run.Fail(CliText("Не удалось сохранить лог в %1; лог не стёрт").arg(QDir::toNativeSeparators(path)));
  run.Events().Report(CliText("Лог сохранён в %1").arg(QDir::toNativeSeparators(path)));
  run.Dut().Post(WM_DUT_CLEAR_LOG);
  // The erase ends in exactly one status text.
  for (;;) {
    std::optional<TCliEvent> event = run.NextEvent(TareLogEventBoundMs);
    if (!event) return run.Fail();
    if (event->Kind != TCliEventKind::Status) continue;
    const QString cleared = ThreadText("Лог очищен");
    if (event->Text != cleared) return run.Fail();
    run.PrintResult(QJsonObject{{"result", cleared}, {"saved", QDir::toNativeSeparators(path)}}, cleared);
    return ExitOk;
  }
}
