#pragma once
// The log page: the sensor's journal, one decoded change per row, read-only, and its export for spreadsheets.

#include "LogCsv.h"
#include "TPageHost.h"

#include <QWidget>

#include <vector>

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

  void btReadLogClick();
  // Asks first, then reads the log, saves it beside the sensor's snapshots and only then erases it.
  void Button2Click();
  // The save dialog, then ExportLogCsv.
  void btExportLogCsvClick();
  // The grid's captions and rows as ";"-separated UTF-8 with a byte-order mark, the form spreadsheets open
  // directly; the file is replaced only once it is whole. The status line tells the outcome.
  bool ExportLogCsv(const QString& path);

 private:
  // The read before an erase has ended: a whole log is saved, then erased; anything else erases nothing.
  void SaveThenClear();
  // The captions and every filled row of the grid.
  std::vector<TLogCsvRow> GridRows() const;

  TPageHost* host_ = nullptr;

  QTableWidget* sgLogTable;
  QPushButton* btReadLog;
  QPushButton* Button2;
  QPushButton* btExportLogCsv;

  // Set when a read has cleared the grid for its rows; a read that never got so far ends with the grid empty.
  bool readClearedTable_ = false;
  // The serial number whose log is read for an erase; empty when no erase waits.
  QString clearSerial_;
};
