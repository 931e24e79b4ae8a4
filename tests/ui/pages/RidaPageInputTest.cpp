// What the configuration page's boxes take from the keyboard and the clipboard, arrow stepping, and the buttons
// that fill boxes without a sensor.

#include "TRidaPage.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Key by key, as a keyboard of any layout sends them.
void Type(QWidget* widget, const QString& text) {
  for (const QChar character : text)
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

class RidaPageInputTest : public ::testing::Test {
 protected:
  TRidaPage page;
};

TEST_F(RidaPageInputTest, ArrowKeys_stepWithinTheBoxLimits) {
  struct Row {
    QLineEdit* edit;
    const char* before;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* after;
  };
  const Row rows[] = {
      {page.edFullTank, "", Qt::Key_Up, Qt::ControlModifier, "1"},
      {page.edFullTank, "", Qt::Key_Down, Qt::NoModifier, "0"},
      {page.edFullTank, "12", Qt::Key_Up, Qt::NoModifier, "13"},
      {page.edFullTank, "9999995", Qt::Key_Up, Qt::ControlModifier, "9999999"},
      {page.edFullTank, "9999999", Qt::Key_Up, Qt::NoModifier, "9999999"},
      {page.edEmptyTank, "5", Qt::Key_Down, Qt::ControlModifier, "0"},
      {page.edEmptyTank, "abc", Qt::Key_Up, Qt::NoModifier, "abc"},
      {page.edFreqOutFull, "", Qt::Key_Down, Qt::NoModifier, "1"},
      {page.edFreqOutFull, "2995", Qt::Key_Up, Qt::ControlModifier, "3000"},
      {page.edFreqOutEmpty, "3000", Qt::Key_Up, Qt::NoModifier, "3000"},
      {page.edFreqOutEmpty, "5", Qt::Key_Down, Qt::ControlModifier, "1"},
      {page.edFreqOutEmpty, "150", Qt::Key_Down, Qt::NoModifier, "149"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edit->objectName().toStdString() + " '" + row.before + "'");
    row.edit->setText(row.before);
    QTest::keyClick(row.edit, row.key, row.modifiers);
    EXPECT_EQ(row.edit->text(), row.after);
  }
}

TEST_F(RidaPageInputTest, HomeKey_movesOnlyInTheRawValueBoxes) {
  for (QLineEdit* edit : {page.edFullTank, page.edFreqOutFull}) {
    edit->setText("123");
    edit->setCursorPosition(3);
    QTest::keyClick(edit, Qt::Key_Home);
    EXPECT_EQ(edit->cursorPosition(), edit == page.edFullTank ? 0 : 3) << edit->objectName().toStdString();
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), edit == page.edFullTank ? "23" : "12") << edit->objectName().toStdString();
  }
}

TEST_F(RidaPageInputTest, Typing_keepsOnlyWhatTheBoxTakes) {
  struct Row {
    QLineEdit* edit;
    QString typed;
    QString kept;
  };
  const Row rows[] = {
      {page.edNetAddr, "1a2.3", "123"},
      {page.edNetAddr, "12345", "123"},
      {page.edFullTank, "12345678", "1234567"},
      {page.edFreqOutFull, "1e3-0", "130"},
      {page.edFullLevel, "65535 ", "65535"},
      {page.edFullTankAnalog, "4,5.1x", "4,51"},
      {page.edEmptyTankAnalog, "2.50", "2.50"},
      // The sensor keeps these in Windows-1251: Cyrillic is fine, other scripts are not.
      {page.edPassBT, "ab中cdefgh12", "abcdefgh"},
      {page.edIDSmart, "Дат1€2345678", "Дат1€23"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edit->objectName().toStdString() + " " + row.typed.toStdString());
    row.edit->clear();
    Type(row.edit, row.typed);
    EXPECT_EQ(row.edit->text(), row.kept);
  }
}

TEST_F(RidaPageInputTest, Paste_isFilteredButTextsTheProgramSetsShowWhole) {
  QApplication::clipboard()->setText("12ab");
  page.edNetAddr->clear();
  page.edNetAddr->paste();
  EXPECT_EQ(page.edNetAddr->text(), "");
  QApplication::clipboard()->setText("45");
  page.edNetAddr->paste();
  EXPECT_EQ(page.edNetAddr->text(), "45");

  // A value from a sensor or a profile is not cut into a valid-looking one; the write's checks refuse it.
  page.edNetAddr->setText("1000");
  page.edFullTank->setText("123456789");
  page.edPassBT->setText("123456789");
  EXPECT_EQ(page.edNetAddr->text(), "1000");
  EXPECT_EQ(page.edFullTank->text(), "123456789");
  EXPECT_EQ(page.edPassBT->text(), "123456789");
}

TEST_F(RidaPageInputTest, Buttons_fillTheirBoxes) {
  page.lbRawFreq->setText("123456");
  QTest::mouseClick(page.btFullTankSave, Qt::LeftButton);
  EXPECT_EQ(page.edFullTank->text(), "123456");
  page.lbRawFreq->setText("789");
  QTest::mouseClick(page.btEmptyTankSave, Qt::LeftButton);
  EXPECT_EQ(page.edEmptyTank->text(), "789");
  EXPECT_EQ(page.edFullTank->text(), "123456");

  const QRegularExpression password(QStringLiteral("^[0-9A-Za-z]{8}$"));
  QTest::mouseClick(page.btGenPass, Qt::LeftButton);
  const QString first = page.edPassBT->text();
  EXPECT_TRUE(password.match(first).hasMatch()) << first.toStdString();
  QTest::mouseClick(page.btGenPass, Qt::LeftButton);
  EXPECT_TRUE(password.match(page.edPassBT->text()).hasMatch());
  EXPECT_NE(page.edPassBT->text(), first);
}

}  // namespace
