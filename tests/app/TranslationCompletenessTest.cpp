// English for every text the program shows: lupdate scans the sources into a fresh translation file, and each of
// its texts must have a finished translation in translations/PEMURida_en.ts that keeps the text's placeholders.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

struct TTranslationEntry {
  QString Context;
  QString Source;
  QString Translation;
  bool Finished = false;
};

// Context, source and disambiguation comment: what lupdate tells messages apart by.
using TEntryKey = QString;

TEntryKey KeyOf(const QString& context, const QString& source, const QString& comment) {
  return context + QChar(0) + source + QChar(0) + comment;
}

// An element's text up to its end, with the characters Linguist writes as <byte value="xd"/> (control
// characters such as CR) put back and the forms of a plural translation run together.
QString ReadTsText(QXmlStreamReader& xml) {
  QString text;
  int depth = 1;
  while (depth > 0 && !xml.atEnd()) {
    xml.readNext();
    if (xml.isCharacters()) {
      text += xml.text();
    } else if (xml.isStartElement()) {
      ++depth;
      if (xml.name() == u"byte") {
        const QString value = xml.attributes().value(QStringLiteral("value")).toString();
        bool ok = false;
        const uint code = value.startsWith(u'x') ? value.mid(1).toUInt(&ok, 16) : value.toUInt(&ok);
        if (ok) text += QChar(code);
      }
    } else if (xml.isEndElement()) {
      --depth;
    }
  }
  return text;
}

// The messages of a Qt Linguist file by key; a translation counts as finished only when it is not empty and is
// marked neither unfinished nor vanished nor obsolete.
QMap<TEntryKey, TTranslationEntry> ReadTsFile(const QString& path) {
  QMap<TEntryKey, TTranslationEntry> entries;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot open " << path.toStdString();
    return entries;
  }
  QXmlStreamReader xml(&file);
  QString context;
  TTranslationEntry entry;
  QString comment;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const auto name = xml.name();
      if (name == u"name") {
        context = xml.readElementText();
      } else if (name == u"message") {
        entry = TTranslationEntry{context, {}, {}, false};
        comment.clear();
      } else if (name == u"source") {
        entry.Source = ReadTsText(xml);
      } else if (name == u"comment") {
        comment = ReadTsText(xml);
      } else if (name == u"translation") {
        const QString type = xml.attributes().value(QStringLiteral("type")).toString();
        const bool marked = type == u"unfinished" || type == u"vanished" || type == u"obsolete";
        entry.Translation = ReadTsText(xml);
        entry.Finished = !marked && !entry.Translation.trimmed().isEmpty();
      }
    } else if (xml.isEndElement() && xml.name() == u"message") {
      entries.insert(KeyOf(entry.Context, entry.Source, comment), entry);
    }
  }
  if (xml.hasError()) {
    ADD_FAILURE() << path.toStdString() << ": line " << xml.lineNumber() << ": " << xml.errorString().toStdString();
  }
  return entries;
}

// "%1", "%2" ... in the order of their numbers, once per occurrence.
QStringList PlaceholdersOf(const QString& text) {
  static const QRegularExpression placeholder(QStringLiteral("%L?([1-9][0-9]?)"));
  QStringList found;
  for (auto match = placeholder.globalMatch(text); match.hasNext();) found << match.next().captured(1);
  std::sort(found.begin(), found.end());
  return found;
}

std::string Describe(const TTranslationEntry& entry) {
  return "  [" + entry.Context.toStdString() + "] \"" + entry.Source.toStdString() + "\"\n";
}

class TranslationCompleteness : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString freshTs = folder.filePath(QStringLiteral("fresh_en.ts"));
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(PEMU_SOURCE_DIR));
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments = QString::fromUtf8(PEMU_LUPDATE_OPTIONS).split(u',', Qt::SkipEmptyParts);
    arguments << QString::fromUtf8(PEMU_TRANSLATED_FOLDERS).split(u',', Qt::SkipEmptyParts);
    arguments << QStringLiteral("-ts") << freshTs;
    lupdate.start(QStringLiteral(LUPDATE_PATH), arguments);
    ASSERT_TRUE(lupdate.waitForFinished(120000)) << "lupdate did not finish";
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();
    Fresh = new QMap<TEntryKey, TTranslationEntry>(ReadTsFile(freshTs));
    Shipped = new QMap<TEntryKey, TTranslationEntry>(
        ReadTsFile(QStringLiteral(PEMU_SOURCE_DIR "/translations/PEMURida_en.ts")));
  }
  static void TearDownTestSuite() {
    delete Fresh;
    delete Shipped;
  }

  static inline QMap<TEntryKey, TTranslationEntry>* Fresh = nullptr;
  static inline QMap<TEntryKey, TTranslationEntry>* Shipped = nullptr;
};

TEST_F(TranslationCompleteness, EveryTextInTheSources_hasAFinishedEnglishTranslation) {
  ASSERT_FALSE(Fresh->isEmpty()) << "lupdate found no texts at all";
  std::string missing;
  int count = 0;
  for (auto it = Fresh->cbegin(); it != Fresh->cend(); ++it) {
    const auto shipped = Shipped->constFind(it.key());
    if (shipped != Shipped->cend() && shipped->Finished) continue;
    missing += Describe(it.value());
    ++count;
  }
  EXPECT_EQ(count, 0) << count << " text(s) without a finished English translation (run the target pemu_lupdate, "
                      << "then translate them in translations/PEMURida_en.ts):\n"
                      << missing;
}

TEST_F(TranslationCompleteness, FinishedTranslations_keepTheSourcePlaceholders) {
  std::string broken;
  for (const TTranslationEntry& entry : *Shipped) {
    if (!entry.Finished) continue;
    if (PlaceholdersOf(entry.Source) != PlaceholdersOf(entry.Translation)) {
      broken += Describe(entry) + "    -> \"" + entry.Translation.toStdString() + "\"\n";
    }
  }
  EXPECT_TRUE(broken.empty()) << "translations whose %1, %2 ... differ from their source:\n" << broken;
}

}  // namespace
