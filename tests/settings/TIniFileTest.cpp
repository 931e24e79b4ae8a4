// The settings file as a file: what it keeps of other writers, the encodings it reads, and what a failed save
// leaves behind. Real files in a temporary folder.

#include "Cp1251.h"
#include "TIniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace {

// Each test works on PEMURida.ini in its own temporary folder, writing and reading raw bytes
// around TIniFile.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  void Write(const QByteArray& bytes) {
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray Read() const {
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // EXPECT rather than ASSERT so a helper that returns a value can report a failed load and still
  // return.
  TIniFile Loaded() const {
    TIniFile file;
    QString error;
    EXPECT_TRUE(file.Load(path_, &error)) << error.toStdString();
    return file;
  }

  QTemporaryDir folder_;
  // Initialised after folder_ because members are built in declaration order, so the folder exists
  // first.
  QString path_ = folder_.filePath("PEMURida.ini");
};

// A round trip writes no byte-order mark and keeps comments. Sections and keys keep their file
// order, and new ones go last.
TEST_F(IniFileTest, RoundTrip_keepsForeignKeysSectionsCommentsAndTheirOrder) {
  Write(
      "; written by hand\n"
      "[SERVERS]\n"
      "https://b.example=anna:false\n"
      "https://a.example=boris:false\n"
      "[COMMON]\n"
      "Zeta=1\n"
      "Language=russian\n"
      "Alpha=2\n"
      "[Custom]\n"
      "x=y\n");
  TIniFile file = Loaded();
  // Section and key names match in any case, so this replaces Language instead of adding a key.
  file.SetValue("common", "LANGUAGE", "English");  // names compare without regard to case
  file.SetValue("COMMON", "LastFile", "/home/anna/Прошивки/pemu 1.55.eraw");
  file.SetValue("TARE", "Points", "10");
  ASSERT_TRUE(file.SaveAtomic(path_));

  const QByteArray saved = Read();
  EXPECT_FALSE(saved.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(saved.contains("; written by hand"));
  EXPECT_TRUE(saved.contains("Language=English\n")) << "Windows style, no blanks around '='";
  // Sections in file order, new ones last.
  const qsizetype servers = saved.indexOf("[SERVERS]");
  const qsizetype common = saved.indexOf("[COMMON]");
  const qsizetype custom = saved.indexOf("[Custom]");
  const qsizetype tare = saved.indexOf("[TARE]");
  EXPECT_TRUE(servers >= 0 && servers < common && common < custom && custom < tare) << saved.toStdString();

  const TIniFile reread = Loaded();
  // The command window takes the first server of the file, not the first by name.
  EXPECT_EQ(reread.Keys("SERVERS"), QStringList({"https://b.example", "https://a.example"}));
  EXPECT_EQ(reread.Keys("COMMON"), QStringList({"Zeta", "Language", "Alpha", "LastFile"}));
  EXPECT_EQ(reread.Value("COMMON", "LastFile"), "/home/anna/Прошивки/pemu 1.55.eraw");
  EXPECT_EQ(reread.Value("Custom", "x"), "y");
  // A missing key returns the given default.
  EXPECT_EQ(reread.Value("Custom", "missing", "default"), "default");
}

TEST_F(IniFileTest, LineBreakInAValueCannotAddAKey) {
  TIniFile file;
  // A value containing CR, LF and a section header must not become extra lines when read back.
  file.SetValue("COMMON", "LastFile", "a.eraw\r\n[COMMON]\nDefaultSensorPassword=guessed1");
  ASSERT_TRUE(file.SaveAtomic(path_));
  const TIniFile reread = Loaded();
  EXPECT_EQ(reread.Keys("COMMON"), QStringList{"LastFile"});
  EXPECT_EQ(reread.Value("COMMON", "DefaultSensorPassword", "none"), "none");
}

TEST_F(IniFileTest, OlderInstallationsFileInWindows1251IsRead) {
  // An older Windows-1251 file decodes to the same Cyrillic text, and a UTF-8 file with a
  // byte-order mark is read as UTF-8.
  const std::string text = ToCp1251("[COMMON]\nLastFile=C:\\Прошивки\\ПЕМУ.eraw\n");
  Write(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  EXPECT_EQ(Loaded().Value("COMMON", "LastFile"), "C:\\Прошивки\\ПЕМУ.eraw");

  Write("\xEF\xBB\xBF[COMMON]\nLastFile=Прошивка.eraw\n");
  EXPECT_EQ(Loaded().Value("COMMON", "LastFile"), "Прошивка.eraw") << "UTF-8 with a byte-order mark";
}

TEST_F(IniFileTest, MissingFileIsEmpty_unreadableOneIsAnError) {
  TIniFile file;
  file.SetValue("COMMON", "Language", "English");
  QString error;
  // A missing file loads as empty and succeeds, clearing what the object held.
  EXPECT_TRUE(file.Load(folder_.filePath("none.ini"), &error));
  EXPECT_TRUE(file.Keys("COMMON").isEmpty()) << "loading replaces what was there";

  ASSERT_TRUE(QDir(folder_.path()).mkdir("folder.ini"));
  // A folder in the file's place fails, and the error names the path.
  EXPECT_FALSE(file.Load(folder_.filePath("folder.ini"), &error));
  EXPECT_TRUE(error.contains("folder.ini")) << error.toStdString();
}

// Each UpdateIniFile loads the current file, applies its change and saves, so three separate
// writers all survive.
TEST_F(IniFileTest, UpdateKeepsWhatAnotherWriterStoredMeanwhile) {
  // The window read the file at start; the taring dialog and the language menu write before the window closes.
  Write("[COMMON]\nLanguage=russian\n");
  ASSERT_TRUE(UpdateIniFile(path_, [](TIniFile& file) { file.SetValue("TARE", "PulseInLitr", "150.5"); }));
  ASSERT_TRUE(UpdateIniFile(path_, [](TIniFile& file) { file.SetValue("COMMON", "Language", "English"); }));
  ASSERT_TRUE(UpdateIniFile(path_, [](TIniFile& file) { file.SetValue("COMMON", "LastFile", "a.eraw"); }));
  const TIniFile file = Loaded();
  EXPECT_EQ(file.Value("TARE", "PulseInLitr"), "150.5");
  EXPECT_EQ(file.Value("COMMON", "Language"), "English");
  EXPECT_EQ(file.Value("COMMON", "LastFile"), "a.eraw");

  QString error;
  ASSERT_TRUE(QDir(folder_.path()).mkdir("folder.ini"));
  bool changed = false;
  // When the file cannot be read, the change is never run, so nothing is written from scratch.
  EXPECT_FALSE(UpdateIniFile(
      folder_.filePath("folder.ini"), [&](TIniFile&) { changed = true; }, &error));
  EXPECT_FALSE(changed) << "a file that cannot be read is not overwritten from scratch";
}

TEST_F(IniFileTest, FailedSaveLeavesTheOldFile) {
  Write("[COMMON]\nLanguage=russian\n");
  const QByteArray before = Read();
  ASSERT_TRUE(QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::ExeOwner));
  // Root can still write into a read-only folder, so permissions are restored and the test is
  // skipped in that case.
  const bool folderStillWritable = ::access(QFile::encodeName(folder_.path()).constData(), W_OK) == 0;
  if (folderStillWritable) {
    QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    GTEST_SKIP() << "this user writes into read-only folders (root)";
  }
  TIniFile file = Loaded();
  file.SetValue("COMMON", "Language", "English");
  QString error;
  EXPECT_FALSE(file.SaveAtomic(path_, &error));
  EXPECT_FALSE(error.isEmpty());
  // Write permission comes back before the check so the temporary folder can be removed.
  QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(Read(), before);
}

TEST_F(IniFileTest, SavedFileIsReadableByItsOwnerOnly_alsoWhenTheOldOneWasWider) {
  // The settings hold passwords (the default sensor password, server entries).
  const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
  TIniFile file;
  file.SetValue("COMMON", "DefaultSensorPassword", "secret01");
  ASSERT_TRUE(file.SaveAtomic(path_));
  // The user bits are masked out because Qt sets them to match whichever class applies to the
  // current user. Only the owner, group and other bits are compared.
  EXPECT_EQ(QFile::permissions(path_) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
  // The file is widened to group and other read; an update must narrow it back to owner-only.
  ASSERT_TRUE(QFile::setPermissions(path_, ownerOnly | QFile::ReadGroup | QFile::ReadOther));
  ASSERT_TRUE(UpdateIniFile(path_, [](TIniFile& ini) { ini.SetValue("COMMON", "Language", "English"); }));
  EXPECT_EQ(QFile::permissions(path_) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
}

TEST_F(IniFileTest, SettingsFileThatIsALink_isWrittenThroughAndStaysALink) {
  // Settings kept with the user's other configuration files and linked into place.
  ASSERT_TRUE(QDir(folder_.path()).mkdir("dotfiles"));
  const QString target = folder_.filePath("dotfiles/PEMURida.ini");
  QFile(target).open(QIODevice::WriteOnly);
  // The link target is relative to the link's folder. After the update the path must still be a
  // link and the target must hold the change.
  ASSERT_TRUE(QFile::link("dotfiles/PEMURida.ini", path_));
  ASSERT_TRUE(UpdateIniFile(path_, [](TIniFile& ini) { ini.SetValue("COMMON", "Language", "English"); }));
  EXPECT_TRUE(QFileInfo(path_).isSymLink());
  TIniFile file;
  ASSERT_TRUE(file.Load(target));
  EXPECT_EQ(file.Value("COMMON", "Language"), "English");
}

TEST_F(IniFileTest, SaveFailingMidwayLeavesTheOldFile) {
  // A file size limit makes the write fail part of the way through, for root as well.
  Write("[COMMON]\nLanguage=russian\n");
  const QByteArray before = Read();
  TIniFile file = Loaded();
  // 64 K characters outruns the 4096-byte limit below, so the write fails partway.
  file.SetValue("COMMON", "LastFile", QString(64 * 1024, u'x'));

  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  // SIGXFSZ is ignored so exceeding the limit returns a write error instead of ending the test
  // process. std::signal hands back the earlier handler.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = previous;
  limited.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  QString error;
  const bool saved = file.SaveAtomic(path_, &error);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(saved);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(Read(), before);
  // The folder holds only the original file afterwards, and its bytes are unchanged.
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{"PEMURida.ini"}) << "no temporary left";
}

}  // namespace
