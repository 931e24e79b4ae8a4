// The history window end to end: a snapshot of the connected simulated sensor, its difference from the sensor's
// read settings, and "Восстановить" writing it back after a snapshot of its own.

#include "NamedControls.h"
#include "PasswordPromptDriving.h"
#include "SettingsFields.h"
#include "TFormFixture.h"
#include "THistoryForm.h"
#include "TSnapshotStore.h"
#include "WidgetDriving.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Every snapshot of this test's sensor is kept under this serial number, and the store's default
// root is not emptied first. The first test therefore counts what is already stored instead of
// assuming the folder is empty.
constexpr std::uint32_t HistorySerialNumber = 6060;

// Both tests drive one simulated sensor at address 1 and 19200 baud, and they judge the outcome by
// the text in the status bar.
class HistoryFormTest : public TFormFixture {
 protected:
  // The third status panel carries the outcome texts that the tests wait for, such as the text
  // after a finished settings write.
  QString Status() const { return Ui().StatusPanels[2]->text(); }
  // A settings write as the pages post it, through the window's gate.
  bool PostSettings(const std::vector<std::string>& words) {
    // The words use the "Name=value" form, so "AverageTime=12" sets only that field. The address
    // is then forced to 1, which is the only sensor on the bus.
    auto record = std::make_unique<ParamDUTWrite>();
    bool addressGiven = false;
    QString error;
    EXPECT_TRUE(ParseWriteFields(words, *record, addressGiven, error));
    record->Address = 1;
    // Post is reached through TPageHost, as the pages reach it. It returns false when the window
    // refuses the message, as it does when no snapshot can be saved.
    return static_cast<TPageHost&>(*form_).Post(MakeDutMessage(WM_DUT_WRITE_SETTINGS, std::move(record)));
  }
  bool PostAverageTime(int averageTime) { return PostSettings({"AverageTime=" + std::to_string(averageTime)}); }
};

}  // namespace

TEST_F(HistoryFormTest, ChosenSnapshot_showsItsDifferenceAndRestoreWritesItBackAfterASnapshotOfItsOwn) {
  TSimSensorConfig sensor = Sensor(1, 19200);
  sensor.SerialNumber = HistorySerialNumber;
  TSimBus& bus = StartBus({sensor});
  const TSnapshotStore store(TSnapshotStore::DefaultRoot());
  QStringList warnings;
  // The snapshots already stored are counted here, so the later asserts compare against this count
  // plus what the test adds.
  const std::size_t before = store.List(HistorySerialNumber, warnings).size();

  ASSERT_TRUE(ShowConnected(bus, 1, 19200));
  const int averageTime = bus.Sensor(1).Values().AverageTime;
  TSnapshot earlier;
  earlier.SerialNumber = HistorySerialNumber;
  earlier.Firmware = "PEMU-1.55";
  earlier.Action = "write-settings";
  // The earlier snapshot holds only AverageTime, at 7 above the sensor's value, so its comparison
  // with the read settings yields exactly one differing row.
  earlier.Settings = QJsonObject{{"AverageTime", averageTime + 7}};
  QString error;
  ASSERT_TRUE(store.Save(earlier, error)) << error.toStdString();

  NamedControl<QAction>(*form_, "miHistory")->trigger();
  auto* window = form_->findChild<THistoryForm*>();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->isVisible());
  auto* snapshots = NamedControl<QTableWidget>(*window, "sgSnapshots");
  auto* differences = NamedControl<QTableWidget>(*window, "sgDifferences");
  // The newest snapshot comes first, in row 0, and column 1 shows its action.
  ASSERT_EQ(snapshots->rowCount(), static_cast<int>(before) + 1);
  EXPECT_EQ(snapshots->item(0, 1)->text(), "write-settings");
  snapshots->selectRow(0);
  // The difference columns are the field name, the sensor's current value and the snapshot's
  // value. With an AverageTime of 10, they read 10 and 17.
  ASSERT_EQ(differences->rowCount(), 1);
  EXPECT_FALSE(differences->item(0, 0)->text().isEmpty());
  EXPECT_EQ(differences->item(0, 1)->text(), QString::number(averageTime));
  EXPECT_EQ(differences->item(0, 2)->text(), QString::number(averageTime + 7));

  // The restore asks for a password, so the answer is queued before the click opens the prompt.
  AnswerPasswordPrompt(*form_, QStringLiteral("rudobexa"));
  NamedControl<QPushButton>(*window, "btRestore")->click();
  ASSERT_TRUE(WaitUntil([&] { return Status() == "Настройки записаны"; })) << Status().toStdString();
  EXPECT_EQ(bus.Sensor(1).Values().AverageTime, averageTime + 7);
  const std::vector<TSnapshot> after = store.List(HistorySerialNumber, warnings);
  // The count grows by two: the snapshot saved above and the one the restore takes before it
  // writes.
  ASSERT_EQ(after.size(), before + 2);
  EXPECT_EQ(after.front().Action, "restore");
  // The restore's own snapshot holds the value from before the restore, so restoring that snapshot
  // would undo the write.
  EXPECT_EQ(after.front().Settings.value("AverageTime"), averageTime) << "the restore can be undone in turn";
}

TEST_F(HistoryFormTest, WindowWrite_keepsTheReadSettingsFirstAndIsNotSentWithoutThem) {
  constexpr std::uint32_t SerialNumber = 6061;
  TSimSensorConfig sensor = Sensor(1, 19200);
  sensor.SerialNumber = SerialNumber;
  TSimBus& bus = StartBus({sensor});
  ASSERT_TRUE(ShowConnected(bus, 1, 19200));
  const int averageTime = bus.Sensor(1).Values().AverageTime;
  const TSnapshotStore store(TSnapshotStore::DefaultRoot());
  const QString folder = store.SensorFolder(SerialNumber);

  // A file where the sensor's folder belongs: no snapshot can be saved there, not even by root.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The write is refused before anything is sent, which the zero write requests on the simulated
  // sensor confirm.
  EXPECT_FALSE(PostAverageTime(averageTime + 3));
  EXPECT_TRUE(Status().endsWith("; команда не отправлена")) << Status().toStdString();
  EXPECT_EQ(bus.Sensor(1).SettingsCommands().WriteRequests(), 0u);

  ASSERT_TRUE(QFile::remove(folder));
  ASSERT_TRUE(PostAverageTime(averageTime + 3));
  ASSERT_TRUE(WaitUntil([&] { return Status() == "Настройки записаны"; })) << Status().toStdString();
  QStringList warnings;
  const std::vector<TSnapshot> kept = store.List(SerialNumber, warnings);
  // Only the successful write left a snapshot, because the refused write saved none.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Action, "write-settings");
  // The snapshot keeps the settings as read before the write, not the new value, which was 3
  // higher.
  EXPECT_EQ(kept[0].Settings.value("AverageTime"), averageTime);
  // The stored settings never contain the password field.
  EXPECT_FALSE(kept[0].Settings.contains("NewPassword"));
}

// After the write, the snapshot names the fields whose echo the sensor confirmed, also when it refused some.
TEST_F(HistoryFormTest, WindowWrite_recordsTheFieldsTheSensorConfirmed) {
  const struct {
    const char* Name;
    bool CorruptEcho;
    const char* Status;
    QStringList Confirmed;
  } cases[] = {
      {"every field echoed", false, "Настройки записаны", {"Protocol", "AverageTime"}},
      {"one field's echo differs", true, "Ошибка записи настроек", {"Protocol"}},
  };
  // The cases share one serial number, so front() after each write is that case's newest snapshot.
  constexpr std::uint32_t SerialNumber = 6062;
  const TSnapshotStore store(TSnapshotStore::DefaultRoot());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSimSensorConfig sensor = Sensor(1, 19200);
    sensor.SerialNumber = SerialNumber;
    TSimBus& bus = StartBus({sensor});
    ASSERT_TRUE(ShowConnected(bus, 1, 19200));
    // The corrupted echo of AverageTime makes the write fail and leaves only Protocol confirmed.
    if (c.CorruptEcho) bus.Sensor(1).SettingsCommands().CorruptNextEcho(ParamId::AverageTime);
    // The error box of a refused write is closed as a person would.
    if (c.CorruptEcho) AnswerNextMessageBox([](QMessageBox* box) { box->accept(); });
    const paramDUT values = bus.Sensor(1).Values();
    ASSERT_TRUE(PostSettings({"AverageTime=" + std::to_string(values.AverageTime + 2),
                              "Protocol=" + std::to_string(values.Protocol == 1 ? 0 : 1)}));
    ASSERT_TRUE(WaitUntil([&] { return Status() == c.Status; })) << Status().toStdString();
    QStringList warnings;
    // Confirmed can still be unset when the status text appears, so the test waits until the
    // newest snapshot has it.
    ASSERT_TRUE(WaitUntil([&] { return store.List(SerialNumber, warnings).front().Confirmed.has_value(); }));
    EXPECT_EQ(store.List(SerialNumber, warnings).front().Confirmed, c.Confirmed);
  }
}
