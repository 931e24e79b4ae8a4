#pragma once
// Answering the window's password prompt from inside its own modal loop, as a user does.

#include "TFormMain.h"
#include "TPasswordForm.h"
#include "WidgetDriving.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// Types `password` and presses Enter once the prompt shows.
inline void AnswerPasswordPrompt(TFormMain& form, const QString& password) {
  constexpr int PollIntervalMs = 10;
  auto* poll = new QTimer(&form);
  QObject::connect(poll, &QTimer::timeout, poll, [&form, poll, password] {
    auto* prompt = form.findChild<TPasswordForm*>();
    if (!prompt || !prompt->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    auto* edit = prompt->findChild<QLineEdit*>(QStringLiteral("edCurrentPass"));
    ASSERT_NE(edit, nullptr);
    TypeText(edit, password);
    QTest::keyClick(edit, Qt::Key_Return);
  });
  poll->start(PollIntervalMs);
}
