// The shipped manual: the pages the help window opens exist in both languages, both languages have the same pages,
// and every page's own links and pictures resolve as the help window's browser resolves them.

#include "THelpWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Passed to THelpWindow::StartPageFor alongside THelpWindow's own Russian id.
constexpr int LanguageIdEnglish = 9;
// The help subfolders that the page tests walk.
const QStringList Languages{QStringLiteral("ru"), QStringLiteral("en")};

// PEMU_SOURCE_DIR is joined as a string literal, so the folder read is the one in the source tree.
QDir HelpFolder() { return QDir(QStringLiteral(PEMU_SOURCE_DIR "/help")); }

// Every anchor target and picture of the browser's current page, and the anchor names it defines.
struct TPageParts {
  QStringList Links;
  QStringList Images;
  QStringList Anchors;
};

// Walks every block and fragment: anchor names come from both block and fragment formats, links
// only from anchors with a non-empty href, and pictures from image fragments.
TPageParts PartsOf(const QTextDocument& document) {
  TPageParts parts;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    parts.Anchors << block.charFormat().anchorNames();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      parts.Anchors << format.anchorNames();
      if (format.isAnchor() && !format.anchorHref().isEmpty()) parts.Links << format.anchorHref();
      if (format.isImageFormat()) parts.Images << format.toImageFormat().name();
    }
  }
  return parts;
}

// One QApplication serves the whole suite and is created before any widget, because QTextBrowser
// needs one.
class HelpPages : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static because QApplication needs argc and argv to stay valid for as long as it exists.
    static int argc = 1;
    static char name[] = "pemu_help_pages_tests";
    static char* argv[] = {name, nullptr};
    // Set before the QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App = std::make_unique<QApplication>(argc, argv);
  }
  static void TearDownTestSuite() { App.reset(); }

  static QUrl PageUrl(const QString& relative) {
    return QUrl::fromLocalFile(HelpFolder().absoluteFilePath(relative));
  }

  static inline std::unique_ptr<QApplication> App;
};

TEST_F(HelpPages, StartPagesOfBothLanguages_exist) {
  for (const int languageId : {THelpWindow::LanguageIdRussian, LanguageIdEnglish}) {
    const QString startPage = THelpWindow::StartPageFor(languageId);
    // Start pages are paths relative to the source root and must lie under help/.
    ASSERT_TRUE(startPage.startsWith(QStringLiteral("help/"))) << startPage.toStdString();
    EXPECT_TRUE(QFileInfo(QStringLiteral(PEMU_SOURCE_DIR "/") + startPage).isFile()) << startPage.toStdString();
  }
}

TEST_F(HelpPages, BothLanguages_haveTheSamePages) {
  const QStringList russian =
      QDir(HelpFolder().filePath(QStringLiteral("ru"))).entryList({QStringLiteral("*.html")}, QDir::Files);
  const QStringList english =
      QDir(HelpFolder().filePath(QStringLiteral("en"))).entryList({QStringLiteral("*.html")}, QDir::Files);
  EXPECT_FALSE(russian.isEmpty());
  // Passes only when both folders list the same file names in the same order.
  EXPECT_EQ(russian, english);
}

TEST_F(HelpPages, EveryPage_isLinkedFromTheContents) {
  QTextBrowser browser;
  for (const QString& language : Languages) {
    const QUrl contents = PageUrl(language + QStringLiteral("/index.html"));
    browser.setSource(contents);
    QStringList linked;
    for (const QString& link : PartsOf(*browser.document()).Links)
      linked << QFileInfo(contents.resolved(QUrl(link)).toLocalFile()).fileName();
    const QStringList pages =
        QDir(HelpFolder().filePath(language)).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString& page : pages) {
      // The contents page itself need not link to itself.
      if (page == u"index.html") continue;
      EXPECT_TRUE(linked.contains(page)) << (language + u'/' + page).toStdString() << " is not in the contents";
    }
  }
}

TEST_F(HelpPages, EveryPage_ownLinksAndPicturesResolve) {
  QTextBrowser browser;
  for (const QString& language : Languages) {
    const QStringList pages =
        QDir(HelpFolder().filePath(language)).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString& page : pages) {
      const QUrl pageUrl = PageUrl(language + u'/' + page);
      // The shared browser loads each page in turn; PartsOf reads it right after.
      browser.setSource(pageUrl);
      const std::string where = (language + u'/' + page).toStdString();
      EXPECT_FALSE(browser.documentTitle().isEmpty()) << where << ": no <title>";
      const TPageParts parts = PartsOf(*browser.document());

      for (const QString& image : parts.Images) {
        // The browser's own loader: relative to the page, as the help window shows it.
        const QVariant picture = browser.loadResource(QTextDocument::ImageResource, QUrl(image));
        EXPECT_TRUE(picture.isValid() && !picture.toByteArray().isEmpty())
            << where << ": picture " << image.toStdString();
      }

      for (const QString& link : parts.Links) {
        const QUrl target = pageUrl.resolved(QUrl(link));
        if (!target.isLocalFile()) continue;  // web addresses are not followed in the help window
        const QString file = target.toLocalFile();
        if (!QFileInfo(file).isFile()) {
          ADD_FAILURE() << where << ": link " << link.toStdString() << " leads to a missing file";
          continue;
        }
        // A link without a fragment is satisfied once its file exists.
        if (!target.hasFragment()) continue;
        // A separate browser loads the target without its fragment, and the fragment must be among
        // that page's anchor names.
        QTextBrowser targetBrowser;
        targetBrowser.setSource(target.adjusted(QUrl::RemoveFragment));
        EXPECT_TRUE(PartsOf(*targetBrowser.document()).Anchors.contains(target.fragment()))
            << where << ": link " << link.toStdString() << " names an anchor the page does not have";
      }
    }
  }
}

}  // namespace
