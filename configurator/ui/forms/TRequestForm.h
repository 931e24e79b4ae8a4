#pragma once
// The overlay shown while a server request runs: only a circular progress indicator over the requesting window.

#include <QDialog>

class QPushButton;
class TCircularProgress;

class TRequestForm : public QDialog {
  Q_OBJECT

 public:
  explicit TRequestForm(QWidget* parent = nullptr);

  // Centres the overlay over `over`, blocks the program's windows and returns once Finish() is called. A Finish() that came
  // before (the request ended before the overlay was up) makes it return at once, so call Finish() exactly once
  // per request.
  void ShowOver(QWidget* over);

 public slots:
  void Finish();
  // Esc or "Отмена": the overlay stays until the request has ended, which CancelRequested asks for.
  void reject() override;

 signals:
  void CancelRequested();

 private:
  void FormShow();

  TCircularProgress* AdvCircularProgress1 = nullptr;
  QPushButton* btCancelRequest = nullptr;
  bool running_ = false;
  bool finishPending_ = false;
};
