#include "TTarePage.h"

#include "ControlNames.h"
#include "GridLook.h"
#include "PageControls.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTableWidget>

namespace {
constexpr int EmptyGridRows = 2;
}

TTarePage::TTarePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabTare"));
  sgTareTable = NameControl(new QTableWidget(this), "sgTareTable");
  sgTareTable->setAccessibleName(tr("Таблица тарировки"));
  ShapeGrid(sgTareTable, {64, 175, 136}, EmptyGridRows);
  btReadTare = MakeButton(this, "btReadTare", tr("Считать из датчика"));
  btWriteTare = MakeButton(this, "btWriteTare", tr("Записать в датчик"));
  btSaveTareTableToFile = MakeButton(this, "btSaveTareTableToFile", tr("Сохранить в файл"));
  btLoadTareTableFromFile = MakeButton(this, "btLoadTareTableFromFile", tr("Загрузить из файла"));

  auto* page = MakeCompactGrid(this);
  page->addWidget(sgTareTable, 0, 0, 6, 1);
  page->addWidget(btReadTare, 0, 1);
  page->addWidget(btWriteTare, 1, 1);
  page->addWidget(btSaveTareTableToFile, 3, 1);
  page->addWidget(btLoadTareTableFromFile, 4, 1);
  page->setRowMinimumHeight(2, btReadTare->sizeHint().height() / 2);
  page->setRowStretch(5, 1);
  page->setColumnStretch(0, 1);
  ShowInitialLook();
}

QString TTarePage::Caption() { return tr("Тарировка"); }

void TTarePage::ShowInitialLook() {
  sgTareTable->clearContents();
  sgTareTable->setRowCount(EmptyGridRows);
  SetFixedCell(sgTareTable, 0, 0, tr("№"));
  SetFixedCell(sgTareTable, 1, 0, tr("В единицах измерения"));
  SetFixedCell(sgTareTable, 2, 0, tr("В АЦП"));
  SetFixedCell(sgTareTable, 0, 1, QStringLiteral("1"));
  FitColumnsToFixedCells(sgTareTable);
}

void TTarePage::ClearTareTable() {}

void TTarePage::AddTarePoint(float volumeLitres, std::int32_t raw) {
  (void)volumeLitres;
  (void)raw;
}

void TTarePage::TareReadEnded() {}

void TTarePage::TareWriteEnded() {}

void TTarePage::ShowMovedPoints(const std::vector<TTareFileRow>& rows) { (void)rows; }
