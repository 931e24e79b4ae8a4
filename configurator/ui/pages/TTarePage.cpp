/*
 * The taring tab shows a grid of points (litres and raw value) with a chart beside it. Its
 * commands read and write the table through the host, save and load it as a text file, and turn it
 * into a certificate for PDF or print. Grid row 0 and column 0 are fixed headers, data starts at
 * row 1, and an empty table is one blank data row. Every grid change restarts a zero-delay timer
 * that redraws the chart from the rows that parse. A write disables the grid until TareWriteEnded,
 * and during a read ClearTareTable and AddTarePoint refill it.
 */
#include "TTarePage.h"

#include "ControlNames.h"
#include "GridLook.h"
#include "LocalTime.h"
#include "PageControls.h"
#include "TDutMessage.h"
#include "TTareChart.h"
#include "TTareTable.h"
#include "TareCodec.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>

namespace {
// The header row plus one blank data row is the look of an empty table.
constexpr int EmptyGridRows = 2;
constexpr int VolumeColumn = 1;
constexpr int RawColumn = 2;
constexpr int ChartMinWidthPx = 180;
constexpr int ChartMinHeightPx = 170;
const char TareFolder[] = "Tare";

// Volumes are typed with either separator, whatever the program's locale; the codec reads '.'.
std::string VolumeForCodec(const QString& text) {
  // Example: "12,5" reaches the codec as "12.5", and text already using '.' passes unchanged.
  QString normalised = text;
  normalised.replace(u',', u'.');
  return normalised.toStdString();
}

bool ParseVolumeCell(const QString& text, float& litres) {
  return ParseTareVolumeText(VolumeForCodec(text), '.', litres);
}

// The path is built from the UTF-16 text rather than from a local 8-bit encoding.
std::filesystem::path ToPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

}  // namespace

TTarePage::TTarePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabTare"));
  sgTareTable = NameControl(new QTableWidget(this), "sgTareTable");
  sgTareTable->setAccessibleName(tr("Таблица тарировки"));
  // These are the widths of columns 0 to 2; the grid starts as a header plus one data row.
  ShapeGrid(sgTareTable, {64, 175, 136}, EmptyGridRows);
  sgTareTable->setContextMenuPolicy(Qt::PreventContextMenu);
  // The page sees the grid's key presses before the grid does (see sgTareTableKeyDown).
  sgTareTable->installEventFilter(this);
  btReadTare = MakeButton(this, "btReadTare", tr("Считать из датчика"));
  btWriteTare = MakeButton(this, "btWriteTare", tr("Записать в датчик"));
  btSaveTareTableToFile = MakeButton(this, "btSaveTareTableToFile", tr("Сохранить в файл"));
  btLoadTareTableFromFile = MakeButton(this, "btLoadTareTableFromFile", tr("Загрузить из файла"));
  btTareCertificate = MakeButton(this, "btTareCertificate", tr("Протокол..."));
  // The certificate button opens a menu with two actions rather than running one command.
  auto* certificateMenu = new QMenu(btTareCertificate);
  acSaveTareCertificate = certificateMenu->addAction(tr("Сохранить в PDF..."));
  acSaveTareCertificate->setObjectName(QStringLiteral("acSaveTareCertificate"));
  acPrintTareCertificate = certificateMenu->addAction(tr("Печать..."));
  acPrintTareCertificate->setObjectName(QStringLiteral("acPrintTareCertificate"));
  btTareCertificate->setMenu(certificateMenu);
  // Not a control of the sensor's forms: screen readers know it by its accessible name only.
  chTareTable = new TTareChart(this);
  chTareTable->setObjectName(QStringLiteral("chTareTable"));
  chTareTable->setAccessibleName(tr("График тарировки"));
  chTareTable->setMinimumSize(ChartMinWidthPx, ChartMinHeightPx);

  auto* page = MakeCompactGrid(this);
  page->addWidget(sgTareTable, 0, 0, 7, 1);
  page->addWidget(btReadTare, 0, 1);
  page->addWidget(btWriteTare, 1, 1);
  page->addWidget(btSaveTareTableToFile, 3, 1);
  page->addWidget(btLoadTareTableFromFile, 4, 1);
  page->addWidget(btTareCertificate, 5, 1);
  page->addWidget(chTareTable, 6, 1);
  // Row 2 stays empty and half a button high, leaving a gap between the sensor buttons and the
  // file buttons.
  page->setRowMinimumHeight(2, btReadTare->sizeHint().height() / 2);
  // The chart's row and the right-hand column take all spare space.
  page->setRowStretch(6, 1);
  page->setColumnStretch(1, 1);

  connect(btReadTare, &QPushButton::clicked, this, &TTarePage::btReadTareClick);
  connect(btWriteTare, &QPushButton::clicked, this, &TTarePage::btWriteTareClick);
  connect(btSaveTareTableToFile, &QPushButton::clicked, this, &TTarePage::btSaveTareTableToFileClick);
  connect(btLoadTareTableFromFile, &QPushButton::clicked, this, &TTarePage::btLoadTareTableFromFileClick);
  connect(acSaveTareCertificate, &QAction::triggered, this, &TTarePage::acSaveTareCertificateExecute);
  connect(acPrintTareCertificate, &QAction::triggered, this, &TTarePage::acPrintTareCertificateExecute);

  chartRefresh_ = new QTimer(this);
  // Zero delay and single shot merge the many signals of one load or read into one redraw after
  // control returns to the event loop.
  chartRefresh_->setSingleShot(true);
  chartRefresh_->setInterval(0);
  connect(chartRefresh_, &QTimer::timeout, this, &TTarePage::RefreshChart);
  QAbstractItemModel* cells = sgTareTable->model();
  // The timer, not the page, receives these: the table resets its model while the page is being destroyed.
  const auto scheduleRefresh = QOverload<>::of(&QTimer::start);
  connect(cells, &QAbstractItemModel::dataChanged, chartRefresh_, scheduleRefresh);
  connect(cells, &QAbstractItemModel::rowsInserted, chartRefresh_, scheduleRefresh);
  connect(cells, &QAbstractItemModel::rowsRemoved, chartRefresh_, scheduleRefresh);
  connect(cells, &QAbstractItemModel::modelReset, chartRefresh_, scheduleRefresh);
  // ShowInitialLook runs before the width sum below, because it also fits the columns to their
  // header texts.
  ShowInitialLook();
  // Every column stays in view, also with the scroll bar of a long table; the chart takes what is left.
  int gridWidth = 2 * sgTareTable->frameWidth() + sgTareTable->verticalScrollBar()->sizeHint().width();
  for (int column = 0; column < sgTareTable->columnCount(); ++column) gridWidth += sgTareTable->columnWidth(column);
  sgTareTable->setMinimumWidth(gridWidth);
}

QString TTarePage::Caption() { return tr("Тарировка"); }

void TTarePage::ShowInitialLook() {
  sgTareTable->clearContents();
  sgTareTable->setRowCount(EmptyGridRows);
  // Here the column comes before the row, as in AppendRow.
  SetFixedCell(sgTareTable, 0, 0, tr("№"));
  SetFixedCell(sgTareTable, 1, 0, tr("В единицах измерения"));
  SetFixedCell(sgTareTable, 2, 0, tr("В АЦП"));
  SetFixedCell(sgTareTable, 0, 1, QStringLiteral("1"));
  FitColumnsToFixedCells(sgTareTable);
}

// --- grid -------------------------------------------------------------------------------------------------------

int TTarePage::DataRowCount() const { return sgTareTable->rowCount() - 1; }

// A cell never typed into has no item, and its text counts as empty.
QString TTarePage::CellText(int row, int column) const {
  const QTableWidgetItem* cell = sgTareTable->item(row, column);
  return cell ? cell->text() : QString();
}

bool TTarePage::RowIsEmpty(int row) const {
  // A row with only one of its two cells filled is not empty.
  return CellText(row, VolumeColumn).isEmpty() && CellText(row, RawColumn).isEmpty();
}

// Only the freshly reset look counts: two rows, with row 1 blank.
bool TTarePage::IsEmptyGrid() const { return sgTareTable->rowCount() == EmptyGridRows && RowIsEmpty(1); }

int TTarePage::AppendRow() {
  const int row = sgTareTable->rowCount();
  sgTareTable->insertRow(row);
  // Column 0 carries the grid row index, which is also the point's number because data starts at
  // row 1.
  SetFixedCell(sgTareTable, 0, row, QString::number(row));
  return row;
}

void TTarePage::SetPointRow(int row, const QString& volume, const QString& raw) {
  sgTareTable->setItem(row, VolumeColumn, new QTableWidgetItem(volume));
  sgTareTable->setItem(row, RawColumn, new QTableWidgetItem(raw));
}

bool TTarePage::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses on the grid go to the page, and its return value decides whether the grid
  // still gets the key.
  if (watched == sgTareTable && event->type() == QEvent::KeyPress)
    return sgTareTableKeyDown(static_cast<QKeyEvent*>(event)->key());
  return QWidget::eventFilter(watched, event);
}

bool TTarePage::sgTareTableKeyDown(int key) {
  const int last = sgTareTable->rowCount() - 1;
  // Keys act only on the last row; elsewhere the grid handles them alone.
  if (sgTareTable->currentRow() != last) return false;
  if (key == Qt::Key_Down) {
    // The grid then moves on into the new row itself.
    if (!RowIsEmpty(last) && DataRowCount() < static_cast<int>(MaxTarePoints)) AppendRow();
    return false;
  }
  // Example: with rows 0 to 3 and row 3 blank, Up removes row 3 and the key is consumed. The
  // header and row 1 are never removed, since the grid must have more than two rows.
  if (key == Qt::Key_Up && sgTareTable->rowCount() > EmptyGridRows && RowIsEmpty(last)) {
    sgTareTable->removeRow(last);
    return true;
  }
  return false;
}

void TTarePage::RefreshChart() {
  QList<QPointF> points;
  for (int row = 1; row < sgTareTable->rowCount(); ++row) {
    float litres = 0;
    std::int32_t raw = 0;
    // Rows where either cell does not parse are skipped, so a half-typed point drops out while the
    // other points still show.
    if (ParseVolumeCell(CellText(row, VolumeColumn), litres) &&
        ParseTareRawText(CellText(row, RawColumn).toStdString(), raw))
      points.append(QPointF(raw, litres));
  }
  chTareTable->ShowPoints(points);
}

// --- sensor -----------------------------------------------------------------------------------------------------

void TTarePage::btReadTareClick() {
  // Without a host the click does nothing.
  if (host_ != nullptr) host_->PostGated(MakeDutMessage(WM_DUT_READ_TARE), PostNeedsAddress);
}

TTareCheck TTarePage::CheckGrid() {
  std::vector<TTareCells> rows;
  for (int row = 1; row < sgTareTable->rowCount(); ++row)
    rows.push_back({VolumeForCodec(CellText(row, VolumeColumn)), CellText(row, RawColumn).toStdString()});
  TTareCheck check = BuildTareTable(rows, '.');
  // check.Row goes unchanged to setCurrentCell and into the message, so the row named is the
  // number shown in column 0.
  const int badRow = static_cast<int>(check.Row);
  switch (check.Result) {
    case TareCheckOk: break;
    case TareCheckBadVolume:
      sgTareTable->setCurrentCell(badRow, VolumeColumn);
      host_->ShowErrorHint(tr("Некорректное значение единиц измерений в строке ") + QString::number(badRow),
                           sgTareTable);
      break;
    case TareCheckBadRaw:
      sgTareTable->setCurrentCell(badRow, RawColumn);
      host_->ShowErrorHint(tr("Некорректное значение АЦП в строке ") + QString::number(badRow), sgTareTable);
      break;
    case TareCheckBadCount:
      // No cell is selected for a count error; the hint names the limit.
      host_->ShowErrorHint(tr("В таблице тарировки может быть не больше %1 точек").arg(MaxTarePoints), sgTareTable);
      break;
  }
  return check;
}

void TTarePage::btWriteTareClick() {
  if (host_ == nullptr) return;
  // The grid is checked before the link is asked for, so a bad cell is shown even with no sensor
  // connected.
  TTareCheck check = CheckGrid();
  if (check.Result != TareCheckOk) return;
  if (!host_->LinkReady(PostNeedsAddress)) return;
  // The table the write was checked from stays as it is until the write has ended (TareWriteEnded), through the
  // prompt's own event loop and the thread's work after it.
  sgTareTable->setEnabled(false);
  // Cancelling the password prompt re-enables the grid, since nothing was posted.
  if (!host_->AskPassword()) {
    sgTareTable->setEnabled(true);
    return;
  }
  // The checked table moves into the message, and the grid itself is not read again.
  host_->Post(MakeDutMessage(WM_DUT_WRITE_TARE, std::move(check.Table)));
}

// --- files ------------------------------------------------------------------------------------------------------

void TTarePage::btSaveTareTableToFileClick() {
  if (host_ == nullptr) return;
  std::vector<TTareFileRow> rows;
  for (int row = 1; row < sgTareTable->rowCount(); ++row)
    rows.push_back({CellText(row, VolumeColumn).toStdString(), CellText(row, RawColumn).toStdString(), {}});
  // Only digits reach the name, so neither a placeholder nor a device text can point outside the folder.
  const std::optional<std::string> name =
      BuildTareFileName(host_->SerialNumberText().toStdString(), host_->AddressText().toStdString(), LocalTimeNow());
  // No file is written without a name built from the serial number, the address and the current
  // local time.
  if (!name) {
    host_->SetStatusText(tr("Тарировка не сохранена: нет серийного номера или адреса датчика"));
    return;
  }
  // The path is relative to the working directory: <current>/Tare/<name>.
  const QString path =
      QDir::current().filePath(QString::fromLatin1(TareFolder) + u'/' + QString::fromStdString(*name));
  // Any result other than TareFileOk gives the same status text.
  if (SaveTareFile(ToPath(path), BuildTareFile(rows)) != TareFileOk) {
    host_->SetStatusText(tr("Не удалось сохранить тарировку в файл"));
    return;
  }
  host_->SetStatusText(tr("Тарировка сохранена в файл"));
}

void TTarePage::btLoadTareTableFromFileClick() {
  QFileDialog openDialogTareTable(this, tr("Загрузить из файла"),
                                  QDir::current().filePath(QString::fromLatin1(TareFolder)),
                                  tr("Таблица тарировки(*.txt)"));
  NameControl(&openDialogTareTable, "openDialogTareTable");
  openDialogTareTable.setFileMode(QFileDialog::ExistingFile);
  openDialogTareTable.setAcceptMode(QFileDialog::AcceptOpen);
  // Cancel or an empty selection loads nothing.
  if (openDialogTareTable.exec() != QDialog::Accepted || openDialogTareTable.selectedFiles().isEmpty()) return;
  LoadTareTableFromFile(openDialogTareTable.selectedFiles().constFirst());
}

bool TTarePage::LoadTareTableFromFile(const QString& path) {
  const TTareFileLoad load = LoadTareFile(ToPath(path));
  QString refusal;
  // Each failure maps to one status text, and read and write errors share one.
  switch (load.Result) {
    case TareFileOk: break;
    case TareFileTooFewLines: refusal = tr("В файле нет точек тарировки"); break;
    case TareFileTooManyPoints:
      refusal = tr("В файле больше %1 точек тарировки: таблица не загружена").arg(MaxTarePoints);
      break;
    case TareFileReadError:
    case TareFileWriteError: refusal = tr("Не удалось прочитать файл тарировки"); break;
  }
  if (!refusal.isEmpty()) {
    if (host_ != nullptr) host_->SetStatusText(refusal);
    return false;
  }
  // The grid is reset only after the file has loaded, so a refused file leaves the table as it
  // was.
  ShowInitialLook();
  for (std::size_t i = 0; i < load.Points.size(); ++i) {
    // The first point fills the blank row 1 left by ShowInitialLook, and each further point
    // appends a row.
    const int row = i == 0 ? 1 : AppendRow();
    SetPointRow(row, QString::fromStdString(FormatTareVolume(load.Points[i].Volume)),
                QString::number(load.Points[i].Raw));
  }
  return true;
}

// --- certificate ------------------------------------------------------------------------------------------------

std::optional<TTareCertificate> TTarePage::CertificateFromGrid() {
  if (host_ == nullptr) return std::nullopt;
  // A record for the fleet owner names its sensor: the strip shows dashes until one has answered.
  const QString serial = host_->SerialNumberText();
  // Any non-digit, such as the dashes shown before a sensor answers, counts as no serial number.
  if (serial.isEmpty() || !std::all_of(serial.begin(), serial.end(), [](QChar c) { return c.isDigit(); })) {
    host_->SetStatusText(tr("Протокол тарировки не создан: нет серийного номера датчика"));
    return std::nullopt;
  }
  // The grid gets the same checks and error hints as a write, and a bad grid makes no certificate.
  const TTareCheck check = CheckGrid();
  if (check.Result != TareCheckOk) return std::nullopt;
  // Made is the time the certificate is made, not the time of the grid's last read.
  TTareCertificate certificate{.SerialNumber = serial,
                               .Firmware = host_->FirmwareText(),
                               .Address = host_->AddressText(),
                               .Made = QDateTime::currentDateTime(),
                               .Points = {}};
  for (std::size_t i = 0; i < check.Table->Count(); ++i)
    certificate.Points.push_back({static_cast<float>(check.Table->VolumeHundredths(i) / 100.0), check.Table->Raw(i)});
  return certificate;
}

void TTarePage::acSaveTareCertificateExecute() {
  const std::optional<TTareCertificate> certificate = CertificateFromGrid();
  if (!certificate) return;
  // The default name carries the serial number and the date as yyyy-MM-dd, and setDefaultSuffix
  // adds ".pdf" to a name typed without it.
  const QString name = tr("Протокол тарировки %1 %2.pdf")
                           .arg(certificate->SerialNumber, certificate->Made.toString(QStringLiteral("yyyy-MM-dd")));
  QFileDialog saveDialogTareCertificate(this, tr("Протокол тарировки"),
                                        QDir::current().filePath(QString::fromLatin1(TareFolder) + u'/' + name),
                                        tr("Документ PDF (*.pdf)"));
  NameControl(&saveDialogTareCertificate, "saveDialogTareCertificate");
  saveDialogTareCertificate.setAcceptMode(QFileDialog::AcceptSave);
  saveDialogTareCertificate.setDefaultSuffix(QStringLiteral("pdf"));
  if (saveDialogTareCertificate.exec() != QDialog::Accepted || saveDialogTareCertificate.selectedFiles().isEmpty())
    return;
  SaveTareCertificate(*certificate, saveDialogTareCertificate.selectedFiles().constFirst());
}

bool TTarePage::SaveTareCertificate(const TTareCertificate& certificate, const QString& path) {
  QString error;
  // The JSON twin beside the PDF lets anyone check the printed table against a sensor (pemuctl tare verify).
  const bool saved = certificate.SavePdf(path, error) && certificate.SaveJsonTwin(path, error);
  // Without a host the result is only returned.
  if (host_ != nullptr) host_->SetStatusText(saved ? tr("Протокол тарировки сохранён") : error);
  return saved;
}

void TTarePage::acPrintTareCertificateExecute() {
  const std::optional<TTareCertificate> certificate = CertificateFromGrid();
  if (!certificate) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(tr("Протокол тарировки") + u' ' + certificate->SerialNumber);
  QPrintDialog printDialogTareCertificate(&printer, this);
  NameControl(&printDialogTareCertificate, "printDialogTareCertificate");
  if (printDialogTareCertificate.exec() != QDialog::Accepted) return;
  // A result from Paint above zero counts as printed.
  host_->SetStatusText(certificate->Paint(printer) > 0 ? tr("Протокол тарировки отправлен на печать")
                                                       : tr("Не удалось напечатать протокол тарировки"));
}

// --- callbacks of the thread ------------------------------------------------------------------------------------

void TTarePage::ClearTareTable() { ShowInitialLook(); }

void TTarePage::AddTarePoint(float volumeLitres, std::int32_t raw) {
  // During a read the first point lands in the blank row 1 of the reset grid, and each later one
  // goes into a new row.
  const int row = IsEmptyGrid() ? 1 : AppendRow();
  SetPointRow(row, QString::fromStdString(FormatTareVolume(volumeLitres)), QString::number(raw));
}

// The grid already holds every point read and the status line the outcome.
void TTarePage::TareReadEnded() {}

// The status line already holds the outcome; the grid stays as the user wrote it, editable again.
void TTarePage::TareWriteEnded() { sgTareTable->setEnabled(true); }

void TTarePage::ShowMovedPoints(const std::vector<TTareFileRow>& rows) {
  // The whole grid is replaced, and raw values are shown as they came.
  ShowInitialLook();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = i == 0 ? 1 : AppendRow();
    // Hundredths are what a sensor stores; a volume the grid cannot read stays as it came, for the write check
    // to point at.
    QString volume = QString::fromStdString(rows[i].Volume);
    // Example: "12,5" shows as "12.50", while "abc" stays "abc".
    if (float litres = 0; ParseVolumeCell(volume, litres)) volume = QString::number(litres, 'f', 2);
    SetPointRow(row, volume, QString::fromStdString(rows[i].Raw));
  }
}
