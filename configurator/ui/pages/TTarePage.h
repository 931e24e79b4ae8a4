#pragma once
// The tare page: the tare grid (volume and raw value per point), its chart, its sensor and file buttons, and the
// tare certificate of its table.

#include "TPageHost.h"
#include "TTareCertificate.h"
#include "TareCodec.h"
#include "TareFile.h"

#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

class QAction;
class QPushButton;
class QTableWidget;
class QTimer;
class TTareChart;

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
  // The write is over: the grid takes edits again. Also called when the link ends, since a write posted to a
  // thread that ended never reports.
  void TareWriteEnded();
  // Points moved from the automatic-taring page.
  void ShowMovedPoints(const std::vector<TTareFileRow>& rows);

  // The empty grid: the caption row and point 1 with empty cells.
  void ShowInitialLook();

  void btReadTareClick();
  void btWriteTareClick();
  void btSaveTareTableToFileClick();
  // The open dialog, then LoadTareTableFromFile.
  void btLoadTareTableFromFileClick();
  // Replaces the grid with the file's points; on a file it cannot take the grid stays as it is and the status
  // line says why. False then.
  bool LoadTareTableFromFile(const QString& path);

  // The certificate of the grid's table for the sensor in the strip, as the sensor would store it; empty, with a
  // balloon at the bad cell or a status text, when the table or the serial number is not fit for it.
  std::optional<TTareCertificate> CertificateFromGrid();
  // The save dialog, then SaveTareCertificate; the print dialog, then the printer.
  void acSaveTareCertificateExecute();
  void acPrintTareCertificateExecute();
  // Writes the PDF; the status line tells how it went.
  bool SaveTareCertificate(const TTareCertificate& certificate, const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // True when the key is used up here.
  bool sgTareTableKeyDown(int key);
  int DataRowCount() const;
  // The grid as a table for the sensor; on a bad cell or too many points a balloon says which.
  TTareCheck CheckGrid();
  QString CellText(int row, int column) const;
  bool RowIsEmpty(int row) const;
  bool IsEmptyGrid() const;
  // A data row at the end of the grid, numbered after its row index, with editable empty cells.
  int AppendRow();
  void SetPointRow(int row, const QString& volume, const QString& raw);
  void RefreshChart();

  TPageHost* host_ = nullptr;

  QTableWidget* sgTareTable;
  QPushButton* btReadTare;
  QPushButton* btWriteTare;
  QPushButton* btSaveTareTableToFile;
  QPushButton* btLoadTareTableFromFile;
  QPushButton* btTareCertificate;
  QAction* acSaveTareCertificate;
  QAction* acPrintTareCertificate;
  TTareChart* chTareTable;

  // Coalesces the grid's changes into one chart update per pass of the event loop.
  QTimer* chartRefresh_;
};
