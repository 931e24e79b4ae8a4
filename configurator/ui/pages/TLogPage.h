#pragma once
// The log page: the sensor's journal, one decoded change per row, read-only.

#include "TPageHost.h"

#include <QWidget>

class QPushButton;
class QTableWidget;

class TLogPage : public QWidget {
  Q_OBJECT

 public:
  explicit TLogPage(QWidget* parent = nullptr);

  static QString Caption();

  // The main window, set once after construction.
  void SetHost(TPageHost& host) { host_ = &host; }

  // Callbacks of the contact thread, routed here by the window.
  void ClearLogTable();
  void AddLogRow(const QString& date, const QString& action, const QString& description);
  void LogReadEnded();

  // The empty journal: the caption row and one empty row.
  void ShowInitialLook();

  QTableWidget* sgLogTable;
  QPushButton* btReadLog;
  QPushButton* Button2;
 private:
  TPageHost* host_ = nullptr;
};
