/*
 * These helpers act on widgets from outside their modal loops, the way a user would. A polling
 * timer waits for the next visible message box and hands it to a callback. Text is typed as key
 * events that carry each character.
 */
#include "WidgetDriving.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Polling every 10 ms for up to 5000 ms gives about 500 looks before giving up.
constexpr int PollIntervalMs = 10;
constexpr int MessageBoxWaitMs = 5000;

}  // namespace

void AnswerNextMessageBox(std::function<void(QMessageBox*)> answer) {
  auto* poll = new QTimer;
  auto waitedMs = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, waitedMs, answer = std::move(answer)] {
    const QList<QMessageBox*> boxes = VisibleTopLevels<QMessageBox>();
    // waitedMs is shared, so the count survives between timer calls. It grows only while no box
    // shows; once it reaches the limit the timer stops and the test fails.
    if (boxes.isEmpty() && (*waitedMs += PollIntervalMs) < MessageBoxWaitMs) return;
    poll->stop();
    poll->deleteLater();
    if (boxes.isEmpty())
      ADD_FAILURE() << "no message box showed";
    else
      answer(boxes.first());
  });
  poll->start(PollIntervalMs);
}

void TypeText(QWidget* widget, const QString& text) {
  for (const QChar character : text) {
    // Key_unknown with the character as text lets letters with no key code still arrive at the
    // widget.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
  }
}
