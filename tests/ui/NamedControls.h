/*
 * Gives the tests typed, borrowed pointers to a page's child controls, each looked up by its
 * objectName. NamedControl does one lookup. When the control is absent or of another class, it
 * records a non-fatal test failure naming the control and returns null, so the test carries on.
 * Each Controls struct runs all the lookups for its page in its constructor. The Controls
 * overloads, chosen by the page's static type, build a fresh struct on every call, so each pointer
 * is only as current as the call that produced it, and is valid only while the page still owns
 * that widget.
 */
#pragma once
// Controls found by their objectName, as a user's tools and the translations find them: how the tests reach the
// windows' controls, which the windows keep to themselves.

#include "TAutoTarePage.h"
#include "TInclinometerTarget.h"
#include "TLogPage.h"
#include "TRidaPage.h"
#include "TServicePage.h"
#include "TTareChart.h"
#include "TTarePage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

// A control of `window` by its objectName; a test failure when there is none.
template <class T>
T* NamedControl(const QObject& window, const QString& name) {
  // findChild searches all descendants, not only direct children, and yields null both when no
  // object bears the name and when the one that does is not a T, so a control of the wrong class
  // counts as missing.
  T* control = window.findChild<T*>(name);
  // EXPECT rather than ASSERT: the failure is recorded with the name but the caller keeps running,
  // so one constructor can report every missing control at once; a null field then fails only
  // where a test dereferences it.
  EXPECT_NE(control, nullptr) << name.toStdString();
  return control;
}

// The configuration page's controls the tests drive and read.
struct TRidaControls {
  // Members are initialised in declaration order, which this list follows, so lookups and any
  // failures they report come in the order of the fields below; the page is only read.
  explicit TRidaControls(const TRidaPage& page)
      : lbRawFreq(NamedControl<QLabel>(page, "lbRawFreq")),
        sbLevelParrets(NamedControl<QToolButton>(page, "sbLevelParrets")),
        Label11(NamedControl<QLabel>(page, "Label11")),
        sbOutFreq(NamedControl<QToolButton>(page, "sbOutFreq")),
        pbTankLevel(NamedControl<QProgressBar>(page, "pbTankLevel")),
        lbStableLevel(NamedControl<QLabel>(page, "lbStableLevel")),
        lbStatusBoot(NamedControl<QLabel>(page, "lbStatusBoot")),
        lbCPUUsage(NamedControl<QLabel>(page, "lbCPUUsage")),
        lbLenSensor(NamedControl<QLabel>(page, "lbLenSensor")),
        edPassBT(NamedControl<QLineEdit>(page, "edPassBT")),
        btGenPass(NamedControl<QPushButton>(page, "btGenPass")),
        edIDSmart(NamedControl<QLineEdit>(page, "edIDSmart")),
        edNetAddr(NamedControl<QLineEdit>(page, "edNetAddr")),
        lbBaudRateInterface(NamedControl<QLabel>(page, "lbBaudRateInterface")),
        cbBaudRateRS(NamedControl<QComboBox>(page, "cbBaudRateRS")),
        edTimeAveraging(NamedControl<QLineEdit>(page, "edTimeAveraging")),
        edFullLevel(NamedControl<QLineEdit>(page, "edFullLevel")),
        edEmptyLevel(NamedControl<QLineEdit>(page, "edEmptyLevel")),
        cbProtocolVersion(NamedControl<QComboBox>(page, "cbProtocolVersion")),
        cbFormatOut(NamedControl<QComboBox>(page, "cbFormatOut")),
        cbAutoIssue(NamedControl<QComboBox>(page, "cbAutoIssue")),
        edIntervalAutoIssue(NamedControl<QLineEdit>(page, "edIntervalAutoIssue")),
        cbActivateBT(NamedControl<QCheckBox>(page, "cbActivateBT")),
        gbFreq(NamedControl<QGroupBox>(page, "gbFreq")),
        cbTypeSignal(NamedControl<QComboBox>(page, "cbTypeSignal")),
        Label18(NamedControl<QLabel>(page, "Label18")),
        edFreqOutFull(NamedControl<QLineEdit>(page, "edFreqOutFull")),
        Label17(NamedControl<QLabel>(page, "Label17")),
        edFreqOutEmpty(NamedControl<QLineEdit>(page, "edFreqOutEmpty")),
        gbAnalogOut(NamedControl<QGroupBox>(page, "gbAnalogOut")),
        edFullTankAnalog(NamedControl<QLineEdit>(page, "edFullTankAnalog")),
        edEmptyTankAnalog(NamedControl<QLineEdit>(page, "edEmptyTankAnalog")),
        edFullTank(NamedControl<QLineEdit>(page, "edFullTank")),
        btFullTankSave(NamedControl<QPushButton>(page, "btFullTankSave")),
        edEmptyTank(NamedControl<QLineEdit>(page, "edEmptyTank")),
        btEmptyTankSave(NamedControl<QPushButton>(page, "btEmptyTankSave")),
        btReadSettings(NamedControl<QPushButton>(page, "btReadSettings")),
        btWriteSettings(NamedControl<QPushButton>(page, "btWriteSettings")),
        btSrvCommand(NamedControl<QPushButton>(page, "btSrvCommand")) {}
  // Each field is owned by the page, not by this struct, and is null when its lookup failed; every
  // field name equals the objectName searched for.
  QLabel* lbRawFreq;
  QToolButton* sbLevelParrets;
  QLabel* Label11;
  QToolButton* sbOutFreq;
  QProgressBar* pbTankLevel;
  QLabel* lbStableLevel;
  QLabel* lbStatusBoot;
  QLabel* lbCPUUsage;
  QLabel* lbLenSensor;
  QLineEdit* edPassBT;
  QPushButton* btGenPass;
  QLineEdit* edIDSmart;
  QLineEdit* edNetAddr;
  QLabel* lbBaudRateInterface;
  QComboBox* cbBaudRateRS;
  QLineEdit* edTimeAveraging;
  QLineEdit* edFullLevel;
  QLineEdit* edEmptyLevel;
  QComboBox* cbProtocolVersion;
  QComboBox* cbFormatOut;
  QComboBox* cbAutoIssue;
  QLineEdit* edIntervalAutoIssue;
  QCheckBox* cbActivateBT;
  QGroupBox* gbFreq;
  QComboBox* cbTypeSignal;
  QLabel* Label18;
  QLineEdit* edFreqOutFull;
  QLabel* Label17;
  QLineEdit* edFreqOutEmpty;
  QGroupBox* gbAnalogOut;
  QLineEdit* edFullTankAnalog;
  QLineEdit* edEmptyTankAnalog;
  QLineEdit* edFullTank;
  QPushButton* btFullTankSave;
  QLineEdit* edEmptyTank;
  QPushButton* btEmptyTankSave;
  QPushButton* btReadSettings;
  QPushButton* btWriteSettings;
  QPushButton* btSrvCommand;
};
// Builds a new struct, and so redoes every lookup of the page, on each call; tests that write
// Controls(page).field per use pay a full search each time but get a pointer from that moment.
inline TRidaControls Controls(const TRidaPage& page) { return TRidaControls(page); }

// The tare page's controls the tests drive and read.
struct TTareControls {
  // chTareTable is looked up as TTareChart; findChild's meta-object cast finds it only if the
  // child is a TTareChart or derives from it.
  explicit TTareControls(const TTarePage& page)
      : sgTareTable(NamedControl<QTableWidget>(page, "sgTareTable")),
        btReadTare(NamedControl<QPushButton>(page, "btReadTare")),
        btWriteTare(NamedControl<QPushButton>(page, "btWriteTare")),
        btSaveTareTableToFile(NamedControl<QPushButton>(page, "btSaveTareTableToFile")),
        chTareTable(NamedControl<TTareChart>(page, "chTareTable")) {}
  QTableWidget* sgTareTable;
  QPushButton* btReadTare;
  QPushButton* btWriteTare;
  QPushButton* btSaveTareTableToFile;
  TTareChart* chTareTable;
};
// Picked by the static type of the argument; a TTarePage gets these five lookups.
inline TTareControls Controls(const TTarePage& page) { return TTareControls(page); }

// The log page's controls the tests drive and read.
struct TLogControls {
  // Button2 is matched by its name and by being a QPushButton, nothing else.
  explicit TLogControls(const TLogPage& page)
      : sgLogTable(NamedControl<QTableWidget>(page, "sgLogTable")),
        btReadLog(NamedControl<QPushButton>(page, "btReadLog")),
        Button2(NamedControl<QPushButton>(page, "Button2")) {}
  QTableWidget* sgLogTable;
  QPushButton* btReadLog;
  QPushButton* Button2;
};
// Overload for the log page; same fresh-lookup rule as the others.
inline TLogControls Controls(const TLogPage& page) { return TLogControls(page); }

// The service page's controls the tests drive and read.
struct TServiceControls {
  // ButtonGroup1 is searched as plain QWidget, so any widget with that name matches whatever its
  // concrete class; edFileFW has to be a QComboBox and imAngle a TInclinometerTarget for their
  // lookups to succeed.
  explicit TServiceControls(const TServicePage& page)
      : ButtonGroup1(NamedControl<QWidget>(page, "ButtonGroup1")),
        panelFWUpdate(NamedControl<QFrame>(page, "panelFWUpdate")),
        edFileFW(NamedControl<QComboBox>(page, "edFileFW")),
        lbVerFW(NamedControl<QLabel>(page, "lbVerFW")),
        lbDateCreateFW(NamedControl<QLabel>(page, "lbDateCreateFW")),
        btStartUpdateFW(NamedControl<QPushButton>(page, "btStartUpdateFW")),
        ProgressBar1(NamedControl<QProgressBar>(page, "ProgressBar1")),
        panelResetPassword(NamedControl<QFrame>(page, "panelResetPassword")),
        edDutHash(NamedControl<QLineEdit>(page, "edDutHash")),
        btGetHash(NamedControl<QPushButton>(page, "btGetHash")),
        edResetHash(NamedControl<QLineEdit>(page, "edResetHash")),
        btResetPass(NamedControl<QPushButton>(page, "btResetPass")),
        panelIncCalibrate(NamedControl<QFrame>(page, "panelIncCalibrate")),
        imAngle(NamedControl<TInclinometerTarget>(page, "imAngle")),
        lbHint(NamedControl<QLabel>(page, "lbHint")),
        btCalibr(NamedControl<QPushButton>(page, "btCalibr")),
        panelBTSettings(NamedControl<QFrame>(page, "panelBTSettings")),
        cbPinAdvertaising(NamedControl<QCheckBox>(page, "cbPinAdvertaising")),
        Label32(NamedControl<QLabel>(page, "Label32")),
        edPinAdvertaising(NamedControl<QLineEdit>(page, "edPinAdvertaising")),
        cbOldFormatEnable(NamedControl<QCheckBox>(page, "cbOldFormatEnable")),
        btSetPinAdvertaising(NamedControl<QPushButton>(page, "btSetPinAdvertaising")) {}
  // The four panel fields are QFrame lookups; a panel of a class that does not derive from QFrame
  // would not be found.
  QWidget* ButtonGroup1;
  QFrame* panelFWUpdate;
  QComboBox* edFileFW;
  QLabel* lbVerFW;
  QLabel* lbDateCreateFW;
  QPushButton* btStartUpdateFW;
  QProgressBar* ProgressBar1;
  QFrame* panelResetPassword;
  QLineEdit* edDutHash;
  QPushButton* btGetHash;
  QLineEdit* edResetHash;
  QPushButton* btResetPass;
  QFrame* panelIncCalibrate;
  TInclinometerTarget* imAngle;
  QLabel* lbHint;
  QPushButton* btCalibr;
  QFrame* panelBTSettings;
  QCheckBox* cbPinAdvertaising;
  QLabel* Label32;
  QLineEdit* edPinAdvertaising;
  QCheckBox* cbOldFormatEnable;
  QPushButton* btSetPinAdvertaising;
};
// Overload for the service page; the returned struct holds only pointers, so copying it costs
// nothing more than the lookups.
inline TServiceControls Controls(const TServicePage& page) { return TServiceControls(page); }

// The automatic-taring page's controls the tests drive and read.
struct TAutoTareControls {
  // imPumpOn and imPumpOff are looked up as QLabel: another widget class under those names fails
  // the lookup.
  explicit TAutoTareControls(const TAutoTarePage& page)
      : edVolumeTank(NamedControl<QLineEdit>(page, "edVolumeTank")),
        edColPoint(NamedControl<QLineEdit>(page, "edColPoint")),
        edVolumeBarrel(NamedControl<QLineEdit>(page, "edVolumeBarrel")),
        imPumpOn(NamedControl<QLabel>(page, "imPumpOn")),
        imPumpOff(NamedControl<QLabel>(page, "imPumpOff")),
        lbStatePump(NamedControl<QLabel>(page, "lbStatePump")),
        lbTargetLitr(NamedControl<QLabel>(page, "lbTargetLitr")),
        sgAutoTareTable(NamedControl<QTableWidget>(page, "sgAutoTareTable")),
        btTare(NamedControl<QPushButton>(page, "btTare")),
        btTarePause(NamedControl<QPushButton>(page, "btTarePause")),
        btSaveTare(NamedControl<QPushButton>(page, "btSaveTare")),
        btMoveTableToTareTable(NamedControl<QPushButton>(page, "btMoveTableToTareTable")) {}
  QLineEdit* edVolumeTank;
  QLineEdit* edColPoint;
  QLineEdit* edVolumeBarrel;
  QLabel* imPumpOn;
  QLabel* imPumpOff;
  QLabel* lbStatePump;
  QLabel* lbTargetLitr;
  QTableWidget* sgAutoTareTable;
  QPushButton* btTare;
  QPushButton* btTarePause;
  QPushButton* btSaveTare;
  QPushButton* btMoveTableToTareTable;
};
// Overload for the automatic-taring page, chosen like the others by the argument's type.
inline TAutoTareControls Controls(const TAutoTarePage& page) { return TAutoTareControls(page); }
