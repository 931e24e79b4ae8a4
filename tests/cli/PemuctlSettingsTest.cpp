// pemuctl read-settings, write-settings, hash, reset-password, incl-zero and monitor-link as a user runs them,
// against a simulated sensor on a real pseudo-terminal, in a temporary working folder (its PASS folder).

#include "CliSettingsCommands.h"
#include "PasswordCodec.h"
#include "SettingsWrite.h"
#include "SimSensorSetup.h"
#include "TPemuctlOnBus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <sys/stat.h>

namespace {

// Bus address of the one simulated sensor, which every run targets through At.
constexpr std::uint8_t Address = 3;
// Names the sensor's file in the password folder and feeds the simulator's hash and reset code.
constexpr std::uint32_t Serial = 1234567;

// Empty unless stdout is exactly one line, so a run that prints extra lines fails any equality
// check against an expected object. An unparsable line also gives an empty object.
QJsonObject JsonLine(const TRunResult& result) {
  return result.Out.size() == 1 ? QJsonDocument::fromJson(result.Out[0].toUtf8()).object() : QJsonObject{};
}

// Adds one simulated sensor, at Address with serial Serial, to the bus of TPemuctlOnBus. It keeps
// a pointer to it so tests can set its password, inject faults and read back its values.
class PemuctlSettings : public TPemuctlOnBus {
 protected:
  void SetUp() override {
    TPemuctlOnBus::SetUp();
    TSimSensorConfig config = Sensor(Address);
    config.SerialNumber = Serial;
    sensor_ = &StartBus({config});
  }

  // Every run targets Address, asks for --json and runs in the temporary folder, by default with
  // both password variables removed.
  TRunResult Run(const QStringList& arguments, const QProcessEnvironment& environment = CleanEnvironment()) const {
    return RunPemuctl(At(Address, arguments) << "--json", folder_.path(), environment);
  }

  // Without the password variables a developer may have set.
  static QProcessEnvironment CleanEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so a variable set in the shell cannot make a no-password run succeed or change which
    // source is used.
    environment.remove("PEMU_SENSOR_PASSWORD");
    environment.remove("PEMU_NEW_PASSWORD");
    return environment;
  }

  // A file holding `text` with the permission bits `mode`, in the working folder.
  QString SecretFile(const QString& name, const QByteArray& text, mode_t mode) const {
    // Written first and chmod-ed after, because chmod sets the bits exactly, while a newly created
    // file's mode depends on the umask.
    const QString path = File(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    return path;
  }

  // The file where pemuctl keeps a sensor's known password: the password folder plus a name
  // derived from Serial.
  QString PasswordFile() const { return File(QString(PasswordFolderName) + "/" + PasswordFileName(Serial).c_str()); }

  TSimSensor* sensor_ = nullptr;
};

}  // namespace

// Reads the sensor as started: decoded fields go to stdout as one JSON object, and the status text
// goes to stderr.
TEST_F(PemuctlSettings, ReadSettings_everyDecodedFieldButThePassword) {
  const TRunResult result = Run({"read-settings"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err.join('\n').toStdString();
  const QJsonObject read = JsonLine(result);
  EXPECT_EQ(read["Address"].toInt(), Address);
  EXPECT_EQ(read["AverageTime"].toInt(), 10);
  EXPECT_EQ(read["FreqFull"].toInt(), 2000);
  EXPECT_EQ(read["Pin"].toString(), "0000");
  EXPECT_TRUE(read.contains("OldFormat"));
  EXPECT_FALSE(read.contains("Password"));
  // This known password string must appear nowhere on stdout, under any key.
  EXPECT_FALSE(result.Out.join(' ').contains("rudobexa"));
  EXPECT_TRUE(result.Err.contains("Настройки считаны"));
}

// Three fields give a single write request and leave every other field, the address included, as
// the sensor had it. BtIdent takes Cyrillic text.
TEST_F(PemuctlSettings, WriteSettings_writesExactlyTheGivenFieldsAtTheSameAddress) {
  const TRunResult result = Run({"write-settings", "AverageTime=25", "Protocol=1", "BtIdent=Бак 2"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err.join('\n').toStdString();
  EXPECT_EQ(JsonLine(result), (QJsonObject{{"result", "Настройки записаны"}}));
  const paramDUT values = sensor_->Values();
  EXPECT_EQ(values.AverageTime, 25);
  EXPECT_EQ(values.Protocol, 1);
  EXPECT_EQ(values.BtIdent, "Бак 2");
  EXPECT_EQ(values.Address, Address);
  EXPECT_EQ(values.FreqFull, 2000) << "a field not given is not written";
  EXPECT_EQ(sensor_->SettingsCommands().WriteRequests(), 1u);
}

TEST_F(PemuctlSettings, WriteSettings_notConfirmed_exitsOneWithTheStatus) {
  // Spoils the echo of the next settings command so the write is not confirmed: exit 1 and the
  // error object on stdout.
  sensor_->SettingsCommands().CorruptNextEcho(5);
  const TRunResult result = Run({"write-settings", "AverageTime=25"});
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(JsonLine(result), (QJsonObject{{"error", "Ошибка записи настроек"}}));
}

// The password as an argument is readable by every user in the process list: it still works, with a warning;
// a file only its owner may read, the variable and the terminal are the quiet ways.
TEST_F(PemuctlSettings, ProtectedCommandsTakeThePasswordFromEachSource) {
  // The sensor now wants a password pemuctl has neither been told nor stored.
  sensor_->SetPassword("secret12");
  const TRunResult refused = Run({"write-settings", "AverageTime=30"});
  EXPECT_EQ(refused.ExitCode, 1) << "without a password the default is tried and refused";

  // A second environment, for the rows that take the password from PEMU_SENSOR_PASSWORD.
  QProcessEnvironment withVariable = CleanEnvironment();
  withVariable.insert("PEMU_SENSOR_PASSWORD", "secret12");
  struct TCase {
    const char* Name;
    QStringList Arguments;
    QProcessEnvironment Environment;
    int ExitCode;
    bool Warned;
  };
  // Argument, owner-only file, variable, and file plus variable all succeed, with a warning only
  // for the argument. A file others may read, a missing file, or argument plus file is a usage
  // error (2). The owner-only file's trailing newline is not part of the password, and mode 0400
  // counts as owner-only.
  const TCase cases[] = {
      {"argument", {"--password", "secret12"}, CleanEnvironment(), 0, true},
      {"owner-only file", {"--password-file", SecretFile("own", "secret12\n", 0600)}, CleanEnvironment(), 0, false},
      {"variable", {}, withVariable, 0, false},
      {"file over the variable", {"--password-file", SecretFile("own2", "secret12", 0400)}, withVariable, 0, false},
      {"file others may read",
       {"--password-file", SecretFile("shared", "secret12", 0644)},
       CleanEnvironment(),
       2,
       false},
      {"missing file", {"--password-file", QDir(folder_.path()).filePath("none")}, CleanEnvironment(), 2, false},
      {"two sources",
       {"--password", "secret12", "--password-file", SecretFile("own3", "secret12", 0600)},
       CleanEnvironment(),
       2,
       false},
  };
  // Each case asks for one more than the last (31, then 32, and so on), so every success is a
  // visible change.
  int average = 30;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Taken before the run so a refused case can be shown to leave the old value.
    const int before = sensor_->Values().AverageTime;
    const TRunResult run =
        Run(QStringList{"write-settings", QString("AverageTime=%1").arg(++average)} + c.Arguments, c.Environment);
    const QString err = run.Err.join('\n');
    EXPECT_EQ(run.ExitCode, c.ExitCode) << err.toStdString();
    EXPECT_EQ(sensor_->Values().AverageTime, c.ExitCode == 0 ? average : before);
    EXPECT_EQ(err.contains("виден другим пользователям"), c.Warned) << err.toStdString();
    // The password text never appears in any output, the argument case included.
    EXPECT_FALSE((run.Out + run.Err).join(' ').contains("secret12"));
  }
}

// NewPassword with no "=" takes the new password from PEMU_NEW_PASSWORD or --new-password-file.
// With neither source and no terminal, the run is refused as a usage error and the sensor keeps
// its password.
TEST_F(PemuctlSettings, NewPasswordWithoutValue_fromTheVariableOrAnOwnerOnlyFile) {
  QProcessEnvironment withVariable = CleanEnvironment();
  withVariable.insert("PEMU_NEW_PASSWORD", "newpass2");
  const TRunResult fromVariable = Run({"write-settings", "NewPassword"}, withVariable);
  ASSERT_EQ(fromVariable.ExitCode, 0) << fromVariable.Err.join('\n').toStdString();
  EXPECT_EQ(sensor_->Values().Password, "newpass2");
  EXPECT_FALSE(fromVariable.Err.join(' ').contains("виден другим пользователям"));

  const TRunResult fromFile =
      Run({"write-settings", "NewPassword", "--new-password-file", SecretFile("new", "newpass3\r\n", 0600)});
  ASSERT_EQ(fromFile.ExitCode, 0) << fromFile.Err.join('\n').toStdString();
  EXPECT_EQ(sensor_->Values().Password, "newpass3");

  // No terminal to ask on: refused before anything is sent.
  const TRunResult nowhere = Run({"write-settings", "NewPassword"});
  EXPECT_EQ(nowhere.ExitCode, 2);
  EXPECT_EQ(sensor_->Values().Password, "newpass3");
}

// A changed password is stored in the password folder, owner-only, and the next run with no source
// uses it.
TEST_F(PemuctlSettings, NewPassword_storedOwnerOnlyAndUsedByTheNextRun) {
  const TRunResult changed = Run({"write-settings", "NewPassword=newpass1"});
  ASSERT_EQ(changed.ExitCode, 0) << changed.Err.join('\n').toStdString();
  QFile file(PasswordFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Stored as the bare eight characters, with no line end.
  EXPECT_EQ(file.readAll(), QByteArray("newpass1"));
  struct stat info {};
  ASSERT_EQ(::stat(PasswordFile().toLocal8Bit().constData(), &info), 0);
  // 0777 masks off the file-type bits, leaving only the permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // No password source and a non-default password on the sensor: this succeeds only through the
  // stored file.
  const TRunResult next = Run({"write-settings", "AverageTime=40"});
  EXPECT_EQ(next.ExitCode, 0) << next.Err.join('\n').toStdString();
  EXPECT_EQ(sensor_->Values().AverageTime, 40);
}

// A new password that the sensor took but whose confirmation was lost, then a retry: whatever password the sensor
// ends up with lies in a file in PASS/, or the retry is refused before anything is sent (and a later one works).
TEST_F(PemuctlSettings, RetriedPasswordChange_theSensorsPasswordIsAlwaysInThePasswordFolder) {
  struct TCase {
    const char* Name;
    bool Given;      // the current password comes with the run, not from PASS/
    bool CheckLost;  // the reply to the password check after the lost write is lost too
    const char* Retry;
    bool Refused;
  };
  // Refused is true only for the two rows where Given and CheckLost are both true.
  const TCase cases[] = {
      {"stored, write lost, same value", false, false, "newpass1", false},
      {"stored, write lost, other value", false, false, "newpass2", false},
      // The connection's own check finds the pending password before the write settles it.
      {"stored, write and check lost, same value", false, true, "newpass1", false},
      {"stored, write and check lost, other value", false, true, "newpass2", false},
      {"given, write lost, same value", true, false, "newpass1", false},
      {"given, write lost, other value", true, false, "newpass2", false},
      {"given, write and check lost, same value", true, true, "newpass1", true},
      {"given, write and check lost, other value", true, true, "newpass2", true},
  };
  const QString folder = File(PasswordFolderName);
  // Scans every file in the folder, not just this serial's, comparing raw bytes, so the check
  // holds wherever pemuctl put the password.
  const auto folderHolds = [&](const std::string& password) {
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
      QFile file(QDir(folder).filePath(name));
      if (file.open(QIODevice::ReadOnly) && file.readAll() == QByteArray::fromStdString(password)) return true;
    }
    return false;
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Name);
    // Each row starts from an empty password folder, no faults, and the sensor on oldpass1.
    QDir(folder).removeRecursively();
    sensor_->ClearFaults();
    sensor_->SetPassword("oldpass1");
    QProcessEnvironment environment = CleanEnvironment();
    // Given rows pass the old password through the variable and keep none on disk; the others
    // store it in the password folder first.
    if (row.Given) {
      environment.insert("PEMU_SENSOR_PASSWORD", "oldpass1");
    } else {
      QDir().mkpath(folder);
      QFile stored(PasswordFile());
      ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
      stored.write("oldpass1");
    }
    // The sensor takes the write but never answers it, as the check after the run confirms, so
    // pemuctl cannot tell whether the new password is in force.
    sensor_->InjectFault({.Kind = SimFaultSilence, .Command = CMD_WRITE_PARAMS});
    // Also silences the password-protected read, which is the check that would show which password
    // the sensor now holds.
    if (row.CheckLost) sensor_->InjectFault({.Kind = SimFaultSilence, .Command = CMD_READ_PARAMS_PW});

    const TRunResult lost = Run({"write-settings", "NewPassword=newpass1"}, environment);
    EXPECT_EQ(lost.ExitCode, 1);
    ASSERT_EQ(sensor_->Values().Password, "newpass1") << "the sensor took it";

    // Counted so a refused retry can be shown to send no write.
    const std::uint64_t writesBefore = sensor_->SettingsCommands().WriteRequests();
    const QString retryWord = QString("NewPassword=") + row.Retry;
    const TRunResult retry = Run({"write-settings", retryWord}, environment);
    const std::string holds = sensor_->Values().Password;
    // Checked in every row, refused or not: the folder must hold whatever password the sensor
    // ended with.
    EXPECT_TRUE(folderHolds(holds)) << "PASS/ lost " << holds;
    if (!row.Refused) {
      EXPECT_EQ(retry.ExitCode, 0) << retry.Err.join('\n').toStdString();
      EXPECT_EQ(holds, row.Retry);
      continue;
    }
    // In refused rows, the retry stops before writing and exits 1. A further retry with the same
    // word then succeeds and is stored.
    EXPECT_EQ(retry.ExitCode, 1);
    // The snapshot's settings read meets the unsettled password first and stops the write.
    EXPECT_EQ(JsonLine(retry), (QJsonObject{{"error", "Снимок настроек не сохранён, команда не отправлена"}}));
    EXPECT_TRUE(retry.Err.contains("Датчик не принял пароль: настройки не считаны"))
        << retry.Err.join('\n').toStdString();
    EXPECT_EQ(sensor_->SettingsCommands().WriteRequests(), writesBefore) << "nothing sent";
    const TRunResult again = Run({"write-settings", retryWord}, environment);
    EXPECT_EQ(again.ExitCode, 0) << again.Err.join('\n').toStdString();
    EXPECT_EQ(sensor_->Values().Password, row.Retry);
    EXPECT_TRUE(folderHolds(row.Retry));
  }
}

// A sensor whose password the program does not know: the read names the password it needs; once given and
// accepted, the password is kept in PASS/ and the next run needs it no more.
TEST_F(PemuctlSettings, ReadSettings_unknownPassword_namesItThenKeepsTheOneGiven) {
  // The password is neither default nor stored. The read fails with exit 1, stderr names
  // PEMU_SENSOR_PASSWORD, and nothing is written to the password folder.
  sensor_->SetPassword("secret12");
  const TRunResult refused = Run({"read-settings"});
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_TRUE(refused.Err.contains("Датчик не принял пароль: настройки не считаны"))
      << refused.Err.join('\n').toStdString();
  EXPECT_TRUE(refused.Err.join('\n').contains("PEMU_SENSOR_PASSWORD")) << refused.Err.join('\n').toStdString();
  EXPECT_FALSE(QFile::exists(PasswordFile()));

  QProcessEnvironment withVariable = CleanEnvironment();
  withVariable.insert("PEMU_SENSOR_PASSWORD", "secret12");
  // Once accepted from the variable, the password is stored owner-only. The last run, with no
  // source, then reads through the stored file.
  const TRunResult given = Run({"read-settings"}, withVariable);
  ASSERT_EQ(given.ExitCode, 0) << given.Err.join('\n').toStdString();
  QFile file(PasswordFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("secret12"));
  struct stat info {};
  ASSERT_EQ(::stat(PasswordFile().toLocal8Bit().constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const TRunResult stored = Run({"read-settings"});
  EXPECT_EQ(stored.ExitCode, 0) << stored.Err.join('\n').toStdString();
}

// The printed hash must equal HashText of the simulator's hash for this serial.
TEST_F(PemuctlSettings, Hash_printsThe32Digits) {
  const TRunResult result = Run({"hash"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err.join('\n').toStdString();
  EXPECT_EQ(JsonLine(result), (QJsonObject{{"hash", QString::fromStdString(HashText(SimSensorHash(Serial)))}}));
}

// The sensor's password is unknown and the stored one is wrong. The reset code is derived from the
// simulator's hash. Success both sets the password the result names and deletes the stored file.
TEST_F(PemuctlSettings, ResetPassword_defaultPasswordAndTheStoredFileRemoved) {
  sensor_->SetPassword("forgot12");
  QDir(folder_.path()).mkpath(PasswordFolderName);
  QFile stored(PasswordFile());
  ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
  stored.write("forgot99");
  stored.close();
  // Lowercased, so the run also shows a lowercase code is accepted.
  const QString code = QString::fromStdString(HashText(SimResetCode(SimSensorHash(Serial)))).toLower();
  const TRunResult result = Run({"reset-password", code});
  ASSERT_EQ(result.ExitCode, 0) << result.Err.join('\n').toStdString();
  EXPECT_EQ(JsonLine(result), (QJsonObject{{"result", "Пароль сброшен на rudobexa"}}));
  EXPECT_EQ(sensor_->Values().Password, "rudobexa");
  EXPECT_FALSE(QFile::exists(PasswordFile()));

  const TRunResult refused = Run({"reset-password", QString(32, '0')});
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_EQ(JsonLine(refused), (QJsonObject{{"error", "Ошибка сброса пароля"}}));
}

TEST_F(PemuctlSettings, InclZeroAndMonitorLink_written) {
  // Roll and pitch are written as given, a negative pitch included.
  const TRunResult zero = Run({"incl-zero", "1", "-3"});
  ASSERT_EQ(zero.ExitCode, 0) << zero.Err.join('\n').toStdString();
  EXPECT_EQ(JsonLine(zero), (QJsonObject{{"result", "Калибровка записана"}}));
  EXPECT_EQ(sensor_->SettingsCommands().InclinometerZero().Roll, 1);
  EXPECT_EQ(sensor_->SettingsCommands().InclinometerZero().Pitch, -3);

  // Sets the PIN, enables it and turns on the old data format.
  const TRunResult monitor = Run({"monitor-link", "ab12", "1"});
  ASSERT_EQ(monitor.ExitCode, 0) << monitor.Err.join('\n').toStdString();
  EXPECT_EQ(JsonLine(monitor), (QJsonObject{{"result", "Настройки записаны"}}));
  paramDUT values = sensor_->Values();
  EXPECT_EQ(values.Pin, "ab12");
  EXPECT_TRUE(values.PinEnabled);
  EXPECT_TRUE(values.OldFormat);

  // "off" disables the PIN but keeps the sensor's own PIN value; 0 turns the old format off.
  ASSERT_EQ(Run({"monitor-link", "off", "0"}).ExitCode, 0);
  values = sensor_->Values();
  EXPECT_EQ(values.Pin, "ab12") << "without a PIN the sensor keeps its own";
  EXPECT_FALSE(values.PinEnabled);
  EXPECT_FALSE(values.OldFormat);
}

// Every row must exit 2 with its message as a stderr line. After the whole table, the sensor must
// have received no request at all.
TEST_F(PemuctlSettings, UsageErrors_exitTwoAndSendNothing) {
  struct UsageCase {
    QStringList arguments;
    const char* message;
  };
  // Ranges differ by field: here Address takes 1 to 254, AverageTime 0 to 65535 and Bluetooth 0 to
  // 1. BtIdent allows seven characters, NewPassword exactly eight, and AutoIssueMode needs
  // AutoIssueInterval with it. A reset code must be 32 hex digits, and roll and pitch must lie in
  // -128 to 127.
  const UsageCase cases[] = {
      {{"write-settings"}, "Не указаны поля для записи (ПОЛЕ=ЗНАЧЕНИЕ)"},
      {{"write-settings", "AverageTime=70000"}, "Поле AverageTime: нужно целое число от 0 до 65535"},
      {{"write-settings", "AverageTime=-1"}, "Поле AverageTime: нужно целое число от 0 до 65535"},
      {{"write-settings", "Address=255"}, "Поле Address: нужно целое число от 1 до 254"},
      {{"write-settings", "Bluetooth=2"}, "Поле Bluetooth: нужно целое число от 0 до 1"},
      {{"write-settings", "Bogus=1"}, "Неизвестное поле: Bogus"},
      {{"write-settings", "AverageTime"}, "Ожидается ПОЛЕ=ЗНАЧЕНИЕ: AverageTime"},
      {{"write-settings", "Protocol=1", "Protocol=0"}, "Поле Protocol указано дважды"},
      {{"write-settings", "NewPassword=short"}, "Поле NewPassword: нужно ровно 8 символов"},
      {{"write-settings", "BtIdent=12345678"}, "Поле BtIdent: не больше 7 символов"},
      {{"write-settings", "AutoIssueMode=1"}, "Поля AutoIssueMode и AutoIssueInterval задаются вместе"},
      {{"write-settings", "AverageTime=20", "--password", "short"}, "Пароль должен быть 8 символов"},
      {{"reset-password", QString(31, 'A')}, "Код сброса: ровно 32 шестнадцатеричные цифры"},
      {{"reset-password", QString(31, 'A') + 'g'}, "Код сброса: ровно 32 шестнадцатеричные цифры"},
      {{"reset-password"}, "Код сброса: ровно 32 шестнадцатеричные цифры"},
      {{"incl-zero", "1"}, "Крен и тангаж: целые числа от -128 до 127"},
      {{"incl-zero", "1", "200"}, "Крен и тангаж: целые числа от -128 до 127"},
      {{"incl-zero", "1", "x"}, "Крен и тангаж: целые числа от -128 до 127"},
      {{"monitor-link", "abc", "0"}, "pin-код должен быть 4 символа"},
      {{"monitor-link", "ab-1", "0"}, "недопустимые символы в pin-коде"},
      {{"monitor-link", "ab12", "2"}, "Использование: monitor-link PIN|off 0|1 (старый формат данных)"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const TRunResult result = Run(c.arguments);
    EXPECT_EQ(result.ExitCode, 2);
    // QStringList::contains matches a whole element, so the message must be an entire stderr line,
    // not part of one.
    EXPECT_TRUE(result.Err.contains(QString::fromUtf8(c.message))) << result.Err.join('\n').toStdString();
  }
  // Checked once after the loop, so any row that reached the sensor fails it.
  EXPECT_EQ(sensor_->RequestsReceived(), 0u);
}

// Calls the parser directly, with no process or sensor.
TEST(ParseWriteFields, MaskHoldsExactlyTheGivenParameters) {
  ParamDUTWrite record;
  // Set to true first, so the false after the first call shows the parser resets it.
  bool addressGiven = true;
  QString error;
  ASSERT_TRUE(
      ParseWriteFields({"LevelFull=1000", "LevelEmpty=5", "FreqMode=2", "Pin=a1B2"}, record, addressGiven, error))
      << error.toStdString();
  EXPECT_FALSE(addressGiven);
  // Four fields give three bits, so two of the given fields share one bit.
  EXPECT_EQ(record.Mask, ParamBit(46) | ParamBit(34) | ParamBit(47));
  EXPECT_EQ(record.LevelFull, 1000);
  EXPECT_EQ(record.LevelEmpty, 5);
  EXPECT_EQ(record.FreqMode, 2);
  EXPECT_EQ(std::string(record.Pin.begin(), record.Pin.end()), "a1B2");

  ASSERT_TRUE(
      ParseWriteFields({"Address=7", "AutoIssueMode=2", "AutoIssueInterval=16777215"}, record, addressGiven, error));
  EXPECT_TRUE(addressGiven);
  EXPECT_EQ(record.Address, 7);
  // The record is reused, yet the mask holds only this call's bits, so none of the first call's
  // survive. Here three fields give two bits.
  EXPECT_EQ(record.Mask, ParamBit(0) | ParamBit(41));
  // 16777215 is 0xFFFFFF, the largest 24-bit value, and it is kept unchanged.
  EXPECT_EQ(record.AutoIssueInterval, 0xFFFFFFu);
}
