#include "TLogPage.h"

#include "ControlNames.h"
#include "GridLook.h"
#include "PageControls.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace {
constexpr int EmptyGridRows = 2;
}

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

  auto* page = MakeCompactGrid(this);
  page->addWidget(sgLogTable, 0, 0, 1, 3);
  page->addWidget(btReadLog, 1, 0);
  page->addWidget(Button2, 1, 1);
  page->setColumnStretch(2, 1);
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

void TLogPage::ClearLogTable() {}

void TLogPage::AddLogRow(const QString& date, const QString& action, const QString& description) {
  (void)date;
  (void)action;
  (void)description;
}

void TLogPage::LogReadEnded() {}
