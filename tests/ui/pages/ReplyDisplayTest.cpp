// What a decoded reply shows on the pages themselves, without a window or a sensor around them.

#include "ControlLook.h"
#include "SensorFeatures.h"
#include "SensorParamIds.h"
#include "TPagesFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <initializer_list>

namespace {

// Sets one Present bit per listed id. The fields themselves keep their defaults for the caller to
// fill, and a repeated id sets the same bit again.
paramDUT Reply(std::initializer_list<unsigned> ids) {
  paramDUT params;
  for (unsigned id : ids) params.Present |= ParamBit(id);
  return params;
}

// QLabel draws its text in the WindowText role; name() gives the "#rrggbb" form, which compares
// exactly.
QString TextColour(const QWidget* widget) { return widget->palette().color(QPalette::WindowText).name(); }

}  // namespace

using ReplyDisplay = TPagesFixture;

// Traced from the table, the value shifted left by 2 picks the probe length: 0 gives 750 mm, 3
// gives 1500, 4 gives 3000 and 7 gives Unknown. CapBluetooth enables the Bluetooth controls. The
// case carrying CapNoInclinometer is the only one with calibration disabled.
TEST_F(ReplyDisplay, capabilitiesPickTheOutputGroupTheBluetoothControlsTheCalibrationAndTheProbeLength) {
  struct Case {
    std::uint32_t Capabilities;
    bool FrequencyOutput;
    bool Bluetooth;
    bool Inclinometer;
    const char* ProbeLength;
  };
  const Case cases[] = {
      {0, true, false, true, "750 mm"},
      {CapBluetooth | (3u << 2), true, true, true, "1500 mm"},
      {0x40u | CapNoInclinometer | (4u << 2), false, false, false, "3000 mm"},
      {0xC0u | CapBluetooth | (7u << 2), false, true, true, "Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Capabilities);
    // Both pages take the same word, since the calibration button lives on the service page.
    rida->ApplyCapabilities(c.Capabilities);
    service->ApplyCapabilities(c.Capabilities);
    const TRidaControls ui = Controls(*rida);
    // isVisibleTo measures visibility relative to the page, so it works while the window is not
    // shown.
    EXPECT_EQ(ui.gbFreq->isVisibleTo(rida), c.FrequencyOutput);
    EXPECT_EQ(ui.gbAnalogOut->isVisibleTo(rida), !c.FrequencyOutput);
    EXPECT_EQ(ui.Label11->text(), c.FrequencyOutput ? "Частота" : "Напряжение");
    EXPECT_EQ(ui.lbBaudRateInterface->text(), c.FrequencyOutput ? "Скорость RS485" : "Скорость RS232");
    EXPECT_EQ(ui.cbActivateBT->isEnabled(), c.Bluetooth);
    EXPECT_EQ(ui.edIDSmart->isEnabled(), c.Bluetooth);
    EXPECT_EQ(ui.lbLenSensor->text(), c.ProbeLength);
    EXPECT_EQ(Controls(*service).btCalibr->isEnabled(), c.Inclinometer);
  }
}

TEST_F(ReplyDisplay, choicesOutsideTheListsSelectNothingOnAPoll_aRemoteReadKeepsTheProtocolItHad) {
  paramDUT params = Reply({ParamId::Address, ParamId::Protocol, ParamId::BaudRate, ParamId::OutputRange});
  params.Address = 42;
  params.Protocol = 1;
  params.BaudRate = 19200;
  params.OutputRange = 1;
  // Output range 1 fills the full and empty levels with 1023 and 0. Address, protocol index and
  // speed text are shown as sent.
  rida->ShowPolledSettings(params);
  const TRidaControls ui = Controls(*rida);
  EXPECT_EQ(ui.edNetAddr->text(), "42");
  EXPECT_EQ(ui.cbProtocolVersion->currentIndex(), 1);
  EXPECT_EQ(ui.cbBaudRateRS->currentText(), "19200");
  EXPECT_EQ(ui.edFullLevel->text(), "1023");
  EXPECT_EQ(ui.edEmptyLevel->text(), "0");

  params.Protocol = 2;
  // A read that came back from the sensor does not move the protocol list, even to an index it
  // holds.
  rida->ShowReadProtocol(params);
  EXPECT_EQ(ui.cbProtocolVersion->currentIndex(), 1);

  params.BaudRate = 12345;
  // On a poll, protocol 2 lies outside its list and 12345 outside the speed list, so both combos
  // select nothing (index -1). The speed the sensor sent shows as placeholder text.
  rida->ShowPolledSettings(params);
  EXPECT_EQ(ui.cbProtocolVersion->currentIndex(), -1);
  EXPECT_EQ(ui.cbBaudRateRS->currentIndex(), -1);
  EXPECT_EQ(ui.cbBaudRateRS->placeholderText(), "12345");
}

TEST_F(ReplyDisplay, stability_sensorVerdictColoursTheText_historyKeepsTheColour_notStableBlinksInItsPlace) {
  // The window must be shown because isVisible is checked below.
  tabs.show();
  QLabel* label = Controls(*rida).lbStableLevel;
  rida->ShowStability(true, true);
  EXPECT_EQ(label->text(), "Уровень стабилизирован");
  EXPECT_EQ(TextColour(label), StatusGreen.name());
  EXPECT_TRUE(label->isVisible());

  // Text and visibility change but the colour stays from the call before.
  rida->ShowStability(false, false);
  EXPECT_EQ(label->text(), "Уровень не стабилизирован");
  EXPECT_EQ(TextColour(label), StatusGreen.name());
  EXPECT_FALSE(label->isVisible());
  // The hidden label keeps its space, so blinking it does not shift the layout.
  EXPECT_TRUE(label->sizePolicy().retainSizeWhenHidden());

  rida->ShowStability(false, true);
  EXPECT_EQ(TextColour(label), ErrorRed.name());
  EXPECT_TRUE(label->isVisible());
}

TEST_F(ReplyDisplay, taringRun_captionsFollowItsState_currentRowShowsLitresLevelAndOutput) {
  const TAutoTareControls ui = Controls(*autoTare);
  struct Case {
    bool Running;
    bool Paused;
    const char* Tare;
    const char* Pause;
  };
  for (const Case& c : {Case{true, false, "Остановить", "Пауза"}, Case{true, true, "Остановить", "Продолжить"},
                        Case{false, true, "Тарировать", "Пауза"}}) {
    // When not running, the pause caption is the plain one whatever the paused flag says.
    autoTare->ShowTaringState(c.Running, c.Paused);
    EXPECT_EQ(ui.btTare->text(), c.Tare);
    EXPECT_EQ(ui.btTarePause->text(), c.Pause);
  }

  autoTare->ShowCurrentLitres(12.5);
  autoTare->ShowCurrentLevel(812);
  autoTare->ShowCurrentOutput("4.57");
  // Row 1 is the current-values row, below the captions in row 0.
  const auto cell = [&](int column) { return ui.sgAutoTareTable->item(1, column)->text(); };
  // Litres are shown with two decimals (12.5 becomes "12.50"), the level as a whole number and the
  // output as given.
  EXPECT_EQ(cell(1), "12.50");
  EXPECT_EQ(cell(2), "812");
  EXPECT_EQ(cell(3), "4.57");
}
