// The program's settings keys: what start-up takes from each stored text, what closing the window and the small
// writers store, in the C locale and under a comma-decimal one.

#include "AppSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <locale>
#include <string>

namespace {

// The in-memory file holds just this one key, so every other setting the reader takes falls back
// to its default.
TIniFile IniWith(const QString& section, const QString& key, const QString& value) {
  TIniFile file;
  file.SetValue(section, key, value);
  return file;
}

// "russian" and "english" are matched in any case. Any other text follows the system language, as
// no key does: "deutsch" gives Russian on a Russian system and English otherwise.
TEST(AppSettings, LanguageByStoredTextAndSystemLanguage) {
  struct TCase {
    const char* Stored;  // nullptr: no key
    bool SystemRussian;
    int Expected;
  };
  const TCase cases[] = {
      {"russian", false, LanguageRussian}, {"Russian", false, LanguageRussian}, {"RUSSIAN", false, LanguageRussian},
      {"English", true, LanguageEnglish},  {"english", true, LanguageEnglish},  {"deutsch", true, LanguageRussian},
      {"deutsch", false, LanguageEnglish}, {"", false, LanguageEnglish},        {nullptr, true, LanguageRussian},
      {nullptr, false, LanguageEnglish},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Stored ? c.Stored : "(none)") + (c.SystemRussian ? ", Russian system" : ""));
    // A nullptr case leaves the key absent rather than empty; the "" row covers the empty text.
    const TIniFile file = c.Stored ? IniWith("COMMON", "Language", c.Stored) : TIniFile();
    EXPECT_EQ(ReadAppSettings(file, c.SystemRussian).LanguageId, c.Expected);
  }
}

// WriteLanguage returns whether the stored language changed. "RUSSIAN" rewritten as Russian
// returns false but is stored in its lowercase form. A file with no key counts as Russian, so
// writing Russian there returns false too.
TEST(AppSettings, LanguageMenuTellsWhetherARestartIsNeeded) {
  TIniFile file = IniWith("COMMON", "Language", "RUSSIAN");
  EXPECT_FALSE(WriteLanguage(file, LanguageRussian));
  EXPECT_EQ(file.Value("COMMON", "Language"), "russian");
  EXPECT_TRUE(WriteLanguage(file, LanguageEnglish));
  EXPECT_EQ(file.Value("COMMON", "Language"), "English");
  TIniFile fresh;
  EXPECT_FALSE(WriteLanguage(fresh, LanguageRussian)) << "an unset language counts as Russian";
}

// The text must be four or five integers joined by bare commas: a blank before a comma, a word or
// only three numbers refuses it all. On a 1920×1080 desktop each coordinate is judged on its own.
// Left -8 and 1820 are dropped while 0 and 100 are kept. Top 979 is kept while 980 is dropped.
TEST(AppSettings, WindowPositionAppliedOnlyOnTheDesktop) {
  const QSize desktop(1920, 1080);
  struct TCase {
    const char* Stored;
    bool Read;
    // nullopt means that coordinate is not applied.
    std::optional<int> Left;
    std::optional<int> Top;
  };
  const TCase cases[] = {
      {"100,200,510,503", true, 100, 200},
      {"100,200,510,503,1", true, 100, 200},  // the reader takes a fifth number
      {"-8,20,510,503", true, std::nullopt, 20},
      {"1820,979,510,503", true, std::nullopt, 979},
      {"0,980,510,503", true, 0, std::nullopt},
      {"100,200,510", false, {}, {}},
      {"100,200 ,510,503", false, {}, {}},
      {"left,top,510,503", false, {}, {}},
      {"", false, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    const TAppSettings settings = ReadAppSettings(IniWith("COMMON", "MainForm", c.Stored), true);
    // ASSERT stops this case before the dereference if reading disagrees; refused texts have
    // nothing to place.
    ASSERT_EQ(settings.MainForm.has_value(), c.Read);
    if (!c.Read) continue;
    const TWindowPlacement placement = PlaceOnDesktop(*settings.MainForm, desktop);
    EXPECT_EQ(placement.Left, c.Left);
    EXPECT_EQ(placement.Top, c.Top);
  }
}

// Number keys under the C locale and under one whose decimal separator is a comma.
class AppSettingsNumbers : public ::testing::TestWithParam<bool> {
 protected:
  // Numpunct facet with a comma decimal point. Once installed in the global C++ locale,
  // locale-following stream parsing would read "12,5" and stop at the dot in "12.5".
  struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  void SetUp() override {
    if (!GetParam()) return;
    // locale::global returns the locale it replaces, kept for TearDown. The new locale takes
    // ownership of the facet.
    previousCpp_ = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    previousQt_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The C library locale is set too, covering strtod and printf-style formatting. Both spellings
    // of the UTF-8 name are tried. The C++ and Qt locales are already changed when this skips, and
    // TearDown restores them regardless.
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8") && !std::setlocale(LC_ALL, "ru_RU.utf8"))
      GTEST_SKIP() << "no ru_RU locale installed";
    // Confirms the C library now really uses a comma; otherwise the comma-locale run would test
    // nothing the C-locale run does not.
    ASSERT_EQ(std::localeconv()->decimal_point[0], ',');
  }
  void TearDown() override {
    // The C-locale run changed nothing, so there is nothing to restore.
    if (!GetParam()) return;
    std::locale::global(previousCpp_);
    QLocale::setDefault(previousQt_);
    std::setlocale(LC_ALL, "C");
  }
  std::locale previousCpp_;
  QLocale previousQt_;
};

// Expectations are identical under both locales, so reading always takes a dot: "12,5" falls back
// to 200 even with a comma locale. Each case sets one key, leaving the defaults of 200, 2, 30, no
// baud index and no tank volume elsewhere. BaudIndex keeps 5 but refuses 6 and -1. VolumeTank is
// stored as normalised integer text: "0012" becomes "12" and "-1" stays, while "1e3" and "12.5"
// are refused.
TEST_P(AppSettingsNumbers, StoredTextsGiveValuesOrDefaults) {
  struct TCase {
    const char* Section;
    const char* Key;
    const char* Stored;
    double PulseInLitr;
    int Diviation;
    int Timeout;
    std::optional<int> BaudIndex;
    std::optional<QString> VolumeTank;
  };
  const std::optional<QString> none;
  const TCase cases[] = {
      {"TARE", "PulseInLitr", "12.5", 12.5, 2, 30, {}, none},
      {"TARE", "PulseInLitr", "abc", 200.0, 2, 30, {}, none},
      {"TARE", "PulseInLitr", "12,5", 200.0, 2, 30, {}, none},
      {"TARE", "PulseInLitr", "inf", 200.0, 2, 30, {}, none},
      {"TARE", "Diviation", "5", 200.0, 5, 30, {}, none},
      {"TARE", "Diviation", "x", 200.0, 2, 30, {}, none},
      {"TARE", "Timeout", "45", 200.0, 2, 45, {}, none},
      {"TARE", "Timeout", "-45", 200.0, 2, 30, {}, none},
      {"COMUNICATION", "BaudIndex", "5", 200.0, 2, 30, 5, none},
      {"COMUNICATION", "BaudIndex", "6", 200.0, 2, 30, {}, none},
      {"COMUNICATION", "BaudIndex", "-1", 200.0, 2, 30, {}, none},
      {"COMUNICATION", "BaudIndex", "two", 200.0, 2, 30, {}, none},
      {"TARE", "VolumeTank", "12", 200.0, 2, 30, {}, "12"},
      {"TARE", "VolumeTank", "0012", 200.0, 2, 30, {}, "12"},
      {"TARE", "VolumeTank", "-1", 200.0, 2, 30, {}, "-1"},
      {"TARE", "VolumeTank", "1e3", 200.0, 2, 30, {}, none},
      {"TARE", "VolumeTank", "12.5", 200.0, 2, 30, {}, none},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + "=" + c.Stored);
    const TAppSettings settings = ReadAppSettings(IniWith(c.Section, c.Key, c.Stored), true);
    EXPECT_DOUBLE_EQ(settings.Tare.PulseInLitr, c.PulseInLitr);
    EXPECT_EQ(settings.Tare.Diviation, c.Diviation);
    EXPECT_EQ(settings.Tare.Timeout, c.Timeout);
    EXPECT_EQ(settings.BaudIndex, c.BaudIndex);
    EXPECT_EQ(settings.VolumeTank, c.VolumeTank);
  }
  // Two decimals with a dot, also when the comma locale is active.
  EXPECT_EQ(FormatPulseInLitr(12.5), "12.50");
}

INSTANTIATE_TEST_SUITE_P(Locales, AppSettingsNumbers, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names the two runs so a failure shows which locale it came from.
                           return info.param ? "CommaDecimalLocale" : "CLocale";
                         });

// The dialog stores the typed text as is ("abc" stays "abc"). Only reading the values falls back,
// giving 200 for it, while "3" and "40" parse.
TEST(AppSettings, TaringDialogStoresTextsAsTyped_theValuesInUseFallBack) {
  TIniFile file;
  WriteTareDialogTexts(file, "abc", "3", "40");
  EXPECT_EQ(file.Value("TARE", "PulseInLitr"), "abc");
  const TTareDialogValues values = ReadTareDialogValues(file);
  EXPECT_DOUBLE_EQ(values.PulseInLitr, 200.0);
  EXPECT_EQ(values.Diviation, 3);
  EXPECT_EQ(values.Timeout, 40);
}

// An empty file gives the built-in password and no extra ports. ExtraPorts splits at ';', trims
// blanks and drops empty items, but keeps inner spaces: " /dev/pts/3 ;; /tmp/pemu sim ;" gives two
// ports. LastPort comes from COM.
TEST(AppSettings, PortsAndDefaultPassword) {
  TIniFile file;
  TAppSettings settings = ReadAppSettings(file, true);
  EXPECT_EQ(settings.DefaultSensorPassword, "rudobexa");
  EXPECT_TRUE(settings.ExtraPorts.isEmpty());

  file.SetValue("COMMON", "DefaultSensorPassword", "fleet123");
  file.SetValue("COMUNICATION", "ExtraPorts", " /dev/pts/3 ;; /tmp/pemu sim ;");
  file.SetValue("COMUNICATION", "COM", "ttyUSB1");
  settings = ReadAppSettings(file, true);
  EXPECT_EQ(settings.DefaultSensorPassword, "fleet123");
  EXPECT_EQ(settings.ExtraPorts, QStringList({"/dev/pts/3", "/tmp/pemu sim"}));
  EXPECT_EQ(settings.LastPort, "ttyUSB1");
}

// Closing the window against a file an earlier, longer session wrote.
TEST(AppSettings, CloseStoresInOrder_keepsLongerHistoryAndThePortOfAnEmptyList) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = ProgramSettingsPath(folder.path());
  // The earlier session left five history keys with key 2 emptied, plus a port.
  ASSERT_TRUE(UpdateIniFile(path, [](TIniFile& file) {
    for (int i = 0; i < 5; ++i) file.SetValue("FILES", QString::number(i), QString("old%1.eraw").arg(i));
    file.SetValue("FILES", "2", "");
    file.SetValue("COMUNICATION", "COM", "ttyUSB0");
  }));

  // Port stays unset in this first close.
  TAppSettingsOnClose closing;
  closing.MainForm = {-8, 20, 510, 503};
  closing.LastFile = "new1.eraw";
  closing.FileHistory = {"new1.eraw", "new2.eraw", "new3.eraw"};
  closing.BaudIndex = 3;
  closing.VolumeTank = "120";
  closing.Points = "10";
  closing.VolumeBarrel = "";
  ASSERT_TRUE(UpdateIniFile(path, [&](TIniFile& file) { WriteAppSettings(file, closing); }));

  TIniFile file;
  ASSERT_TRUE(file.Load(path));
  const TAppSettings settings = ReadAppSettings(file, true);
  // The three new names take keys 0 to 2. Keys 3 and 4 of the longer old list are kept rather than
  // erased, so old0 and old1 drop out and old3 and old4 follow.
  EXPECT_EQ(settings.FileHistory, QStringList({"new1.eraw", "new2.eraw", "new3.eraw", "old3.eraw", "old4.eraw"}));
  // With no port in the closing state, COM keeps the earlier session's value.
  EXPECT_EQ(settings.LastPort, "ttyUSB0") << "no port list, no port stored";
  EXPECT_EQ(settings.BaudIndex, 3);
  EXPECT_EQ(settings.VolumeTank, "120");
  // The empty VolumeBarrel text is written as a key (see TARE below) but reads back as nullopt.
  EXPECT_EQ(settings.VolumeBarrel, std::nullopt);
  ASSERT_TRUE(settings.MainForm);
  EXPECT_EQ(settings.MainForm->Left, -8);
  EXPECT_EQ(settings.MainForm->Height, 503);
  // Keys appear in the order WriteAppSettings stored them.
  EXPECT_EQ(file.Keys("COMMON"), QStringList({"MainForm", "LastFile"}));
  EXPECT_EQ(file.Keys("TARE"), QStringList({"VolumeTank", "Points", "VolumeBarrel"}));

  closing.Port = "ttyUSB1";
  ASSERT_TRUE(UpdateIniFile(path, [&](TIniFile& file) { WriteAppSettings(file, closing); }));
  ASSERT_TRUE(file.Load(path));
  EXPECT_EQ(ReadAppSettings(file, true).LastPort, "ttyUSB1");
  // COM keeps its first place because an existing key is updated in place, and BaudIndex is
  // appended after it.
  EXPECT_EQ(file.Keys("COMUNICATION"), QStringList({"COM", "BaudIndex"}));
}

}  // namespace
