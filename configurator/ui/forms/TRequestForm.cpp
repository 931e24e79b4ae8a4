/*
 * Frameless, application-modal overlay with a spinner and a cancel button, shown while a request
 * runs. ShowOver runs a nested exec that Finish ends. Two flags let Finish arrive before the
 * overlay is up, and reject only asks for cancellation instead of closing.
 */
#include "TRequestForm.h"

#include "ControlNames.h"
#include "TCircularProgress.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int FormSide = 180;

}  // namespace

TRequestForm::TRequestForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("RequestForm"));
  // The whole program waits for the server, as with any modal dialog; the window it covers only places it.
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(FormSide, FormSide);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  AdvCircularProgress1 = NameControl(new TCircularProgress, "AdvCircularProgress1");
  AdvCircularProgress1->setAccessibleName(tr("Выполняется запрос"));
  layout->addWidget(AdvCircularProgress1, 1);
  btCancelRequest = NameControl(new QPushButton(tr("Отмена")), "btCancelRequest");
  layout->addWidget(btCancelRequest, 0, Qt::AlignHCenter);
  connect(btCancelRequest, &QPushButton::clicked, this, &TRequestForm::reject);
}

void TRequestForm::ShowOver(QWidget* over) {
  if (running_) return;
  // A Finish that arrived first is consumed here, so the overlay never appears for a request that
  // has already ended.
  if (finishPending_) {
    finishPending_ = false;
    return;
  }
  if (over) {
    const QRect owner = over->window()->frameGeometry();
    move(owner.left() + owner.width() / 2 - width() / 2, owner.top() + owner.height() / 2 - height() / 2);
  }
  FormShow();
  running_ = true;
  // Blocks in a nested event loop. running_ is true only while it runs, and that flag is what
  // Finish and reject check.
  exec();
  running_ = false;
}

void TRequestForm::Finish() {
  if (running_)
    done(QDialog::Accepted);
  else
    finishPending_ = true;
}

void TRequestForm::reject() {
  // Nothing closes here; the dialog closes through Finish once the request has stopped.
  if (running_) emit CancelRequested();
}

void TRequestForm::FormShow() { AdvCircularProgress1->SetPosition(0); }
