// The password store, the hash and the reset end to end against the simulated sensor.
#include "PasswordOperations.h"

#include "PasswordCodec.h"
#include "PasswordStore.h"
#include "SettingsWrite.h"
#include "TMemoryOperationRig.h"
#include "TOperationRig.h"
#include "TSimSettingsCommands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <random>

namespace {

// Serial number of every simulated sensor here. The password file names below are derived from it.
constexpr std::uint32_t Serial = 12345;

// The link address and the address in the sensor's settings are both set to 3. The tests reconnect
// and send requests to address 3.
TSimSensorConfig SensorWithPassword(const std::string& password) {
  TSimSensorConfig config;
  config.Address = 3;
  config.Settings.Address = 3;
  config.SerialNumber = Serial;
  config.Password = password;
  return config;
}

// Path of the confirmed password file for this serial inside the rig's work folder.
std::filesystem::path PasswordFile(TOperationRig& rig) {
  return rig.WorkFolder() / PasswordFolderName / PasswordFileName(Serial);
}

// Path of the pending file that holds a new password between sending it and the sensor's
// confirmation.
std::filesystem::path PendingFile(TOperationRig& rig) {
  return rig.WorkFolder() / PasswordFolderName / PendingPasswordFileName(Serial);
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // Reads the whole file in binary. A missing file reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  // Parent folders are created first, and the file is truncated so earlier, longer content cannot
  // survive.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Takes every element of the fixed array, with no trimming.
std::string Text(const TPassword& password) { return std::string(password.begin(), password.end()); }

// The status expected when the new password cannot be stored before sending: nothing of the write
// goes out.
constexpr const char* StoreFailed = "Новый пароль не удалось сохранить в папку паролей; настройки не записаны";

std::unique_ptr<ParamDUTWrite> NewPasswordWrite(TOperationRig& rig, const std::string& password) {
  auto record = std::make_unique<ParamDUTWrite>();
  record->Address = rig.Dut().CurrentAddress();
  // Only parameter 18 is masked, so the write carries the new password alone.
  record->Mask = ParamBit(18);
  FillTextField(record->NewPassword, password);
  return record;
}

}  // namespace

TEST(PasswordStore, ConfirmedChange_ownerOnlyFileThatTheNextConnectionUsesWithoutAPrompt) {
  TOperationRig rig(SensorWithPassword("rudobexa"));
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  // The new password must end up in the file as exactly its text, with mode 0600. The pending file
  // must be gone, and both sensor and thread must hold the new password.
  rig.Dut().Post(WM_DUT_WRITE_SETTINGS, NewPasswordWrite(rig, "newpass1"));
  ASSERT_TRUE(rig.WaitForStatus("Настройки записаны"));

  const std::filesystem::path file = PasswordFile(rig);
  EXPECT_EQ(FileText(file), "newpass1");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(PendingFile(rig)));
  EXPECT_EQ(rig.Sensor().Values().Password, "newpass1");
  EXPECT_EQ(Text(rig.Dut().LinkState().CurrentPassword()), "newpass1");

  // The link drops (the thread forgets the password), then comes back: the file supplies it.
  rig.Sensor().InjectFault({.Kind = SimFaultSilence, .Replies = 3});
  ASSERT_TRUE(rig.Events.WaitFor("disconnected", 5000));
  EXPECT_FALSE(rig.Dut().PasswordAccepted());
  rig.Sensor().ClearFaults();
  rig.Dut().Post(WM_DUT_SET_ADDRESS, 3);
  ASSERT_TRUE(rig.WaitForStatus("Прибор найден", 5000, 2));
  EXPECT_TRUE(rig.Dut().PasswordAccepted());
  EXPECT_EQ(Text(rig.Dut().LinkState().CurrentPassword()), "newpass1");

  // A later write of another parameter succeeds with the stored password. This shows the file's
  // password is the one the sensor now holds.
  auto average = std::make_unique<ParamDUTWrite>();
  average->Address = 3;
  average->AverageTime = 30;
  average->Mask = ParamBit(5);
  rig.Dut().Post(WM_DUT_WRITE_SETTINGS, std::move(average));
  ASSERT_TRUE(rig.WaitForStatus("Настройки записаны", 5000, 2));
  EXPECT_EQ(rig.Sensor().Values().AverageTime, 30);
}

TEST(PasswordStore, OverwritesAWiderFileAndKeepsItOwnerOnly) {
  TOperationRig rig(SensorWithPassword("rudobexa"));
  const std::filesystem::path file = PasswordFile(rig);
  // The file starts longer than the new password and open to everyone. After the write it must
  // hold only the new text, owner-only.
  WriteFile(file, "rudobexa-and-more");
  std::filesystem::permissions(file, std::filesystem::perms::all);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  rig.Dut().Post(WM_DUT_WRITE_SETTINGS, NewPasswordWrite(rig, "second22"));
  ASSERT_TRUE(rig.WaitForStatus("Настройки записаны"));
  EXPECT_EQ(FileText(file), "second22");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(PasswordStore, AMissingPasswordFolderIsMadeOwnerOnly) {
  TOperationRig rig(SensorWithPassword("rudobexa"));
  const std::filesystem::path folder = rig.WorkFolder() / "new" / PasswordFolderName;
  // With the umask cleared, a 0700 folder can only come from the mode the store sets itself. The
  // missing intermediate folder is created too. The old umask is restored before any assertion can
  // return.
  const mode_t previousMask = ::umask(0);
  const bool stored = StorePendingPassword({folder}, Serial, *PasswordFromText("second22"));
  ::umask(previousMask);
  ASSERT_TRUE(stored);
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(PasswordStore, NewPasswordThatCannotBeStored_isNotSentAndTheOldFileStays) {
  struct BlockCase {
    const char* name;
    // Each case makes the store fail in its own way before the rig starts.
    void (*block)(const std::filesystem::path& current, const std::filesystem::path& pending);
  };
  const BlockCase cases[] = {
      {"password folder is a file", [](const std::filesystem::path& current,
                                       const std::filesystem::path&) { WriteFile(current.parent_path(), "x"); }},
      {"pending name taken by a folder",
       [](const std::filesystem::path& current, const std::filesystem::path& pending) {
         WriteFile(current, "rudobexa");
         std::filesystem::create_directories(pending / "inner");
       }},
  };
  for (const BlockCase& row : cases) {
    SCOPED_TRACE(row.name);
    TOperationRig rig(SensorWithPassword("rudobexa"));
    row.block(PasswordFile(rig), PendingFile(rig));
    // In the first case the password file's parent is a plain file, so there is no old file to
    // compare afterwards.
    const bool hadFile = std::filesystem::is_regular_file(PasswordFile(rig));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Connect());
    const int averageBefore = rig.Sensor().Values().AverageTime;
    std::unique_ptr<ParamDUTWrite> record = NewPasswordWrite(rig, "newpass1");
    // The average time also changes, by 7, so any part of the write reaching the sensor would
    // show.
    record->AverageTime = static_cast<std::uint16_t>(averageBefore + 7);
    record->Mask |= ParamBit(5);
    rig.Dut().Post(WM_DUT_WRITE_SETTINGS, std::move(record));
    ASSERT_TRUE(rig.WaitForStatus(StoreFailed));
    // The failure is shown once as a centred write error, as well as in the status.
    EXPECT_EQ(rig.Events.Count("write-error " + std::string(StoreFailed) + " centred"), 1u);

    EXPECT_EQ(rig.Sensor().Values().Password, "rudobexa");
    EXPECT_EQ(rig.Sensor().Values().AverageTime, averageBefore) << "nothing of the write was sent";
    EXPECT_EQ(Text(rig.Dut().LinkState().CurrentPassword()), "rudobexa");
    if (hadFile) {
      EXPECT_EQ(FileText(PasswordFile(rig)), "rudobexa");
    }
  }
}

// The password file's name taken by a folder: the new password cannot be committed. The write says so, the pending
// file keeps the sensor's password, and the next change is refused unsent rather than replacing that only copy.
TEST(PasswordStore, CommitThatFails_isReportedAndThePendingCopyIsNeverReplaced) {
  TOperationRig rig(SensorWithPassword("rudobexa"));
  // A folder under the password file's name lets the new password be sent and confirmed but not
  // moved out of the pending file.
  std::filesystem::create_directories(PasswordFile(rig) / "inner");
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  rig.Dut().Post(WM_DUT_WRITE_SETTINGS, NewPasswordWrite(rig, "newpass1"));
  const std::string kept =
      "Настройки записаны, но новый пароль не удалось перенести в папку паролей: он остался в файле " +
      PendingPasswordFileName(Serial);
  ASSERT_TRUE(rig.WaitForStatus(kept));
  EXPECT_EQ(rig.Events.Count("write-error " + kept + " centred"), 1u);
  EXPECT_EQ(rig.Sensor().Values().Password, "newpass1");
  EXPECT_EQ(FileText(PendingFile(rig)), "newpass1");

  const std::uint64_t writes = rig.Sensor().SettingsCommands().WriteRequests();
  // With the pending file still holding the only copy of the sensor's password, the next change is
  // refused before sending. WriteRequests stays unchanged.
  rig.Dut().Post(WM_DUT_WRITE_SETTINGS, NewPasswordWrite(rig, "newpass2"));
  const std::string refused = "Пароль датчика не удалось сохранить в папку паролей; настройки не записаны";
  ASSERT_TRUE(rig.WaitForStatus(refused));
  EXPECT_EQ(rig.Sensor().SettingsCommands().WriteRequests(), writes) << "nothing sent";
  EXPECT_EQ(rig.Sensor().Values().Password, "newpass1");
  EXPECT_EQ(FileText(PendingFile(rig)), "newpass1");
}

TEST(PasswordStore, RefusedChange_keepsTheOldFileAndDropsThePendingOne) {
  TOperationRig rig(SensorWithPassword("rudobexa"));
  WriteFile(PasswordFile(rig), "rudobexa");
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  // The thread offers a password the sensor does not hold, so the sensor refuses the write.
  rig.Dut().LinkState().SetCurrentPassword(*PasswordFromText("wrongpw1"));
  rig.Dut().Post(WM_DUT_WRITE_SETTINGS, NewPasswordWrite(rig, "newpass1"));
  ASSERT_TRUE(rig.WaitForStatus("Ошибка записи настроек"));
  EXPECT_EQ(rig.Sensor().Values().Password, "rudobexa");
  EXPECT_EQ(FileText(PasswordFile(rig)), "rudobexa");
  // The pending file made for the refused change is removed, and the old file is kept.
  EXPECT_FALSE(std::filesystem::exists(PendingFile(rig)));
}

TEST(PasswordStore, PendingFileOfAnUnconfirmedChange_settledAtTheNextConnection) {
  // What a crash between sending the new password and its confirmation leaves behind.
  struct PendingCase {
    const char* name;
    std::string sensorHolds;
  };
  for (const PendingCase& row : {PendingCase{"sensor took the new password", "newpass1"},
                                 PendingCase{"sensor kept the old password", "oldpass1"}}) {
    SCOPED_TRACE(row.name);
    // Both files are written before the rig starts. The connection must try both, keep whichever
    // the sensor accepts in the password file, and delete the pending one.
    TOperationRig rig(SensorWithPassword(row.sensorHolds));
    WriteFile(PasswordFile(rig), "oldpass1");
    WriteFile(PendingFile(rig), "newpass1");
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Connect());
    EXPECT_TRUE(rig.Dut().PasswordAccepted());
    EXPECT_EQ(Text(rig.Dut().LinkState().CurrentPassword()), row.sensorHolds);
    EXPECT_EQ(FileText(PasswordFile(rig)), row.sensorHolds);
    EXPECT_FALSE(std::filesystem::exists(PendingFile(rig)));
  }
}

TEST(PasswordStore, ChangeWhoseReplyIsLost_isFoundInThePendingFileByTheNextCheck) {
  using R = TMemoryOperationRig::TReplacement;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pemu-pass-" + std::to_string(std::random_device{}()));
  TMemoryOperationRig rig;
  rig.PasswordFolder = folder;
  // The sensor takes the new password, but its echo never arrives.
  rig.Spoil = [](const TSimRequest& request) -> R {
    // Parameter 18 carries the new password, so only the reply to the write starting with it is
    // dropped. The sensor still applies the change.
    const bool passwordWrite = request.Command == CMD_WRITE_PARAMS && !request.Data.empty() && request.Data[0] == 18;
    return passwordWrite ? R(std::optional<std::vector<std::uint8_t>>()) : R();
  };
  rig.Start();
  const std::uint32_t serial = rig.sensor->SerialNumber();
  auto record = std::make_unique<ParamDUTWrite>();
  record->Address = rig.dut->CurrentAddress();
  record->Mask = ParamBit(18);
  FillTextField(record->NewPassword, "newpass1");
  rig.dut->Post(WM_DUT_WRITE_SETTINGS, std::move(record));
  ASSERT_TRUE(rig.events.WaitFor("status Ошибка записи настроек", MemoryRigDoneBoundMs));
  EXPECT_EQ(rig.sensor->Values().Password, "newpass1");
  EXPECT_EQ(FileText(folder / PendingPasswordFileName(serial)), "newpass1");

  // A settings read makes the thread check the pending password. The sensor accepts it, so it
  // moves into the password file.
  rig.dut->Post(WM_DUT_READ_SETTINGS);
  ASSERT_TRUE(rig.events.WaitFor("status Настройки считаны", MemoryRigDoneBoundMs));
  EXPECT_TRUE(rig.dut->PasswordAccepted());
  EXPECT_EQ(Text(rig.dut->LinkState().CurrentPassword()), "newpass1");
  EXPECT_EQ(FileText(folder / PasswordFileName(serial)), "newpass1");
  EXPECT_FALSE(std::filesystem::exists(folder / PendingPasswordFileName(serial)));
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// The window's flow on one link: the reply to the new password's write and to the check after it are both lost.
// A retry that cannot learn which password the sensor holds is refused unsent, and the pending file stays; the
// next retry settles it and goes through.
TEST(PasswordStore, RetryAfterTwoLostReplies_refusedUnsentUntilThePendingPasswordIsSettled) {
  for (const std::string retry : {"newpass1", "newpass2"}) {
    SCOPED_TRACE(retry);
    TOperationRig rig(SensorWithPassword("oldpass1"));
    WriteFile(PasswordFile(rig), "oldpass1");
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Connect());
    ASSERT_TRUE(rig.Dut().PasswordAccepted());
    // One silence is set for the write and one for the password read. The write's reply and the
    // check that follows are both lost, while the sensor takes the new password.
    rig.Sensor().InjectFault({.Kind = SimFaultSilence, .Command = CMD_WRITE_PARAMS});
    rig.Sensor().InjectFault({.Kind = SimFaultSilence, .Command = CMD_READ_PARAMS_PW});
    rig.Dut().Post(WM_DUT_WRITE_SETTINGS, NewPasswordWrite(rig, "newpass1"));
    ASSERT_TRUE(rig.WaitForStatus("Ошибка записи настроек"));
    ASSERT_EQ(rig.Sensor().Values().Password, "newpass1");

    const std::uint64_t writes = rig.Sensor().SettingsCommands().WriteRequests();
    // The loop runs this with the same password and with a different one. The first retry must be
    // refused unsent either way.
    rig.Dut().Post(WM_DUT_WRITE_SETTINGS, NewPasswordWrite(rig, retry));
    const std::string unsettled =
        "Датчик не подтвердил ни текущий, ни ранее отправленный новый пароль; настройки не записаны";
    ASSERT_TRUE(rig.WaitForStatus(unsettled));
    EXPECT_EQ(rig.Events.Count("write-error " + unsettled + " centred"), 1u);
    EXPECT_EQ(rig.Sensor().SettingsCommands().WriteRequests(), writes) << "nothing sent";
    EXPECT_EQ(FileText(PendingFile(rig)), "newpass1");
    EXPECT_EQ(FileText(PasswordFile(rig)), "oldpass1");

    // This retry settles the pending password and goes through. The sensor and the password file
    // then hold the retried text, and the pending file is gone.
    rig.Dut().Post(WM_DUT_WRITE_SETTINGS, NewPasswordWrite(rig, retry));
    ASSERT_TRUE(rig.WaitForStatus("Настройки записаны"));
    EXPECT_EQ(rig.Sensor().Values().Password, retry);
    EXPECT_EQ(FileText(PasswordFile(rig)), retry);
    EXPECT_FALSE(std::filesystem::exists(PendingFile(rig)));
  }
}

TEST(PasswordStore, StoredPassword_acceptedAtConnectionWithoutAPrompt) {
  TOperationRig rig(SensorWithPassword("stored01"));
  // The file written before the start must be accepted at connection, with no prompt.
  WriteFile(PasswordFile(rig), "stored01");
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  EXPECT_TRUE(rig.Dut().PasswordAccepted());
  EXPECT_EQ(Text(rig.Dut().LinkState().CurrentPassword()), "stored01");
}

TEST(Hash, ShownAsUppercaseHexThenReported) {
  TOperationRig rig(SensorWithPassword("rudobexa"));
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  rig.Dut().Post(WM_DUT_READ_HASH);
  ASSERT_TRUE(rig.WaitForStatus("HASH получен"));
  const std::vector<std::string> lines = rig.Events.Lines();
  // The hash the thread shows must be the uppercase hex of the simulator's hash for this serial.
  const std::string hashLine = "hash " + HashText(SimSensorHash(Serial));
  const auto shown = std::find(lines.begin(), lines.end(), hashLine);
  ASSERT_NE(shown, lines.end());
  // The hash line must come before the status that reports it.
  EXPECT_LT(shown - lines.begin(), std::find(lines.begin(), lines.end(), "status HASH получен") - lines.begin());
}

TEST(Hash, NoReply_reportsHashError) {
  TOperationRig rig(SensorWithPassword("rudobexa"));
  ASSERT_TRUE(rig.Start());
  // Not connected: no poll can take the fault meant for the hash request.
  rig.Sensor().InjectFault({.Kind = SimFaultSilence});
  // The address is set directly because no connection has found the sensor.
  rig.Dut().SetCurrentAddress(3);
  rig.Dut().Post(WM_DUT_READ_HASH);
  ASSERT_TRUE(rig.WaitForStatus("Ошибка получения HASH 1"));
  EXPECT_EQ(rig.Events.Count("status HASH получен"), 0u);
}

TEST(ResetPassword, Outcomes) {
  struct ResetCase {
    const char* name;
    std::string defaultSetting;
    bool rightCode;
    bool silent;
    std::string status;
    bool fileRemains;
  };
  // Only the configured default decides what the thread holds after a reset. The sensor always
  // falls back to its built-in default. A refused or unanswered reset keeps the password file, and
  // an accepted one removes it.
  const ResetCase cases[] = {
      {"accepted: built-in default", DefaultSensorPasswordText, true, false, "Пароль сброшен на rudobexa", false},
      {"accepted: configured default", "qwertyui", true, false, "Пароль сброшен на qwertyui", false},
      {"refused code", DefaultSensorPasswordText, false, false, "Ошибка сброса пароля", true},
      {"no reply", DefaultSensorPasswordText, true, true, "Ошибка сброса пароля 1", true},
  };
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOperationRig rig(SensorWithPassword("forgot12"));
    // The stored file holds a different password from the sensor's, so the connection leaves the
    // password unaccepted.
    WriteFile(PasswordFile(rig), "forgot99");
    TContactOptions options = rig.FastOptions();
    options.Passwords.DefaultPassword = c.defaultSetting;
    ASSERT_TRUE(rig.Start(options));
    ASSERT_TRUE(rig.Connect());
    EXPECT_FALSE(rig.Dut().PasswordAccepted());
    // Moving the sensor to address 9 leaves requests to address 3 unanswered, which gives the
    // no-reply case.
    if (c.silent) rig.Sensor().UpdateValues([](paramDUT& v) { v.Address = 9; });

    TResetCode code = SimResetCode(SimSensorHash(Serial));
    // Flipping one bit of the last code byte is enough for the sensor to refuse the reset.
    if (!c.rightCode) code[15] ^= 1;
    rig.Dut().Post(WM_DUT_RESET_PASSWORD, std::make_unique<TResetCode>(code));
    ASSERT_TRUE(rig.WaitForStatus(c.status));
    EXPECT_EQ(std::filesystem::exists(PasswordFile(rig)), c.fileRemains);
    if (c.status.starts_with("Пароль сброшен")) {
      EXPECT_EQ(Text(rig.Dut().LinkState().CurrentPassword()), c.defaultSetting);
      EXPECT_EQ(rig.Sensor().Values().Password, DefaultSensorPasswordText);
      EXPECT_FALSE(rig.Dut().PasswordAccepted()) << "a reset does not confirm the password";
    } else {
      EXPECT_EQ(rig.Sensor().Values().Password, "forgot12");
    }
  }
}
