// The tare page end to end: the grid read from, written to and read back from a simulated sensor, and a table
// saved to the tare folder and loaded again.

#include "PasswordPromptDriving.h"
#include "TFormFixture.h"
#include "TTareChart.h"
#include "TSnapshotStore.h"
#include "TTarePage.h"

#include <QDir>
#include <QFile>
#include <QTableWidget>

namespace {

// Fixture for the tare page: its helpers read the page's grid and the simulated sensor's stored
// table, so each test can set the text shown on screen against what the sensor holds.
class TarePageTest : public TFormFixture {
 protected:
  TTarePage& Page() const { return *Ui().TabTare; }
  // The page reports each outcome in the third status panel, and the tests wait for its exact
  // text.
  QString Status() const { return Ui().StatusPanels[2]->text(); }
  // A cell with no item reads as an empty string, so a row the user never filled compares as "|"
  // instead of dereferencing null.
  QString Cell(int row, int column) const {
    const QTableWidgetItem* cell = Controls(Page()).sgTareTable->item(row, column);
    return cell ? cell->text() : QString();
  }
  void SetCell(int row, int column, const QString& text) const {
    Controls(Page()).sgTareTable->setItem(row, column, new QTableWidgetItem(text));
  }
  // The grid's volume and raw texts, row by row.
  QStringList GridPoints() const {
    QStringList points;
    // Row 0 is skipped. A three-point table fills rows 1 to 3, so rowCount is 4; that is why Down
    // from row 3 below gives five rows. Column 1 holds the volume and column 2 the raw value.
    for (int row = 1; row < Controls(Page()).sgTareTable->rowCount(); ++row)
      points.append(Cell(row, 1) + u'|' + Cell(row, 2));
    return points;
  }
  static std::vector<TSimTarePoint> StoredTare(TSimBus& bus) {
    std::vector<TSimTarePoint> points;
    // The sensor's points are copied out through UpdateTare's callback, which changes nothing in
    // the store.
    bus.Sensor(1).UpdateTare([&](TSimTareStore& store) { points = store.Points; });
    return points;
  }
};

// The sample table holds 0/1000, 10/1317 and 20/1634. Row 2's volume is edited to "12,5" and a
// fourth point, 30.29/1951, is added. The sensor must then hold hundredths: 1250 and 3029. Reading
// back must show the decimal point in place of the comma.
TEST_F(TarePageTest, ReadEditWriteReadBack_sensorKeepsTheEditedTable) {
  TSimSensorConfig sensor = Sensor(1, 19200);
  sensor.Tare = TSimTareStore::SampleTable(3);  // 0, 10 and 20 litres
  TSimBus& bus = StartBus({sensor});
  ASSERT_TRUE(ShowConnected(bus, 1, 19200));

  QTest::mouseClick(Controls(Page()).btReadTare, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Status() == "Тарировка считана" && GridPoints().size() == 3; }));
  EXPECT_EQ(GridPoints(), QStringList({"0|1000", "10|1317", "20|1634"}));
  ASSERT_TRUE(WaitUntil([&] { return Controls(Page()).chTareTable->Points().size() == 3; }));

  // A comma typed into a read table, and a new point added with Down from the last row.
  SetCell(2, 1, QStringLiteral("12,5"));
  Controls(Page()).sgTareTable->setFocus();
  // With the last data row current, Down appends a new row. Its number column reads "4".
  Controls(Page()).sgTareTable->setCurrentCell(3, 2);
  QTest::keyClick(Controls(Page()).sgTareTable, Qt::Key_Down);
  ASSERT_EQ(Controls(Page()).sgTareTable->rowCount(), 5);
  EXPECT_EQ(Controls(Page()).sgTareTable->item(4, 0)->text(), "4");
  SetCell(4, 1, QStringLiteral("30.29"));
  SetCell(4, 2, QStringLiteral("1951"));

  // The answer is queued before the click because the write opens the password prompt in its own
  // modal loop.
  AnswerPasswordPrompt(*form_, QStringLiteral("rudobexa"));
  QTest::mouseClick(Controls(Page()).btWriteTare, Qt::LeftButton);
  // This is checked right after the click, while the write is still running.
  EXPECT_FALSE(Controls(Page()).sgTareTable->isEnabled()) << "the table rests until the write has ended";
  ASSERT_TRUE(WaitUntil([&] { return Status() == "Таблица тарировки записана" && StoredTare(bus).size() == 4; }));
  const std::vector<TSimTarePoint> stored = StoredTare(bus);
  EXPECT_EQ(stored[1], (TSimTarePoint{1250, 1317}));
  EXPECT_EQ(stored[3], (TSimTarePoint{3029, 1951}));
  EXPECT_TRUE(WaitUntil([&] { return Controls(Page()).sgTareTable->isEnabled(); }))
      << "editable again once the write ended";

  // The grid is cleared before the second read, so the four points can only come from the sensor.
  Page().ShowInitialLook();
  QTest::mouseClick(Controls(Page()).btReadTare, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return GridPoints().size() == 4; }));
  EXPECT_EQ(GridPoints(), QStringList({"0|1000", "12.5|1317", "20|1634", "30.29|1951"}));
}

// The window reads the table a write replaces into a snapshot first, leaving the grid as the user typed it; a
// failed read sends nothing.
TEST_F(TarePageTest, Write_keepsTheSensorsTableInASnapshotFirstAndSendsNothingWhenItCannotBeRead) {
  // The three cases: a sensor holding three points, a sensor holding none, and a sensor whose
  // table read goes unanswered.
  const struct {
    const char* Name;
    std::size_t SensorPoints;
    bool ReadFails;
  } cases[] = {
      {"the sensor's table is kept", 3, false},
      {"a sensor without a table", 0, false},
      {"the read fails", 3, true},
  };
  constexpr std::uint32_t SerialNumber = 7070;
  // The store is opened at the same root the window writes to. Earlier runs may have left
  // snapshots there, so counts are compared to snapshotsBefore.
  const TSnapshotStore store(TSnapshotStore::DefaultRoot());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSimSensorConfig sensor = Sensor(1, 19200);
    sensor.SerialNumber = SerialNumber;
    sensor.Tare = TSimTareStore::SampleTable(c.SensorPoints);
    TSimBus& bus = StartBus({sensor});
    ASSERT_TRUE(ShowConnected(bus, 1, 19200));
    const std::vector<TSimTarePoint> before = StoredTare(bus);
    QStringList warnings;
    const std::size_t snapshotsBefore = store.List(SerialNumber, warnings).size();

    Page().ShowInitialLook();
    // Three rows give the two data rows 1 and 2 below row 0.
    Controls(Page()).sgTareTable->setRowCount(3);
    SetCell(1, 1, QStringLiteral("5"));
    SetCell(1, 2, QStringLiteral("1100"));
    SetCell(2, 1, QStringLiteral("15"));
    SetCell(2, 2, QStringLiteral("1400"));
    const QStringList typed = GridPoints();
    // Every try of the count read goes unanswered.
    if (c.ReadFails) bus.Sensor(1).InjectFault({.Kind = SimFaultSilence, .Replies = 20, .Command = CMD_READ_TARE});
    AnswerPasswordPrompt(*form_, QStringLiteral("rudobexa"));
    QTest::mouseClick(Controls(Page()).btWriteTare, Qt::LeftButton);

    if (c.ReadFails) {
      ASSERT_TRUE(WaitUntil([&] { return Status().endsWith("; тарировка не записана"); })) << Status().toStdString();
      // On failure the status names the read error and says nothing was written. The sensor's
      // table, the snapshot count and the typed grid must all stay unchanged.
      EXPECT_EQ(Status(), "Таблица тарировки не считана (Ошибка чтения тарировки 4); тарировка не записана");
      EXPECT_EQ(StoredTare(bus), before);
      EXPECT_EQ(store.List(SerialNumber, warnings).size(), snapshotsBefore);
      EXPECT_TRUE(Controls(Page()).sgTareTable->isEnabled()) << "the grid is the user's again";
      EXPECT_EQ(GridPoints(), typed);
      continue;
    }
    // Two stored points means exactly the two typed rows were written.
    ASSERT_TRUE(WaitUntil([&] { return Status() == "Таблица тарировки записана" && StoredTare(bus).size() == 2; }))
        << Status().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return Controls(Page()).sgTareTable->isEnabled(); }));
    EXPECT_EQ(GridPoints(), typed) << "the read for the snapshot leaves the grid alone";
    const std::vector<TSnapshot> kept = store.List(SerialNumber, warnings);
    ASSERT_EQ(kept.size(), snapshotsBefore + 1);
    EXPECT_EQ(kept.front().Action, "tare write");
    ASSERT_TRUE(kept.front().Tare.has_value());
    std::vector<TSnapshotTarePoint> expected;
    // The sensor keeps volumes in hundredths, while snapshots keep litres: 1000 hundredths becomes
    // 10.0. For the case with no table, both before and expected are empty, yet Tare must still be
    // present.
    for (const TSimTarePoint& point : before) expected.push_back({point.VolumeHundredths / 100.0, point.Raw});
    EXPECT_EQ(*kept.front().Tare, expected);
    EXPECT_EQ(kept.front().Confirmed, QStringList{"Tare"});
  }
}

TEST_F(TarePageTest, SaveThenLoad_givesTheSameTableFromANamedFileInTheTareFolder) {
  TSimBus& bus = StartBus({Sensor(1, 19200)});
  ASSERT_TRUE(ShowConnected(bus, 1, 19200));
  // "10,5" uses a comma on purpose. The grid shows it as "10.50", which saved reflects.
  Page().ShowMovedPoints({{"0", "1000", ""}, {"10,5", "1317", ""}, {"20.25", "1634", ""}});
  const QStringList saved = GridPoints();

  QTest::mouseClick(Controls(Page()).btSaveTareTableToFile, Qt::LeftButton);
  EXPECT_EQ(Status(), "Тарировка сохранена в файл");
  // The file is named by the pattern in the relative Tare folder, and exactly one must match.
  const QStringList files = QDir(QStringLiteral("Tare")).entryList({"PEMU-1234567(1)_*.txt"}, QDir::Files);
  ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
  QFile file(QDir(QStringLiteral("Tare")).filePath(files.front()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().startsWith("\xFF\xFE"));

  Page().ShowInitialLook();
  EXPECT_TRUE(Page().LoadTareTableFromFile(file.fileName()));
  EXPECT_EQ(GridPoints(), QStringList({"0|1000", "10.5|1317", "20.25|1634"}));
  // Saving shows two decimals, while loading gives the shortest form ("10.5", "0"). The grid
  // before the save therefore differs in text from the grid after the load.
  EXPECT_EQ(saved, QStringList({"0.00|1000", "10.50|1317", "20.25|1634"}));
}

}  // namespace
