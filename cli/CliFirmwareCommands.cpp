#include "CliFirmwareCommands.h"

#include "CliSnapshots.h"
#include "CliText.h"
#include "FirmwareImage.h"
#include "FirmwareMemory.h"
#include "FirmwareUpdateCodec.h"
#include "TCliRun.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <algorithm>
#include <filesystem>

// The longest quiet stretch of an update: the finish and three checks after a 2000 ms pause each, with slack.
static constexpr int FirmwareEventBoundMs = 30000;
static constexpr int ProgressBarCells = 30;

QString FirmwareProgressBar(int position, int maximum) {
  const int total = std::max(maximum, 1);
  const int done = std::clamp(position, 0, total);
  const int cells = static_cast<int>(static_cast<long long>(done) * ProgressBarCells / total);
  const int blocks = static_cast<int>((total + FirmwareBlockBytes - 1) / FirmwareBlockBytes);
  const int blocksDone = static_cast<int>((done + FirmwareBlockBytes - 1) / FirmwareBlockBytes);
  return CliText("[%1%2] %3 %  блок %4 из %5")
      .arg(QString(cells, u'#'), QString(ProgressBarCells - cells, u'-'))
      .arg(static_cast<int>(static_cast<long long>(done) * 100 / total), 3)
      .arg(blocksDone)
      .arg(blocks);
}

// The reasons the contact thread would end the update without a word, told before anything is sent.
static QString ImageProblem(TUpdateImageResult result, std::uint32_t hardwareType) {
  switch (result) {
    case UpdateImageOk: return {};
    case UpdateImageWrongHardware: return CliText("Датчик типа %1 не обновляется").arg(hardwareType);
    case UpdateImageEmpty: return CliText("В файле прошивки нет данных");
    default: return CliText("Прошивка не помещается в датчик (больше %1 байт)").arg(ImageAreaBytes);
  }
}

// Loads the image named `path`; false once the reason has been reported.
static bool LoadImage(TCliRun& run, const std::string& path, std::vector<TFirmwareBlock>& blocks,
                      TFirmwareVersion& version) {
  const QString name = QString::fromStdString(path);
  const TFirmwareImageResult loaded =
      LoadFirmwareImage(std::filesystem::path(name.toStdU16String()), version, blocks);
  if (loaded == FirmwareImageOk) return true;
  run.Fail(loaded == FirmwareImageBlockTooLarge ? CliText(FirmwareBlockTooLargeText)
                                                : CliText("Файл прошивки не принят: %1").arg(name));
  return false;
}

int RunFirmware(TCliRun& run) {
  std::string path = run.Options().File;
  std::vector<TFirmwareBlock> blocks;
  TFirmwareVersion version;
  // A named file is checked before the line is touched.
  if (!path.empty() && !LoadImage(run, path, blocks, version)) return ExitFailed;

  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  const QString memory = FirmwareMemoryPath();
  if (path.empty()) {
    // A sensor stuck in its boot loader is brought back with the file its last update used, unchanged.
    const std::optional<QString> remembered = RememberedFirmware(memory, checked.SerialNumber);
    if (!remembered)
      return run.Fail(CliText("Для датчика %1 нет запомненного файла прошивки, или файл изменился: укажите "
                              "файл .eraw")
                          .arg(checked.SerialNumber));
    path = remembered->toStdString();
    run.Events().Report(CliText("Файл прошивки: %1").arg(*remembered));
    if (!LoadImage(run, path, blocks, version)) return ExitFailed;
  }
  std::span<const std::uint8_t> image;
  if (const QString problem =
          ImageProblem(BuildUpdateImage(checked.HardwareType, blocks, image), checked.HardwareType);
      !problem.isEmpty())
    return run.Fail(problem);
  // Kept before anything is sent: an update that breaks off is what the memory is for.
  if (QString failed; !RememberFirmware(memory, checked.SerialNumber, QString::fromStdString(path), failed))
    run.Events().Report(CliText("Не удалось запомнить файл прошивки (%1)").arg(failed));

  const auto update = [&] {
    run.Events().SetFirmwareFile(std::move(blocks), version);
    run.Dut().Post(WM_DUT_UPDATE_FIRMWARE);
    QString result;
    for (;;) {
      std::optional<TCliEvent> event = run.NextEvent(FirmwareEventBoundMs);
      if (!event) return run.Fail();
      if (event->Kind == TCliEventKind::Status) result = event->Text;
      if (event->Kind == TCliEventKind::FirmwareEnded) break;
    }
    // The thread's own text, in its own translation context.
    const QString updated = QCoreApplication::translate("TContactDut", "Датчик обновлён");
    // Without a status the thread found nothing to do: the sensor was lost before the update began.
    if (result.isEmpty()) return run.Fail(CliText("Ошибка обновления"));
    if (result != updated) return run.Fail();
    run.PrintResult(QJsonObject{{"result", result}}, result);
    return ExitOk;
  };
  // A sensor in its boot loader holds no settings to keep.
  if (checked.BootMode) return update();
  return SendAfterSnapshot(run, checked, "firmware", TSnapshotRead::IfReadable, {"Firmware"}, update);
}
