// Sensor profiles: the configuration page's values to a profile file and back, with real files.

#include "TIniFile.h"
#include "TRidaPage.h"
#include "TSensorProfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void WriteFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

struct SensorProfile : ::testing::Test {
  QTemporaryDir work;
  QString folder = work.filePath("Profile");
  TRidaPage page;
};

TEST(SensorProfileName, keepsOnlyLettersDigitsAndDashes) {
  EXPECT_EQ(SensorProfileFileName("1234567"), "PEMU-1234567.ini");
  EXPECT_EQ(SensorProfileFileName("--------"), "PEMU---------.ini");
  EXPECT_EQ(SensorProfileFileName("../..\\ab/c:7"), "PEMU-abc7.ini");
}

TEST_F(SensorProfile, save_writesTheShownValuesByTheirConditionsAndKeepsOlderKeys) {
  ASSERT_TRUE(QDir().mkpath(folder));
  WriteFile(folder + "/PEMU-1234567.ini",
            "[Common]\nVersionFormat=0.9\n[Settings]\nIDSmart=OLD\nEmptyTank=77\nUnknown=kept\n[Extra]\nA=b\n");
  page.edIDSmart->setText("NEW");
  page.edIDSmart->setEnabled(false);
  page.edFullTank->setText("4095");
  page.edEmptyTank->clear();
  page.edTimeAveraging->setText("15");
  page.edNetAddr->setText("7");
  page.cbBaudRateRS->setCurrentIndex(1);
  page.cbAutoIssue->setEnabled(true);
  page.cbAutoIssue->setCurrentIndex(2);
  page.edIntervalAutoIssue->setEnabled(true);
  page.edIntervalAutoIssue->setText("30");
  page.cbProtocolVersion->setCurrentIndex(1);
  page.cbFormatOut->setCurrentIndex(-1);
  page.gbFreq->show();
  page.gbAnalogOut->hide();
  page.cbTypeSignal->setCurrentIndex(0);
  page.edFreqOutFull->setEnabled(true);
  page.edFreqOutFull->setText("1500");
  page.edFreqOutEmpty->setEnabled(false);
  page.edFreqOutEmpty->setText("500");
  page.edFullTankAnalog->setText("5.0");
  page.cbActivateBT->setEnabled(false);

  QString error;
  ASSERT_TRUE(SaveSensorProfile(page, folder, "1234567", "PEMU-1.55", &error)) << error.toStdString();
  TIniFile file;
  ASSERT_TRUE(file.Load(folder + "/PEMU-1234567.ini"));
  const struct {
    const char* Section;
    const char* Key;
    const char* Value;  // "" : absent
  } expected[] = {
      {"Common", "VersionFormat", "1.0.0"}, {"Common", "VersionFW", "PEMU-1.55"},
      {"Settings", "IDSmart", "OLD"},       {"Settings", "FullTank", "4095"},
      {"Settings", "EmptyTank", "77"},      {"Settings", "AveragingTime", "15"},
      {"Settings", "Address", "7"},         {"Settings", "BaudRate", "19200"},
      {"Settings", "AutoIssue", "2"},       {"Settings", "AutoIssueInterval", "30"},
      {"Settings", "Protocol", "1"},        {"Settings", "FormatOut", ""},
      {"Settings", "FreqTypeSignal", "0"},  {"Settings", "FullTankFreq", "1500"},
      {"Settings", "EmptyTankFreq", ""},    {"Settings", "FullTankAnalog", ""},
      {"Settings", "ActivateBT", ""},       {"Settings", "Unknown", "kept"},
      {"Extra", "A", "b"},
  };
  for (const auto& key : expected)
    EXPECT_EQ(file.Value(key.Section, key.Key), key.Value) << key.Section << "/" << key.Key;
}

TEST_F(SensorProfile, save_serialTextWithPathParts_staysInTheProfileFolder) {
  ASSERT_TRUE(SaveSensorProfile(page, folder, "../../x", "----------"));
  EXPECT_TRUE(QFile::exists(folder + "/PEMU-x.ini"));
  EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList());
}

TEST_F(SensorProfile, load_placesTextsUnfilteredAndFollowsTheListsItSelects) {
  WriteFile(work.filePath("profile.ini"),
            "[Settings]\nIDSmart=ID1\nFullTank=-1\nEmptyTank=\nAddress=7\nBaudRate=12345\nAutoIssue=0\n"
            "AutoIssueInterval=30\nProtocol=5\nFormatOut=2\nFreqTypeSignal=1\nFullTankFreq=1500\n"
            "FullTankAnalog=3.3\n");
  page.edIDSmart->setEnabled(false);
  page.edIDSmart->setText("keep");
  page.edEmptyTank->setText("100");
  page.cbBaudRateRS->setCurrentIndex(2);
  page.cbAutoIssue->setEnabled(true);
  page.cbAutoIssue->setCurrentIndex(1);
  page.edIntervalAutoIssue->setEnabled(true);
  page.edIntervalAutoIssue->setText("10");
  page.cbProtocolVersion->setCurrentIndex(0);
  page.gbFreq->show();
  page.gbAnalogOut->hide();
  page.cbTypeSignal->setCurrentIndex(0);
  page.cbTypeSignalSelect();
  page.edFreqOutFull->setText("900");
  page.edFullTankAnalog->setText("2.0");
  page.cbActivateBT->setEnabled(true);
  page.cbActivateBT->setChecked(true);

  ASSERT_TRUE(LoadSensorProfile(page, work.filePath("profile.ini")));
  EXPECT_EQ(page.edIDSmart->text(), "keep") << "a disabled field is not loaded";
  EXPECT_EQ(page.edFullTank->text(), "-1") << "the checks come with the write";
  EXPECT_EQ(page.edEmptyTank->text(), "100") << "an empty value is no value";
  EXPECT_EQ(page.edNetAddr->text(), "7");
  EXPECT_EQ(page.cbBaudRateRS->currentIndex(), 2) << "a speed outside the list is ignored";
  EXPECT_EQ(page.cbAutoIssue->currentIndex(), 0);
  EXPECT_FALSE(page.edIntervalAutoIssue->isEnabled());
  EXPECT_EQ(page.edIntervalAutoIssue->text(), "10") << "\"Отключено\" disabled the interval before it was read";
  EXPECT_EQ(page.cbProtocolVersion->currentIndex(), 0) << "an index outside the list is ignored";
  EXPECT_EQ(page.cbFormatOut->currentIndex(), 2);
  EXPECT_EQ(page.cbTypeSignal->currentIndex(), 1);
  EXPECT_EQ(page.edFreqOutFull->text(), "900") << "PWM disabled the frequencies before they were read";
  EXPECT_EQ(page.edFullTankAnalog->text(), "2.0") << "the analog group is hidden";
  EXPECT_FALSE(page.cbActivateBT->isChecked()) << "an absent ActivateBT unticks";
}

TEST_F(SensorProfile, saveThenLoad_givesTheSameValuesOnAnotherPage) {
  page.edFullTank->setText("4000");
  page.edNetAddr->setText("12");
  page.cbBaudRateRS->setCurrentIndex(4);
  page.cbFormatOut->setCurrentIndex(1);
  page.cbActivateBT->setEnabled(true);
  page.cbActivateBT->setChecked(true);
  ASSERT_TRUE(SaveSensorProfile(page, folder, "1234567", "PEMU-1.55"));
  TRidaPage other;
  other.cbActivateBT->setEnabled(true);
  ASSERT_TRUE(LoadSensorProfile(other, folder + "/PEMU-1234567.ini"));
  EXPECT_EQ(other.edFullTank->text(), "4000");
  EXPECT_EQ(other.edNetAddr->text(), "12");
  EXPECT_EQ(other.cbBaudRateRS->currentText(), "115200");
  EXPECT_EQ(other.cbFormatOut->currentIndex(), 1);
  EXPECT_TRUE(other.cbActivateBT->isChecked());
}

}  // namespace
