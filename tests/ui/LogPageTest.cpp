// The log page end to end: the simulated sensor's journal read into the grid, exported, erased with the
// password, a read of an empty journal, and the journal in English.

#include "EventLogRecord.h"
#include "PasswordPromptDriving.h"
#include "TEnglishTranslation.h"
#include "TFormFixture.h"
#include "TLogPage.h"
#include "TSnapshotStore.h"
#include "WidgetDriving.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

namespace {

// The first record's time is 400 whole days in seconds, 86400 × 400 = 34,560,000.
constexpr std::uint32_t FirstRecordTime = 86400 * 400;  // seconds after 2014-01-01

// The journal tests read, export and erase the simulated sensor's event log through the log page.
class LogPageTest : public TFormFixture {
 protected:
  TLogPage& Page() const { return *Ui().TabLog; }
  QString Status() const { return Ui().StatusPanels[2]->text(); }
  // "date|action|description" of every row between the captions and the trailing empty row.
  QStringList GridRows() const {
    QStringList rows;
    const QTableWidget* grid = Controls(Page()).sgLogTable;
    for (int row = 1; row + 1 < grid->rowCount(); ++row) {
      QStringList cells;
      for (int column = 0; column < 3; ++column) cells.append(grid->item(row, column)->text());
      rows.append(cells.join(u'|'));
    }
    return rows;
  }
  // The records are decoded with the same DecodeLogRecord that the page uses. One record can yield
  // several rows, which is why 8 records give more than 8 texts.
  static QStringList Decoded(const std::vector<TSimLogRecord>& records) {
    std::vector<TLogRow> rows;
    for (const TSimLogRecord& record : records) DecodeLogRecord(record.data(), record.size(), rows);
    QStringList texts;
    for (const TLogRow& row : rows)
      texts.append(QString::fromStdString(row.Date + '|' + row.Action + '|' + row.Description));
    return texts;
  }
  // The wait needs both the row texts and a row count of rows + 2 (captions and the empty row), so
  // leftover rows from an earlier read would fail it.
  bool ReadShows(const QStringList& rows) {
    QTest::mouseClick(Controls(Page()).btReadLog, Qt::LeftButton);
    return WaitUntil(
        [&] { return GridRows() == rows && Controls(Page()).sgLogTable->rowCount() == rows.size() + 2; });
  }
};

TEST_F(LogPageTest, ReadAndExport_showTheSensorsJournal) {
  TSimSensorConfig sensor = Sensor(1, 19200);
  sensor.Log = TSimEventLog::SampleRecords(8, FirstRecordTime);  // more than one page of 6
  TSimBus& bus = StartBus({sensor});
  ASSERT_TRUE(ShowConnected(bus, 1, 19200));
  const QStringList journal = Decoded(sensor.Log);
  // More than 8 rows shows that at least one record decoded into several rows.
  ASSERT_GT(journal.size(), 8);
  ASSERT_TRUE(ReadShows(journal));

  const QString csvPath = QDir::current().filePath(QStringLiteral("log.csv"));
  ASSERT_TRUE(Page().ExportLogCsv(csvPath));
  EXPECT_EQ(Status(), "Лог сохранён в файл");
  QFile csv(csvPath);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QByteArray bytes = csv.readAll();
  // The export starts with the UTF-8 byte order mark, and these 3 bytes are skipped below before
  // the text is split at CRLF.
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), journal.size() + 2);  // captions, the rows, and the end of the last line
  EXPECT_EQ(lines[0], "Дата;Действие;Описание");
  // The export separates the grid's cells with semicolons where GridRows uses '|'.
  EXPECT_EQ(lines[1], QString(journal[0]).replace(u'|', u';'));
  EXPECT_EQ(lines.last(), "");
}

// The erase asks first and reads the log into the sensor's history folder; it erases only a log kept whole.
TEST_F(LogPageTest, Clear_asksFirstAndErasesOnlyALogSavedBesideTheSnapshots) {
  const struct {
    const char* Name;
    bool Confirm;
    // The log page asks the sensor for pages of up to 6 records.
    std::size_t PageRecords;  // more than 6: a page the read refuses, midway through the log
    bool Erased;
  } cases[] = {
      {"confirmed", true, TSimEventLog::DefaultPageRecords, true},
      {"declined", false, TSimEventLog::DefaultPageRecords, false},
      {"the read before fails", true, 7, false},
  };
  constexpr std::uint32_t SerialNumber = 5150;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSimSensorConfig sensor = Sensor(1, 19200);
    sensor.SerialNumber = SerialNumber;
    sensor.Log = TSimEventLog::SampleRecords(8, FirstRecordTime);
    TSimBus& bus = StartBus({sensor});
    ASSERT_TRUE(ShowConnected(bus, 1, 19200));
    // The page size is changed only after connecting, so the connection itself is unaffected.
    bus.Sensor(1).UpdateLog([&](TSimEventLog& log) { log.PageRecords = c.PageRecords; });
    const QDir history(TSnapshotStore(TSnapshotStore::DefaultRoot()).SensorFolder(SerialNumber));
    // The CSV files already in the history folder are listed so that the one the erase adds can be
    // told apart.
    const QStringList logsBefore = history.entryList({"log-*.csv"}, QDir::Files);

    // The question must name the sensor's serial number, and it is answered Yes or No by the case.
    AnswerNextMessageBox([&](QMessageBox* question) {
      EXPECT_TRUE(question->text().contains(QString::number(SerialNumber)));
      question->button(c.Confirm ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    // The password is asked only after a Yes.
    if (c.Confirm) AnswerPasswordPrompt(*form_, QStringLiteral("rudobexa"));
    // A click on Button2 starts the ask, save and erase sequence checked here.
    QTest::mouseClick(Controls(Page()).Button2, Qt::LeftButton);
    std::vector<TSimLogRecord> left;
    if (c.Erased) {
      ASSERT_TRUE(WaitUntil([&] { return Status() == "Лог очищен"; })) << Status().toStdString();
    } else if (c.Confirm) {
      ASSERT_TRUE(WaitUntil([&] { return Status().endsWith("; лог не стёрт"); })) << Status().toStdString();
    }
    bus.Sensor(1).UpdateLog([&](TSimEventLog& log) { left = log.Records; });
    const QStringList logsAfter = history.entryList({"log-*.csv"}, QDir::Files);
    // Without an erase, the sensor keeps every record and the history folder gains no CSV.
    if (!c.Erased) {
      EXPECT_EQ(left, sensor.Log);
      EXPECT_EQ(logsAfter, logsBefore);
      continue;
    }
    ASSERT_EQ(left.size(), 1u) << "the erasure records itself";
    ASSERT_EQ(logsAfter.size(), logsBefore.size() + 1);
    QStringList saved = logsAfter;
    // Removing the old names leaves only the file this erase saved.
    for (const QString& old : logsBefore) saved.removeOne(old);
    QFile csv(history.filePath(saved.first()));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll().mid(3)).split(QStringLiteral("\r\n"));
    // The saved file holds the captions, every decoded row of the log before the erase, and the
    // empty end.
    EXPECT_EQ(lines.size(), Decoded(sensor.Log).size() + 2) << "every record of the erased log";
    // Only the erasure's own record is left, and a new read shows it in the first row.
    ASSERT_TRUE(ReadShows(Decoded(left)));
    EXPECT_TRUE(GridRows().front().contains("|Стирание|"));
  }
}

TEST_F(LogPageTest, ReadOfAnEmptyJournal_clearsTheRowsOfTheReadBefore) {
  TSimSensorConfig sensor = Sensor(1, 19200);
  sensor.Log = TSimEventLog::SampleRecords(3, FirstRecordTime);
  TSimBus& bus = StartBus({sensor});
  ASSERT_TRUE(ShowConnected(bus, 1, 19200));
  ASSERT_TRUE(ReadShows(Decoded(sensor.Log)));

  // The records are cleared on the sensor while the grid still shows the three earlier rows.
  bus.Sensor(1).UpdateLog([](TSimEventLog& log) { log.Records.clear(); });
  QTest::mouseClick(Controls(Page()).btReadLog, Qt::LeftButton);
  ASSERT_TRUE(
      WaitUntil([&] { return Status() == "Лог отсутствует" && Controls(Page()).sgLogTable->rowCount() == 2; }));
  EXPECT_EQ(Controls(Page()).sgLogTable->item(1, 0), nullptr);
  EXPECT_EQ(Controls(Page()).sgLogTable->item(0, 0)->text(), "Дата");
}

TEST_F(LogPageTest, InEnglish_rowsAndTheirExportShowTranslatedTextsWithTheirValues) {
  TSimSensorConfig sensor = Sensor(1, 19200);
  sensor.Log = TSimEventLog::SampleRecords(5, FirstRecordTime);
  TSimBus& bus = StartBus({sensor});
  ASSERT_TRUE(ShowConnected(bus, 1, 19200));
  const TEnglishTranslation english;
  // Without the installed translation, the rows would keep their untranslated texts and the
  // comparison would fail.
  ASSERT_TRUE(english.Installed);
  // One record of each kind: a settings change of two entries, the tare table, firmware, erasure, unknown.
  const QStringList texts = {"Settings changed|Address changed to 1",
                             "Settings changed|Output format changed to litres",
                             "Settings changed|Tare table changed",
                             "FW update|Release PEMU-1.55",
                             "Erase|Log erased",
                             "Unknown command|"};
  QStringList expected;
  // Only the date part of each decoded row is kept, and the English action and description are
  // added in record order.
  for (const QString& row : Decoded(sensor.Log)) expected.append(row.section(u'|', 0, 0));
  ASSERT_EQ(expected.size(), texts.size());
  for (qsizetype i = 0; i < texts.size(); ++i) expected[i] += u'|' + texts[i];
  ASSERT_TRUE(ReadShows(expected)) << GridRows().join(u'\n').toStdString();

  const QString csvPath = QDir::current().filePath(QStringLiteral("log.csv"));
  ASSERT_TRUE(Page().ExportLogCsv(csvPath));
  QFile csv(csvPath);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(csv.readAll().mid(3)).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), expected.size() + 2);
  EXPECT_EQ(lines[4], QString(expected[3]).replace(u'|', u';')) << "the export keeps what the grid shows";
}

}  // namespace
