// A sensor profile file read as the named settings fields it stands for, against files written in a temporary
// folder; the expected values are worked out by hand from the file's texts.

#include "ParamTable.h"
#include "SensorProfileFields.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

struct TProfileCase {
  const char* Name;
  QByteArray Settings;  // the [Settings] section's lines
  QJsonObject Expected;
};

// Pretty-printed JSON of the read object, shown when it differs from the expected one.
QString Text(const QJsonObject& object) { return QString::fromUtf8(QJsonDocument(object).toJson()); }

}  // namespace

// Profile key names map to field names, for example IDSmart to BtIdent and AveragingTime to
// AverageTime. Analog volts become millivolts, accepting either separator: 3.3 gives 3300 and
// "0,25" gives 250. Text that is not a value of its kind drops the field, but " 20 " reads as 20.
// ActivateBT=7 is stored as 1. FreqTypeSignal=3 is kept while AutoIssue=3 is dropped.
TEST(SensorProfileFields, ReadProfileSettings_table) {
  const TProfileCase cases[] = {
      {"every key the page writes",
       "IDSmart=Tank-7\nFullTank=4095\nEmptyTank=10\nAveragingTime=15\nAddress=3\nBaudRate=19200\nAutoIssue=2\n"
       "AutoIssueInterval=30\nProtocol=1\nFormatOut=2\nFreqTypeSignal=1\nFullTankFreq=1500\nEmptyTankFreq=500\n"
       "FullTankAnalog=3.3\nEmptyTankAnalog=0,25\nActivateBT=1\n",
       QJsonObject{{"BtIdent", "Tank-7"},
                   {"FullTank", 4095},
                   {"EmptyTank", 10},
                   {"AverageTime", 15},
                   {"Address", 3},
                   {"BaudRate", 19200},
                   {"AutoIssueMode", 2},
                   {"AutoIssueInterval", 30},
                   {"Protocol", 1},
                   {"OutputFormat", 2},
                   {"FreqMode", 1},
                   {"FreqFull", 1500},
                   {"FreqEmpty", 500},
                   {"AnalogFull", 3300},
                   {"AnalogEmpty", 250},
                   {"Bluetooth", 1}}},
      {"texts no value of their kind are left out, blanks around numbers are not",
       "FullTank=abc\nEmptyTank=-5\nAveragingTime= 20 \nBaudRate=14400\nProtocol=2\nFormatOut=-1\n"
       "FullTankAnalog=4.5V\nEmptyTankAnalog=1.2.3\nIDSmart=\nActivateBT=7\n",
       QJsonObject{{"AverageTime", 20}, {"Bluetooth", 1}}},
      {"bluetooth off, the last list item and one past it", "ActivateBT=0\nFreqTypeSignal=3\nAutoIssue=3\n",
       QJsonObject{{"Bluetooth", 0}, {"FreqMode", 3}}},
      {"no settings at all", "", QJsonObject{}},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const TProfileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case rewrites the same path, truncating what the case before left.
    const QString path = folder.filePath("PEMU-1234567.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Common]\nVersionFormat=1.0.0\nVersionFW=PEMU-1.55\n[Settings]\n" + c.Settings);
    file.close();
    // The stale entry is gone in every expected object, so reading replaces the object instead of
    // merging into it.
    QJsonObject settings{{"stale", 1}};
    QString error;
    ASSERT_TRUE(ReadProfileSettings(path, settings, &error)) << error.toStdString();
    EXPECT_EQ(settings, c.Expected) << Text(settings).toStdString();
  }
}

// A missing file fails and fills in a reason.
TEST(SensorProfileFields, ReadProfileSettings_missingFile_failsWithTheReason) {
  QTemporaryDir folder;
  QJsonObject settings;
  QString error;
  EXPECT_FALSE(ReadProfileSettings(folder.filePath("none.ini"), settings, &error));
  EXPECT_FALSE(error.isEmpty());
}

// A key standing for a field that no write takes could never be compared with the sensor or put back.
TEST(SensorProfileFields, EveryKeyStandsForAWritableSettingsField) {
  // Each profile key must name a field that exists and has a write kind. ProfileKeyOf must return
  // this very entry (compared by address), so a field leads back to its own key.
  for (const TProfileKey& key : ProfileKeys()) {
    SCOPED_TRACE(key.Key);
    const TNamedField* field = FindNamedField(key.Field);
    ASSERT_NE(field, nullptr);
    EXPECT_NE(field->Write.Kind, TFieldWriteKind::None);
    // Comparing addresses also catches two keys that name the same field.
    EXPECT_EQ(&ProfileKeyOf(key.Field), &key);
  }
}
