#pragma once
// The tare page: the tare grid (volume and raw value per point) and its sensor and file buttons.

#include <QWidget>

class QPushButton;
class QTableWidget;

class TTarePage : public QWidget {
  Q_OBJECT

 public:
  explicit TTarePage(QWidget* parent = nullptr);

  static QString Caption();

  // The empty grid: the caption row and point 1 with empty cells.
  void ShowInitialLook();

  QTableWidget* sgTareTable;
  QPushButton* btReadTare;
  QPushButton* btWriteTare;
  QPushButton* btSaveTareTableToFile;
  QPushButton* btLoadTareTableFromFile;
};
