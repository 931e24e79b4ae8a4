// pemuctl --help in the terminal's language: English where LC_ALL, LC_MESSAGES or LANG (first set wins) names
// English, Russian otherwise; the English text is English throughout and lists every command.

#include "CliCommands.h"
#include "PemuctlProcess.h"

#include <QRegularExpression>

#include <utility>

#include <gtest/gtest.h>

namespace {

struct THelpLanguageCase {
  const char* Name;
  const char* LcAll;
  const char* LcMessages;
  const char* Lang;
  bool English;
};

const THelpLanguageCase HelpLanguageCases[] = {
    {"LANG English", "", "", "en_US.UTF-8", true},
    {"LANG Russian", "", "", "ru_RU.UTF-8", false},
    {"LC_MESSAGES over LANG", "", "en_GB.UTF-8", "ru_RU.UTF-8", true},
    {"LC_ALL over both", "ru_RU.UTF-8", "en_GB.UTF-8", "en_US.UTF-8", false},
    {"C locale", "C", "", "", false},
};

QProcessEnvironment EnvironmentFor(const THelpLanguageCase& languageCase) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("LANGUAGE"));
  const std::pair<const char*, const char*> variables[] = {
      {"LC_ALL", languageCase.LcAll}, {"LC_MESSAGES", languageCase.LcMessages}, {"LANG", languageCase.Lang}};
  for (const auto& [name, value] : variables) {
    if (*value)
      environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    else
      environment.remove(QString::fromLatin1(name));
  }
  return environment;
}

TEST(PemuctlHelp, LanguageFollowsTheMessageLocale) {
  static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
  for (const THelpLanguageCase& languageCase : HelpLanguageCases) {
    SCOPED_TRACE(languageCase.Name);
    const TRunResult result = RunPemuctl({QStringLiteral("--help")}, {}, EnvironmentFor(languageCase));
    ASSERT_EQ(result.ExitCode, 0);
    const QString text = result.Out.join(u'\n');
    if (languageCase.English) {
      EXPECT_TRUE(text.startsWith(QStringLiteral("Usage: pemuctl"))) << text.toStdString();
      // Every line, so a command added without its English summary shows up by name.
      for (const QString& line : result.Out)
        EXPECT_FALSE(line.contains(cyrillic)) << "not English: " << line.toStdString();
    } else {
      EXPECT_TRUE(text.startsWith(QStringLiteral("Использование: pemuctl"))) << text.toStdString();
    }
    for (const TCliCommand& command : CliCommands())
      EXPECT_TRUE(text.contains(QStringLiteral("  ") + command.Name)) << command.Name;
  }
}

}  // namespace
