// Sensor profiles: the configuration page's values to a profile file and back, with real files.

#include "NamedControls.h"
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

// ASSERT in a void helper returns only from the helper, so the calling test goes on after a failed
// open. Truncate leaves the file holding just the given text.
void WriteFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

// work is declared before folder, so it is built first and folder's initializer can use it. Each
// test gets a fresh temporary directory that is removed afterwards. Saving creates the Profile
// folder when it is missing.
struct SensorProfile : ::testing::Test {
  QTemporaryDir work;
  QString folder = work.filePath("Profile");
  TRidaPage page;
};

TEST(SensorProfileName, keepsOnlyLettersDigitsAndDashes) {
  // The name is "PEMU-" plus the serial with everything but letters, digits and dashes removed.
  // "../..\\ab/c:7" gives "abc7", and a run of dashes is kept whole.
  EXPECT_EQ(SensorProfileFileName("1234567"), "PEMU-1234567.ini");
  EXPECT_EQ(SensorProfileFileName("--------"), "PEMU---------.ini");
  EXPECT_EQ(SensorProfileFileName("../..\\ab/c:7"), "PEMU-abc7.ini");
}

TEST_F(SensorProfile, save_writesTheShownValuesByTheirConditionsAndKeepsOlderKeys) {
  // The save overwrites an existing profile, so this one is seeded with older keys.
  ASSERT_TRUE(QDir().mkpath(folder));
  WriteFile(folder + "/PEMU-1234567.ini",
            "[Common]\nVersionFormat=0.9\n[Settings]\nIDSmart=OLD\nEmptyTank=77\nUnknown=kept\n[Extra]\nA=b\n");
  Controls(page).edIDSmart->setText("NEW");
  // A disabled box is not written, so the old IDSmart survives.
  Controls(page).edIDSmart->setEnabled(false);
  Controls(page).edFullTank->setText("4095");
  // An empty box writes nothing, so the old EmptyTank of 77 stays.
  Controls(page).edEmptyTank->clear();
  Controls(page).edTimeAveraging->setText("15");
  Controls(page).edNetAddr->setText("7");
  // The speed is stored as the list's text, so index 1 comes out as "19200".
  Controls(page).cbBaudRateRS->setCurrentIndex(1);
  Controls(page).cbAutoIssue->setEnabled(true);
  Controls(page).cbAutoIssue->setCurrentIndex(2);
  Controls(page).edIntervalAutoIssue->setEnabled(true);
  Controls(page).edIntervalAutoIssue->setText("30");
  Controls(page).cbProtocolVersion->setCurrentIndex(1);
  // A list with no selection writes no key at all.
  Controls(page).cbFormatOut->setCurrentIndex(-1);
  Controls(page).gbFreq->show();
  // The output group in view decides which output keys are written: frequency ones here, and
  // nothing for the hidden analog box.
  Controls(page).gbAnalogOut->hide();
  Controls(page).cbTypeSignal->setCurrentIndex(0);
  Controls(page).edFreqOutFull->setEnabled(true);
  Controls(page).edFreqOutFull->setText("1500");
  // Within the shown group only enabled boxes are written, so EmptyTankFreq is absent.
  Controls(page).edFreqOutEmpty->setEnabled(false);
  Controls(page).edFreqOutEmpty->setText("500");
  Controls(page).edFullTankAnalog->setText("5.0");
  Controls(page).cbActivateBT->setEnabled(false);

  QString error;
  ASSERT_TRUE(SaveSensorProfile(page, folder, "1234567", "PEMU-1.55", &error)) << error.toStdString();
  TIniFile file;
  ASSERT_TRUE(file.Load(folder + "/PEMU-1234567.ini"));
  const struct {
    const char* Section;
    const char* Key;
    const char* Value;  // "" : absent
  } expected[] = {
      {"Common", "VersionFormat", "1.0.0"},
      {"Common", "VersionFW", "PEMU-1.55"},
      {"Settings", "IDSmart", "OLD"},
      {"Settings", "FullTank", "4095"},
      {"Settings", "EmptyTank", "77"},
      {"Settings", "AveragingTime", "15"},
      {"Settings", "Address", "7"},
      {"Settings", "BaudRate", "19200"},
      {"Settings", "AutoIssue", "2"},
      {"Settings", "AutoIssueInterval", "30"},
      {"Settings", "Protocol", "1"},
      {"Settings", "FormatOut", ""},
      {"Settings", "FreqTypeSignal", "0"},
      {"Settings", "FullTankFreq", "1500"},
      {"Settings", "EmptyTankFreq", ""},
      {"Settings", "FullTankAnalog", ""},
      {"Settings", "ActivateBT", ""},
      {"Settings", "Unknown", "kept"},
      {"Extra", "A", "b"},
  };
  // Value gives an empty text for an absent key, which the table uses as "absent".
  for (const auto& key : expected)
    EXPECT_EQ(file.Value(key.Section, key.Key), key.Value) << key.Section << "/" << key.Key;
}

TEST_F(SensorProfile, save_serialTextWithPathParts_staysInTheProfileFolder) {
  // The serial's path parts are stripped, so the file lands in the profile folder.
  ASSERT_TRUE(SaveSensorProfile(page, folder, "../../x", "----------"));
  EXPECT_TRUE(QFile::exists(folder + "/PEMU-x.ini"));
  // Only regular files directly in the temporary directory are listed; the Profile folder is not
  // one, so nothing escaped upward.
  EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList());
}

// Values are applied in order. Choosing from a list runs its handler, and the look it sets decides
// which later keys are read. Texts go into the boxes unfiltered.
TEST_F(SensorProfile, load_placesTextsUnfilteredAndFollowsTheListsItSelects) {
  WriteFile(work.filePath("profile.ini"),
            "[Settings]\nIDSmart=ID1\nFullTank=-1\nEmptyTank=\nAddress=7\nBaudRate=12345\nAutoIssue=0\n"
            "AutoIssueInterval=30\nProtocol=5\nFormatOut=2\nFreqTypeSignal=1\nFullTankFreq=1500\n"
            "FullTankAnalog=3.3\n");
  Controls(page).edIDSmart->setEnabled(false);
  Controls(page).edIDSmart->setText("keep");
  Controls(page).edEmptyTank->setText("100");
  Controls(page).cbBaudRateRS->setCurrentIndex(2);
  Controls(page).cbAutoIssue->setEnabled(true);
  Controls(page).cbAutoIssue->setCurrentIndex(1);
  Controls(page).edIntervalAutoIssue->setEnabled(true);
  Controls(page).edIntervalAutoIssue->setText("10");
  Controls(page).cbProtocolVersion->setCurrentIndex(0);
  Controls(page).gbFreq->show();
  Controls(page).gbAnalogOut->hide();
  Controls(page).cbTypeSignal->setCurrentIndex(0);
  // Runs the handler so the frequency boxes start enabled, as for type 0.
  page.cbTypeSignalSelect();
  Controls(page).edFreqOutFull->setText("900");
  Controls(page).edFullTankAnalog->setText("2.0");
  // Enabled and ticked, so the untick from the absent key can be seen.
  Controls(page).cbActivateBT->setEnabled(true);
  Controls(page).cbActivateBT->setChecked(true);

  ASSERT_TRUE(LoadSensorProfile(page, work.filePath("profile.ini")));
  EXPECT_EQ(Controls(page).edIDSmart->text(), "keep") << "a disabled field is not loaded";
  EXPECT_EQ(Controls(page).edFullTank->text(), "-1") << "the checks come with the write";
  EXPECT_EQ(Controls(page).edEmptyTank->text(), "100") << "an empty value is no value";
  EXPECT_EQ(Controls(page).edNetAddr->text(), "7");
  EXPECT_EQ(Controls(page).cbBaudRateRS->currentIndex(), 2) << "a speed outside the list is ignored";
  EXPECT_EQ(Controls(page).cbAutoIssue->currentIndex(), 0);
  EXPECT_FALSE(Controls(page).edIntervalAutoIssue->isEnabled());
  EXPECT_EQ(Controls(page).edIntervalAutoIssue->text(), "10")
      << "\"Отключено\" disabled the interval before it was read";
  EXPECT_EQ(Controls(page).cbProtocolVersion->currentIndex(), 0) << "an index outside the list is ignored";
  EXPECT_EQ(Controls(page).cbFormatOut->currentIndex(), 2);
  EXPECT_EQ(Controls(page).cbTypeSignal->currentIndex(), 1);
  EXPECT_EQ(Controls(page).edFreqOutFull->text(), "900") << "PWM disabled the frequencies before they were read";
  EXPECT_EQ(Controls(page).edFullTankAnalog->text(), "2.0") << "the analog group is hidden";
  EXPECT_FALSE(Controls(page).cbActivateBT->isChecked()) << "an absent ActivateBT unticks";
}

TEST_F(SensorProfile, saveThenLoad_givesTheSameValuesOnAnotherPage) {
  Controls(page).edFullTank->setText("4000");
  Controls(page).edNetAddr->setText("12");
  Controls(page).cbBaudRateRS->setCurrentIndex(4);
  Controls(page).cbFormatOut->setCurrentIndex(1);
  Controls(page).cbActivateBT->setEnabled(true);
  Controls(page).cbActivateBT->setChecked(true);
  ASSERT_TRUE(SaveSensorProfile(page, folder, "1234567", "PEMU-1.55"));
  TRidaPage other;
  // Disabled boxes are neither saved nor loaded, so the receiving box must be enabled too.
  Controls(other).cbActivateBT->setEnabled(true);
  ASSERT_TRUE(LoadSensorProfile(other, folder + "/PEMU-1234567.ini"));
  EXPECT_EQ(Controls(other).edFullTank->text(), "4000");
  EXPECT_EQ(Controls(other).edNetAddr->text(), "12");
  // Index 4 was saved as its text and is found by that text on load.
  EXPECT_EQ(Controls(other).cbBaudRateRS->currentText(), "115200");
  EXPECT_EQ(Controls(other).cbFormatOut->currentIndex(), 1);
  EXPECT_TRUE(Controls(other).cbActivateBT->isChecked());
}

}  // namespace
