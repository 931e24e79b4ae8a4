/*
 * Tests the help window against a temporary program folder that holds a two-page Russian help set.
 * A language with no pages must give a critical message box naming the missing file. Two calls to
 * ShowHelp must share one window, follow the help's own links and leave outside links alone. Help
 * pages next to the test binary must exist for both languages.
 */
#include "THelpWindow.h"
#include "WidgetDriving.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// Used as a language that has no pages in the temporary folder.
constexpr int LanguageIdEnglish = 9;

// Parent folders are created first. An ASSERT failure here returns only from this helper.
void WriteFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programFolder.isValid());
    WriteFile(programFolder.filePath(QStringLiteral("help/ru/index.html")),
              "<html><head><title>Начало</title></head><body>"
              "<a href=\"second.html\">дальше</a> <a href=\"https://www.virona.example/\">сайт</a></body></html>");
    WriteFile(programFolder.filePath(QStringLiteral("help/ru/second.html")),
              "<html><head><title>Вторая</title></head><body>вторая</body></html>");
  }

  // The browser is null unless exactly one help window is visible, so a second window opened by a
  // repeat ShowHelp fails the test.
  QTextBrowser* Browser() {
    const QList<THelpWindow*> windows = VisibleTopLevels<THelpWindow>();
    return windows.size() == 1 ? windows.first()->findChild<QTextBrowser*>(QStringLiteral("tbHelpPage")) : nullptr;
  }

  QTemporaryDir programFolder;
};

TEST_F(HelpWindowTest, MissingPage_namesTheMissingFile) {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The answer is queued before ShowHelp because the box runs its own loop and ShowHelp returns
  // only after it closes.
  AnswerNextMessageBox([&](QMessageBox* box) {
    caption = box->windowTitle();
    text = box->text();
    icon = box->icon();
    box->accept();
  });
  THelpWindow::ShowHelp(nullptr, programFolder.path(), LanguageIdEnglish);
  EXPECT_EQ(caption, QStringLiteral("PEMU Vuzo"));
  EXPECT_EQ(text, QStringLiteral("Не найден файл справки ") + QDir::toNativeSeparators("help/en/index.html"));
  EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST_F(HelpWindowTest, PresentPage_showsInOneWindow_ownLinksFollowed_externalOnesNot) {
  const QUrl start = QUrl::fromLocalFile(programFolder.filePath(QStringLiteral("help/ru/index.html")));
  THelpWindow::ShowHelp(nullptr, programFolder.path(), THelpWindow::LanguageIdRussian);
  THelpWindow::ShowHelp(nullptr, programFolder.path(), THelpWindow::LanguageIdRussian);
  QTextBrowser* browser = Browser();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->source(), start);
  EXPECT_EQ(browser->documentTitle(), QStringLiteral("Начало"));

  // Emitting anchorClicked stands in for a click. The outside link must leave the source on the
  // start page.
  emit browser->anchorClicked(QUrl(QStringLiteral("https://www.virona.example/")));
  EXPECT_EQ(browser->source(), start);
  emit browser->anchorClicked(QUrl(QStringLiteral("second.html")));
  EXPECT_EQ(browser->documentTitle(), QStringLiteral("Вторая"));
  browser->window()->close();
}

TEST(ShippedHelpTest, BothLanguages_haveTheirStartPageNextToTheProgram) {
  for (const int languageId : {THelpWindow::LanguageIdRussian, LanguageIdEnglish}) {
    SCOPED_TRACE(languageId);
    // StartPageFor gives a path relative to the program folder, here the folder of the test
    // binary.
    const QString page = QDir(QCoreApplication::applicationDirPath()).filePath(THelpWindow::StartPageFor(languageId));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
    EXPECT_TRUE(file.readAll().contains("<title>PEMURida"));
  }
}

}  // namespace
