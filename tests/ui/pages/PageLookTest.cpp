// The look before any sensor has reported, and the handlers that change the look from the user's own choices.

#include "TInclinometerTarget.h"
#include "TPagesFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

struct CellCase {
  const char* grid;
  int column;
  int row;
  const char* text;
};

// Column first, row second, as the grids are described.
const CellCase FixedCells[] = {
    {"sgTareTable", 0, 0, "№"},
    {"sgTareTable", 1, 0, "В единицах измерения"},
    {"sgTareTable", 2, 0, "В АЦП"},
    {"sgTareTable", 0, 1, "1"},
    {"sgLogTable", 0, 0, "Дата"},
    {"sgLogTable", 1, 0, "Действие"},
    {"sgLogTable", 2, 0, "Описание"},
    {"sgAutoTareTable", 1, 0, "Текущий объём"},
    {"sgAutoTareTable", 2, 0, "Текущ. показ. АЦП"},
    {"sgAutoTareTable", 3, 0, "Тек. Частота"},
    {"sgAutoTareTable", 0, 2, "№"},
    {"sgAutoTareTable", 1, 2, "Литры"},
    {"sgAutoTareTable", 2, 2, "Показания АЦП"},
    {"sgAutoTareTable", 3, 2, "Частота"},
};

QString Text(const QTableWidget* grid, int column, int row) {
  const QTableWidgetItem* cell = grid->item(row, column);
  return cell ? cell->text() : QString();
}

}  // namespace

using PageLook = TPagesFixture;

TEST_F(PageLook, configurationPageStartsWithTheFrequencyOutputAndNoReadings) {
  EXPECT_FALSE(rida->gbFreq->isHidden());
  EXPECT_TRUE(rida->gbAnalogOut->isHidden());
  EXPECT_EQ(rida->Label11->text(), "Частота");
  EXPECT_EQ(rida->lbBaudRateInterface->text(), "Скорость RS485");
  EXPECT_TRUE(rida->lbStableLevel->text().isEmpty());
  EXPECT_FALSE(rida->edIntervalAutoIssue->isEnabled());
  EXPECT_EQ(rida->edIntervalAutoIssue->text(), "5");
  EXPECT_TRUE(rida->lbCPUUsage->isHidden());
  EXPECT_TRUE(rida->lbLenSensor->isHidden());
  EXPECT_TRUE(rida->lbStatusBoot->isHidden());
  EXPECT_EQ(rida->lbRawFreq->text(), "0");
  EXPECT_EQ(rida->sbLevelParrets->text(), "0");
  EXPECT_EQ(rida->sbOutFreq->text(), "0");
  EXPECT_EQ(rida->pbTankLevel->value(), 0);
}

TEST_F(PageLook, initialLookComesBackAfterTheSensorChangedIt) {
  rida->gbFreq->hide();
  rida->gbAnalogOut->show();
  rida->Label11->setText("Напряжение");
  rida->lbStableLevel->setText("Уровень стабилизирован");
  rida->lbCPUUsage->show();
  rida->edIntervalAutoIssue->setEnabled(true);
  rida->edIntervalAutoIssue->setText("60");
  service->ShowServicePanel(TServicePage::MonitorLinkPanel);
  service->btCalibr->setText("Далее");
  service->imAngle->SetAngles(3, 4);
  autoTare->imPumpOn->show();
  autoTare->imPumpOff->hide();

  rida->ShowInitialLook();
  service->ShowInitialLook();
  autoTare->ShowInitialLook();

  EXPECT_FALSE(rida->gbFreq->isHidden());
  EXPECT_TRUE(rida->gbAnalogOut->isHidden());
  EXPECT_EQ(rida->Label11->text(), "Частота");
  EXPECT_TRUE(rida->lbStableLevel->text().isEmpty());
  EXPECT_TRUE(rida->lbCPUUsage->isHidden());
  EXPECT_FALSE(rida->edIntervalAutoIssue->isEnabled());
  EXPECT_EQ(rida->edIntervalAutoIssue->text(), "5");
  EXPECT_FALSE(service->panelFWUpdate->isHidden());
  EXPECT_TRUE(service->panelBTSettings->isHidden());
  EXPECT_EQ(service->btCalibr->text(), "Начать калибровку");
  EXPECT_FALSE(service->imAngle->MarkerPosition().has_value());
  EXPECT_TRUE(autoTare->imPumpOn->isHidden());
  EXPECT_FALSE(autoTare->imPumpOff->isHidden());
}

TEST_F(PageLook, servicePageStartsOnTheFirmwarePanelAtTheCalibrationStart) {
  EXPECT_FALSE(service->panelFWUpdate->isHidden());
  EXPECT_TRUE(service->panelResetPassword->isHidden());
  EXPECT_TRUE(service->panelIncCalibrate->isHidden());
  EXPECT_TRUE(service->panelBTSettings->isHidden());
  EXPECT_EQ(service->btCalibr->text(), "Начать калибровку");
  EXPECT_EQ(service->lbHint->text(),
            "Для начала процесса калибровки инклинометра установите датчик в бак и нажмите кнопку");
  EXPECT_EQ(service->ProgressBar1->value(), 0);
}

TEST_F(PageLook, automaticTaringPageStartsWithThePumpOffAndNoRun) {
  EXPECT_TRUE(autoTare->imPumpOn->isHidden());
  EXPECT_FALSE(autoTare->imPumpOff->isHidden());
  EXPECT_EQ(autoTare->lbStatePump->text(), "Насос выключен");
  EXPECT_EQ(autoTare->btTare->text(), "Тарировать");
  EXPECT_EQ(autoTare->btTarePause->text(), "Пауза");
  EXPECT_NE(autoTare->imPumpOn->pixmap().toImage(), autoTare->imPumpOff->pixmap().toImage());
}

TEST_F(PageLook, gridsShowTheirFixedCaptionsInTheirEmptyShape) {
  for (const CellCase& expected : FixedCells) {
    SCOPED_TRACE(std::string(expected.grid) + " " + std::to_string(expected.column) + "," +
                 std::to_string(expected.row));
    const auto* grid = tabs.findChild<QTableWidget*>(expected.grid);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(Text(grid, expected.column, expected.row), QString::fromUtf8(expected.text));
    EXPECT_FALSE(grid->item(expected.row, expected.column)->flags() & Qt::ItemIsEditable);
  }
  EXPECT_EQ(tare->sgTareTable->columnCount(), 3);
  EXPECT_EQ(tare->sgTareTable->rowCount(), 2);
  EXPECT_EQ(log->sgLogTable->columnCount(), 3);
  EXPECT_EQ(log->sgLogTable->rowCount(), 2);
  EXPECT_EQ(autoTare->sgAutoTareTable->columnCount(), 4);
  EXPECT_EQ(autoTare->sgAutoTareTable->rowCount(), 4);
  // Tare values are typed into the grid; the journal is only read.
  EXPECT_NE(tare->sgTareTable->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(log->sgLogTable->editTriggers(), QAbstractItemView::NoEditTriggers);
  for (int column : {1, 2}) EXPECT_EQ(tare->sgTareTable->item(1, column), nullptr);
}

TEST_F(PageLook, signalTypeChosenByTheUserSwitchesTheOutputFrequencies) {
  // Keys on the closed list, as a user walks it: down through every type, then back to the first.
  const struct {
    Qt::Key key;
    int index;
    bool frequenciesEnabled;
  } steps[] = {{Qt::Key_Down, 1, false}, {Qt::Key_Down, 2, false}, {Qt::Key_Down, 3, false}, {Qt::Key_Home, 0, true}};
  for (const auto& step : steps) {
    QTest::keyClick(rida->cbTypeSignal, step.key);
    ASSERT_EQ(rida->cbTypeSignal->currentIndex(), step.index);
    for (QWidget* control : {static_cast<QWidget*>(rida->edFreqOutFull), static_cast<QWidget*>(rida->edFreqOutEmpty),
                             static_cast<QWidget*>(rida->Label17), static_cast<QWidget*>(rida->Label18)})
      EXPECT_EQ(control->isEnabled(), step.frequenciesEnabled)
          << control->objectName().toStdString() << " at " << step.index;
  }
}

TEST_F(PageLook, automaticOutputModeChosenByTheUserSwitchesTheInterval) {
  QTest::keyClick(rida->cbAutoIssue, Qt::Key_Down);
  EXPECT_TRUE(rida->edIntervalAutoIssue->isEnabled());
  QTest::keyClick(rida->cbAutoIssue, Qt::Key_Down);
  EXPECT_EQ(rida->cbAutoIssue->currentIndex(), 2);
  EXPECT_TRUE(rida->edIntervalAutoIssue->isEnabled());
  QTest::keyClick(rida->cbAutoIssue, Qt::Key_Home);
  EXPECT_EQ(rida->cbAutoIssue->currentIndex(), 0);
  EXPECT_FALSE(rida->edIntervalAutoIssue->isEnabled());
}

TEST_F(PageLook, valuesSetByTheProgramLeaveTheLookToItsExplicitHandlerCall) {
  // The live display sets a value and then runs the handler itself; the handler must not run twice.
  rida->cbTypeSignal->setCurrentIndex(2);
  rida->cbAutoIssue->setCurrentIndex(1);
  service->cbPinAdvertaising->setChecked(true);
  EXPECT_TRUE(rida->edFreqOutFull->isEnabled());
  EXPECT_FALSE(rida->edIntervalAutoIssue->isEnabled());
  EXPECT_FALSE(service->edPinAdvertaising->isEnabled());

  rida->cbTypeSignalSelect();
  rida->cbAutoIssueSelect();
  service->cbPinAdvertaisingClick();
  EXPECT_FALSE(rida->edFreqOutFull->isEnabled());
  EXPECT_TRUE(rida->edIntervalAutoIssue->isEnabled());
  EXPECT_TRUE(service->edPinAdvertaising->isEnabled());
}

TEST_F(PageLook, pinBoxFollowsTheUsersPinCheckBox) {
  EXPECT_FALSE(service->Label32->isEnabled());
  EXPECT_FALSE(service->edPinAdvertaising->isEnabled());
  service->cbPinAdvertaising->click();
  EXPECT_TRUE(service->Label32->isEnabled());
  EXPECT_TRUE(service->edPinAdvertaising->isEnabled());
  service->cbPinAdvertaising->click();
  EXPECT_FALSE(service->Label32->isEnabled());
  EXPECT_FALSE(service->edPinAdvertaising->isEnabled());
}

TEST_F(PageLook, buttonGroupItemsShowOnePanelEach) {
  const QList<QPushButton*> items = service->ButtonGroup1->findChildren<QPushButton*>();
  const QFrame* panels[] = {service->panelFWUpdate, service->panelResetPassword, service->panelIncCalibrate,
                            service->panelBTSettings};
  ASSERT_EQ(items.size(), 4);
  for (int chosen : {2, 0, 3, 1}) {
    SCOPED_TRACE(chosen);
    items[chosen]->click();
    for (int panel = 0; panel < 4; ++panel) EXPECT_EQ(panels[panel]->isHidden(), panel != chosen);
    EXPECT_TRUE(items[chosen]->isChecked());
  }
  service->ShowServicePanel(TServicePage::InclinometerPanel);
  EXPECT_TRUE(items[TServicePage::InclinometerPanel]->isChecked());
  EXPECT_FALSE(service->panelIncCalibrate->isHidden());
  service->ShowServicePanel(7);
  EXPECT_FALSE(service->panelIncCalibrate->isHidden());
}

TEST_F(PageLook, secretsAreMaskedUntilTheUserShowsThem) {
  for (QLineEdit* secret : {rida->edPassBT, service->edPinAdvertaising}) {
    SCOPED_TRACE(secret->objectName().toStdString());
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    ASSERT_EQ(secret->actions().size(), 1);
    secret->actions().front()->trigger();
    EXPECT_EQ(secret->echoMode(), QLineEdit::Normal);
    secret->actions().front()->trigger();
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
  }
}
