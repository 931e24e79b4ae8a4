#pragma once
// The log page: the sensor's journal, one decoded change per row, read-only.

#include <QWidget>

class QPushButton;
class QTableWidget;

class TLogPage : public QWidget {
  Q_OBJECT

 public:
  explicit TLogPage(QWidget* parent = nullptr);

  static QString Caption();

  // The empty journal: the caption row and one empty row.
  void ShowInitialLook();

  QTableWidget* sgLogTable;
  QPushButton* btReadLog;
  QPushButton* Button2;
};
