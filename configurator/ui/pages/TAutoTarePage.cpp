#include "TAutoTarePage.h"

#include "ControlNames.h"
#include "GridLook.h"
#include "PageControls.h"
#include "PumpPicture.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int AutoTareTag = 136;
constexpr int VolumeChars = 6;
constexpr int PointCountChars = 3;
// Caption row, current-values row, caption row of the points, and the empty row that always ends the points.
constexpr int EmptyGridRows = 4;

QLabel* MakePumpPicture(QWidget* parent, const char* name, bool running, const QString& description) {
  auto* picture = NameControl(new QLabel(parent), name);
  picture->setPixmap(DrawPumpPicture(running));
  picture->setFixedSize(PumpPictureSidePx, PumpPictureSidePx);
  picture->setAccessibleName(description);
  return picture;
}
}  // namespace

TAutoTarePage::TAutoTarePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabAutoTare"));
  BuildSettingsGroups();
  BuildRunReadings();
  sgAutoTareTable = NameControl(new QTableWidget(this), "sgAutoTareTable");
  sgAutoTareTable->setAccessibleName(tr("Точки автотарировки"));
  ShapeGrid(sgAutoTareTable, {27, 90, 111, 77}, EmptyGridRows);
  btTare = MakeButton(this, "btTare", QString());
  btTarePause = MakeButton(this, "btTarePause", QString());
  btSaveTare = MakeButton(this, "btSaveTare", tr("Сохранить тарировку"));
  btMoveTableToTareTable = MakeButton(this, "btMoveTableToTareTable", tr("< Перенести в тарировку"));
  for (QWidget* control : {static_cast<QWidget*>(GroupBox3), static_cast<QWidget*>(Label26),
                           static_cast<QWidget*>(Label27), static_cast<QWidget*>(edVolumeTank),
                           static_cast<QWidget*>(edColPoint), static_cast<QWidget*>(GroupBox2),
                           static_cast<QWidget*>(Label25), static_cast<QWidget*>(edVolumeBarrel),
                           static_cast<QWidget*>(Label30), static_cast<QWidget*>(Label31),
                           static_cast<QWidget*>(lbStatePump), static_cast<QWidget*>(sgAutoTareTable),
                           static_cast<QWidget*>(btTare), static_cast<QWidget*>(btTarePause),
                           static_cast<QWidget*>(btSaveTare)})
    SetControlTag(control, AutoTareTag);
  LayOutPage();
  ShowInitialLook();
}

QString TAutoTarePage::Caption() { return tr("Автотарировка"); }

void TAutoTarePage::ShowInitialLook() {
  imPumpOn->hide();
  imPumpOff->show();
  lbStatePump->setText(tr("Насос выключен"));
  lbTargetLitr->setText(QStringLiteral("0"));
  lbPerfomance->setText(tr("0.00 л/мин."));
  btTare->setText(tr("Тарировать"));
  btTarePause->setText(tr("Пауза"));
  // Usable once a sensor that can tare has reported.
  btTare->setEnabled(false);
  btTarePause->setEnabled(false);

  sgAutoTareTable->clearContents();
  sgAutoTareTable->setRowCount(EmptyGridRows);
  const QString captions[][4] = {
      {QString(), tr("Текущий объём"), tr("Текущ. показ. АЦП"), tr("Тек. Частота")},
      {tr("№"), tr("Литры"), tr("Показания АЦП"), tr("Частота")},
  };
  const int captionRows[] = {0, 2};
  for (int caption = 0; caption < 2; ++caption)
    for (int column = 0; column < 4; ++column)
      SetFixedCell(sgAutoTareTable, column, captionRows[caption], captions[caption][column]);
  // The current values of a run are shown, not typed.
  for (int column = 0; column < 4; ++column) SetFixedCell(sgAutoTareTable, column, 1, QString());
  FitColumnsToFixedCells(sgAutoTareTable);
}

void TAutoTarePage::BuildSettingsGroups() {
  GroupBox3 = MakeGroup(this, "GroupBox3", tr("Бак"));
  Label26 = MakeLabel(GroupBox3, "Label26", tr("Ёмкость бака(л):"));
  edVolumeTank = MakeEdit(GroupBox3, "edVolumeTank", VolumeChars);
  Label27 = MakeLabel(GroupBox3, "Label27", tr("Количество точек:"));
  edColPoint = MakeEdit(GroupBox3, "edColPoint", PointCountChars);
  auto* tankGrid = MakeCompactGrid(GroupBox3);
  AddCaptionedField(tankGrid, 0, 0, Label26, edVolumeTank);
  AddCaptionedField(tankGrid, 1, 0, Label27, edColPoint);

  GroupBox2 = MakeGroup(this, "GroupBox2", tr("Ёмкость"));
  Label25 = MakeLabel(GroupBox2, "Label25", tr("Объём ёмкости(л):"));
  edVolumeBarrel = MakeEdit(GroupBox2, "edVolumeBarrel", VolumeChars);
  auto* barrelGrid = MakeCompactGrid(GroupBox2);
  AddCaptionedField(barrelGrid, 0, 0, Label25, edVolumeBarrel);
  barrelGrid->setRowStretch(1, 1);
}

void TAutoTarePage::BuildRunReadings() {
  imPumpOn = MakePumpPicture(this, "imPumpOn", true, tr("Насос запущен"));
  imPumpOff = MakePumpPicture(this, "imPumpOff", false, tr("Насос выключен"));
  lbStatePump = MakeLabel(this, "lbStatePump", QString());
  Label30 = MakeLabel(this, "Label30", tr("Таргет-литраж: "));
  lbTargetLitr = MakeLabel(this, "lbTargetLitr", QString());
  Label31 = MakeLabel(this, "Label31", tr("Производительность: "));
  lbPerfomance = MakeLabel(this, "lbPerfomance", QString());
}

void TAutoTarePage::LayOutPage() {
  auto* settings = new QVBoxLayout;
  settings->setSpacing(3);
  settings->addWidget(GroupBox3);
  settings->addWidget(GroupBox2);

  auto* pump = new QHBoxLayout;
  // Both pump pictures share one place; the pump state decides which one shows.
  pump->addWidget(imPumpOn);
  pump->addWidget(imPumpOff);
  pump->addWidget(lbStatePump, 1);
  auto* readings = new QGridLayout;
  readings->setSpacing(3);
  readings->addLayout(pump, 0, 0, 1, 2);
  AddCaptionedField(readings, 1, 0, Label30, lbTargetLitr);
  AddCaptionedField(readings, 2, 0, Label31, lbPerfomance);
  readings->setColumnStretch(1, 1);
  readings->setRowStretch(3, 1);

  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(3);
  buttons->addWidget(btTare);
  buttons->addWidget(btTarePause);
  buttons->addSpacing(btTare->sizeHint().height() / 2);
  buttons->addWidget(btSaveTare);
  buttons->addWidget(btMoveTableToTareTable);
  buttons->addStretch();

  auto* page = MakeCompactGrid(this);
  page->addLayout(settings, 0, 0);
  page->addLayout(readings, 0, 1);
  page->addWidget(sgAutoTareTable, 1, 0);
  page->addLayout(buttons, 1, 1);
  page->setColumnStretch(0, 1);
  page->setRowStretch(1, 1);
}

void TAutoTarePage::ClearAutoTarePoints() {}

void TAutoTarePage::AddAutoTarePoint(int number, double litres, unsigned raw, unsigned frequency) {
  (void)number, (void)litres, (void)raw, (void)frequency;
}

void TAutoTarePage::ShowAutoTareTarget(double litres) { (void)litres; }

void TAutoTarePage::ShowAutoTareFlowRate(double litresPerMinute) { (void)litresPerMinute; }

void TAutoTarePage::AutoTareCommandDone(int messageId, bool succeeded) { (void)messageId, (void)succeeded; }
