#pragma once
// The tare page: the tare grid (volume and raw value per point) and its sensor and file buttons.

#include "TPageHost.h"
#include "TareFile.h"

#include <QWidget>
#include <cstdint>
#include <vector>

class QPushButton;
class QTableWidget;

class TTarePage : public QWidget {
  Q_OBJECT

 public:
  explicit TTarePage(QWidget* parent = nullptr);

  static QString Caption();

  // The main window, set once after construction.
  void SetHost(TPageHost& host) { host_ = &host; }

  // Callbacks of the contact thread, routed here by the window.
  void ClearTareTable();
  void AddTarePoint(float volumeLitres, std::int32_t raw);
  void TareReadEnded();
  void TareWriteEnded();
  // Points moved from the automatic-taring page.
  void ShowMovedPoints(const std::vector<TTareFileRow>& rows);

  // The empty grid: the caption row and point 1 with empty cells.
  void ShowInitialLook();

  QTableWidget* sgTareTable;
  QPushButton* btReadTare;
  QPushButton* btWriteTare;
  QPushButton* btSaveTareTableToFile;
  QPushButton* btLoadTareTableFromFile;
 private:
  TPageHost* host_ = nullptr;
};
