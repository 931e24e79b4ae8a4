#include "TLogPage.h"

#include "ControlNames.h"
#include "GridLook.h"
#include "LogCsv.h"
#include "PageControls.h"
#include "PlainNumber.h"
#include "TDutMessage.h"
#include "TranslateMarkedText.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <utility>

namespace {
constexpr int EmptyGridRows = 2;
constexpr int LogColumns = 3;
}  // namespace

TLogPage::TLogPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabLog"));
  sgLogTable = NameControl(new QTableWidget(this), "sgLogTable");
  sgLogTable->setAccessibleName(tr("Журнал датчика"));
  ShapeGrid(sgLogTable, {105, 168, 164}, EmptyGridRows);
  // The journal is the sensor's record; nothing in it is edited here.
  sgLogTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A whole time stamp stays readable, and the descriptions, the longest texts, take the rest of the width.
  const int dateWidth = sgLogTable->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00 00.00.0000")) + 12;
  sgLogTable->setColumnWidth(0, std::max(sgLogTable->columnWidth(0), dateWidth));
  sgLogTable->horizontalHeader()->setStretchLastSection(true);
  btReadLog = MakeButton(this, "btReadLog", tr("Считать лог"));
  Button2 = MakeButton(this, "Button2", tr("Очистить лог в датчике"));
  btExportLogCsv = MakeButton(this, "btExportLogCsv", tr("Экспорт в CSV"));

  auto* page = MakeCompactGrid(this);
  page->addWidget(sgLogTable, 0, 0, 1, 4);
  page->addWidget(btReadLog, 1, 0);
  page->addWidget(Button2, 1, 1);
  page->addWidget(btExportLogCsv, 1, 2);
  page->setColumnStretch(3, 1);

  connect(btReadLog, &QPushButton::clicked, this, &TLogPage::btReadLogClick);
  connect(Button2, &QPushButton::clicked, this, &TLogPage::Button2Click);
  connect(btExportLogCsv, &QPushButton::clicked, this, &TLogPage::btExportLogCsvClick);
  ShowInitialLook();
}

QString TLogPage::Caption() { return tr("Логирование"); }

void TLogPage::ShowInitialLook() {
  sgLogTable->clearContents();
  sgLogTable->setRowCount(EmptyGridRows);
  SetFixedCell(sgLogTable, 0, 0, tr("Дата"));
  SetFixedCell(sgLogTable, 1, 0, tr("Действие"));
  SetFixedCell(sgLogTable, 2, 0, tr("Описание"));
  FitColumnsToFixedCells(sgLogTable);
}

void TLogPage::btReadLogClick() {
  // A read of the user's own never erases, even after an erase's read that never ended.
  clearSerial_.clear();
  if (host_ != nullptr) host_->PostGated(MakeDutMessage(WM_DUT_READ_LOG), PostNeedsAddress);
}

// The status line while the log is read for an erase; a read that stops puts its reason there instead.
static QString ReadBeforeClearText() { return TLogPage::tr("Чтение лога перед очисткой..."); }

void TLogPage::Button2Click() {
  if (host_ == nullptr || !host_->LinkReady(PostNeedsAddress)) return;
  const QString serial = host_->SerialNumberText();
  if (!PlainNumber(serial)) {
    host_->SetStatusText(tr("Лог не стёрт: серийный номер датчика неизвестен"));
    return;
  }
  if (QMessageBox::question(this, QStringLiteral("PEMU Vuzo"),
                            tr("Стереть лог в датчике %1? Перед стиранием лог будет считан и сохранён в папку "
                               "истории датчика.")
                                .arg(serial),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  if (!host_->AskPassword()) return;
  clearSerial_ = serial;
  host_->SetStatusText(ReadBeforeClearText());
  if (!host_->Post(MakeDutMessage(WM_DUT_READ_LOG))) clearSerial_.clear();
}

void TLogPage::SaveThenClear() {
  const QString serial = std::exchange(clearSerial_, QString());
  if (host_ == nullptr) return;
  const QString status = host_->StatusText();
  if (status != ReadBeforeClearText()) {
    host_->SetStatusText(tr("%1; лог не стёрт").arg(status));
    return;
  }
  QString path;
  if (!SaveLogBeforeClear(serial.toUInt(), GridRows(), path)) {
    host_->SetStatusText(tr("Не удалось сохранить лог в %1; лог не стёрт").arg(QDir::toNativeSeparators(path)));
    return;
  }
  host_->Post(MakeDutMessage(WM_DUT_CLEAR_LOG));
}

void TLogPage::btExportLogCsvClick() {
  const QString serial = host_ != nullptr ? host_->SerialNumberText() : QString();
  const QString suggested =
      PlainNumber(serial) ? QStringLiteral("PEMU-%1_log.csv").arg(serial) : QStringLiteral("PEMU_log.csv");
  const QString path = QFileDialog::getSaveFileName(this, tr("Экспорт в CSV"), QDir::current().filePath(suggested),
                                                    tr("Файлы CSV (*.csv)"));
  if (path.isEmpty()) return;
  ExportLogCsv(path);
}

std::vector<TLogCsvRow> TLogPage::GridRows() const {
  std::vector<TLogCsvRow> rows;
  for (int row = 0; row < sgLogTable->rowCount(); ++row) {
    TLogCsvRow fields;
    bool empty = true;
    for (int column = 0; column < LogColumns; ++column) {
      const QTableWidgetItem* cell = sgLogTable->item(row, column);
      fields[static_cast<std::size_t>(column)] = cell ? cell->text() : QString();
      empty = empty && fields[static_cast<std::size_t>(column)].isEmpty();
    }
    // The grid always ends with an empty row for the next record.
    if (!empty) rows.push_back(fields);
  }
  return rows;
}

bool TLogPage::ExportLogCsv(const QString& path) {
  const bool written = WriteLogCsv(path, GridRows());
  if (host_ != nullptr)
    host_->SetStatusText(written ? tr("Лог сохранён в файл") : tr("Не удалось сохранить лог в файл"));
  return written;
}

void TLogPage::ClearLogTable() {
  ShowInitialLook();
  readClearedTable_ = true;
}

void TLogPage::AddLogRow(const QString& date, const QString& action, const QString& description) {
  const int row = sgLogTable->rowCount() - 1;
  sgLogTable->setItem(row, 0, new QTableWidgetItem(date));
  // The rows come from the log decoder in Russian; the export takes them as shown here.
  sgLogTable->setItem(row, 1, new QTableWidgetItem(TranslateMarkedText("EventLogRecord", action)));
  sgLogTable->setItem(row, 2, new QTableWidgetItem(TranslateMarkedText("EventLogRecord", description)));
  sgLogTable->insertRow(row + 1);
}

void TLogPage::LogReadEnded() {
  // "Лог отсутствует" and its kin come before any row: the rows of an earlier read are no longer the sensor's.
  if (!readClearedTable_) ShowInitialLook();
  readClearedTable_ = false;
  if (!clearSerial_.isEmpty()) SaveThenClear();
}
