#pragma once
// The About box: program name, maker, version and build date. One instance, shown modeless and reused.

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  // The running program's version (0.0.0 until set) and the date it was built (none shown while empty).
  void SetProgramVersion(unsigned major, unsigned minor, unsigned release, const QString& buildDate);
  // Places the box at the main window's left + 50, top + 150 and shows it modeless; a shown box is only raised.
  void ShowFrom(QWidget* mainWindow);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();

  unsigned versionMajor_ = 0;
  unsigned versionMinor_ = 0;
  unsigned versionRelease_ = 0;
  QString buildDate_;
  QLabel* Label3 = nullptr;
  QLabel* Label5 = nullptr;
  QPushButton* Button1 = nullptr;
};
