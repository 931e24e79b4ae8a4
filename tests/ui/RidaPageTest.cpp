// The configuration page end to end: the write's checks, the write itself and its error boxes, and the password
// prompt, through the window against a simulated sensor.

#include "FileContents.h"
#include "PasswordCodec.h"
#include "TFormFixture.h"
#include "TPasswordForm.h"
#include "WidgetDriving.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace {

// The simulated sensor's bus address; FillValidSettings types the same value, "7", into the
// address box, and the password test loses the sensor only by typing 8 instead.
constexpr std::uint8_t SensorAddress = 7;
// Line speed for both the bus and the page; FillValidSettings picks the combo entry whose text is
// this number, and written settings are expected to keep it.
constexpr std::uint32_t SensorSpeed = 19200;
// Eight digits, so a password equal to the serial number's text is possible.
constexpr std::uint32_t SensorSerial = 12345678;

// Sets the serial on top of the bus helper's config so the serial-as-password row and the stored
// password's file name both use the value declared above.
TSimSensorConfig RidaSensor() {
  TSimSensorConfig config = Sensor(SensorAddress, SensorSpeed);
  config.SerialNumber = SensorSerial;
  return config;
}

// Texts every check accepts; each row of the table spoils one thing.
void FillValidSettings(TRidaPage& page) {
  // Every check must pass on this fill, so each table row can break just one field and expect
  // exactly that field's message.
  Controls(page).edNetAddr->setText("7");
  Controls(page).cbProtocolVersion->setCurrentIndex(0);
  // findText gives -1 when no entry reads "19200", which would clear the choice and trip the speed
  // check in every row.
  Controls(page).cbBaudRateRS->setCurrentIndex(Controls(page).cbBaudRateRS->findText("19200"));
  Controls(page).cbFormatOut->setCurrentIndex(0);
  Controls(page).edFullTank->setText("4000");
  Controls(page).edEmptyTank->setText("100");
  Controls(page).cbTypeSignal->setCurrentIndex(0);
  // Called directly: setCurrentIndex to the index already shown emits no change signal, so the
  // page's reaction to the signal type would be skipped in later rows.
  page.cbTypeSignalSelect();
  Controls(page).edFreqOutFull->setText("2000");
  Controls(page).edFreqOutEmpty->setText("500");
  Controls(page).edTimeAveraging->setText("10");
  Controls(page).edPassBT->clear();
  Controls(page).cbAutoIssue->setCurrentIndex(0);
  // As above for the output mode; index 0 is the mode in which the interval box is disabled, yet
  // the table shows its text is still checked, hence the valid interval set next.
  page.cbAutoIssueSelect();
  Controls(page).edIntervalAutoIssue->setText("5");
  // Distinct levels inside 0-65535, since equal levels are a failure of their own.
  Controls(page).edFullLevel->setText("4095");
  Controls(page).edEmptyLevel->setText("0");
}

// Calls `answer` from inside the password prompt's own loop once it shows.
void AnswerNextPasswordPrompt(std::function<void(TPasswordForm*)> answer) {
  // The prompt runs its own modal loop, so code after the call that opens it does not run until it
  // closes; a repeating timer with no parent fires inside that loop and deletes itself once it has
  // answered.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
    const QList<TPasswordForm*> prompts = VisibleTopLevels<TPasswordForm>();
    if (prompts.isEmpty()) return;
    // Stopped before answering, as the answer may close the prompt or open further loops in which
    // another tick would answer a second time.
    poll->stop();
    poll->deleteLater();
    answer(prompts.first());
  });
  // Polls every 10 ms; it must be set up before the click that opens the prompt.
  poll->start(10);
}

class RidaPageTest : public TFormFixture {
 protected:
  // Looked up afresh on each call; tests hide its parent before clicking so that visibility
  // afterwards can only come from the click just made.
  QLabel* Balloon() const { return form_->findChild<QLabel*>(QStringLiteral("BalloonHint1")); }
  // Text of the status bar's third panel, where the page reports outcomes.
  QString Status() const { return Ui().StatusPanels[2]->text(); }
  // A real mouse click, so the write starts through the button's clicked signal as it does for a
  // user.
  void ClickWrite() { QTest::mouseClick(Controls(*Ui().TabRida).btWriteSettings, Qt::LeftButton); }
};

TEST_F(RidaPageTest, ValidationTable_firstFailure_showsItsTextAtItsFieldAndSendsNothing) {
  TSimBus& bus = StartBus({RidaSensor()});
  ASSERT_TRUE(ShowConnected(bus, SensorAddress, SensorSpeed));
  TRidaPage& page = *Ui().TabRida;
  // Counts the write commands the sensor receives; checked once after the whole table.
  TSimSettingsCommands& sensorWrites = bus.Sensor(SensorAddress).SettingsCommands();

  struct Row {
    const char* name;
    std::function<void()> spoil;
    const char* text;
    QWidget* at;
  };
  // Each row: a label for the trace, how to break one field after the valid fill, the expected
  // balloon text, and the control it must point at.
  const Row rows[] = {
      {"empty address", [&] { Controls(page).edNetAddr->clear(); }, "Некорректное значение адреса",
       Controls(page).edNetAddr},
      {"address with exponent", [&] { Controls(page).edNetAddr->setText("1e2"); }, "Некорректное значение адреса",
       Controls(page).edNetAddr},
      {"address 0", [&] { Controls(page).edNetAddr->setText("0"); }, "Адрес должен быть в диапазоне от 1 до 254",
       Controls(page).edNetAddr},
      // A value set by the program is not cut to the box's three characters.
      {"address 1000", [&] { Controls(page).edNetAddr->setText("1000"); },
       "Адрес должен быть в диапазоне от 1 до 254", Controls(page).edNetAddr},
      {"no protocol", [&] { Controls(page).cbProtocolVersion->setCurrentIndex(-1); }, "Протокол не выбран",
       Controls(page).cbProtocolVersion},
      {"no reading format", [&] { Controls(page).cbFormatOut->setCurrentIndex(-1); }, "Некорректное значение",
       Controls(page).cbFormatOut},
      {"no speed", [&] { Controls(page).cbBaudRateRS->setCurrentIndex(-1); }, "Некорректное значение скорости",
       Controls(page).cbBaudRateRS},
      {"full tank over 7 digits", [&] { Controls(page).edFullTank->setText("12345678"); }, "Некорректное значение",
       Controls(page).edFullTank},
      {"full tank negative", [&] { Controls(page).edFullTank->setText("-1"); }, "Некорректное значение",
       Controls(page).edFullTank},
      {"no signal type", [&] { Controls(page).cbTypeSignal->setCurrentIndex(-1); }, "Некорректное значение",
       Controls(page).cbTypeSignal},
      {"full frequency 50 Hz", [&] { Controls(page).edFreqOutFull->setText("50"); },
       "Частота может быть в диапазоне от 100 до 3000 Гц", Controls(page).edFreqOutFull},
      {"empty frequency hex", [&] { Controls(page).edFreqOutEmpty->setText("0x100"); }, "Некорректное значение",
       Controls(page).edFreqOutEmpty},
      {"empty tank empty", [&] { Controls(page).edEmptyTank->clear(); }, "Некорректное значение",
       Controls(page).edEmptyTank},
      {"no averaging", [&] { Controls(page).edTimeAveraging->clear(); }, "Некорректное значение интервала",
       Controls(page).edTimeAveraging},
      {"averaging 201", [&] { Controls(page).edTimeAveraging->setText("201"); },
       "Интервал усреднения должен быть в диапазоне от 1 до 200", Controls(page).edTimeAveraging},
      {"short password", [&] { Controls(page).edPassBT->setText("abc"); }, "Пароль должен быть 8 символов",
       Controls(page).edPassBT},
      {"default password", [&] { Controls(page).edPassBT->setText("rudobexa"); }, "Недопустимый пароль",
       Controls(page).edPassBT},
      {"serial number as password", [&] { Controls(page).edPassBT->setText("12345678"); }, "Недопустимый пароль",
       Controls(page).edPassBT},
      {"password outside Windows-1251", [&] { Controls(page).edPassBT->setText("abcdefg中"); }, "Недопустимый пароль",
       Controls(page).edPassBT},
      {"no output mode", [&] { Controls(page).cbAutoIssue->setCurrentIndex(-1); }, "Некорректное значение",
       Controls(page).cbAutoIssue},
      {"output off, interval empty", [&] { Controls(page).edIntervalAutoIssue->clear(); },
       "Некорректное значение интервала", Controls(page).edIntervalAutoIssue},
      {"interval 121", [&] { Controls(page).edIntervalAutoIssue->setText("121"); },
       "Интервал должен быть в диапазоне от 1 до 120", Controls(page).edIntervalAutoIssue},
      {"full level 65536", [&] { Controls(page).edFullLevel->setText("65536"); },
       "Параметр должен быть в диапазоне 0 - 65535", Controls(page).edFullLevel},
      {"empty level text", [&] { Controls(page).edEmptyLevel->setText("nan"); }, "Некорректное значение",
       Controls(page).edEmptyLevel},
      {"equal levels",
       [&] {
         // Both values lie in range, so only the equality check can fail, and it reports at the
         // full-level box.
         Controls(page).edFullLevel->setText("500");
         Controls(page).edEmptyLevel->setText("500");
       },
       "Параметры не могут быть равны", Controls(page).edFullLevel},
  };
  // Taken once: a failed check must leave the status untouched in every row.
  const QString statusBefore = Status();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Refilled per row so the previous row's broken field does not fail first.
    FillValidSettings(page);
    row.spoil();
    // Hides the previous row's balloon; without this the visibility check could pass on a stale
    // one.
    Balloon()->parentWidget()->hide();
    ClickWrite();
    EXPECT_TRUE(Balloon()->isVisible());
    EXPECT_EQ(Balloon()->text(), QString::fromUtf8(row.text));
    // A disabled box (the interval while output is off) cannot take the focus; its balloon still points at it.
    if (row.at->isEnabled()) {
      // The failing field takes the focus only when it can accept it.
      EXPECT_EQ(form_->focusWidget(), row.at);
    }
    EXPECT_EQ(Status(), statusBefore);
  }
  // The thread handles messages between polls: once two more polls are answered, any write would have been too.
  const std::uint64_t later = bus.Sensor(SensorAddress).RequestsReceived() + 2;
  // Example: with 40 requests received so far, the wait ends at 42, when any queued write would
  // already have reached the sensor.
  ASSERT_TRUE(WaitUntil([&] { return bus.Sensor(SensorAddress).RequestsReceived() >= later; }));
  // Zero over all rows: no failed check sent anything.
  EXPECT_EQ(sensorWrites.WriteRequests(), 0u);
}

TEST_F(RidaPageTest, WriteSettings_sensorConfirms_sensorHoldsTheNewValues) {
  TSimBus& bus = StartBus({RidaSensor()});
  ASSERT_TRUE(ShowConnected(bus, SensorAddress, SensorSpeed));
  TRidaPage& page = *Ui().TabRida;
  FillValidSettings(page);
  Controls(page).edTimeAveraging->setText("33");
  Controls(page).edFullTank->setText("5000");
  Controls(page).cbTypeSignal->setCurrentIndex(1);  // "ШИМ": the frequencies are neither checked nor sent
  // 50 Hz fails the table's frequency row; here it must pass unchecked and, as asserted below, not
  // reach the sensor.
  Controls(page).edFreqOutFull->setText("50");
  Controls(page).edPassBT->setText("Qw3rty78");
  Controls(page).edFullLevel->setText("1000");
  ClickWrite();
  // The outcome arrives later; the test waits for the confirmed status text.
  ASSERT_TRUE(WaitUntil([&] { return Status() == "Настройки записаны"; }));
  const paramDUT values = bus.Sensor(SensorAddress).Values();
  EXPECT_EQ(values.AverageTime, 33);
  EXPECT_EQ(values.FullTank, 5000u);
  EXPECT_EQ(values.FreqMode, 1);
  EXPECT_NE(values.FreqFull, 50);
  EXPECT_EQ(values.LevelFull, 1000);
  // The empty level comes unchanged from FillValidSettings.
  EXPECT_EQ(values.LevelEmpty, 0);
  EXPECT_EQ(values.Password, "Qw3rty78");
  // A confirmed write opens no message box.
  EXPECT_TRUE(VisibleTopLevels<QMessageBox>().isEmpty());
}

// A factory sensor: the read puts its own password into the box; untouched, that is neither checked nor sent.
TEST_F(RidaPageTest, WriteSettings_afterARead_untouchedPasswordBoxSendsNoPassword) {
  TSimBus& bus = StartBus({RidaSensor()});
  ASSERT_TRUE(ShowConnected(bus, SensorAddress, SensorSpeed));
  TRidaPage& page = *Ui().TabRida;
  // The read on connect filled the box with the sensor's own password, the very text the table's
  // default-password row rejects when checked.
  ASSERT_EQ(Controls(page).edPassBT->text(), "rudobexa");
  // Typing over a full selection replaces the value as a user would; the password box is left
  // alone.
  Controls(page).edTimeAveraging->selectAll();
  TypeText(Controls(page).edTimeAveraging, "25");
  ClickWrite();
  ASSERT_TRUE(WaitUntil([&] { return Status() == "Настройки записаны"; })) << Status().toStdString();
  const paramDUT values = bus.Sensor(SensorAddress).Values();
  EXPECT_EQ(values.AverageTime, 25);
  EXPECT_EQ(values.Password, "rudobexa");
  // The speed the sensor ran at survives the write.
  EXPECT_EQ(values.BaudRate, SensorSpeed);
  // Checked relative to the current directory, where the password folder is kept.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(PasswordFolderName) / PasswordFileName(SensorSerial)))
      << "the default password needs no file";
}

// A sensor with a password the program does not know: before anything is read a write sends nothing (no page
// defaults); the read asks for the password, reads, and keeps the password in PASS/.
TEST_F(RidaPageTest, UnknownPassword_writeBeforeAReadSendsNothingAndTheReadAsksForIt) {
  TSimSensorConfig config = RidaSensor();
  // A password the program has no file for, so the first read must ask.
  config.Password = "Secret12";
  TSimBus& bus = StartBus({config});
  TSimSensor& sensor = bus.Sensor(SensorAddress);
  bool cancelled = false;
  // Registered before the read so the timer is already polling when the read's prompt opens its
  // modal loop; cancelling it sets cancelled.
  AnswerNextPasswordPrompt([&](TPasswordForm* prompt) {
    cancelled = true;
    prompt->reject();
  });
  ASSERT_TRUE(ShowAndRead(bus, SensorAddress, SensorSpeed));
  // Both conditions: the prompt was answered, and the read gave up with the refusal status.
  ASSERT_TRUE(WaitUntil([&] { return cancelled && Status() == "Датчик не принял пароль: настройки не считаны"; }))
      << Status().toStdString();

  TRidaPage& page = *Ui().TabRida;
  Controls(page).edTimeAveraging->selectAll();
  TypeText(Controls(page).edTimeAveraging, "25");
  // Hidden first so the check below sees whether this click showed one.
  Balloon()->parentWidget()->hide();
  ClickWrite();
  // Checked right after the click without waiting: the status is set during the click itself, and
  // no field balloon accompanies it.
  EXPECT_EQ(Status(), "Сначала считайте настройки");
  EXPECT_FALSE(Balloon()->isVisible());
  const std::uint64_t later = sensor.RequestsReceived() + 2;
  ASSERT_TRUE(WaitUntil([&] { return sensor.RequestsReceived() >= later; }));
  EXPECT_EQ(sensor.SettingsCommands().WriteRequests(), 0u);

  // This time the prompt gets the right password, typed into its edCurrentPass box, and is
  // accepted.
  AnswerNextPasswordPrompt([](TPasswordForm* prompt) {
    TypeText(prompt->findChild<QLineEdit*>(QStringLiteral("edCurrentPass")), "Secret12");
    prompt->accept();
  });
  QTest::mouseClick(Controls(page).btReadSettings, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Status() == "Настройки считаны"; })) << Status().toStdString();
  const std::filesystem::path stored = std::filesystem::path(PasswordFolderName) / PasswordFileName(SensorSerial);
  // After a successful read, the password is kept under the serial's file name exactly as typed.
  EXPECT_EQ(ReadWholeFile(stored), "Secret12");
  // Masked with perms::all so only permission bits are compared; the file must be readable and
  // writable by its owner alone.
  EXPECT_EQ(std::filesystem::status(stored).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  Controls(page).edTimeAveraging->selectAll();
  TypeText(Controls(page).edTimeAveraging, "25");
  ClickWrite();
  ASSERT_TRUE(WaitUntil([&] { return Status() == "Настройки записаны"; })) << Status().toStdString();
  // The write uses the stored password and leaves the speed and password unchanged on the sensor.
  EXPECT_EQ(sensor.Values().AverageTime, 25);
  EXPECT_EQ(sensor.Values().BaudRate, SensorSpeed);
  EXPECT_EQ(sensor.Values().Password, "Secret12");
}

TEST_F(RidaPageTest, WriteSettings_notConfirmed_showsTheErrorBoxWhereTheOutcomeSays) {
  TSimBus& bus = StartBus({RidaSensor()});
  ASSERT_TRUE(ShowConnected(bus, SensorAddress, SensorSpeed));
  TRidaPage& page = *Ui().TabRida;
  TSimSensor& sensor = bus.Sensor(SensorAddress);
  // Each row breaks the next reply in one way and gives where the error box's centre should sit
  // relative to the window's centre.
  struct Row {
    const char* name;
    std::function<void()> spoilReply;
    QPoint boxCentreShift;
  };
  // With no shift the box is centred on the window; the no-reply box sits 180 px left of and 100
  // px above it.
  const Row rows[] = {
      {"echo differs", [&] { sensor.SettingsCommands().CorruptNextEcho(5); }, QPoint(0, 0)},
      // A sensor that refuses the password echoes nothing, which counts as no reply.
      {"no reply", [&] { sensor.SetPassword("Other123"); }, QPoint(-180, -100)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FillValidSettings(page);
    // Cleared so the final status check cannot pass on the previous row's identical text.
    Ui().StatusPanels[2]->clear();
    bool answered = false;
    // Registered before the click, since the box's modal loop would otherwise block the test.
    AnswerNextMessageBox([&](QMessageBox* box) {
      answered = true;
      EXPECT_EQ(box->text(), "Ошибка записи настроек");
      EXPECT_EQ(box->windowTitle(), "Ошибка");
      EXPECT_EQ(box->icon(), QMessageBox::Critical);
      // Within a few pixels: the box settles its final size only as it shows.
      const QPoint offset = box->geometry().center() - (form_->geometry().center() + row.boxCentreShift);
      EXPECT_LE(offset.manhattanLength(), 10) << offset.x() << "," << offset.y();
      box->button(QMessageBox::Ok)->click();
    });
    // Spoiled after the refill and just before the click, so only this write's reply is affected.
    row.spoilReply();
    ClickWrite();
    ASSERT_TRUE(WaitUntil([&] { return answered; }));
    EXPECT_EQ(Status(), "Ошибка записи настроек");
  }
}

TEST_F(RidaPageTest, WriteSettings_passwordNotConfirmed_promptsAndCancelSendsNothing) {
  TSimBus& bus = StartBus({RidaSensor()});
  ASSERT_TRUE(ShowConnected(bus, SensorAddress, SensorSpeed));
  TSimSensor& sensor = bus.Sensor(SensorAddress);
  // Someone else changed the password; losing the sensor for a moment drops the confirmed one.
  sensor.SetPassword("Abc12345");
  // No sensor answers at 8, so the read ends with the not-found status awaited next; as the
  // comment above says, that loss drops the password confirmed earlier.
  Ui().cbAddrDut->setEditText("8");
  QTest::mouseClick(Controls(*Ui().TabRida).btReadSettings, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Status() == "Прибор не найден"; }));
  Ui().cbAddrDut->setEditText("7");
  // The read itself asks for the password now; cancelled, nothing is read.
  AnswerNextPasswordPrompt([](TPasswordForm* prompt) { prompt->reject(); });
  QTest::mouseClick(Controls(*Ui().TabRida).btReadSettings, Qt::LeftButton);
  // Waits until the page has settled: refusal status shown, write button usable again and no
  // prompt left open.
  ASSERT_TRUE(WaitUntil([&] {
    return Status() == "Датчик не принял пароль: настройки не считаны" &&
           Controls(*Ui().TabRida).btWriteSettings->isEnabled() && VisibleTopLevels<TPasswordForm>().isEmpty();
  }));
  // The current device must not count the password as accepted, so the next write has to ask for
  // it.
  ASSERT_FALSE(form_->CurrentDut()->PasswordAccepted());
  FillValidSettings(*Ui().TabRida);
  Controls(*Ui().TabRida).edTimeAveraging->setText("44");

  // The write's own prompt, cancelled; the write must then send nothing.
  AnswerNextPasswordPrompt([](TPasswordForm* prompt) { prompt->reject(); });
  ClickWrite();
  // Same two-poll wait as in the validation test before counting writes.
  const std::uint64_t later = sensor.RequestsReceived() + 2;
  ASSERT_TRUE(WaitUntil([&] { return sensor.RequestsReceived() >= later; }));
  EXPECT_EQ(sensor.SettingsCommands().WriteRequests(), 0u);

  AnswerNextPasswordPrompt([](TPasswordForm* prompt) {
    TypeText(prompt->findChild<QLineEdit*>(QStringLiteral("edCurrentPass")), "Abc12345");
    prompt->accept();
  });
  // Second write, now with the right password typed into the prompt; it must reach the sensor.
  ClickWrite();
  ASSERT_TRUE(WaitUntil([&] { return Status() == "Настройки записаны"; })) << Status().toStdString();
  EXPECT_EQ(sensor.Values().AverageTime, 44);
}

}  // namespace
