// pemuctl tare read/write and log read/clear as a user runs them, against simulated sensors on a real
// pseudo-terminal, with real tare files in a temporary folder.

#include "PdfInspection.h"
#include "SimSensorSetup.h"
#include "TPemuctlOnBus.h"
#include "TTareTable.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace {

constexpr std::uint32_t Mar5th2019 = 163260451;  // 14:07:31 05.03.2019 in the log's seconds since 2014

using PemuctlTareLog = TPemuctlOnBus;

}  // namespace

// Reads sensor 1's table into a file and then writes that same file to sensor 2. Sensor 2 must end
// with source.Tare exactly, negative raw value included, so the file loses nothing on the way.
TEST_F(PemuctlTareLog, TareReadOut_thenTareWriteFile_copiesTheTableToAnotherSensor) {
  TSimSensorConfig source = Sensor(1);
  // Volumes are in hundredths of a litre: 1250 prints as 12.5, 50 as 0.5 and 123475 as 1234.75, as
  // the JSON below expects.
  source.Tare = {{1250, 1234}, {4000, 2000}, {50, -3}, {123475, 40000}};
  StartBus({source, Sensor(2)});

  const TRunResult read = Run(At(1, {"tare", "read", "--json", "--out", File("tank.txt")}));
  EXPECT_EQ(read.ExitCode, 0);
  // Status lines go to stderr. The table goes to stdout as one JSON line, even though --out also
  // writes it to a file.
  EXPECT_EQ(read.Err, (QStringList{"Прибор найден", "Тарировка считана"}));
  ASSERT_EQ(read.Out.size(), 1);
  EXPECT_EQ(
      Json(read.Out[0]),
      (QJsonArray{QJsonObject{{"volume", 12.5}, {"raw", 1234}}, QJsonObject{{"volume", 40}, {"raw", 2000}},
                  QJsonObject{{"volume", 0.5}, {"raw", -3}}, QJsonObject{{"volume", 1234.75}, {"raw", 40000}}}));
  QFile saved(File("tank.txt"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  EXPECT_TRUE(bytes.startsWith("\xFF\xFE")) << "UTF-16 LE with its byte-order mark";
  // Skips the two-byte mark and reads the rest as (size - 2) / 2 UTF-16 code units. The file holds
  // a header row, then one tab-separated row per point, each ended by CRLF.
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2),
            "Литры\tЗначение АЦП\r\n12.5\t1234\r\n40\t2000\r\n0.5\t-3\r\n1234.75\t40000\r\n");

  const TRunResult write = Run(At(2, {"tare", "write", File("tank.txt"), "--json"}));
  EXPECT_EQ(write.ExitCode, 0);
  // With --json a successful write prints only a result object.
  EXPECT_EQ(write.Out, QStringList{R"({"result":"Таблица тарировки записана"})"});
  EXPECT_EQ(StoredTare(Bus().Sensor(2)), source.Tare);
}

// The PDF's language must follow LANG. The table has MaxTarePoints rows, which fills two pages.
TEST_F(PemuctlTareLog, TareReadPdf_writesTheCertificateInTheHelpsLanguage) {
  TSimSensorConfig source = Sensor(1);
  source.Tare = TSimTareStore::SampleTable(MaxTarePoints);
  StartBus({source});
  QStringList expectedRows;
  // Each row, as PdfTableRows gives it, is its 1-based number, VolumeHundredths / 100 and the raw
  // value, joined by bars.
  for (std::size_t i = 0; i < source.Tare.size(); ++i)
    expectedRows.append(
        QStringLiteral("%1|%2|%3").arg(i + 1).arg(source.Tare[i].VolumeHundredths / 100).arg(source.Tare[i].Raw));

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Removes the variables that outrank LANG when a locale is chosen, so the LANG set in the loop
  // alone decides the language.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) environment.remove(QString::fromLatin1(name));
  const struct {
    const char* lang;
    const char* title;
  } languages[] = {{"ru_RU.UTF-8", "Протокол тарировки"}, {"en_GB.UTF-8", "Tare certificate"}};
  for (const auto& language : languages) {
    SCOPED_TRACE(language.lang);
    environment.insert(QStringLiteral("LANG"), QString::fromLatin1(language.lang));
    const QString pdf = File(QStringLiteral("tank %1.pdf").arg(language.lang));
    // RunPemuctl is used instead of Run so this environment can be passed; the working folder is
    // the test's temporary folder.
    const TRunResult read = RunPemuctl(At(1, {"tare", "read", "--pdf", pdf}), folder_.path(), environment);
    EXPECT_EQ(read.ExitCode, 0);
    EXPECT_EQ(read.Out.size(), 1 + source.Tare.size()) << "the table is printed as without --pdf";

    const QString text = PdfLayoutText(pdf);
    EXPECT_EQ(text.count(u'\f'), 2) << "a full table takes two pages";
    EXPECT_TRUE(text.contains(QString::fromUtf8(language.title)));
    EXPECT_TRUE(text.contains(QStringLiteral("1234567"))) << "the sensor's serial number";
    EXPECT_TRUE(text.contains(QStringLiteral("PEMU-1.55")));
    // Either language's label is accepted. The trailing \s stops an address such as 10 or 12 from
    // matching.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("(Адрес|Address):\\s+1\\s")))) << "the address";
    EXPECT_EQ(PdfTableRows(text), expectedRows);
  }
}

TEST_F(PemuctlTareLog, TareReadPdf_unwritableTarget_exits1AndLeavesNoFile) {
  TSimSensorConfig source = Sensor(1);
  source.Tare = TSimTareStore::SampleTable(3);
  StartBus({source});
  // The PDF goes into a subfolder that is never created, so creating the file fails.
  const QString pdf = File(QStringLiteral("missing/tank.pdf"));
  const TRunResult read = Run(At(1, {"tare", "read", "--pdf", pdf}));
  EXPECT_EQ(read.ExitCode, 1);
  ASSERT_FALSE(read.Err.isEmpty());
  // Only the bare file name appears in the message, not the full path given on the command line.
  EXPECT_TRUE(read.Err.last().startsWith(QStringLiteral("Не удалось создать файл tank.pdf")))
      << read.Err.last().toStdString();
  EXPECT_FALSE(QFileInfo::exists(pdf));
  // A successful --pdf read prints the table, as the test above shows. Here nothing reaches stdout
  // when the PDF cannot be created.
  EXPECT_TRUE(read.Out.isEmpty());
}

// A --pdf read also writes a JSON twin beside the PDF, tank.json for tank.pdf, holding the table
// and its digest. tare verify compares such a twin with the sensor's current table.
TEST_F(PemuctlTareLog, TareReadPdf_jsonTwinVerifiesAgainstTheSensor_untilTheTableChanges) {
  TSimSensorConfig source = Sensor(1);
  source.Tare = TSimTareStore::SampleTable(4);
  TSimSensor& sensor = StartBus({source});
  const QString pdf = File(QStringLiteral("tank.pdf"));
  ASSERT_EQ(Run(At(1, {"tare", "read", "--pdf", pdf})).ExitCode, 0);

  const QString twinPath = File(QStringLiteral("tank.json"));
  QFile twinFile(twinPath);
  ASSERT_TRUE(twinFile.open(QIODevice::ReadOnly));
  const QJsonObject twin = QJsonDocument::fromJson(twinFile.readAll()).object();
  EXPECT_EQ(twinFile.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0) << "owner-only";
  EXPECT_EQ(twin["serial"].toString(), "1234567");
  EXPECT_EQ(twin["firmware"].toString(), "PEMU-1.55");
  EXPECT_TRUE(QDateTime::fromString(twin["time"].toString(), Qt::ISODate).isValid());
  EXPECT_EQ(twin["table"].toArray().size(), 4);
  // The twin stores each volume in litres as VolumeHundredths / 100.0, next to its raw value.
  EXPECT_EQ(twin["table"][1].toObject(),
            (QJsonObject{{"litres", source.Tare[1].VolumeHundredths / 100.0}, {"raw", source.Tare[1].Raw}}));
  const QString digest = twin["sha256"].toString();
  // 64 characters is the length of a SHA-256 digest written in hex.
  EXPECT_EQ(digest.size(), 64);
  EXPECT_TRUE(PdfLayoutText(pdf).contains(digest)) << "the PDF prints the digest";

  const TRunResult same = Run(At(1, {"tare", "verify", twinPath}));
  EXPECT_EQ(same.ExitCode, 0);
  // A matching table prints one line and exits 0.
  EXPECT_EQ(same.Out, QStringList{"Таблица совпадает"});

  // One row changed and one added on the sensor: both are named, in the file's and the sensor's values.
  sensor.UpdateTare([](TSimTareStore& tare) {
    // Index 2 is row 3 counted from 1; the pushed point is row 5, and 5000 hundredths is 50 l. The
    // rows array numbers them 3 and 5, with нет on the file's side for the row the file lacks.
    tare.Points[2].Raw += 5;
    tare.Points.push_back({.VolumeHundredths = 5000, .Raw = 9000});
  });
  const TRunResult changed = Run(At(1, {"tare", "verify", twinPath, "--json"}));
  EXPECT_EQ(changed.ExitCode, 1);
  ASSERT_EQ(changed.Out.size(), 1);
  const QJsonObject verdict = Json(changed.Out[0]).toObject();
  EXPECT_EQ(verdict["error"].toString(), "Таблица не совпадает");
  const QJsonArray rows = verdict["rows"].toArray();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toObject()["row"].toInt(), 3);
  // Both sides print 20 л for the third point and differ only in the raw value, which is off by
  // the 5 added above.
  EXPECT_EQ(rows[0].toObject()["file"].toString(), QStringLiteral("20 л / %1").arg(source.Tare[2].Raw));
  EXPECT_EQ(rows[0].toObject()["sensor"].toString(), QStringLiteral("20 л / %1").arg(source.Tare[2].Raw + 5));
  EXPECT_EQ(rows[1].toObject(), (QJsonObject{{"row", 5}, {"file", "нет"}, {"sensor", "50 л / 9000"}}));

  // A twin whose table was edited after the fact is refused before the sensor is asked.
  QJsonObject forged = twin;
  QJsonArray table = forged["table"].toArray();
  // Only the first row changes while sha256 stays the twin's, so the digest no longer fits the
  // table.
  table[0] = QJsonObject{{"litres", 1.0}, {"raw", 1}};
  forged["table"] = table;
  QFile forgedFile(File(QStringLiteral("forged.json")));
  ASSERT_TRUE(forgedFile.open(QIODevice::WriteOnly));
  forgedFile.write(QJsonDocument(forged).toJson());
  forgedFile.close();
  const TRunResult refused = Run(At(1, {"tare", "verify", forgedFile.fileName()}));
  EXPECT_EQ(refused.ExitCode, 1);
  ASSERT_FALSE(refused.Err.isEmpty());
  // The refusal goes to stderr, and its last line says the file was changed.
  EXPECT_TRUE(refused.Err.last().contains("файл изменён")) << refused.Err.last().toStdString();
}

// A file with a header but no parsable point, and a file that does not exist, both fail with exit
// 1. The message appears on stderr and as a JSON error on stdout.
TEST_F(PemuctlTareLog, TareWrite_fileWithoutTable_failsBeforeSendingAnything) {
  StartBus({Sensor(1)});
  QFile empty(File("empty.txt"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.write("Литры\tЗначение АЦП\r\nnot a point\r\n");
  empty.close();
  const struct {
    QString file;
    QString error;
  } cases[] = {
      {File("empty.txt"), "В файле " + File("empty.txt") + " нет таблицы тарировки"},
      {File("missing.txt"), "Не удалось прочитать файл " + File("missing.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const TRunResult run = Run(At(1, {"tare", "write", c.file, "--json"}));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, QStringList{c.error});
    EXPECT_EQ(run.Out, QStringList{QString(R"({"error":"%1"})").arg(c.error)});
  }
  // UpdateTare is used here only to read the sensor's write counter. Zero after both runs means
  // neither run sent a write.
  std::uint64_t writes = 0;
  Bus().Sensor(1).UpdateTare([&](TSimTareStore& tare) { writes = tare.WriteRequests; });
  EXPECT_EQ(writes, 0u);
}

// wrongpw1 has 8 characters, so it passes the length check that ends a run with exit 2 in the
// usage tests. The failure comes later, with the snapshot error below.
TEST_F(PemuctlTareLog, TareWrite_wrongPassword_readsNothingForItsSnapshotAndSendsNothing) {
  TSimSensorConfig config = Sensor(1);
  config.Tare = TSimTareStore::SampleTable(3);
  StartBus({config});
  QFile file(File("t.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("Литры\tЗначение АЦП\r\n1,5\t100\r\n2.5\t200\r\n");
  file.close();
  const TRunResult run = Run(At(1, {"tare", "write", File("t.txt"), "--password", "wrongpw1", "--json"}));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, QStringList{R"({"error":"Снимок настроек не сохранён, команда не отправлена"})"});
  // Both the stored table and the write counter are unchanged afterwards.
  EXPECT_EQ(StoredTare(Bus().Sensor(1)), config.Tare);
  std::uint64_t writes = 0;
  Bus().Sensor(1).UpdateTare([&](TSimTareStore& tare) { writes = tare.WriteRequests; });
  EXPECT_EQ(writes, 0u);
}

// One stored record can expand into several grid rows. The first record below yields two rows with
// the same time, and the JSON array holds one element per row.
TEST_F(PemuctlTareLog, LogRead_printsOneElementPerGridRow) {
  TSimSensorConfig config = Sensor(1);
  config.Log = {TSimEventLog::MakeRecord(Mar5th2019, 244, std::vector<std::uint8_t>{0, 5, 26, 1, 0xFF}),
                TSimEventLog::MakeRecord(0, 249, {})};
  StartBus({config});
  const TRunResult run = Run(At(1, {"log", "read", "--json"}));
  EXPECT_EQ(run.ExitCode, 0);
  // Only the status line is on stderr; all rows come as one JSON array on stdout.
  EXPECT_EQ(run.Err, QStringList{"Прибор найден"});
  ASSERT_EQ(run.Out.size(), 1);
  const auto row = [](const char* date, const char* action, const char* description) {
    return QJsonObject{{"date", date}, {"action", action}, {"description", description}};
  };
  EXPECT_EQ(Json(run.Out[0]),
            (QJsonArray{row("14:07:31 05.03.2019", "Изменение настроек", "Изменение адреса на 5"),
                        row("14:07:31 05.03.2019", "Изменение настроек", "Изменение выходного формата на литры"),
                        row("00:00:00 01.01.2014", "Стирание", "Стирание лога")}));
}

// The run reports the sensor found, then fails with exit 1. The same error text goes to stderr and
// into the JSON on stdout.
TEST_F(PemuctlTareLog, LogRead_noLog_exits1AfterTheStatus) {
  StartBus({Sensor(1)});
  const TRunResult run = Run(At(1, {"log", "read", "--json"}));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, (QStringList{"Прибор найден", "Лог отсутствует"}));
  EXPECT_EQ(run.Out, QStringList{R"({"error":"Лог отсутствует"})"});
}

// The erase keeps the log it reads just before it as CSV in the sensor's history folder, and erases only a log
// kept whole.
TEST_F(PemuctlTareLog, LogClear_keepsTheLogAsCsvFirstAndErasesOnlyALogKeptWhole) {
  const struct {
    const char* Name;
    std::size_t PageRecords;  // more than 6: a page the read refuses, midway through the log
    bool Erased;
  } cases[] = {
      {"a whole log", TSimEventLog::DefaultPageRecords, true},
      {"the read before fails", 7, false},
  };
  // A fixed serial number gives the history folder a known name.
  constexpr std::uint32_t SerialNumber = 4242;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSimSensorConfig config = Sensor(1);
    config.SerialNumber = SerialNumber;
    // StartBus runs once per case, so each case gets a fresh sensor holding the same 30 records.
    config.Log = TSimEventLog::SampleRecords(30, Mar5th2019);
    TSimSensor& sensor = StartBus({config});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each case gets its own data folder inside the temporary folder. The listing below therefore
    // sees only files that this case's clear wrote.
    environment.insert("XDG_DATA_HOME", File(c.Name));
    const QDir history(File(QString(c.Name) + "/PEMURida/history/" + QString::number(SerialNumber)));
    // This plain-text read runs while pages still have their default size, so it succeeds. Its
    // output is compared with the CSV later.
    const TRunResult before = Run(At(1, {"log", "read"}));
    ASSERT_EQ(before.ExitCode, 0);
    // Changing the page size only after that read means the read inside log clear is the one that
    // fails in the second case.
    sensor.UpdateLog([&](TSimEventLog& log) { log.PageRecords = c.PageRecords; });

    const TRunResult clear = RunPemuctl(At(1, {"log", "clear", "--json"}), folder_.path(), environment);
    std::vector<TSimLogRecord> left;
    sensor.UpdateLog([&](TSimEventLog& log) { left = log.Records; });
    const QStringList saved = history.entryList({"log-*.csv"}, QDir::Files);
    if (!c.Erased) {
      EXPECT_EQ(clear.ExitCode, 1);
      EXPECT_TRUE(clear.Err.contains("Лог не считан; лог не стёрт")) << clear.Err.join('\n').toStdString();
      // The failed read leaves every record in place and no CSV behind.
      EXPECT_EQ(left, config.Log);
      EXPECT_TRUE(saved.isEmpty());
      continue;
    }
    ASSERT_EQ(clear.ExitCode, 0) << clear.Err.join('\n').toStdString();
    ASSERT_EQ(saved.size(), 1);
    ASSERT_EQ(clear.Out.size(), 1);
    EXPECT_EQ(Json(clear.Out[0]), (QJsonObject{{"result", "Лог очищен"},
                                               {"saved", QDir::toNativeSeparators(history.filePath(saved[0]))}}));
    ASSERT_EQ(left.size(), 1u) << "the erasure records itself";
    QFile csv(history.filePath(saved[0]));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // After the three checked leading bytes the rest is UTF-8. Splitting on CRLF leaves the header
    // first and an empty string last, because the final line also ends in CRLF.
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeFirst(), "Дата;Действие;Описание");
    EXPECT_EQ(lines.takeLast(), "");
    // Rejoining and resplitting makes each element exactly one line. With tabs turned into
    // semicolons, the text read's rows must equal the CSV lines one for one.
    QStringList read = before.Out.join('\n').split('\n');
    read.replaceInStrings(QStringLiteral("\t"), QStringLiteral(";"));
    EXPECT_EQ(lines, read) << "every record of the erased log";
  }
}

// Each case must exit 2 with exactly one stderr line and an empty stdout. tare alone and an
// unknown subcommand both count as unknown commands, and log read rejects the file options that
// tare read accepts.
TEST_F(PemuctlTareLog, UsageErrors_exit2WithOneLine) {
  StartBus({Sensor(1)});
  const struct {
    QStringList arguments;
    const char* message;
  } cases[] = {
      {At(1, {"tare"}), "Неизвестная команда: tare"},
      {At(1, {"tare", "erase"}), "Неизвестная команда: tare erase"},
      {At(1, {"tare", "write"}), "Команде tare write нужен файл"},
      {At(1, {"log", "read", "--out", File("x.txt")}), "Команда log read не принимает --out"},
      {At(1, {"log", "read", "--pdf", File("x.pdf")}), "Команда log read не принимает --pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const TRunResult run = Run(c.arguments);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Err, QStringList{c.message});
    EXPECT_TRUE(run.Out.isEmpty());
  }
}
