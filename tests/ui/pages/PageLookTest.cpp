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

// One expected caption cell. The grid is named by its object name, so a single table covers grids
// that sit on different pages. The text is UTF-8 and is compared only after QString::fromUtf8.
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

// Swaps to QTableWidget's row-then-column order for item(). A cell with no item gives an empty
// QString, so a missing cell fails as a text mismatch here.
QString Text(const QTableWidget* grid, int column, int row) {
  const QTableWidgetItem* cell = grid->item(row, column);
  return cell ? cell->text() : QString();
}

}  // namespace

using PageLook = TPagesFixture;

// Checks the fixture as built, before any Show call. The frequency variant of the output captions
// is the default. The auto-issue interval is disabled but already holds its default text.
TEST_F(PageLook, configurationPageStartsWithTheFrequencyOutputAndNoReadings) {
  // isHidden reads the widget's own hidden flag, which holds whether or not the page's window is
  // on screen; isVisible would be false for every control of an unshown window.
  EXPECT_FALSE(Controls(*rida).gbFreq->isHidden());
  EXPECT_TRUE(Controls(*rida).gbAnalogOut->isHidden());
  EXPECT_EQ(Controls(*rida).Label11->text(), "Частота");
  EXPECT_EQ(Controls(*rida).lbBaudRateInterface->text(), "Скорость RS485");
  EXPECT_TRUE(Controls(*rida).lbStableLevel->text().isEmpty());
  EXPECT_FALSE(Controls(*rida).edIntervalAutoIssue->isEnabled());
  EXPECT_EQ(Controls(*rida).edIntervalAutoIssue->text(), "5");
  EXPECT_TRUE(Controls(*rida).lbCPUUsage->isHidden());
  EXPECT_TRUE(Controls(*rida).lbLenSensor->isHidden());
  EXPECT_TRUE(Controls(*rida).lbStatusBoot->isHidden());
  // Readings start as the text "0", not as an empty box.
  EXPECT_EQ(Controls(*rida).lbRawFreq->text(), "0");
  EXPECT_EQ(Controls(*rida).sbLevelParrets->text(), "0");
  EXPECT_EQ(Controls(*rida).sbOutFreq->text(), "0");
  EXPECT_EQ(Controls(*rida).pbTankLevel->value(), 0);
}

// Changes the look on all three pages the way replies and user actions would, then expects each
// page's ShowInitialLook to undo every change.
TEST_F(PageLook, initialLookComesBackAfterTheSensorChangedIt) {
  Controls(*rida).gbFreq->hide();
  Controls(*rida).gbAnalogOut->show();
  Controls(*rida).Label11->setText("Напряжение");
  Controls(*rida).lbStableLevel->setText("Уровень стабилизирован");
  Controls(*rida).lbCPUUsage->show();
  Controls(*rida).edIntervalAutoIssue->setEnabled(true);
  Controls(*rida).edIntervalAutoIssue->setText("60");
  // Moves the service page off its default panel, so the reset must bring back the firmware panel
  // and hide this one.
  service->ShowServicePanel(TServicePage::MonitorLinkPanel);
  Controls(*service).btCalibr->setText("Далее");
  // Places a marker on the angle image; after the reset MarkerPosition() must hold no value.
  Controls(*service).imAngle->SetAngles(3, 4);
  Controls(*autoTare).imPumpOn->show();
  Controls(*autoTare).imPumpOff->hide();

  // Each page resets only its own controls, so all three calls are needed before any check.
  rida->ShowInitialLook();
  service->ShowInitialLook();
  autoTare->ShowInitialLook();

  EXPECT_FALSE(Controls(*rida).gbFreq->isHidden());
  EXPECT_TRUE(Controls(*rida).gbAnalogOut->isHidden());
  EXPECT_EQ(Controls(*rida).Label11->text(), "Частота");
  EXPECT_TRUE(Controls(*rida).lbStableLevel->text().isEmpty());
  EXPECT_TRUE(Controls(*rida).lbCPUUsage->isHidden());
  EXPECT_FALSE(Controls(*rida).edIntervalAutoIssue->isEnabled());
  EXPECT_EQ(Controls(*rida).edIntervalAutoIssue->text(), "5");
  EXPECT_FALSE(Controls(*service).panelFWUpdate->isHidden());
  EXPECT_TRUE(Controls(*service).panelBTSettings->isHidden());
  EXPECT_EQ(Controls(*service).btCalibr->text(), "Начать калибровку");
  EXPECT_FALSE(Controls(*service).imAngle->MarkerPosition().has_value());
  EXPECT_TRUE(Controls(*autoTare).imPumpOn->isHidden());
  EXPECT_FALSE(Controls(*autoTare).imPumpOff->isHidden());
}

// Of the four service panels only the firmware one starts shown. The calibration button, hint and
// progress bar sit at the start of a calibration run.
TEST_F(PageLook, servicePageStartsOnTheFirmwarePanelAtTheCalibrationStart) {
  EXPECT_FALSE(Controls(*service).panelFWUpdate->isHidden());
  EXPECT_TRUE(Controls(*service).panelResetPassword->isHidden());
  EXPECT_TRUE(Controls(*service).panelIncCalibrate->isHidden());
  EXPECT_TRUE(Controls(*service).panelBTSettings->isHidden());
  EXPECT_EQ(Controls(*service).btCalibr->text(), "Начать калибровку");
  EXPECT_EQ(Controls(*service).lbHint->text(),
            "Для начала процесса калибровки инклинометра установите датчик в бак и нажмите кнопку");
  EXPECT_EQ(Controls(*service).ProgressBar1->value(), 0);
}

TEST_F(PageLook, automaticTaringPageStartsWithThePumpOffAndNoRun) {
  EXPECT_TRUE(Controls(*autoTare).imPumpOn->isHidden());
  EXPECT_FALSE(Controls(*autoTare).imPumpOff->isHidden());
  EXPECT_EQ(Controls(*autoTare).lbStatePump->text(), "Насос выключен");
  EXPECT_EQ(Controls(*autoTare).btTare->text(), "Тарировать");
  EXPECT_EQ(Controls(*autoTare).btTarePause->text(), "Пауза");
  // Comparing the images makes sure the pump pictures differ, so toggling which one is hidden
  // changes what the user sees.
  EXPECT_NE(Controls(*autoTare).imPumpOn->pixmap().toImage(), Controls(*autoTare).imPumpOff->pixmap().toImage());
}

TEST_F(PageLook, gridsShowTheirFixedCaptionsInTheirEmptyShape) {
  for (const CellCase& expected : FixedCells) {
    SCOPED_TRACE(std::string(expected.grid) + " " + std::to_string(expected.column) + "," +
                 std::to_string(expected.row));
    // findChild searches the whole tree below tabs, so this needs every page to be parented under
    // it.
    const auto* grid = tabs.findChild<QTableWidget*>(expected.grid);
    // ASSERT_NE returns from the whole test, so one missing grid ends the test and does not just
    // skip this case.
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(Text(grid, expected.column, expected.row), QString::fromUtf8(expected.text));
    // Fixed captions must be read-only even in the tare grid, which does take typed values.
    EXPECT_FALSE(grid->item(expected.row, expected.column)->flags() & Qt::ItemIsEditable);
  }
  // The tare grid is one caption row plus one data row. The auto-tare grid has captions in rows 0
  // and 2, with row 1 holding the current values.
  EXPECT_EQ(Controls(*tare).sgTareTable->columnCount(), 3);
  EXPECT_EQ(Controls(*tare).sgTareTable->rowCount(), 2);
  EXPECT_EQ(Controls(*log).sgLogTable->columnCount(), 3);
  EXPECT_EQ(Controls(*log).sgLogTable->rowCount(), 2);
  EXPECT_EQ(Controls(*autoTare).sgAutoTareTable->columnCount(), 4);
  EXPECT_EQ(Controls(*autoTare).sgAutoTareTable->rowCount(), 4);
  // Tare values are typed into the grid; the journal is only read.
  EXPECT_NE(Controls(*tare).sgTareTable->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(Controls(*log).sgLogTable->editTriggers(), QAbstractItemView::NoEditTriggers);
  // In the tare grid's first data row only column 0 carries its number; the value cells have no
  // item until something is typed in.
  for (int column : {1, 2}) EXPECT_EQ(Controls(*tare).sgTareTable->item(1, column), nullptr);
}

// Key clicks go to the closed combo and move its index the way a user would. Only index 0 leaves
// the four frequency controls enabled; indices 1 to 3 disable them.
TEST_F(PageLook, signalTypeChosenByTheUserSwitchesTheOutputFrequencies) {
  // Keys on the closed list, as a user walks it: down through every type, then back to the first.
  const struct {
    Qt::Key key;
    int index;
    bool frequenciesEnabled;
  } steps[] = {{Qt::Key_Down, 1, false}, {Qt::Key_Down, 2, false}, {Qt::Key_Down, 3, false}, {Qt::Key_Home, 0, true}};
  for (const auto& step : steps) {
    QTest::keyClick(Controls(*rida).cbTypeSignal, step.key);
    // Stops the test if the combo did not reach the expected index, so the enabled states are
    // never checked against the wrong signal type.
    ASSERT_EQ(Controls(*rida).cbTypeSignal->currentIndex(), step.index);
    // The static_casts give the braced list a single element type.
    for (QWidget* control :
         {static_cast<QWidget*>(Controls(*rida).edFreqOutFull), static_cast<QWidget*>(Controls(*rida).edFreqOutEmpty),
          static_cast<QWidget*>(Controls(*rida).Label17), static_cast<QWidget*>(Controls(*rida).Label18)})
      EXPECT_EQ(control->isEnabled(), step.frequenciesEnabled)
          << control->objectName().toStdString() << " at " << step.index;
  }
}

// Index 0 of the auto-issue list disables the interval box. Indices 1 and 2 both enable it.
TEST_F(PageLook, automaticOutputModeChosenByTheUserSwitchesTheInterval) {
  QTest::keyClick(Controls(*rida).cbAutoIssue, Qt::Key_Down);
  EXPECT_TRUE(Controls(*rida).edIntervalAutoIssue->isEnabled());
  QTest::keyClick(Controls(*rida).cbAutoIssue, Qt::Key_Down);
  EXPECT_EQ(Controls(*rida).cbAutoIssue->currentIndex(), 2);
  EXPECT_TRUE(Controls(*rida).edIntervalAutoIssue->isEnabled());
  QTest::keyClick(Controls(*rida).cbAutoIssue, Qt::Key_Home);
  EXPECT_EQ(Controls(*rida).cbAutoIssue->currentIndex(), 0);
  EXPECT_FALSE(Controls(*rida).edIntervalAutoIssue->isEnabled());
}

TEST_F(PageLook, valuesSetByTheProgramLeaveTheLookToItsExplicitHandlerCall) {
  // The live display sets a value and then runs the handler itself; the handler must not run twice.
  Controls(*rida).cbTypeSignal->setCurrentIndex(2);
  Controls(*rida).cbAutoIssue->setCurrentIndex(1);
  Controls(*service).cbPinAdvertaising->setChecked(true);
  EXPECT_TRUE(Controls(*rida).edFreqOutFull->isEnabled());
  EXPECT_FALSE(Controls(*rida).edIntervalAutoIssue->isEnabled());
  EXPECT_FALSE(Controls(*service).edPinAdvertaising->isEnabled());

  // Only these direct handler calls bring the look in line with the values set above.
  rida->cbTypeSignalSelect();
  rida->cbAutoIssueSelect();
  service->cbPinAdvertaisingClick();
  EXPECT_FALSE(Controls(*rida).edFreqOutFull->isEnabled());
  EXPECT_TRUE(Controls(*rida).edIntervalAutoIssue->isEnabled());
  EXPECT_TRUE(Controls(*service).edPinAdvertaising->isEnabled());
}

// click() toggles the box as a user click does. The pin label and edit follow its checked state
// both ways.
TEST_F(PageLook, pinBoxFollowsTheUsersPinCheckBox) {
  EXPECT_FALSE(Controls(*service).Label32->isEnabled());
  EXPECT_FALSE(Controls(*service).edPinAdvertaising->isEnabled());
  Controls(*service).cbPinAdvertaising->click();
  EXPECT_TRUE(Controls(*service).Label32->isEnabled());
  EXPECT_TRUE(Controls(*service).edPinAdvertaising->isEnabled());
  Controls(*service).cbPinAdvertaising->click();
  EXPECT_FALSE(Controls(*service).Label32->isEnabled());
  EXPECT_FALSE(Controls(*service).edPinAdvertaising->isEnabled());
}

TEST_F(PageLook, buttonGroupItemsShowOnePanelEach) {
  // Each button is paired with panel i by its index, so this relies on findChildren returning the
  // buttons in the same order as the panels array.
  const QList<QPushButton*> items = Controls(*service).ButtonGroup1->findChildren<QPushButton*>();
  const QFrame* panels[] = {Controls(*service).panelFWUpdate, Controls(*service).panelResetPassword,
                            Controls(*service).panelIncCalibrate, Controls(*service).panelBTSettings};
  ASSERT_EQ(items.size(), 4);
  // The order visits every panel, each time from a different previously shown one.
  for (int chosen : {2, 0, 3, 1}) {
    SCOPED_TRACE(chosen);
    items[chosen]->click();
    // Exactly the chosen panel is shown and the other three are hidden.
    for (int panel = 0; panel < 4; ++panel) EXPECT_EQ(panels[panel]->isHidden(), panel != chosen);
    EXPECT_TRUE(items[chosen]->isChecked());
  }
  // Choosing a panel from code also checks its button, so the group stays in step with the shown
  // panel. The enum value doubles as the button index.
  service->ShowServicePanel(TServicePage::InclinometerPanel);
  EXPECT_TRUE(items[TServicePage::InclinometerPanel]->isChecked());
  EXPECT_FALSE(Controls(*service).panelIncCalibrate->isHidden());
  // An index past the four panels leaves the current panel shown.
  service->ShowServicePanel(7);
  EXPECT_FALSE(Controls(*service).panelIncCalibrate->isHidden());
}

TEST_F(PageLook, secretsAreMaskedUntilTheUserShowsThem) {
  for (QLineEdit* secret : {Controls(*rida).edPassBT, Controls(*service).edPinAdvertaising}) {
    SCOPED_TRACE(secret->objectName().toStdString());
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    // Each secret edit carries exactly one action. Triggering it flips between masked and plain
    // echo, so two triggers return to masked.
    ASSERT_EQ(secret->actions().size(), 1);
    secret->actions().front()->trigger();
    EXPECT_EQ(secret->echoMode(), QLineEdit::Normal);
    secret->actions().front()->trigger();
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
  }
}
