#include "FirmwareOperations.h"

#include "FirmwareUpdateCodec.h"
#include "TContactDut.h"
#include "TOperationTable.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace {


// The progress bar's idle state once an update is over.
constexpr int IdleProgressMax = 10;
// The pause before a connection check after the finish is cut into steps of this length, so that a terminate
// request is not kept waiting for the whole pause.
constexpr int RestartPauseStepMs = 50;
constexpr int RestartChecks = 3;

// One boot-loader exchange: request, reply, judged. Commands 2, 6 and 254 carry no password, so Transact builds
// exactly their frame; a reply to another command comes back as TransactWrongCommand.
TFirmwareReply SendToBootLoader(TContactDut& dut, std::uint8_t command, const std::vector<std::uint8_t>& data) {
  const int result = dut.Transact(command, data.data(), data.size(), dut.Options().Timings.FirmwareReplyTimeoutMs);
  if (result == TransactWrongCommand) return FirmwareReplyOtherCommand;
  const std::uint8_t* reply = result > 0 ? dut.ReplyData(static_cast<std::size_t>(result)).data() : nullptr;
  return CheckFirmwareReply(command, result, command, reply);
}

// Every block, in order; false at the first block the boot loader does not take, or on a terminate request.
bool SendBlocks(TContactDut& dut, const TFirmwareVersion& version, std::span<const std::uint8_t> image) {
  for (const TFirmwareBlockSpan& block : SplitFirmwareImage(image.size())) {
    if (dut.TerminateRequested()) return false;
    if (SendToBootLoader(dut, CMD_FW_BLOCK, BuildFirmwareBlock(version, image, block.offset)) !=
        FirmwareReplyAccepted)
      return false;
    dut.Events().SetFirmwareProgress(static_cast<int>(block.offset + block.size));
  }
  return true;
}

// What the connection checks after the finish saw.
struct TRestartResult {
  bool answered = false;     // some check reached the sensor
  bool newFirmware = false;  // it runs the image just sent
  std::string reported;      // the firmware text of the last answer
};

// Waits for the sensor to come back with its new firmware: up to three connection checks, each after the pause.
// An answer is believed only when it shows the image's version outside the boot loader: a sensor that restarted
// on its previous image, or is still in its boot loader, has not been updated, whatever it said to the finish.
TRestartResult WaitForRestart(TContactDut& dut, const std::string& expectedText) {
  TRestartResult result;
  const int pauseMs = dut.Options().Timings.FirmwareRestartPauseMs;
  for (int check = 0; check < RestartChecks; ++check) {
    for (int waitedMs = 0; waitedMs < pauseMs; waitedMs += RestartPauseStepMs) {
      if (dut.TerminateRequested()) return result;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(RestartPauseStepMs, pauseMs - waitedMs)));
    }
    dut.LinkState().Connected = dut.ConnectionCheck();
    if (!dut.LinkState().Connected) continue;
    result.answered = true;
    result.reported = dut.Params().FirmwareText;
    if (!dut.Params().BootMode && result.reported == expectedText) {
      result.newFirmware = true;
      return result;
    }
  }
  return result;
}

// Header, blocks, finish. A transfer that broke off gets no finish: the sensor stays in its boot loader, where
// the next update can start afresh, rather than being told to run an image it never received whole.
bool TransferImage(TContactDut& dut, const TFirmwareVersion& version, std::span<const std::uint8_t> image) {
  if (SendToBootLoader(dut, CMD_FW_HEADER, BuildFirmwareHeader(version, image)) != FirmwareReplyAccepted)
    return false;
  if (!SendBlocks(dut, version, image)) return false;
  return SendToBootLoader(dut, CMD_FW_FINISH, BuildFirmwareFinish()) == FirmwareReplyAccepted;
}

void UpdateFirmware(TContactDut& dut) {
  if (!dut.LinkState().Connected) return;
  std::vector<TFirmwareBlock> blocks;
  TFirmwareVersion version;
  if (!dut.Events().LoadFirmwareFile(blocks, version)) return;
  std::span<const std::uint8_t> image;
  if (BuildUpdateImage(dut.Params().HardwareType, blocks, image) != UpdateImageOk) return;

  dut.Events().SetFirmwareProgressMax(static_cast<int>(image.size()));
  QString status = TContactDut::tr("Ошибка обновления");
  if (TransferImage(dut, version, image)) {
    const TRestartResult restart = WaitForRestart(dut, InstalledFirmwareText(version));
    if (restart.newFirmware) {
      status = TContactDut::tr("Датчик обновлён");
    } else if (restart.answered) {
      status = TContactDut::tr("Ошибка обновления: датчик сообщает версию %1")
                   .arg(QString::fromStdString(restart.reported));
    }
    // Nobody answers at the address any more: the window must not keep showing the old readings.
    if (!dut.LinkState().Connected) dut.LinkLost();
  }
  dut.ReportStatus(status);
  dut.Events().SetFirmwareProgressMax(IdleProgressMax);
}

}  // namespace

void RegisterFirmwareOperations(TOperationTable& table) {
  table.Handlers[WM_DUT_UPDATE_FIRMWARE] = [](TContactDut& dut, TDutMessage&) {
    UpdateFirmware(dut);
    dut.Events().FirmwareUpdateEnded();
  };
}
