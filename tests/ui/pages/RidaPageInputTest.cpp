// What the configuration page's boxes take from the keyboard and the clipboard, arrow stepping, and the buttons
// that fill boxes without a sensor.

#include "NamedControls.h"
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
  // Each character goes as a key event with Key_unknown and the character as its text. This lets
  // characters with no key code, such as Cyrillic or CJK, reach the validators.
  for (const QChar character : text)
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// A standalone page outside the tabs fixture, built fresh for each test.
class RidaPageInputTest : public ::testing::Test {
 protected:
  TRidaPage page;
};

// Up and Down step by 1, or by 5 with Ctrl, clamped to each box's limits: 0 to 9999999 for the
// tank boxes and 1 to 3000 for the frequencies. 9999995 plus 5 clamps to 9999999, and 5 minus 5 in
// a frequency box clamps to 1. An empty box goes to 1 on Up and to the minimum on Down. Text that
// is not a number is left as it is.
TEST_F(RidaPageInputTest, ArrowKeys_stepWithinTheBoxLimits) {
  struct Row {
    QLineEdit* edit;
    const char* before;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* after;
  };
  const Row rows[] = {
      {Controls(page).edFullTank, "", Qt::Key_Up, Qt::ControlModifier, "1"},
      {Controls(page).edFullTank, "", Qt::Key_Down, Qt::NoModifier, "0"},
      {Controls(page).edFullTank, "12", Qt::Key_Up, Qt::NoModifier, "13"},
      {Controls(page).edFullTank, "9999995", Qt::Key_Up, Qt::ControlModifier, "9999999"},
      {Controls(page).edFullTank, "9999999", Qt::Key_Up, Qt::NoModifier, "9999999"},
      {Controls(page).edEmptyTank, "5", Qt::Key_Down, Qt::ControlModifier, "0"},
      {Controls(page).edEmptyTank, "abc", Qt::Key_Up, Qt::NoModifier, "abc"},
      {Controls(page).edFreqOutFull, "", Qt::Key_Down, Qt::NoModifier, "1"},
      {Controls(page).edFreqOutFull, "2995", Qt::Key_Up, Qt::ControlModifier, "3000"},
      {Controls(page).edFreqOutEmpty, "3000", Qt::Key_Up, Qt::NoModifier, "3000"},
      {Controls(page).edFreqOutEmpty, "5", Qt::Key_Down, Qt::ControlModifier, "1"},
      {Controls(page).edFreqOutEmpty, "150", Qt::Key_Down, Qt::NoModifier, "149"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edit->objectName().toStdString() + " '" + row.before + "'");
    // Each row sets its own starting text, so rows don't depend on one another.
    row.edit->setText(row.before);
    QTest::keyClick(row.edit, row.key, row.modifiers);
    EXPECT_EQ(row.edit->text(), row.after);
  }
}

TEST_F(RidaPageInputTest, HomeKey_movesOnlyInTheRawValueBoxes) {
  for (QLineEdit* edit : {Controls(page).edFullTank, Controls(page).edFreqOutFull}) {
    edit->setText("123");
    edit->setCursorPosition(3);
    // Home moves to the start only in the tank box. The frequency box keeps its cursor at 3.
    QTest::keyClick(edit, Qt::Key_Home);
    EXPECT_EQ(edit->cursorPosition(), edit == Controls(page).edFullTank ? 0 : 3) << edit->objectName().toStdString();
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Delete);
    // Tank: Left at 0 stays put and Delete removes "1", giving "23". Frequency: Left moves to 2
    // and Delete removes "3", giving "12".
    EXPECT_EQ(edit->text(), edit == Controls(page).edFullTank ? "23" : "12") << edit->objectName().toStdString();
  }
}

TEST_F(RidaPageInputTest, Typing_keepsOnlyWhatTheBoxTakes) {
  struct Row {
    QLineEdit* edit;
    QString typed;
    QString kept;
  };
  // The address keeps digits only, up to 3 of them, and the tank box up to 7. In the analog boxes
  // one separator gets in: "4,5.1x" keeps the comma and drops the later point and the letter. The
  // password drops the CJK character and stops at 8 characters; the ID stops at 7.
  const Row rows[] = {
      {Controls(page).edNetAddr, "1a2.3", "123"},
      {Controls(page).edNetAddr, "12345", "123"},
      {Controls(page).edFullTank, "12345678", "1234567"},
      {Controls(page).edFreqOutFull, "1e3-0", "130"},
      {Controls(page).edFullLevel, "65535 ", "65535"},
      {Controls(page).edFullTankAnalog, "4,5.1x", "4,51"},
      {Controls(page).edEmptyTankAnalog, "2.50", "2.50"},
      // The sensor keeps these in Windows-1251: Cyrillic is fine, other scripts are not.
      {Controls(page).edPassBT, "ab中cdefgh12", "abcdefgh"},
      {Controls(page).edIDSmart, "Дат1€2345678", "Дат1€23"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edit->objectName().toStdString() + " " + row.typed.toStdString());
    // Some boxes appear in more than one row, so each row starts from an empty box.
    row.edit->clear();
    Type(row.edit, row.typed);
    EXPECT_EQ(row.edit->text(), row.kept);
  }
}

TEST_F(RidaPageInputTest, Paste_isFilteredButTextsTheProgramSetsShowWhole) {
  QApplication::clipboard()->setText("12ab");
  Controls(page).edNetAddr->clear();
  // A paste holding any refused character is dropped whole, not filtered down to "12".
  Controls(page).edNetAddr->paste();
  EXPECT_EQ(Controls(page).edNetAddr->text(), "");
  QApplication::clipboard()->setText("45");
  Controls(page).edNetAddr->paste();
  EXPECT_EQ(Controls(page).edNetAddr->text(), "45");

  // A value from a sensor or a profile is not cut into a valid-looking one; the write's checks refuse it.
  Controls(page).edNetAddr->setText("1000");
  Controls(page).edFullTank->setText("123456789");
  Controls(page).edPassBT->setText("123456789");
  EXPECT_EQ(Controls(page).edNetAddr->text(), "1000");
  EXPECT_EQ(Controls(page).edFullTank->text(), "123456789");
  EXPECT_EQ(Controls(page).edPassBT->text(), "123456789");
}

// Each save button copies the raw frequency label into its own box only; the empty-tank press
// leaves the full-tank box as it was.
TEST_F(RidaPageInputTest, Buttons_fillTheirBoxes) {
  Controls(page).lbRawFreq->setText("123456");
  QTest::mouseClick(Controls(page).btFullTankSave, Qt::LeftButton);
  EXPECT_EQ(Controls(page).edFullTank->text(), "123456");
  Controls(page).lbRawFreq->setText("789");
  QTest::mouseClick(Controls(page).btEmptyTankSave, Qt::LeftButton);
  EXPECT_EQ(Controls(page).edEmptyTank->text(), "789");
  EXPECT_EQ(Controls(page).edFullTank->text(), "123456");

  // The generated password is exactly 8 ASCII letters or digits, and a second press gives a
  // different one.
  const QRegularExpression password(QStringLiteral("^[0-9A-Za-z]{8}$"));
  QTest::mouseClick(Controls(page).btGenPass, Qt::LeftButton);
  const QString first = Controls(page).edPassBT->text();
  EXPECT_TRUE(password.match(first).hasMatch()) << first.toStdString();
  QTest::mouseClick(Controls(page).btGenPass, Qt::LeftButton);
  EXPECT_TRUE(password.match(Controls(page).edPassBT->text()).hasMatch());
  EXPECT_NE(Controls(page).edPassBT->text(), first);
}

}  // namespace
