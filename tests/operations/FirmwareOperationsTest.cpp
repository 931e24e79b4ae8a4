// The firmware update end to end: the contact thread against the simulated sensor's boot loader on a pty.

#include "ErawFixture.h"
#include "TOperationRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

constexpr int UpdateBoundMs = 10000;
const std::string Updated = "Датчик обновлён";
const std::string Failed = "Ошибка обновления";

// The pause before each check after the finish is short; the boot loader's answers get more time than a sensor
// needs, so that a machine under load does not fail a transfer the test expects to go through.
TContactOptions FirmwareOptions(const TOperationRig& rig) {
  TContactOptions options = rig.FastOptions();
  options.Timings.FirmwareRestartPauseMs = 20;
  options.Timings.FirmwareReplyTimeoutMs = 2000;
  return options;
}

std::vector<std::string> ProgressLines(const TRecordingEvents& events) {
  std::vector<std::string> progress;
  for (const std::string& line : events.Lines())
    if (line.starts_with("firmware-progress")) progress.push_back(line);
  return progress;
}

class FirmwareUpdate : public ::testing::Test {
 protected:
  // A connected sensor and a 1009-byte image "PEMU-1.60" in the rig's folder, ready to post.
  void StartConnected(const TSimSensorConfig& sensor = {}, std::function<void(const std::string&)> inspect = {}) {
    rig_ = std::make_unique<TOperationRig>(sensor);
    rig_->Events.Inspect = std::move(inspect);
    ASSERT_TRUE(rig_->Start(FirmwareOptions(*rig_)));
    ASSERT_TRUE(rig_->Connect());
    UseImage(payload_);
  }
  void UseImage(const std::vector<std::uint8_t>& payload) {
    rig_->Events.FirmwareFile = rig_->WorkFolder() / "new.eraw";
    WriteErawFile(rig_->Events.FirmwareFile, MakeErawFile("PEMU-1.60", payload));
  }
  bool PostAndWaitEnd(std::size_t count = 1) {
    rig_->Dut().Post(WM_DUT_UPDATE_FIRMWARE);
    return rig_->Events.WaitFor("firmware-update end", UpdateBoundMs, count);
  }
  TSimBootLoader& Boot() { return rig_->Sensor().BootLoader(); }

  const std::vector<std::uint8_t> payload_ = MakeFirmwarePayload(1009);
  std::unique_ptr<TOperationRig> rig_;
};

}  // namespace

TEST_F(FirmwareUpdate, Image1009Bytes_sentAs504_504_1_installedAndNewVersionReported) {
  StartConnected();
  ASSERT_TRUE(PostAndWaitEnd());
  EXPECT_EQ(rig_->Events.Count("status " + Updated), 1u);

  // The boot loader takes blocks only in order and each where the last ended, so three accepted blocks that add
  // up to the payload are 504 + 504 + 1.
  EXPECT_EQ(Boot().Requests(CMD_FW_HEADER), 1u);
  EXPECT_EQ(Boot().Requests(CMD_FW_BLOCK), 3u);
  EXPECT_EQ(Boot().BlocksAccepted(), 3u);
  EXPECT_EQ(Boot().Requests(CMD_FW_FINISH), 1u);
  EXPECT_EQ(Boot().InstalledImage(), payload_);
  EXPECT_EQ(ProgressLines(rig_->Events),
            (std::vector<std::string>{"firmware-progress-max 1009", "firmware-progress 504", "firmware-progress 1008",
                                      "firmware-progress 1009", "firmware-progress-max 10"}));

  // The reconnection check saw the restarted sensor with its new firmware.
  EXPECT_EQ(rig_->Events.LastApplied().FirmwareText, "PEMU-1.60");
  EXPECT_EQ(rig_->Dut().FirmwareLevel(), 160);
  EXPECT_TRUE(rig_->Dut().Connected());
  EXPECT_FALSE(rig_->Sensor().Values().BootMode);
}

TEST_F(FirmwareUpdate, NothingToSend_endsWithoutMessageOrProgress) {
  struct TCase {
    const char* name;
    std::uint32_t hardwareType;
    std::size_t payloadBytes;  // 0: no file at all
    bool connect;
  };
  const TCase cases[] = {
      {"hardware type 40002", 40002, 1009, true},
      {"file missing", 40001, 0, true},
      {"image over 81920 bytes", 40001, 81921, true},
      {"not connected", 40001, 1009, false},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.name);
    TSimSensorConfig sensor;
    sensor.HardwareType = row.hardwareType;
    rig_ = std::make_unique<TOperationRig>(sensor);
    ASSERT_TRUE(rig_->Start(FirmwareOptions(*rig_)));
    if (row.connect) {
      ASSERT_TRUE(rig_->Connect());
    }
    rig_->Events.FirmwareFile = rig_->WorkFolder() / "new.eraw";
    if (row.payloadBytes > 0) UseImage(MakeFirmwarePayload(row.payloadBytes));

    ASSERT_TRUE(PostAndWaitEnd());
    EXPECT_EQ(Boot().Requests(CMD_FW_HEADER), 0u);
    EXPECT_TRUE(ProgressLines(rig_->Events).empty());
    EXPECT_EQ(rig_->Events.Count("status " + Updated) + rig_->Events.Count("status " + Failed), 0u);
    rig_.reset();
  }
}

TEST_F(FirmwareUpdate, HeaderNotAccepted_noBlockSent_updateError) {
  struct TCase {
    const char* name;
    std::function<void(TSimSensor&)> spoil;
  };
  const TCase cases[] = {
      {"status other than 0x80", [](TSimSensor& sensor) { sensor.BootLoader().RejectHeader(); }},
      {"no reply", [](TSimSensor& sensor) { sensor.InjectFault({.Kind = SimFaultSilence}); }},
      {"reply to another command", [](TSimSensor& sensor) { sensor.InjectFault({.Kind = SimFaultWrongCommand}); }},
      {"bad checksum", [](TSimSensor& sensor) { sensor.InjectFault({.Kind = SimFaultBadCrc}); }},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.name);
    // A fault spoils the next reply: set it when the update starts, so that no poll takes it.
    StartConnected({}, [this, &row](const std::string& line) {
      if (line == "firmware-progress-max 1009") row.spoil(rig_->Sensor());
    });
    ASSERT_TRUE(PostAndWaitEnd());
    EXPECT_EQ(rig_->Events.Count("status " + Failed), 1u);
    EXPECT_EQ(Boot().Requests(CMD_FW_BLOCK), 0u);
    EXPECT_EQ(Boot().Requests(CMD_FW_FINISH), 0u);
    EXPECT_EQ(ProgressLines(rig_->Events),
              (std::vector<std::string>{"firmware-progress-max 1009", "firmware-progress-max 10"}));
    rig_.reset();
  }
}

TEST_F(FirmwareUpdate, BlockRejected_noFinish_updateError_thenSecondUpdateStartsAfresh) {
  StartConnected();
  Boot().RejectBlock(1);
  ASSERT_TRUE(PostAndWaitEnd());
  EXPECT_EQ(rig_->Events.Count("status " + Failed), 1u);
  EXPECT_EQ(Boot().Requests(CMD_FW_BLOCK), 2u);
  EXPECT_EQ(Boot().Requests(CMD_FW_FINISH), 0u);
  EXPECT_TRUE(Boot().InstalledImage().empty());
  EXPECT_EQ(
      ProgressLines(rig_->Events),
      (std::vector<std::string>{"firmware-progress-max 1009", "firmware-progress 504", "firmware-progress-max 10"}));
  // Left in its boot loader: the sensor says so.
  EXPECT_TRUE(rig_->Sensor().Values().BootMode);

  ASSERT_TRUE(PostAndWaitEnd(2));
  EXPECT_EQ(rig_->Events.Count("status " + Updated), 1u);
  EXPECT_EQ(Boot().Requests(CMD_FW_HEADER), 2u);
  EXPECT_EQ(Boot().InstalledImage(), payload_);
  EXPECT_EQ(rig_->Events.LastApplied().FirmwareText, "PEMU-1.60");
}

TEST_F(FirmwareUpdate, SensorSilentAfterFinish_threeChecksThenUpdateError) {
  rig_ = std::make_unique<TOperationRig>();
  TContactOptions options = FirmwareOptions(*rig_);
  options.Timings.ReplyTimeoutMs = 200;
  // Requests the sensor has seen when the transfer starts and when the result is out; the thread waits in
  // both callbacks, so no request is on its way.
  std::atomic<std::uint64_t> atStart = 0;
  std::atomic<std::uint64_t> atEnd = 0;
  rig_->Events.Inspect = [this, &atStart, &atEnd](const std::string& line) {
    if (line == "firmware-progress-max 1009") atStart = rig_->Sensor().RequestsReceived();
    if (line == "status " + Failed) atEnd = rig_->Sensor().RequestsReceived();
  };
  ASSERT_TRUE(rig_->Start(options));
  ASSERT_TRUE(rig_->Connect());
  UseImage(payload_);
  Boot().SetSilentAfterFinish(true);

  ASSERT_TRUE(PostAndWaitEnd());
  EXPECT_EQ(rig_->Events.Count("status " + Failed), 1u);
  EXPECT_EQ(Boot().InstalledImage(), payload_);
  // Header, three blocks, finish, then three connection checks that nobody answers.
  EXPECT_EQ(atEnd - atStart, 1u + 3u + 1u + 3u);
  EXPECT_FALSE(rig_->Dut().Connected());
  EXPECT_GE(rig_->Events.Count("disconnected"), 1u);
  rig_.reset();
}

TEST_F(FirmwareUpdate, BlockReplyFault_noFinish_updateError) {
  struct TCase {
    const char* name;
    TSimFaultKind fault;
  };
  const TCase cases[] = {
      {"no reply", SimFaultSilence},
      {"reply to another command", SimFaultWrongCommand},
      {"bad checksum", SimFaultBadCrc},
      {"frame cut short", SimFaultTruncate},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.name);
    // The second block's reply is spoilt: the fault is set once the first block is confirmed.
    StartConnected({}, [this, &row](const std::string& line) {
      if (line == "firmware-progress 504") rig_->Sensor().InjectFault({.Kind = row.fault});
    });
    ASSERT_TRUE(PostAndWaitEnd());
    EXPECT_EQ(rig_->Events.Count("status " + Failed), 1u);
    EXPECT_EQ(Boot().Requests(CMD_FW_BLOCK), 2u);
    EXPECT_EQ(Boot().Requests(CMD_FW_FINISH), 0u);
    EXPECT_TRUE(Boot().InstalledImage().empty());
    EXPECT_EQ(ProgressLines(rig_->Events),
              (std::vector<std::string>{"firmware-progress-max 1009", "firmware-progress 504",
                                        "firmware-progress-max 10"}));
    rig_.reset();
  }
}

TEST_F(FirmwareUpdate, FinishNotConfirmed_noRestartChecks_updateError) {
  for (const TSimFaultKind fault : {SimFaultSilence, SimFaultWrongCommand, SimFaultBadCrc}) {
    SCOPED_TRACE(fault);
    std::atomic<std::uint64_t> atLastBlock = 0;
    std::atomic<std::uint64_t> atEnd = 0;
    StartConnected({}, [this, fault, &atLastBlock, &atEnd](const std::string& line) {
      if (line == "firmware-progress 1009") {
        atLastBlock = rig_->Sensor().RequestsReceived();
        rig_->Sensor().InjectFault({.Kind = fault});
      }
      if (line == "status " + Failed) atEnd = rig_->Sensor().RequestsReceived();
    });
    ASSERT_TRUE(PostAndWaitEnd());
    EXPECT_EQ(rig_->Events.Count("status " + Failed), 1u);
    EXPECT_EQ(Boot().Requests(CMD_FW_FINISH), 1u);
    EXPECT_EQ(atEnd - atLastBlock, 1u) << "the finish, and no connection check after it";
    rig_.reset();
  }
}

TEST_F(FirmwareUpdate, SensorAnswersOnlyAtTheSecondOrThirdCheck_updated) {
  for (const int silentChecks : {1, 2}) {
    SCOPED_TRACE(silentChecks);
    std::atomic<std::uint64_t> atLastBlock = 0;
    std::atomic<std::uint64_t> atEnd = 0;
    StartConnected({}, [this, silentChecks, &atLastBlock, &atEnd](const std::string& line) {
      if (line == "firmware-progress 1009") {
        atLastBlock = rig_->Sensor().RequestsReceived();
        // The finish's reply passes unspoilt (no delay); the checks after it go unanswered.
        rig_->Sensor().InjectFault({.Kind = SimFaultLate, .DelayMs = 0});
        rig_->Sensor().InjectFault({.Kind = SimFaultSilence, .Replies = silentChecks});
      }
      if (line == "status " + Updated) atEnd = rig_->Sensor().RequestsReceived();
    });
    ASSERT_TRUE(PostAndWaitEnd());
    EXPECT_EQ(rig_->Events.Count("status " + Updated), 1u);
    EXPECT_EQ(atEnd - atLastBlock, 1u + static_cast<std::uint64_t>(silentChecks) + 1u);
    EXPECT_EQ(Boot().InstalledImage(), payload_);
    EXPECT_TRUE(rig_->Dut().Connected());
    rig_.reset();
  }
}

TEST_F(FirmwareUpdate, StopDuringTheRestartPause_endsWithoutWaitingItOut) {
  rig_ = std::make_unique<TOperationRig>();
  TContactOptions options = FirmwareOptions(*rig_);
  // Three pauses of a minute: the update could not end within the wait below if one were waited out.
  options.Timings.FirmwareRestartPauseMs = 60000;
  // Asked to stop as the last block is confirmed: the finish still goes, then the pause begins.
  rig_->Events.Inspect = [this](const std::string& line) {
    if (line == "firmware-progress 1009") rig_->Dut().RequestTerminate();
  };
  ASSERT_TRUE(rig_->Start(options));
  ASSERT_TRUE(rig_->Connect());
  UseImage(payload_);
  ASSERT_TRUE(PostAndWaitEnd());
  EXPECT_EQ(Boot().Requests(CMD_FW_FINISH), 1u);
  EXPECT_EQ(rig_->Events.Count("status " + Failed), 1u);
  EXPECT_EQ(ProgressLines(rig_->Events).back(), "firmware-progress-max 10");
  EXPECT_TRUE(rig_->Dut().Wait(UpdateBoundMs)) << "the thread ends";
  rig_.reset();
}

TEST_F(FirmwareUpdate, FinishAcceptedButTheSensorDoesNotShowTheNewVersion_updateErrorNamingWhatItReports) {
  struct TCase {
    const char* name;
    std::function<void(TSimFirmwareFaults&)> fault;
  };
  const TCase cases[] = {
      {"restarts on its previous image", [](TSimFirmwareFaults& f) { f.RestartOnPreviousImage = true; }},
      // Back before the first check, in its boot loader with the image erased.
      {"power lost in the restart",
       [](TSimFirmwareFaults& f) {
         f.PowerCutInRestart = true;
         f.OutageMs = 1;
       }},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.name);
    TSimSensorConfig sensor;
    row.fault(sensor.FirmwareFaults);
    StartConnected(sensor);
    ASSERT_TRUE(PostAndWaitEnd());
    EXPECT_EQ(Boot().Requests(CMD_FW_FINISH), 1u);
    EXPECT_EQ(rig_->Events.Count("status " + Updated), 0u);
    EXPECT_EQ(rig_->Events.Count("status " + Failed + ": датчик сообщает версию PEMU-1.55"), 1u);
    EXPECT_EQ(rig_->Events.LastApplied().FirmwareText, "PEMU-1.55");
    rig_.reset();
  }
}
