// Where "PEMURida.ini" lives: next to a portable program, in the user's folder for an installed one. Real folders;
// the user's configuration folder is redirected to a temporary one.

#include "AppSettings.h"
#include "TReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// XDG_CONFIG_HOME points into a temporary home for each test, and the previous value is restored
// afterwards, so user-folder lookups never touch the real configuration.
class SettingsLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programFolder_.isValid());
    ASSERT_TRUE(home_.isValid());
    savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome()));
  }
  void TearDown() override {
    // qgetenv gives a null array for an unset variable, which tells "unset" apart from "set to
    // empty".
    if (savedConfigHome_.isNull()) {
      qunsetenv("XDG_CONFIG_HOME");
    } else {
      qputenv("XDG_CONFIG_HOME", savedConfigHome_);
    }
  }

  QString ConfigHome() const { return home_.filePath(".config"); }
  QString UserFile() const { return QDir(ConfigHome()).filePath("PEMURida/PEMURida.ini"); }
  QStringList ProgramFolderEntries() const {
    return QDir(programFolder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QTemporaryDir programFolder_;
  QTemporaryDir home_;
  QByteArray savedConfigHome_;
};

// Asking for the path creates nothing, neither in the program folder nor in the configuration
// home.
TEST_F(SettingsLocation, PortableFolder_keepsTheFileNextToTheProgramAndLeavesNoTrace) {
  const QString path = ProgramSettingsPath(programFolder_.path());

  EXPECT_EQ(path, QDir(programFolder_.path()).filePath("PEMURida.ini"));
  EXPECT_TRUE(ProgramFolderEntries().isEmpty()) << ProgramFolderEntries().join(' ').toStdString();
  EXPECT_FALSE(QFileInfo::exists(ConfigHome()));
}

TEST_F(SettingsLocation, ReadOnlyFolder_savesAndReadsBackInTheUsersFolder) {
  const TReadOnlyFolder readOnly(programFolder_.path());
  // Skipped with the stated reason when readOnly.Holds() is false.
  if (!readOnly.Holds()) GTEST_SKIP() << ReadOnlyFolderUnavailable;

  const QString path = ProgramSettingsPath(programFolder_.path());
  // With the program folder read-only, the path moves to PEMURida/PEMURida.ini under the
  // configuration home.
  EXPECT_EQ(path, UserFile());
  EXPECT_EQ(UserSettingsFolder(), QDir(ConfigHome()).filePath("PEMURida"));

  QString error;
  ASSERT_TRUE(UpdateIniFile(
      path, [](TIniFile& file) { WriteLanguage(file, LanguageEnglish); }, &error))
      << error.toStdString();
  TIniFile reread;
  // The path is asked for again, showing that a later start resolves to the same file it saved to.
  ASSERT_TRUE(reread.Load(ProgramSettingsPath(programFolder_.path())));
  EXPECT_EQ(ReadAppSettings(reread, true).LanguageId, LanguageEnglish);
  // Saving there leaves the read-only program folder empty.
  EXPECT_TRUE(ProgramFolderEntries().isEmpty()) << ProgramFolderEntries().join(' ').toStdString();
}

}  // namespace
