// The tare certificate written as PDF and read back with poppler's tools, as the fleet owner's reader sees it.

#include "PdfInspection.h"
#include "TTareCertificate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Point i gets i × 12.25 litres and raw 1000 + 37i + i mod 3: point 1 is 12.25 and 1038, and point
// 2 is 24.5 and 1076.
TTareCertificate Certificate(int points) {
  TTareCertificate certificate;
  certificate.SerialNumber = QStringLiteral("1234567");
  certificate.Firmware = QStringLiteral("PEMU-1.55");
  certificate.Address = QStringLiteral("7");
  certificate.Made = QDateTime(QDate(2026, 12, 14), QTime(9, 5));
  // Volumes with a fraction and raw values that rise unevenly, so a row swapped or shifted shows.
  for (int i = 0; i < points; ++i)
    certificate.Points.push_back({static_cast<float>(i) * 12.25f, 1000 + i * 37 + (i % 3)});
  return certificate;
}

// One line per row, so a failure shows which row went missing or out of order.
std::string ExpectedRows(const TTareCertificate& certificate) {
  // Rows are numbered from 1 and written as number|litres|raw, with litres printed to seven
  // significant digits, in the form compared against Rows.
  QStringList rows;
  for (std::size_t i = 0; i < certificate.Points.size(); ++i)
    rows.append(QStringLiteral("%1|%2|%3")
                    .arg(i + 1)
                    .arg(QString::number(certificate.Points[i].Litres, 'g', 7))
                    .arg(certificate.Points[i].Raw));
  return rows.join(u'\n').toStdString();
}

std::string Rows(const QString& text) { return PdfTableRows(text).join(u'\n').toStdString(); }

class TareCertificateTest : public ::testing::Test {
 protected:
  // Every test needs the temporary folder, so a failure to create it stops the test.
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
  QString File(const QString& name) const { return QDir(folder_.path()).filePath(name); }

  QTemporaryDir folder_;
};

TEST_F(TareCertificateTest, Save_readerFindsEveryRowInOrderOnTheExpectedPages) {
  struct TCase {
    int Points;
    int Pages;
  };
  // The largest table a sensor keeps (100 points) fits two A4 pages.
  for (const TCase& c : {TCase{2, 1}, TCase{30, 1}, TCase{100, 2}}) {
    SCOPED_TRACE(c.Points);
    const TTareCertificate certificate = Certificate(c.Points);
    const QString path = File(QStringLiteral("tank-%1.pdf").arg(c.Points));
    QString error;
    ASSERT_TRUE(certificate.SavePdf(path, error)) << error.toStdString();

    const QString text = PdfLayoutText(path);
    ASSERT_FALSE(text.isEmpty());
    // Pages are split on form-feed characters; any empty piece, such as one after the last page,
    // is dropped.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    EXPECT_EQ(pages.size(), c.Pages);
    // Each row once, whole, and the pages continue each other.
    std::string rows;
    // The rows of all pages joined together must equal the whole table, so a row lost or repeated
    // at a page break fails.
    for (const QString& page : pages) rows += (rows.empty() ? "" : "\n") + Rows(page);
    EXPECT_EQ(rows, ExpectedRows(certificate));
    // Every page carries its own numbered footer with the total page count.
    for (int page = 0; page < pages.size(); ++page)
      EXPECT_TRUE(
          pages[page].contains(QStringLiteral("Датчик 1234567, страница %1 из %2").arg(page + 1).arg(c.Pages)));

    // The header fields are checked on the first page only.
    const QString head = pages.value(0);
    EXPECT_TRUE(head.contains(QStringLiteral("Протокол тарировки"))) << "Cyrillic survives";
    for (const char* expected : {"Серийный номер:", "1234567", "PEMU-1.55", "14.12.2026 09:05",
                                 "Установщик:", "Транспортное средство:", "Подпись:"})
      EXPECT_TRUE(head.contains(QString::fromUtf8(expected))) << expected;
    // Label and value stand apart on the line.
    const QString headLine = head.simplified();
    EXPECT_TRUE(headLine.contains(QStringLiteral("Количество точек: %1").arg(c.Points)));
    // The tank volume is the last point's litres: with 100 points, 99 × 12.25 = 1212.75.
    const QString tank = QString::number(certificate.Points.back().Litres, 'g', 7);
    EXPECT_TRUE(headLine.contains(QStringLiteral("Объём бака, л: ") + tank)) << tank.toStdString();
    // Every font the PDF uses must be embedded in it.
    EXPECT_EQ(UnembeddedPdfFonts(path), QStringList());
  }
}

TEST_F(TareCertificateTest, SaveOverAnOlderCertificate_replacesItWhole) {
  const QString path = File(QStringLiteral("tank.pdf"));
  QString error;
  ASSERT_TRUE(Certificate(100).SavePdf(path, error));
  // Saving a 3-point certificate over a 100-point one must leave only the three rows, and no extra
  // file in the folder.
  ASSERT_TRUE(Certificate(3).SavePdf(path, error));
  EXPECT_EQ(Rows(PdfLayoutText(path)), ExpectedRows(Certificate(3)));
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{"tank.pdf"});
}

TEST_F(TareCertificateTest, FolderRefusingTheFile_isReportedAndLeavesNothingBehind) {
  // Root writes into a read-only folder regardless; a "folder" that is a plain file refuses everybody.
  const QString readOnly = File(QStringLiteral("read-only"));
  ASSERT_TRUE(QDir().mkdir(readOnly));
  ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  QFile probe(QDir(readOnly).filePath(QStringLiteral("probe")));
  // A successful probe shows that permissions are not enforced for this user; the probe file is
  // then removed.
  const bool rootWritesAnyway = probe.open(QIODevice::WriteOnly);
  if (rootWritesAnyway) probe.remove();
  const QString plainFile = File(QStringLiteral("not-a-folder"));
  QFile notAFolder(plainFile);
  ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
  notAFolder.close();
  // Whichever folder really refuses the file is used, alongside a folder that does not exist.
  const QString refusing = rootWritesAnyway ? plainFile : readOnly;

  for (const QString& folder : {refusing, File(QStringLiteral("missing"))}) {
    SCOPED_TRACE(folder.toStdString());
    const QString path = QDir(folder).filePath(QStringLiteral("tank.pdf"));
    QString error;
    EXPECT_FALSE(Certificate(5).SavePdf(path, error));
    EXPECT_TRUE(error.contains(QStringLiteral("tank.pdf"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
  }
  // The refused save leaves no hidden or temporary file in the read-only folder, and the missing
  // folder is not created.
  EXPECT_EQ(QDir(readOnly).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
  EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("missing"))));
  // Write permission is restored so the temporary folder can be deleted afterwards.
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(TareCertificateTest, JsonTwin_carriesTheTableAndItsDigest_readsBack_refusesAnEditedTable) {
  const TTareCertificate certificate = Certificate(3);
  // The canonical text anyone can rebuild from the twin: litres with seven significant digits, a tab, the raw
  // value, a line end.
  const QByteArray canonical = "0\t1000\n12.25\t1038\n24.5\t1076\n";
  const QString digest = QString::fromLatin1(QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex());
  EXPECT_EQ(certificate.TableDigest(), digest);

  const QString pdf = File(QStringLiteral("tank.pdf"));
  QString error;
  ASSERT_TRUE(certificate.SavePdf(pdf, error));
  ASSERT_TRUE(certificate.SaveJsonTwin(pdf, error)) << error.toStdString();
  EXPECT_TRUE(PdfLayoutText(pdf).contains(QStringLiteral("SHA-256 таблицы: ") + digest));
  const QString twinPath = File(QStringLiteral("tank.json"));
  // The twin sits beside the PDF, with .json in place of .pdf.
  EXPECT_EQ(TTareCertificate::TwinPath(pdf), twinPath);
  QFile twinFile(twinPath);
  ASSERT_TRUE(twinFile.open(QIODevice::ReadOnly));
  // No permission bit beyond owner read and write may be set.
  EXPECT_EQ(twinFile.permissions() &
                ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
            0);
  const QByteArray json = twinFile.readAll();
  const QJsonObject twin = QJsonDocument::fromJson(json).object();
  EXPECT_EQ(twin["sha256"].toString(), digest);
  // The twin's time is the certificate's made time in UTC, in ISO format.
  EXPECT_EQ(twin["time"].toString(), certificate.Made.toUTC().toString(Qt::ISODate));

  const std::optional<TTareCertificate> back = TTareCertificate::FromTwinJson(json, error);
  ASSERT_TRUE(back) << error.toStdString();
  EXPECT_EQ(back->SerialNumber, "1234567");
  EXPECT_EQ(back->TableDigest(), digest);

  struct TCase {
    const char* name;
    QByteArray json;
    const char* error;
  };
  // Changing one raw value in the JSON text keeps the file valid JSON but breaks the digest.
  QByteArray edited = json;
  edited.replace("1038", "1039");
  // Every case except the edited table gives the same generic refusal.
  const TCase refused[] = {
      {"table edited", edited, "Таблица в файле не совпадает с её SHA-256: файл изменён"},
      {"not JSON", "tank", "Файл не является протоколом тарировки"},
      {"no table", R"({"sha256": "00"})", "Файл не является протоколом тарировки"},
      {"row without raw", R"({"table": [{"litres": 1}], "sha256": "00"})", "Файл не является протоколом тарировки"},
  };
  for (const TCase& row : refused) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(TTareCertificate::FromTwinJson(row.json, error));
    EXPECT_EQ(error.toStdString(), row.error);
  }
}

}  // namespace
