/*
 * Drives the password prompt through its own modal loop. Each test queues work on a zero-delay
 * timer that runs once AskPassword's loop is running, then checks what AskPassword returns. It
 * covers refusing passwords that are too short or hold characters outside Windows-1251, the
 * eight-character limit, the bytes returned on success with an empty field on the next ask, and
 * centring over the owner.
 */
#include "TPasswordForm.h"
#include "WidgetDriving.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// What the prompt looked like after one Enter that it had to refuse.
struct RefusedOk {
  // These fields are filled from inside the prompt's loop and read after AskPassword returns.
  QString caption;
  QString message;
  bool onlyOkButton = false;
  bool promptStillShown = false;
  QString textKept;
};

class PasswordFormTest : public ::testing::Test {
 protected:
  QLineEdit* Edit() { return form.findChild<QLineEdit*>(QStringLiteral("edCurrentPass")); }

  // Types `text`, presses Enter, answers the refusal, then leaves with Esc.
  std::optional<QByteArray> AskTypingThenEnterThenEsc(const QString& text, RefusedOk& refused) {
    // The references stay valid because AskPassword blocks until this callback has run and the
    // prompt has closed.
    QTimer::singleShot(0, &form, [&] {
      TypeText(Edit(), text);
      // The answer is queued before Enter because the refusal box opens inside keyClick and blocks
      // it until answered.
      AnswerNextMessageBox([&](QMessageBox* box) {
        refused.caption = box->windowTitle();
        refused.message = box->text();
        refused.onlyOkButton = box->buttons().size() == 1 && box->standardButtons() == QMessageBox::Ok;
        box->accept();
      });
      QTest::keyClick(Edit(), Qt::Key_Return);
      // Read once keyClick returns, after the box is gone. A refused Enter must leave the prompt
      // open with the text kept.
      refused.promptStillShown = form.isVisible();
      refused.textKept = Edit()->text();
      // Esc then cancels, so AskPassword gives no value.
      QTest::keyClick(Edit(), Qt::Key_Escape);
    });
    return form.AskPassword(nullptr);
  }

  TPasswordForm form;
};

TEST_F(PasswordFormTest, EnterWithBadPassword_refusesWithMessageAndKeepsText_escThenGivesNothing) {
  struct Case {
    const char* name;
    QString typed;
    QString expectedMessagePart;
  };
  const Case cases[] = {
      {"seven characters", QStringLiteral("abcdefg"), QStringLiteral("Пароль должен быть 8 символов")},
      {"character outside Windows-1251", QStringLiteral("abcdefgä"), QStringLiteral("«ä»")},
      {"CJK character", QStringLiteral("пароль1中"), QStringLiteral("«中»")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefusedOk refused;
    EXPECT_FALSE(AskTypingThenEnterThenEsc(c.typed, refused).has_value());
    EXPECT_EQ(refused.caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(refused.message.contains(c.expectedMessagePart)) << refused.message.toStdString();
    EXPECT_TRUE(refused.onlyOkButton);
    EXPECT_TRUE(refused.promptStillShown);
    EXPECT_EQ(refused.textKept, c.typed);
    EXPECT_FALSE(form.isVisible());
  }
}

TEST_F(PasswordFormTest, NinthCharacter_cannotBeTyped) {
  QString typed;
  QTimer::singleShot(0, &form, [&] {
    TypeText(Edit(), QStringLiteral("123456789"));
    typed = Edit()->text();
    form.findChild<QPushButton*>(QStringLiteral("btPassCancel"))->click();
  });
  EXPECT_FALSE(form.AskPassword(nullptr).has_value());
  // The ninth typed character is dropped, leaving eight.
  EXPECT_EQ(typed, QStringLiteral("12345678"));
}

TEST_F(PasswordFormTest, Ok_givesWindows1251Bytes_andNextAskStartsEmpty) {
  QTimer::singleShot(0, &form, [&] {
    TypeText(Edit(), QStringLiteral("Пароль№1"));
    QTest::keyClick(Edit(), Qt::Key_Return);
  });
  const std::optional<QByteArray> password = form.AskPassword(nullptr);
  ASSERT_TRUE(password.has_value());
  EXPECT_EQ(*password, QByteArray("\xCF\xE0\xF0\xEE\xEB\xFC\xB9\x31"));

  // The sentinel tells a callback that never ran apart from a field that really was empty.
  QString textAtStart = QStringLiteral("not looked at");
  QTimer::singleShot(0, &form, [&] {
    textAtStart = Edit()->text();
    form.findChild<QPushButton*>(QStringLiteral("btPassCancel"))->click();
  });
  EXPECT_FALSE(form.AskPassword(nullptr).has_value());
  EXPECT_TRUE(textAtStart.isEmpty());
}

TEST_F(PasswordFormTest, AskPassword_centresPromptOverTheOwner) {
  QWidget owner;
  owner.setGeometry(100, 80, 500, 400);
  owner.show();
  QPoint centre;
  QTimer::singleShot(0, &form, [&] {
    centre = form.frameGeometry().center();
    form.reject();
  });
  form.AskPassword(&owner);
  // A difference of up to 2 pixels allows for rounding when centring.
  EXPECT_LE((centre - owner.frameGeometry().center()).manhattanLength(), 2);
}

}  // namespace
