// The service page through the window against simulated sensors: firmware file and update, hash and password
// reset, the inclinometer zero, the monitor link; and the firmware file history on its own.

#include "ErawFixture.h"
#include "FirmwareMemory.h"
#include "PasswordCodec.h"
#include "TFormFixture.h"
#include "TInclinometerTarget.h"
#include "TPasswordForm.h"
#include "TServicePage.h"
#include "TSimSettingsCommands.h"
#include "WidgetDriving.h"

#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An image whose length word carries the date flag and a build-date text after the version text.
std::vector<std::uint8_t> MakeDatedErawFile(const std::string& versionText, const std::string& dateText,
                                            const std::vector<std::uint8_t>& payload) {
  // The size is the version, date and payload lengths plus 10 header bytes: the 4-byte length
  // word, the 2-byte checksum and the two 2-byte text lengths. For example, an 11-character
  // version, a 19-character date and a 100-byte payload give a 140-byte file.
  std::vector<std::uint8_t> file(10 + versionText.size() + dateText.size() + payload.size());
  // Writing starts at offset 6 because bytes 0 to 3 (the length word) and 4 to 5 (the checksum)
  // are filled in only once the rest of the image is in place.
  std::size_t at = 6;
  // Little-endian, low byte first; only the low 16 bits of the value reach the file.
  auto put16 = [&](std::size_t value) {
    file[at++] = static_cast<std::uint8_t>(value);
    file[at++] = static_cast<std::uint8_t>(value >> 8);
  };
  // Copies each char as one byte, with no terminator. Non-ASCII text therefore goes in as its
  // encoded bytes, and its length prefix counts bytes.
  auto putText = [&](const std::string& text) {
    for (const char c : text) file[at++] = static_cast<std::uint8_t>(c);
  };
  // Layout after the header: the version length, the version text, the date length, the date text,
  // then the payload with no gap.
  put16(versionText.size());
  putText(versionText);
  put16(dateText.size());
  putText(dateText);
  for (const std::uint8_t byte : payload) file[at++] = byte;
  // The length word is the whole file size, header included, with FirmwareDateFlag ORed in. For
  // the 140-byte example above it is 140 | FirmwareDateFlag.
  const std::uint32_t word = static_cast<std::uint32_t>(file.size()) | FirmwareDateFlag;
  // The length word is stored little-endian in bytes 0 to 3.
  for (int i = 0; i < 4; ++i) file[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> (8 * i));
  // At this call, bytes 4 and 5 are still the zeros the vector was created with, and every other
  // byte is final.
  const std::uint16_t checksum = FirmwareImageChecksum(file);
  // The checksum is stored little-endian after it has been computed over the rest of the image.
  file[4] = static_cast<std::uint8_t>(checksum);
  file[5] = static_cast<std::uint8_t>(checksum >> 8);
  return file;
}

// Keeps the display order, so comparing the result with a QStringList also checks that the history
// is ordered newest first.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// Adds service-page helpers to the window fixture. The helpers that go through Ui() need form_ to
// have been shown first.
class ServicePageTest : public TFormFixture {
 protected:
  // Paths inside the fixture's temporary working folder, which SetUp also makes the current
  // folder.
  QString WorkFile(const QString& name) const { return QDir(workFolder_.path()).filePath(name); }
  // Writes the image and returns its path, so a test can pass the result straight to
  // ChooseFirmwareFile.
  QString WriteImage(const QString& name, const std::vector<std::uint8_t>& bytes) const {
    const QString path = WorkFile(name);
    WriteErawFile(path.toStdString(), bytes);
    return path;
  }
  // The service tab of the shown main window. Tests that need no window build their own
  // TServicePage instead.
  TServicePage& Page() const { return *Ui().TabFW; }
  // The third status panel (index 2) is where the page reports the outcome of each action.
  QString Status() const { return Ui().StatusPanels[2]->text(); }
  bool StatusIs(const QString& text) const { return Status() == text; }
  // A hint that exists but is hidden counts as empty, so a hint left over from an earlier refusal
  // cannot satisfy a check.
  QString HintText() const {
    auto* hint = form_->findChild<QLabel*>(QStringLiteral("BalloonHint1"));
    return hint && hint->isVisible() ? hint->text() : QString();
  }
  // Messages run in the order posted: once a hash read that follows has been answered, nothing posted before it
  // is still on its way.
  void DrainThread() {
    // Goes through the current sensor link, so it needs a shown window with a link.
    form_->CurrentDut()->Post(WM_DUT_READ_HASH);
    ASSERT_TRUE(WaitUntil([&] { return StatusIs("HASH получен"); }));
    // Cleared so that a later wait for the same status text cannot be satisfied by this read.
    Ui().StatusPanels[2]->clear();
  }
  // Freezes the simulated sensor's angles and returns only once the window shows them, so the next
  // calibration click captures exactly these numbers.
  void FreezeAngles(TSimSensor& sensor, int roll, int pitch) {
    // A copy of the current live values; only Roll and Pitch are replaced, and both are narrowed
    // to 16 bits.
    TSimLiveValues values = sensor.LiveValues();
    values.Roll = static_cast<std::int16_t>(roll);
    values.Pitch = static_cast<std::int16_t>(pitch);
    sensor.FreezeLiveValues(values);
    // Waits until the window's own readings match, because the frozen values reach it only through
    // polling.
    ASSERT_TRUE(WaitUntil([&] {
      const TInclinometerReadings shown = form_->InclinometerReadings();
      return shown.Roll == roll && shown.Pitch == pitch;
    }));
  }
  // A real mouse click through QTest, so the button emits its signals the way it does for a user.
  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // The user's way there: the page's tab, then the panel's button.
  void OpenPanel(TServicePage::ServicePanel panel) {
    // The tab is switched before the panel is shown, so the page is the visible one, as it is for
    // a user.
    Ui().PageControl->setCurrentWidget(&Page());
    Page().ShowServicePanel(panel);
  }
};

}  // namespace

// --- firmware file ----------------------------------------------------------------------------------------------

TEST_F(ServicePageTest, FirmwareFile_chosenAgain_historyNewestFirstOnceEach_rejectedFileLeavesListClearsLabels) {
  // A standalone page with no window or sensor: choosing a file involves only the file system and
  // the page's own controls.
  TServicePage page;
  const QString first = WriteImage("first.eraw", MakeErawFile("NAME-1.5b", MakeFirmwarePayload(100)));
  const QString second =
      WriteImage("second.eraw", MakeDatedErawFile("RLZR-10.34;", "07.11.2012 14:30:18", MakeFirmwarePayload(100)));
  // Spoiling one byte makes the image fail its check, so choosing it is refused as damaged.
  std::vector<std::uint8_t> spoilt = MakeErawFile("NAME-2.0", MakeFirmwarePayload(100));
  spoilt[20] ^= 0xFF;
  const QString broken = WriteImage("broken.eraw", spoilt);
  // Before any file is chosen, the version label shows the capitalised "unknown" text.
  EXPECT_EQ(Controls(page).lbVerFW->text(), "Неизвестна");

  page.ChooseFirmwareFile(first);
  EXPECT_EQ(Controls(page).lbVerFW->text(), "NAME-1.5b");
  // A file without the date flag gives the lower-case "unknown" text on the date label.
  EXPECT_EQ(Controls(page).lbDateCreateFW->text(), "неизвестна");
  page.ChooseFirmwareFile(second);
  EXPECT_EQ(Controls(page).lbVerFW->text(), "RLZR-10.34;");
  // The dotted date text from the file is shown with dashes in place of the dots.
  EXPECT_EQ(Controls(page).lbDateCreateFW->text(), "07-11-2012 14:30:18");
  // The newest choice is first in the history.
  EXPECT_EQ(Items(Controls(page).edFileFW), QStringList({second, first}));
  // Choosing a file that is already in the history moves it to the front rather than adding it a
  // second time.
  page.ChooseFirmwareFile(first);
  EXPECT_EQ(Items(Controls(page).edFileFW), QStringList({first, second}));
  EXPECT_EQ(Controls(page).edFileFW->currentText(), first);

  // Damaged and missing files are handled the same way: each stays in the edit text but is never
  // added to the history.
  for (const QString& rejected : {broken, WorkFile("missing.eraw")}) {
    SCOPED_TRACE(rejected.toStdString());
    page.ChooseFirmwareFile(rejected);
    EXPECT_EQ(Controls(page).edFileFW->currentText(), rejected);
    EXPECT_EQ(Items(Controls(page).edFileFW), QStringList({first, second}));
    // Not the version of the file chosen before: that one is no longer in the box.
    EXPECT_EQ(Controls(page).lbVerFW->text(), "Неизвестна");
    // After a refusal the date label shows the capitalised form, unlike the lower-case one an
    // undated file gives.
    EXPECT_EQ(Controls(page).lbDateCreateFW->text(), "Неизвестна");
    // An accepted file is chosen again so the next rejected file starts from the same state.
    page.ChooseFirmwareFile(first);
  }
}

TEST_F(ServicePageTest, UpdateWithoutAnAcceptedFile_saysWhyAndSendsNothing) {
  // One simulated sensor at address 7, 19200 baud, shown connected before the clicks.
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  ASSERT_TRUE(ShowConnected(bus, 7, 19200));
  OpenPanel(TServicePage::FirmwarePanel);
  std::vector<std::uint8_t> spoilt = MakeErawFile("PEMU-1.60", MakeFirmwarePayload(100));
  spoilt[20] ^= 0xFF;
  const QString broken = WriteImage("broken.eraw", spoilt);
  const QString missing = WorkFile("missing.eraw");
  struct TCase {
    const char* name;
    QString file;
    QString status;
  };
  // Both refusal messages include the path that was tried.
  const TCase cases[] = {
      {"no file", QString(), "Не выбран файл прошивки"},
      {"damaged file", broken, "Файл прошивки повреждён: " + broken},
      {"missing file", missing, "Не удалось прочитать файл прошивки " + missing},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.name);
    // Cleared so the status compared below can only come from this click.
    Ui().StatusPanels[2]->clear();
    // The edit text is set directly, bypassing ChooseFirmwareFile, so the update button has to
    // check the file itself.
    Controls(Page()).edFileFW->setEditText(row.file);
    Click(Controls(Page()).btStartUpdateFW);
    EXPECT_EQ(Status(), row.status);
  }
  // Draining the link first ensures that any header request posted by the clicks has reached the
  // simulator before it is counted.
  DrainThread();
  EXPECT_EQ(bus.Sensor(7).BootLoader().Requests(CMD_FW_HEADER), 0u);
}

TEST_F(ServicePageTest, SensorFoundInItsBootLoader_theFileOfItsLastUpdateIsOffered_onlyWhileUnchanged) {
  // Runs once with the remembered file untouched and once with it rewritten after it was
  // remembered.
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "file changed since" : "file unchanged");
    const std::vector<std::uint8_t> payload = MakeFirmwarePayload(1200);
    const QString file = WriteImage("last.eraw", MakeErawFile("PEMU-1.60", payload));
    QString failed;
    // Remembers the file for serial number 1234567, the serial the simulated sensors report
    // elsewhere in these tests. On failure the reason is left in failed.
    ASSERT_TRUE(RememberFirmware(FirmwareMemoryPath(), 1234567, file, failed)) << failed.toStdString();
    // The same path and payload, but a different version text, so the stored file no longer
    // matches what was remembered.
    if (changed) WriteImage("last.eraw", MakeErawFile("PEMU-1.61", payload));
    TSimSensorConfig stuck = Sensor(7, 19200);
    // The sensor answers from its boot loader, which is the case that makes the window offer the
    // remembered file.
    stuck.BootMode = true;
    TSimBus& bus = StartBus({stuck});
    ASSERT_TRUE(ShowConnected(bus, 7, 19200));
    if (changed) {
      EXPECT_EQ(Controls(Page()).edFileFW->currentText(), QString());
      // Dropping the window lets the next iteration's ShowConnected build a fresh one; the update
      // step is skipped.
      form_.reset();
      continue;
    }
    // The offer appears some time after the sensor is found, so the test waits for it.
    ASSERT_TRUE(WaitUntil([&] { return Controls(Page()).edFileFW->currentText() == file; }));
    EXPECT_EQ(Controls(Page()).lbVerFW->text(), "PEMU-1.60");

    Click(Controls(Page()).btStartUpdateFW);
    ASSERT_TRUE(WaitUntil([&] { return StatusIs("Датчик обновлён"); }, 20000)) << Status().toStdString();
    EXPECT_EQ(bus.Sensor(7).BootLoader().InstalledImage(), payload);
    form_.reset();
  }
}

// The payload is one byte over FirmwareBlockMaxBytes.
TEST_F(ServicePageTest, FirmwareFile_payloadOver2MiB_saysSoInABoxAndIsNotKept) {
  TServicePage page;
  const QString huge =
      WriteImage("huge.eraw", MakeErawFile("NAME-1.0", MakeFirmwarePayload(FirmwareBlockMaxBytes + 1)));
  QString said;
  // The answer is registered before the choice that raises the box, and it records the box text.
  AnswerNextMessageBox([&](QMessageBox* box) {
    said = box->text();
    box->accept();
  });
  page.ChooseFirmwareFile(huge);
  ASSERT_TRUE(WaitUntil([&] { return !said.isEmpty(); }));
  EXPECT_EQ(said, "Слишком большой размер блока прошивки");
  // The oversized file is neither kept in the history nor shown as current.
  EXPECT_EQ(Controls(page).edFileFW->count(), 0);
  EXPECT_EQ(Controls(page).lbVerFW->text(), "Неизвестна");
}

TEST_F(ServicePageTest, FirmwareHistory_keptInTheSettingsFile_andTheLastFileShowsItsVersionAfterARestart) {
  const QString first = WriteImage("first.eraw", MakeErawFile("NAME-1.55", MakeFirmwarePayload(10)));
  const QString second = WriteImage("second.eraw", MakeErawFile("NAME-2.1", MakeFirmwarePayload(10)));
  // No bus is started: only the history and the settings file are under test.
  Show();
  Page().ChooseFirmwareFile(first);
  Page().ChooseFirmwareFile(second);
  // Closing the window writes the settings that ReadIni then reads from the program folder.
  form_->close();
  const QString written = ReadIni();
  // Entry 0 holds the newest file and entry 1 the older one.
  EXPECT_TRUE(written.contains(QStringLiteral("0=%1").arg(second))) << written.toStdString();
  EXPECT_TRUE(written.contains(QStringLiteral("1=%1").arg(first))) << written.toStdString();
  // The next Show reads the same settings file back, which stands in for a restart.
  form_.reset();

  Show();
  EXPECT_EQ(Items(Controls(Page()).edFileFW), QStringList({second, first}));
  // The version comes from the file named in the settings, without opening the service tab.
  EXPECT_EQ(Controls(Page()).lbVerFW->text(), "NAME-2.1") << "checked at start, the page unseen";
}

TEST_F(ServicePageTest, FirmwareFileAtStart_commandLineThenLastFileThenNothing_neverTheHistory) {
  const QString older = WriteImage("older.eraw", MakeErawFile("NAME-1.10", MakeFirmwarePayload(10)));
  const QString last = WriteImage("last.eraw", MakeErawFile("NAME-1.20", MakeFirmwarePayload(10)));
  const QString named = WriteImage("named.eraw", MakeErawFile("NAME-1.30", MakeFirmwarePayload(10)));
  struct Case {
    const char* name;
    QString lastFile;
    QStringList arguments;
    QString shown;
    QString version;
  };
  const Case cases[] = {
      {"command line", last, {named}, named, "NAME-1.30"},
      {"last file", last, {}, last, "NAME-1.20"},
      {"neither", QString(), {}, QString(), "Неизвестна"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case has the same two-entry history; only LastFile and the command line change between
    // cases.
    WriteIni(QStringLiteral("[COMMON]\nLastFile=%1\n[FILES]\n0=%2\n1=%3\n").arg(c.lastFile, older, last));
    Show(c.arguments);
    // A command-line file wins over LastFile. With neither, the edit text stays empty even though
    // the history has entries.
    EXPECT_EQ(Controls(Page()).edFileFW->currentText(), c.shown);
    // A file named on the command line is shown but not added to the history.
    EXPECT_EQ(Items(Controls(Page()).edFileFW), QStringList({older, last}));
    EXPECT_EQ(Controls(Page()).lbVerFW->text(), c.version) << "checked at start, the page unseen";
    form_.reset();
  }
}

// --- firmware update --------------------------------------------------------------------------------------------

TEST_F(ServicePageTest, FirmwareUpdate_sendsTheImageWithProgress_otherButtonsWaitMeanwhile) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  bus.SetWireTime(true);  // a few blocks at 19200 baud: long enough to look at the window meanwhile
  ASSERT_TRUE(ShowConnected(bus, 7, 19200));
  OpenPanel(TServicePage::FirmwarePanel);
  // The progress maximum expected below equals this payload length.
  const std::vector<std::uint8_t> payload = MakeFirmwarePayload(2000);
  Page().ChooseFirmwareFile(WriteImage("image.eraw", MakeErawFile("PEMU-1.56", payload)));
  std::vector<int> positions;
  // Records every value the bar takes, so intermediate offsets can be checked after the update
  // ends.
  QObject::connect(Controls(Page()).ProgressBar1, &QProgressBar::valueChanged,
                   [&](int value) { positions.push_back(value); });

  Click(Controls(Page()).btStartUpdateFW);
  // Once the bar has moved, the update is under way; the buttons are checked while it runs.
  ASSERT_TRUE(WaitUntil([&] { return Controls(Page()).ProgressBar1->value() > 0; }));
  EXPECT_EQ(Controls(Page()).ProgressBar1->maximum(), 2000);
  // Even the settings tab's read button waits for the update to finish.
  EXPECT_FALSE(Controls(*Ui().TabRida).btReadSettings->isEnabled());
  EXPECT_FALSE(Controls(Page()).btStartUpdateFW->isEnabled());
  EXPECT_FALSE(Controls(Page()).btGetHash->isEnabled());
  EXPECT_FALSE(Controls(Page()).btCalibr->isEnabled());
  // The status comes first, then the idle progress and the buttons.
  ASSERT_TRUE(
      WaitUntil([&] { return StatusIs("Датчик обновлён") && Controls(Page()).btStartUpdateFW->isEnabled(); }, 20000))
      << Status().toStdString();

  EXPECT_EQ(bus.Sensor(7).BootLoader().InstalledImage(), payload);
  // On success the file is remembered for the sensor's serial number, which is what the
  // boot-loader offer relies on.
  EXPECT_EQ(RememberedFirmware(FirmwareMemoryPath(), 1234567), WorkFile("image.eraw")) << "kept for this sensor";
  // Checks only that each offset appears among the recorded values, not that the values have no
  // others. The last offset is the full 2000-byte payload.
  for (const int offset : {504, 1008, 1512, 2000})
    EXPECT_NE(std::find(positions.begin(), positions.end(), offset), positions.end()) << offset;
  // When idle, the bar returns to maximum 10 and value 0.
  EXPECT_EQ(Controls(Page()).ProgressBar1->maximum(), 10);
  EXPECT_EQ(Controls(Page()).ProgressBar1->value(), 0);
  EXPECT_TRUE(Controls(*Ui().TabRida).btReadSettings->isEnabled());
  EXPECT_TRUE(Controls(Page()).btStartUpdateFW->isEnabled());
  EXPECT_TRUE(Controls(Page()).btGetHash->isEnabled());
  EXPECT_TRUE(Controls(Page()).btCalibr->isEnabled());
}

TEST_F(ServicePageTest, FirmwareUpdate_refusedBlock_failsWithoutFinish_andTheNextUpdateStartsAfresh) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  ASSERT_TRUE(ShowConnected(bus, 7, 19200));
  OpenPanel(TServicePage::FirmwarePanel);
  const std::vector<std::uint8_t> payload = MakeFirmwarePayload(1500);
  Page().ChooseFirmwareFile(WriteImage("image.eraw", MakeErawFile("PEMU-1.56", payload)));
  TSimBootLoader& bootLoader = bus.Sensor(7).BootLoader();
  // The simulated boot loader refuses block 1. The second run below succeeds, so that refusal does
  // not hold for it.
  bootLoader.RejectBlock(1);

  Click(Controls(Page()).btStartUpdateFW);
  // Waits for both the error status and the re-enabled button, so the retry click is not ignored.
  ASSERT_TRUE(WaitUntil([&] {
    return StatusIs("Ошибка обновления") && Controls(Page()).btStartUpdateFW->isEnabled();
  })) << Status().toStdString();
  EXPECT_EQ(bootLoader.Requests(CMD_FW_FINISH), 0u) << "an image that did not arrive whole is not started";
  EXPECT_TRUE(bootLoader.InstalledImage().empty());

  // The retry succeeds and installs the whole payload.
  Click(Controls(Page()).btStartUpdateFW);
  ASSERT_TRUE(WaitUntil([&] { return StatusIs("Датчик обновлён"); }, 20000)) << Status().toStdString();
  EXPECT_EQ(bootLoader.InstalledImage(), payload);
}

// --- hash and reset ---------------------------------------------------------------------------------------------

TEST_F(ServicePageTest, PasswordReset_hashThenWrongAndRightCode_onlyTheRightOneResetsAndRemovesThePasswordFile) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  ASSERT_TRUE(ShowConnected(bus, 7, 19200));
  OpenPanel(TServicePage::PasswordResetPanel);
  TSimSensor& sensor = bus.Sensor(7);
  sensor.SetPassword("qwerty12");
  // A relative PASS/ path, resolved against the working folder, named after the sensor's serial
  // number.
  const QString passwordFile =
      QDir(workFolder_.path()).filePath(QStringLiteral("PASS/") + QString::fromStdString(PasswordFileName(1234567)));
  {
    // The inner scope closes the file before the password file is checked below.
    QFile file(passwordFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("qwerty12");
  }

  Click(Controls(Page()).btGetHash);
  ASSERT_TRUE(WaitUntil([&] { return StatusIs("HASH получен"); })) << Status().toStdString();
  // The hash the simulated sensor is expected to report for serial 1234567.
  const TSensorHash hash = SimSensorHash(1234567);
  EXPECT_EQ(Controls(Page()).edDutHash->text().toStdString(), HashText(hash));

  // Thirty-two zeros: a code of the right length that the sensor still refuses.
  TypeText(Controls(Page()).edResetHash, QString(32, u'0'));
  Click(Controls(Page()).btResetPass);
  ASSERT_TRUE(WaitUntil([&] { return StatusIs("Ошибка сброса пароля"); })) << Status().toStdString();
  // After a refused code, both the sensor's password and the local password file are unchanged.
  EXPECT_EQ(sensor.Values().Password, "qwerty12");
  EXPECT_TRUE(QFile::exists(passwordFile));

  // The code the simulated sensor accepts for this hash.
  const TResetCode code = SimResetCode(hash);
  Controls(Page()).edResetHash->clear();
  // Lower-case digits are read as well.
  TypeText(Controls(Page()).edResetHash, QByteArray(reinterpret_cast<const char*>(code.data()), code.size()).toHex());
  Click(Controls(Page()).btResetPass);
  ASSERT_TRUE(WaitUntil([&] { return StatusIs("Пароль сброшен на rudobexa"); })) << Status().toStdString();
  EXPECT_EQ(sensor.Values().Password, "rudobexa");
  // A successful reset also deletes the local password file.
  EXPECT_FALSE(QFile::exists(passwordFile));
}

// --- inclinometer -----------------------------------------------------------------------------------------------

TEST_F(ServicePageTest, InclinometerCalibration_threeSteps_zeroFirstThenTheHalvedSumsOfTheTwoCaptures) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  ASSERT_TRUE(ShowConnected(bus, 7, 19200));
  OpenPanel(TServicePage::InclinometerPanel);
  TSimSensor& sensor = bus.Sensor(7);
  // The first capture is roll 3, pitch -2.
  ASSERT_NO_FATAL_FAILURE(FreezeAngles(sensor, 3, -2));

  // The first click writes a zero correction before anything else; the status and a Roll of 0
  // confirm it.
  Click(Controls(Page()).btCalibr);
  ASSERT_TRUE(WaitUntil([&] { return StatusIs("Калибровка записана"); })) << Status().toStdString();
  EXPECT_EQ(sensor.SettingsCommands().InclinometerZero().Roll, 0);
  EXPECT_EQ(Controls(Page()).btCalibr->text(), "Далее");
  EXPECT_EQ(Controls(Page()).lbHint->text(), "Поверните датчик вокруг оси на 180° и нажмите далее");

  // The second click only moves to the last step and writes nothing.
  Click(Controls(Page()).btCalibr);
  EXPECT_EQ(Controls(Page()).btCalibr->text(), "Завершить");
  EXPECT_EQ(Controls(Page()).lbHint->text(), "Верните датчик в первоначальное положение и завершите калибровку");
  ASSERT_NO_FATAL_FAILURE(FreezeAngles(sensor, -1, -5));
  // Cleared so the wait below cannot be satisfied by the first write's status.
  Ui().StatusPanels[2]->clear();
  Click(Controls(Page()).btCalibr);
  EXPECT_EQ(Controls(Page()).btCalibr->text(), "Начать калибровку");
  ASSERT_TRUE(WaitUntil([&] { return StatusIs("Калибровка записана"); })) << Status().toStdString();
  // Roll (3 + -1) / 2 = 1. Pitch (-2 + -5) / 2 = -3.5 is written as -3, so the half is rounded
  // toward zero.
  EXPECT_EQ(sensor.SettingsCommands().InclinometerZero().Roll, 1);
  EXPECT_EQ(sensor.SettingsCommands().InclinometerZero().Pitch, -3);
}

TEST_F(ServicePageTest, InclinometerCalibration_halfSumBeyondASignedByte_isRefusedAndStartsOver_markerStaysInside) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  ASSERT_TRUE(ShowConnected(bus, 7, 19200));
  OpenPanel(TServicePage::InclinometerPanel);
  TSimSensor& sensor = bus.Sensor(7);
  // Angles far outside the picture's range.
  ASSERT_NO_FATAL_FAILURE(FreezeAngles(sensor, 300, -300));
  ASSERT_TRUE(WaitUntil([&] { return Controls(Page()).imAngle->MarkerPosition().has_value(); }));
  // The marker is clamped inside the picture: its x stops one marker width short of the picture
  // side, and its y at 0.
  const int edge = TInclinometerTarget::PictureSidePx - TInclinometerTarget::MarkerSidePx;
  EXPECT_EQ(Controls(Page()).imAngle->MarkerPosition(), QPoint(edge, 0));

  Click(Controls(Page()).btCalibr);
  ASSERT_TRUE(WaitUntil([&] { return StatusIs("Калибровка записана"); })) << Status().toStdString();
  // No new angles are frozen between the clicks, so both captures are 300 / -300 and the half-sum
  // of 300 is beyond 127.
  Click(Controls(Page()).btCalibr);
  Click(Controls(Page()).btCalibr);
  EXPECT_EQ(HintText(), "Поправка вне диапазона от -128 до 127: калибровка не записана");
  EXPECT_EQ(Controls(Page()).btCalibr->text(), "Начать калибровку");
  EXPECT_EQ(Controls(Page()).lbHint->text(),
            "Для начала процесса калибровки инклинометра установите датчик в бак и нажмите кнопку");
  ASSERT_NO_FATAL_FAILURE(DrainThread());
  // The refused result sends nothing: the single write counted is the first step's zeroing.
  EXPECT_EQ(sensor.SettingsCommands().WriteRequests(), 1u) << "only the zeroing went out";
}

TEST_F(ServicePageTest, InclinometerCalibration_zeroingTheSensorRefused_startsOver) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  ASSERT_TRUE(ShowConnected(bus, 7, 19200));
  OpenPanel(TServicePage::InclinometerPanel);
  Click(Controls(Page()).btCalibr);
  ASSERT_EQ(Controls(Page()).btCalibr->text(), "Далее");
  // Reports a failed zero write directly, as if the sensor had refused it.
  Page().CalibrationWriteEnded(false);
  EXPECT_EQ(Controls(Page()).btCalibr->text(), "Начать калибровку");
  EXPECT_EQ(Controls(Page()).lbHint->text(),
            "Для начала процесса калибровки инклинометра установите датчик в бак и нажмите кнопку");
}

// --- password prompt --------------------------------------------------------------------------------------------

TEST_F(ServicePageTest, PasswordPromptCancelled_neitherZeroingNorMonitorWriteIsSent) {
  // The CapBluetooth capability enables the monitor-link panel's button.
  TSimSensorConfig config = Sensor(7, 19200, "PEMU-1.55", CapBluetooth);
  config.Password = "qwerty12";  // not the default: the window has no confirmed password and must ask
  TSimBus& bus = StartBus({config});
  // The settings read needs the password; the hash needs none and moves the link to the typed address first.
  WriteIni(QStringLiteral("[COMUNICATION]\nExtraPorts=%1\nCOM=%1\nBaudIndex=2\n").arg(PathOf(bus)));
  Show();
  ASSERT_TRUE(WaitUntil([&] { return LinkReady(); }));
  Ui().cbAddrDut->setEditText(QStringLiteral("7"));
  OpenPanel(TServicePage::PasswordResetPanel);
  Click(Controls(Page()).btGetHash);
  // The hash read both selects the typed address and shows the sensor's serial number.
  ASSERT_TRUE(WaitUntil([&] { return SensorShown("1234567") && StatusIs("HASH получен"); }));
  int prompts = 0;
  // Queued with a zero-delay timer ahead of the click. It counts only a prompt that is visible and
  // rejects any it finds.
  auto cancelPrompt = [&] {
    QTimer::singleShot(0, [&] {
      auto* prompt = form_->findChild<TPasswordForm*>();
      if (!prompt) return;
      if (prompt->isVisible()) ++prompts;
      prompt->reject();
    });
  };

  OpenPanel(TServicePage::InclinometerPanel);
  ASSERT_TRUE(WaitUntil([&] { return Controls(Page()).btCalibr->isEnabled(); }));
  cancelPrompt();
  Click(Controls(Page()).btCalibr);
  // Exactly one prompt was shown and dismissed during the click.
  EXPECT_EQ(prompts, 1);
  // Cancelling leaves calibration at its first step.
  EXPECT_EQ(Controls(Page()).btCalibr->text(), "Начать калибровку");
  OpenPanel(TServicePage::MonitorLinkPanel);
  ASSERT_TRUE(WaitUntil([&] { return Controls(Page()).btSetPinAdvertaising->isEnabled(); }));
  cancelPrompt();
  Click(Controls(Page()).btSetPinAdvertaising);
  EXPECT_EQ(prompts, 2);
  ASSERT_NO_FATAL_FAILURE(DrainThread());
  // After draining the link, no settings write has reached the sensor.
  EXPECT_EQ(bus.Sensor(7).SettingsCommands().WriteRequests(), 0u);
}

// --- monitor link -----------------------------------------------------------------------------------------------

TEST_F(ServicePageTest, MonitorLink_pinRules_badPinsHintAndSendNothing_goodPinAndFlagsAreWritten) {
  TSimBus& bus = StartBus({Sensor(7, 19200, "PEMU-1.55", CapBluetooth)});
  ASSERT_TRUE(ShowConnected(bus, 7, 19200));
  OpenPanel(TServicePage::MonitorLinkPanel);
  TSimSensor& sensor = bus.Sensor(7);
  ASSERT_TRUE(WaitUntil([&] { return Controls(Page()).btSetPinAdvertaising->isEnabled(); }));
  // Ticking the box enables the PIN edit.
  Controls(Page()).cbPinAdvertaising->click();
  ASSERT_TRUE(Controls(Page()).edPinAdvertaising->isEnabled());

  // A PIN must be exactly 4 characters long and must not contain letters outside Latin, spaces or
  // underscores. The Cyrillic PIN is 4 characters but more bytes in UTF-8, and it is refused for
  // its characters, not its length.
  const struct {
    const char* pin;
    const char* hint;
  } refused[] = {
      {"", "pin-код должен быть 4 символа"},       {"a1b", "pin-код должен быть 4 символа"},
      {"аб12", "недопустимые символы в pin-коде"},  // Cyrillic letters
      {"12 4", "недопустимые символы в pin-коде"}, {"ab_1", "недопустимые символы в pin-коде"},
  };
  for (const auto& rule : refused) {
    SCOPED_TRACE(rule.pin);
    Controls(Page()).edPinAdvertaising->clear();
    TypeText(Controls(Page()).edPinAdvertaising, QString::fromUtf8(rule.pin));
    Click(Controls(Page()).btSetPinAdvertaising);
    EXPECT_EQ(HintText(), QString::fromUtf8(rule.hint));
  }

  Controls(Page()).edPinAdvertaising->clear();
  // Mixed-case Latin letters and digits are accepted.
  TypeText(Controls(Page()).edPinAdvertaising, QStringLiteral("A1b2"));
  Controls(Page()).cbOldFormatEnable->click();
  Click(Controls(Page()).btSetPinAdvertaising);
  ASSERT_TRUE(WaitUntil([&] { return StatusIs("Настройки записаны"); })) << Status().toStdString();
  // The PIN and both flags are sent in a single write.
  EXPECT_EQ(sensor.SettingsCommands().WriteRequests(), 1u);
  paramDUT values = sensor.Values();
  EXPECT_EQ(values.Pin, "A1b2");
  EXPECT_TRUE(values.PinEnabled);
  EXPECT_TRUE(values.OldFormat);

  // Without a PIN required only the flags change; the sensor keeps its PIN.
  Controls(Page()).cbPinAdvertaising->click();
  Click(Controls(Page()).btSetPinAdvertaising);
  // Waits for the second write to land, not for a status, since the status text is the same as
  // after the first write.
  ASSERT_TRUE(
      WaitUntil([&] { return sensor.SettingsCommands().WriteRequests() == 2u && !sensor.Values().PinEnabled; }));
  values = sensor.Values();
  EXPECT_EQ(values.Pin, "A1b2");
  EXPECT_TRUE(values.OldFormat);
  // The link is still on the address typed for this sensor.
  EXPECT_EQ(form_->CurrentDut()->CurrentAddress(), 7);
}
