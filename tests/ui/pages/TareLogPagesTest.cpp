// The tare and log pages on their own, with a host that records what they ask of the window: the tare grid's
// key rules, its write check, its files and chart, and the log's CSV export.

#include "NamedControls.h"
#include "PdfInspection.h"
#include "TLogPage.h"
#include "TTareChart.h"
#include "TTarePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A page host that answers every query with a fixed value and records the hints and status texts
// the page sends, so a test can read what the page asked of the window.
class TRecordingHost : public TPageHost {
 public:
  TLinkFacts LinkFacts() const override { return {}; }
  bool PostTypedAddress() override { return true; }
  // Password prompts and posts to the sensor both fail, so any path that would send a write stops
  // at that point.
  bool AskPassword() override { return false; }
  bool Post(TDutMessage) override { return false; }
  // Hint texts accumulate, but only the control of the latest hint is kept.
  void ShowErrorHint(const QString& text, QWidget* control) override {
    Hints.append(text);
    HintControl = control;
  }
  void SetStatusText(const QString& text) override { Statuses.append(text); }
  // Latest status, or an empty string before any status, since value() returns a default for index
  // -1.
  QString StatusText() const override { return Statuses.value(Statuses.size() - 1); }
  int FirmwareLevel() const override { return 200; }
  QString SerialNumberText() const override { return Serial; }
  QString FirmwareText() const override { return {}; }
  QString AddressText() const override { return Address; }
  QString SettingsPath() const override { return {}; }
  TInclinometerReadings InclinometerReadings() const override { return {}; }
  void SetFirmwareUpdateRunning(bool) override {}

  QStringList Hints;
  QWidget* HintControl = nullptr;
  QStringList Statuses;
  // Digits-only serial and address, which the save and certificate tests swap out to provoke
  // refusals.
  QString Serial = QStringLiteral("1234567");
  QString Address = QStringLiteral("1");
};

class TarePageAlone : public ::testing::Test {
 protected:
  // The page is bound to the host in the constructor, before any test step calls into it.
  TarePageAlone() { page.SetHost(host); }
  // Each test runs inside its own temporary folder, so files the page writes relative to the
  // current folder, such as the Tare folder, stay out of the real one.
  void SetUp() override {
    ASSERT_TRUE(workFolder.isValid());
    savedFolder = QDir::currentPath();
    QDir::setCurrent(workFolder.path());
  }
  void TearDown() override { QDir::setCurrent(savedFolder); }

  QString Cell(int row, int column) const {
    // A cell that was never set reads as empty text.
    const QTableWidgetItem* cell = Controls(page).sgTareTable->item(row, column);
    return cell ? cell->text() : QString();
  }
  void SetCell(int row, int column, const QString& text) {
    Controls(page).sgTareTable->setItem(row, column, new QTableWidgetItem(text));
  }
  QStringList GridPoints() const {
    QStringList points;
    // Row 0 holds no point, so the points are rows 1 onward, each given as volume|raw.
    for (int row = 1; row < Controls(page).sgTareTable->rowCount(); ++row)
      points.append(Cell(row, 1) + u'|' + Cell(row, 2));
    return points;
  }
  void PressOnLastRow(Qt::Key key) {
    // Puts the cursor on the last row, column 1, before the key press, because the arrow-key rules
    // act on the last row.
    Controls(page).sgTareTable->setCurrentCell(Controls(page).sgTareTable->rowCount() - 1, 1);
    QTest::keyClick(Controls(page).sgTareTable, key);
  }
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    // The path is relative to the temporary current folder set in SetUp.
    QFile file(QDir::current().filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  static std::vector<TTareFileRow> Points(int count) {
    std::vector<TTareFileRow> rows;
    // Volumes 0, 1, 2, … with raw values from 1000 upward, all valid, for filling the grid to a
    // given size.
    for (int i = 0; i < count; ++i) rows.push_back({std::to_string(i), std::to_string(1000 + i), ""});
    return rows;
  }

  QTemporaryDir workFolder;
  QString savedFolder;
  TRecordingHost host;
  TTarePage page;
};

TEST_F(TarePageAlone, ArrowKeysOnTheLastRow_addAFilledRowsSuccessorAndDropAnEmptyOne) {
  // A fresh page has one point row (rowCount 2), and Down on that row while it is empty adds
  // nothing.
  PressOnLastRow(Qt::Key_Down);
  EXPECT_EQ(Controls(page).sgTareTable->rowCount(), 2) << "an empty last row gets no successor";
  SetCell(1, 2, QStringLiteral("1000"));
  PressOnLastRow(Qt::Key_Down);
  ASSERT_EQ(Controls(page).sgTareTable->rowCount(), 3);
  // The new row gets the number 2 in column 0.
  EXPECT_EQ(Cell(2, 0), "2");
  // Up on an empty last row removes it; on the only point row it does nothing.
  PressOnLastRow(Qt::Key_Up);
  EXPECT_EQ(Controls(page).sgTareTable->rowCount(), 2);
  PressOnLastRow(Qt::Key_Up);
  EXPECT_EQ(Controls(page).sgTareTable->rowCount(), 2) << "the first point row stays";

  // With 100 points (rowCount 101), Down adds no further row.
  page.ShowMovedPoints(Points(100));
  PressOnLastRow(Qt::Key_Down);
  EXPECT_EQ(Controls(page).sgTareTable->rowCount(), 101) << "a sensor holds 100 points";
}

TEST_F(TarePageAlone, WriteCheck_refusesTheFirstBadCellWithItsRowAndSendsNothing) {
  struct Case {
    const char* volume;
    const char* raw;
    const char* hint;
  };
  // Volumes refused: text, empty, nan, an overflowing exponent, 30000000 and two commas. Once the
  // volume is good (10,5 passes with a comma), raws that are empty, fractional, hex, or one past
  // 2147483647 are refused.
  const Case cases[] = {
      {"abc", "1317", "Некорректное значение единиц измерений в строке 2"},
      {"", "1317", "Некорректное значение единиц измерений в строке 2"},
      {"nan", "1317", "Некорректное значение единиц измерений в строке 2"},
      {"1e40", "1317", "Некорректное значение единиц измерений в строке 2"},
      {"30000000", "1317", "Некорректное значение единиц измерений в строке 2"},
      {"1,2,3", "1317", "Некорректное значение единиц измерений в строке 2"},
      {"10,5", "", "Некорректное значение АЦП в строке 2"},
      {"10.5", "13.5", "Некорректное значение АЦП в строке 2"},
      {"10.5", "0x10", "Некорректное значение АЦП в строке 2"},
      {"10.5", "2147483648", "Некорректное значение АЦП в строке 2"},
  };
  for (const Case& c : cases) {
    // Row 2 is overwritten by each case, so the first bad cell is always in row 2, while the bad
    // row 3 comes later and must not be the one reported.
    page.ShowMovedPoints({{"0", "1000", ""}, {"0", "1", ""}, {"bad", "bad", ""}});
    SetCell(2, 1, QString::fromUtf8(c.volume));
    SetCell(2, 2, QString::fromUtf8(c.raw));
    host.Hints.clear();
    // Each click must show exactly one hint, on the table, and must send nothing.
    page.btWriteTareClick();
    EXPECT_EQ(host.Hints, QStringList({QString::fromUtf8(c.hint)})) << c.volume << " / " << c.raw;
    EXPECT_EQ(host.HintControl, Controls(page).sgTareTable);
  }

  host.Hints.clear();
  // 101 points pass every cell check but exceed the 100 points a sensor holds.
  page.ShowMovedPoints(Points(101));
  page.btWriteTareClick();
  EXPECT_EQ(host.Hints, QStringList({"В таблице тарировки может быть не больше 100 точек"}));
}

TEST_F(TarePageAlone, LoadFromFile_takesEitherSeparatorAndRefusesWhatNoSensorHolds) {
  // The header line and the unparseable line are skipped; point and comma decimals both load, and
  // both are shown with a point.
  const QString points = WriteFile("points.txt", "Litres\tRaw\r\n0.5\t1000\r\n10,25\t1317\r\nnot a point\r\n");
  ASSERT_TRUE(page.LoadTareTableFromFile(points));
  EXPECT_EQ(GridPoints(), QStringList({"0.5|1000", "10.25|1317"}));

  QByteArray many = "Litres\tRaw\r\n";
  // The loop runs 0..100 inclusive, giving 101 points, one too many.
  for (int i = 0; i <= 100; ++i) many += QByteArray::number(i) + '\t' + QByteArray::number(1000 + i) + "\r\n";
  EXPECT_FALSE(page.LoadTareTableFromFile(WriteFile("many.txt", many)));
  EXPECT_EQ(host.Statuses.last(), "В файле больше 100 точек тарировки: таблица не загружена");
  // A refused file leaves the previous grid untouched.
  EXPECT_EQ(GridPoints(), QStringList({"0.5|1000", "10.25|1317"})) << "the grid keeps its table";

  EXPECT_FALSE(page.LoadTareTableFromFile(QDir::current().filePath("missing.txt")));
  EXPECT_EQ(host.Statuses.last(), "Не удалось прочитать файл тарировки");
}

TEST_F(TarePageAlone, Save_withoutADigitsOnlySerialAndAddress_writesNothingAndSaysSo) {
  page.ShowMovedPoints(Points(2));
  // A serial of dashes and an address with a path part are both refused before any file is
  // written.
  for (const auto& [serial, address] : {std::pair{"--------", "1"}, std::pair{"1234567", "../1"}}) {
    host.Serial = QString::fromLatin1(serial);
    host.Address = QString::fromLatin1(address);
    page.btSaveTareTableToFileClick();
    EXPECT_EQ(host.Statuses.last(), "Тарировка не сохранена: нет серийного номера или адреса датчика");
  }
  EXPECT_TRUE(QDir(QStringLiteral("Tare")).entryList(QDir::Files).isEmpty());

  // A folder where the tare file should go: the write fails and no "saved" text shows.
  host.Serial = QStringLiteral("1234567");
  host.Address = QStringLiteral("1");
  // An empty file named Tare stands where the save expects its folder.
  QFile blocker(QStringLiteral("Tare"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  page.btSaveTareTableToFileClick();
  EXPECT_EQ(host.Statuses.last(), "Не удалось сохранить тарировку в файл");
}

TEST_F(TarePageAlone, MovedPoints_showTwoDecimalsAndTheChartFollowsTheGrid) {
  page.ShowMovedPoints({{"0", "1000", ""}, {"987.654", "2000", ""}, {"1,5", "1500", ""}});
  // Volumes are shown with two decimals: 987.654 becomes 987.65, and 1,5 becomes 1.50.
  EXPECT_EQ(GridPoints(), QStringList({"0.00|1000", "987.65|2000", "1.50|1500"}));
  // The chart catches up with the grid asynchronously, hence the wait; each point is (raw,
  // volume).
  ASSERT_TRUE(QTest::qWaitFor([&] { return Controls(page).chTareTable->Points().size() == 3; }, 5000));
  EXPECT_EQ(Controls(page).chTareTable->Points()[1], QPointF(2000, 987.65f));

  // A non-numeric raw drops that row from the chart, which leaves 2 points.
  SetCell(2, 2, QStringLiteral("not a number"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Controls(page).chTareTable->Points().size() == 2; }, 5000));
  EXPECT_EQ(Controls(page).chTareTable->accessibleName(), "График тарировки");
}

TEST_F(TarePageAlone, Certificate_holdsTheGridAsTheSensorStoresItAndNeedsASerialAndAValidTable) {
  page.ShowMovedPoints({{"0", "1000", ""}, {"12", "1317", ""}, {"20.5", "1634", ""}});
  // 12,345 entered with a comma comes out as 12.34 in the certificate.
  SetCell(2, 1, QStringLiteral("12,345"));
  host.Serial = QStringLiteral("--------");
  EXPECT_FALSE(page.CertificateFromGrid());
  EXPECT_EQ(host.Statuses.last(), "Протокол тарировки не создан: нет серийного номера датчика");

  host.Serial = QStringLiteral("1234567");
  // With a valid serial the table check runs, and its first bad cell is reported as a hint.
  SetCell(3, 2, QStringLiteral("x"));
  EXPECT_FALSE(page.CertificateFromGrid());
  EXPECT_EQ(host.Hints, QStringList({"Некорректное значение АЦП в строке 3"}));
  SetCell(3, 2, QStringLiteral("1634"));

  const std::optional<TTareCertificate> certificate = page.CertificateFromGrid();
  ASSERT_TRUE(certificate);
  EXPECT_EQ(certificate->SerialNumber, "1234567");
  EXPECT_EQ(certificate->Address, "1");
  const QString path = QDir::current().filePath(QStringLiteral("certificate.pdf"));
  // Saving writes the PDF and a JSON file of the same base name beside it.
  ASSERT_TRUE(page.SaveTareCertificate(*certificate, path));
  EXPECT_EQ(host.Statuses.last(), "Протокол тарировки сохранён");
  // Hundredths, as a write would store them.
  EXPECT_EQ(PdfTableRows(PdfLayoutText(path)), QStringList({"1|0|1000", "2|12.34|1317", "3|20.5|1634"}));
  EXPECT_TRUE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("certificate.json")))) << "the JSON twin";

  // A path inside a folder that does not exist fails, and the status names the file.
  EXPECT_FALSE(page.SaveTareCertificate(*certificate, QDir::current().filePath(QStringLiteral("missing/c.pdf"))));
  EXPECT_TRUE(host.Statuses.last().startsWith("Не удалось создать файл c.pdf")) << host.Statuses.last().toStdString();
}

TEST(LogPageAlone, ExportCsv_quotesWhatASpreadsheetWouldSplit) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  TRecordingHost host;
  TLogPage page;
  page.SetHost(host);
  // A description that holds a semicolon and a quote must be quoted, with the quote doubled.
  page.AddLogRow("14:07:31 05.03.2019", "Изменение настроек", "Изменение BT идентификатора на a;b\"c");
  page.AddLogRow("00:00:00 01.01.2014", "Неизвестная команда", "");
  const QString path = QDir(folder.path()).filePath("log.csv");
  ASSERT_TRUE(page.ExportLogCsv(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The output starts with a UTF-8 byte-order mark, separates fields with semicolons, ends lines
  // with CRLF, and leaves plain fields unquoted and an empty field as nothing.
  EXPECT_EQ(file.readAll(),
            QByteArray("\xEF\xBB\xBF"
                       "Дата;Действие;Описание\r\n"
                       "14:07:31 05.03.2019;Изменение настроек;\"Изменение BT идентификатора на a;b\"\"c\"\r\n"
                       "00:00:00 01.01.2014;Неизвестная команда;\r\n"));

  // A missing folder fails, and both outcomes reach the host as statuses in order.
  EXPECT_FALSE(page.ExportLogCsv(QDir(folder.path()).filePath("no/such/folder/log.csv")));
  EXPECT_EQ(host.Statuses, QStringList({"Лог сохранён в файл", "Не удалось сохранить лог в файл"}));
}

}  // namespace
