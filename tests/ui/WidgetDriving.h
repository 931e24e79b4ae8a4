#pragma once
// Driving windows that run their own modal loops, the way a user would.

#include <QApplication>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QMessageBox;

// Calls `answer` from inside the next message box's own loop once it shows; a box that never shows within
// a few seconds fails the test.
void AnswerNextMessageBox(std::function<void(QMessageBox*)> answer);

// Types text key by key, including letters a US keyboard does not have.
void TypeText(QWidget* widget, const QString& text);

template <class W>
QList<W*> VisibleTopLevels() {
  QList<W*> found;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* typed = qobject_cast<W*>(widget); typed && typed->isVisible()) found.append(typed);
  }
  return found;
}
