/*
 * Builds the configuration page and fills it from sensor replies. Shown values are mapped to
 * parameter bits: sensorParams_ holds the bits the current sensor has reported, and chosenParams_
 * holds the bits the user has since changed. The window is expected to wrap each reply's Show
 * calls between BeginSensorReply and EndSensorReply, so programSets_ keeps program-set values from
 * counting as user choices. On a write, the field texts go to TSettingsValidation, and the result
 * is either refused with a status text or a balloon, or posted through the host's password gate.
 * SetHost must be called before PageTexts runs.
 */
#include "TRidaPage.h"

#include "ControlLook.h"
#include "ControlNames.h"
#include "LineSpeedItems.h"
#include "LiveStatusFormat.h"
#include "PageControls.h"
#include "PasswordCodec.h"
#include "PlainNumber.h"
#include "SensorFeatures.h"
#include "SensorLimits.h"
#include "SensorParamIds.h"
#include "SensorStatus.h"
#include "TInputFilter.h"
#include "TShowSecretAction.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Character counts used both to size the edits and, in InstallInputFilters, as typing limits for
// the same fields.
constexpr int AddressChars = 3;
constexpr int SecondsChars = 3;
constexpr int FrequencyChars = 4;
constexpr int RawValueChars = 7;
// Room for the texts the sensor sends: 65535 and 10.50.
constexpr int LevelChars = 5;
constexpr int VoltsChars = 5;

// Signal type "Частота": the only one that uses the two output frequencies.
constexpr int FrequencySignalIndex = 0;
// Item 0 of the auto-issue list is "Отключено"; cbAutoIssueSelect disables the interval field only
// for it.
constexpr int AutoIssueOffIndex = 0;
// The level's full scale in level units, for the bar of a remote read.
constexpr int MaxLevelUnits = 4095;

// QLineEdit's own default: no cut for texts the program sets.
constexpr int UnlimitedChars = 32767;

// Arrow stepping: 1 per press, 10 with Ctrl.
constexpr int StepSmall = 1;
// Used by StepKey when Ctrl is held with Up or Down.
constexpr int StepLarge = 10;
// Stepping keeps a frequency at 1 or more; the write's check refuses what is below the output's range.
constexpr long long FrequencyStepMin = 1;

// The error box of a write that got no reply sits this far up and left of the window's centre; the box of a
// refused write is centred.
constexpr QPoint NoReplyBoxShift(-180, -100);

// Up and Down move a number field by `delta` within [lower, upper]. An empty field becomes `lower` on Down and 1
// on Up; any text that is not a whole number stays as it is.
void StepValue(QLineEdit* edit, int delta, long long upper, long long lower) {
  const QString text = edit->text();
  if (text.isEmpty()) {
    // Up on an empty field gives 1 and Down gives `lower`, whatever the bounds are otherwise.
    edit->setText(QString::number(delta > 0 ? 1 : lower));
    return;
  }
  // A number too large to step is left alone, as any other text that is no whole number.
  const std::optional<std::uint64_t> number = PlainNumber(text);
  // Numbers above half of the long long maximum are skipped, so adding a delta of ±10 can never
  // overflow.
  if (!number || *number > static_cast<std::uint64_t>(std::numeric_limits<long long>::max() / 2)) return;
  // Only the side being moved toward is clamped. With upper 100, "95" plus 10 shows 100; "150"
  // minus 1 shows 149, not 100.
  const long long stepped = static_cast<long long>(*number) + delta;
  if (delta > 0)
    edit->setText(QString::number(stepped < upper ? stepped : upper));
  else
    edit->setText(QString::number(stepped > lower ? stepped : lower));
}

// A flat, text-only tool button; the constructor connects its click to a clipboard copy of its
// text.
QToolButton* MakeCopyButton(QWidget* parent, const char* name) {
  auto* button = NameControl(new QToolButton(parent), name);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}
}  // namespace

// The Build functions create the controls and LayOutPage only places them, so they must run first.
// The filters and change watchers need every edit to exist. ShowInitialLook runs after the
// watchers are connected, and its programSets_ guard keeps the defaults from being marked as
// chosen.
TRidaPage::TRidaPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabRida"));
  BuildReadingsGroup();
  BuildSettings();
  BuildOutputGroups();
  BuildCalibrationGroup();
  btReadSettings = MakeButton(this, "btReadSettings", tr("Считать настройки"));
  btWriteSettings = MakeButton(this, "btWriteSettings", tr("Записать настройки"));
  btHistory = MakeButton(this, "btHistory", tr("История..."));
  btSrvCommand = MakeButton(this, "btSrvCommand", tr("Удалённое конфигурирование"));
  LayOutPage();

  InstallInputFilters();
  WatchSettingsChanges();

  // `activated` fires only on a user's choice, not on setCurrentIndex. Code that sets these lists
  // calls the select handlers itself, as ShowInitialLook and ShowOutputSettings do.
  connect(cbTypeSignal, &QComboBox::activated, this, &TRidaPage::cbTypeSignalSelect);
  connect(cbAutoIssue, &QComboBox::activated, this, &TRidaPage::cbAutoIssueSelect);
  connect(btWriteSettings, &QPushButton::clicked, this, &TRidaPage::btWriteSettingsClick);
  connect(btGenPass, &QPushButton::clicked, this, &TRidaPage::btGenPassClick);
  connect(btFullTankSave, &QPushButton::clicked, this, &TRidaPage::btFullTankSaveClick);
  connect(btEmptyTankSave, &QPushButton::clicked, this, &TRidaPage::btEmptyTankSaveClick);
  connect(btReadSettings, &QPushButton::clicked, this, &TRidaPage::ReadSettingsClicked);
  connect(btSrvCommand, &QPushButton::clicked, this, &TRidaPage::RemoteConfigurationClicked);
  connect(btHistory, &QPushButton::clicked, this, &TRidaPage::HistoryClicked);
  // A click on a reading copies it.
  for (QToolButton* reading : {sbLevelParrets, sbOutFreq}) {
    // Each lambda holds its own button and copies the text shown at the moment of the click.
    connect(reading, &QToolButton::clicked, this,
            [reading] { QGuiApplication::clipboard()->setText(reading->text()); });
  }
  ShowInitialLook();
}

TRidaPage::TSettingsControls TRidaPage::SettingsControls() const {
  // The braces fill TSettingsControls by position, so this order must follow its member order.
  return {edIDSmart,         edFullTank,     edEmptyTank,  edTimeAveraging,
          edNetAddr,         cbBaudRateRS,   cbAutoIssue,  edIntervalAutoIssue,
          cbProtocolVersion, cbFormatOut,    gbFreq,       cbTypeSignal,
          edFreqOutFull,     edFreqOutEmpty, gbAnalogOut,  edFullTankAnalog,
          edEmptyTankAnalog, edPassBT,       cbActivateBT, btReadSettings};
}

QString TRidaPage::Caption() { return tr("Конфигурация"); }

void TRidaPage::ShowInitialLook() {
  // Both masks are cleared, so after this nothing counts as read from a sensor or chosen by the
  // user.
  programSets_ = true;
  sensorParams_ = chosenParams_ = 0;
  lbTemp->setText(tr("-- ºC"));
  lbRawFreq->setText(QStringLiteral("0"));
  sbLevelParrets->setText(QStringLiteral("0"));
  sbOutFreq->setText(QStringLiteral("0"));
  pbTankLevel->setValue(0);
  lbLevelLLS->setText(tr("0 %"));
  lbStableLevel->clear();
  lbStatusBoot->hide();
  lbCPUUsage->hide();
  lbLenSensor->hide();

  lbBaudRateInterface->setText(tr("Скорость RS485"));
  gbFreq->show();
  gbAnalogOut->hide();
  Label11->setText(tr("Частота"));
  cbTypeSignal->setCurrentIndex(FrequencySignalIndex);
  // setCurrentIndex does not emit `activated`, so the handlers are called directly to set the
  // frequency and interval fields' enabled state to match the defaults.
  cbTypeSignalSelect();
  cbAutoIssue->setCurrentIndex(AutoIssueOffIndex);
  cbAutoIssueSelect();
  edIntervalAutoIssue->setText(QStringLiteral("5"));
  programSets_ = false;
}

// Opens the span in which Show calls fill controls without marking them chosen.
void TRidaPage::BeginSensorReply() { programSets_ = true; }

void TRidaPage::EndSensorReply(const paramDUT& params) {
  programSets_ = false;
  // Another sensor answers: what the previous one reported is not this one's.
  if (params.Has(ParamId::SerialNumber) && params.SerialNumber != sensorSerial_) {
    sensorSerial_ = params.SerialNumber;
    sensorParams_ = 0;
  }
  // Bits accumulate across replies, so a settings read spread over several replies fills
  // sensorParams_ step by step.
  sensorParams_ |= params.Present;
  // A reported value replaces the user's edit. For example, if the user typed a new address and
  // the sensor then reports Address, that bit stops counting as chosen.
  chosenParams_ &= ~params.Present;
}

void TRidaPage::WatchSettingsChanges() {
  // The bits are looked up once per control when it is connected. The generic lambda fits edit,
  // list and check box signals alike.
  const auto watch = [this](auto* control, auto changed) {
    const std::uint64_t params = ControlParams(control);
    connect(control, changed, this, [this, params] {
      // Changes made while programSets_ is set, that is during a sensor reply or the initial look,
      // are ignored.
      if (!programSets_) chosenParams_ |= params;
    });
  };
  for (QLineEdit* edit :
       {edPassBT, edIDSmart, edNetAddr, edTimeAveraging, edFullLevel, edEmptyLevel, edIntervalAutoIssue,
        edFreqOutFull, edFreqOutEmpty, edFullTankAnalog, edEmptyTankAnalog, edFullTank, edEmptyTank})
    watch(edit, &QLineEdit::textChanged);
  for (QComboBox* list : {cbBaudRateRS, cbProtocolVersion, cbFormatOut, cbAutoIssue, cbTypeSignal})
    watch(list, &QComboBox::currentIndexChanged);
  watch(cbActivateBT, &QCheckBox::toggled);
}

// Linear lookup of a control's bits. Any control not in the table, such as btWriteSettings
// (FieldControl's fallback), gives 0.
std::uint64_t TRidaPage::ControlParams(const QWidget* control) const {
  using namespace ParamId;
  const struct {
    const QWidget* Control;
    std::uint64_t Params;
  } written[] = {
      {edPassBT, ParamBit(Password)},
      {edIDSmart, ParamBit(BtIdent)},
      {edNetAddr, ParamBit(Address)},
      {cbBaudRateRS, ParamBit(BaudRate)},
      {cbProtocolVersion, ParamBit(Protocol)},
      // The averaging type goes with the interval, always as 0.
      {edTimeAveraging, ParamBit(AverageTime) | ParamBit(AverageType)},
      {cbFormatOut, ParamBit(OutputFormat)},
      // A code below firmware 1.55, the pair of values from it on.
      {edFullLevel, ParamBit(OutputRange) | ParamBit(LevelRange)},
      {edEmptyLevel, ParamBit(OutputRange) | ParamBit(LevelRange)},
      {cbAutoIssue, ParamBit(AutoIssue)},
      {edIntervalAutoIssue, ParamBit(AutoIssue)},
      {cbActivateBT, ParamBit(Bluetooth)},
      {cbTypeSignal, ParamBit(FreqMode)},
      {edFreqOutFull, ParamBit(FreqFull)},
      {edFreqOutEmpty, ParamBit(FreqEmpty)},
      {edFullTankAnalog, ParamBit(AnalogFull)},
      {edEmptyTankAnalog, ParamBit(AnalogEmpty)},
      {edFullTank, ParamBit(FullTank)},
      {edEmptyTank, ParamBit(EmptyTank)},
  };
  for (const auto& row : written)
    if (row.Control == control) return row.Params;
  return 0;
}

void TRidaPage::ShowPolledSettings(const paramDUT& params) {
  if (params.Has(ParamId::Address)) edNetAddr->setText(QString::number(params.Address));
  if (params.Has(ParamId::Protocol))
    cbProtocolVersion->setCurrentIndex(params.Protocol < ProtocolChoices ? params.Protocol : -1);
  if (params.Has(ParamId::OutputRange)) {
    // The old range code maps to fixed level texts. When LevelRange arrives in the same reply, the
    // block below runs later and overwrites them with the real values.
    edFullLevel->setText(
        QString::fromLatin1(params.OutputRange == OutputRangeCode1023 ? FixedLevelFull1023 : FixedLevelFull4095));
    edEmptyLevel->setText(QString::fromLatin1(FixedLevelEmpty));
  }
  if (params.Has(ParamId::LevelRange)) {
    edFullLevel->setText(QString::number(params.LevelFull));
    edEmptyLevel->setText(QString::number(params.LevelEmpty));
  }
  if (params.Has(ParamId::BaudRate)) {
    // A speed outside the list selects nothing and shows its number, so a write cannot send a wrong one.
    const int item = BaudRateItem(params.BaudRate);
    cbBaudRateRS->setCurrentIndex(item);
    // The placeholder shows only while no item is selected; a listed speed clears it.
    cbBaudRateRS->setPlaceholderText(item < 0 ? QString::number(params.BaudRate) : QString());
  }
  if (params.Has(ParamId::Password)) edPassBT->setText(QString::fromStdString(params.Password));
  if (params.Has(ParamId::BtIdent)) edIDSmart->setText(QString::fromStdString(params.BtIdent));
}

void TRidaPage::ShowReadProtocol(const paramDUT& params) {
  // Unlike ShowPolledSettings, an out-of-range protocol leaves the current selection as it is.
  if (params.Has(ParamId::Protocol) && params.Protocol < ProtocolChoices)
    cbProtocolVersion->setCurrentIndex(params.Protocol);
}

void TRidaPage::ShowCalibration(const paramDUT& params) {
  if (params.Has(ParamId::FullTank)) edFullTank->setText(QString::number(params.FullTank));
  if (params.Has(ParamId::EmptyTank)) edEmptyTank->setText(QString::number(params.EmptyTank));
  if (params.Has(ParamId::AverageTime)) edTimeAveraging->setText(QString::number(params.AverageTime));
}

void TRidaPage::ApplyCapabilities(std::uint32_t capabilities) {
  const bool bluetooth = HasBluetooth(capabilities);
  for (QWidget* control : {static_cast<QWidget*>(cbActivateBT), static_cast<QWidget*>(lbActivateBT),
                           static_cast<QWidget*>(Label22), static_cast<QWidget*>(edIDSmart)})
    control->setEnabled(bluetooth);
  // Hardware without an analog output is treated as frequency output. Each flag choice swaps the
  // output groups, the speed caption (RS485 or RS232) and the reading caption.
  const bool frequencyOutput = !HasAnalogOutput(capabilities);
  lbBaudRateInterface->setText(frequencyOutput ? TLiveStatusTexts::tr("Скорость RS485")
                                               : TLiveStatusTexts::tr("Скорость RS232"));
  gbFreq->setVisible(frequencyOutput);
  gbAnalogOut->setVisible(!frequencyOutput);
  Label11->setText(frequencyOutput ? TLiveStatusTexts::tr("Частота") : TLiveStatusTexts::tr("Напряжение"));
  lbLenSensor->setText(ProbeLengthText(DecodeCapabilities(capabilities).ProbeLength));
}

void TRidaPage::ShowSensorState(const paramDUT& params) {
  // The check box follows the sensor's state only when the same reply's capabilities say it has
  // Bluetooth.
  if (params.Has(ParamId::Bluetooth) && HasBluetooth(params.Capabilities))
    cbActivateBT->setChecked(params.Bluetooth != 0);
  if (params.Has(ParamId::Temperature)) lbTemp->setText(QStringLiteral("%1 ºC").arg(params.Temperature));
}

void TRidaPage::ShowRawReading(std::uint32_t primaryData) { lbRawFreq->setText(QString::number(primaryData)); }

void TRidaPage::ShowLevel(std::uint16_t level) { sbLevelParrets->setText(QString::number(level)); }

void TRidaPage::ShowReadLevel(std::uint16_t level) {
  // Integer percent of the 0..4095 scale: 2048 gives 204800 / 4095 = 50. Anything above 4095 is
  // held at 100.
  pbTankLevel->setValue(std::min(level * 100 / MaxLevelUnits, 100));
  ShowLevel(level);
}

void TRidaPage::ShowTankLevel(int percent) {
  // Unlike ShowReadLevel, the percent is passed to the bar as given, without clamping here, and
  // also shown as text.
  pbTankLevel->setValue(percent);
  lbLevelLLS->setText(QStringLiteral("%1 %").arg(percent));
}

void TRidaPage::ShowStability(bool stable, bool sensorVerdict) {
  QLabel* label = lbStableLevel;
  if (stable) {
    label->setText(TLiveStatusTexts::tr("Уровень стабилизирован"));
    SetTextColour(label, StatusGreen);
    label->setVisible(true);
    return;
  }
  label->setText(TLiveStatusTexts::tr("Уровень не стабилизирован"));
  // From the sensor's own verdict the text is red; the history rule keeps the colour it had.
  if (sensorVerdict) SetTextColour(label, ErrorRed);
  // Blinks at the poll rate; the label keeps its place in the layout while hidden.
  QSizePolicy policy = label->sizePolicy();
  // Set on every unstable call, so the label's layout space is kept while the blink hides it.
  policy.setRetainSizeWhenHidden(true);
  label->setSizePolicy(policy);
  // Each unstable call flips the visibility, so polling at a steady rate makes it blink; a stable
  // call always shows it.
  label->setVisible(!label->isVisible());
}

void TRidaPage::ShowStatusWord(bool bootLoader, unsigned cpuLoadPercent, bool error) {
  lbStatusBoot->setVisible(bootLoader);
  lbCPUUsage->setText(QStringLiteral("CPU = %1 %").arg(cpuLoadPercent));
  // Setting a style sheet restyles, lays out and repaints the bar even when it is the one it has, so it is set
  // only when the state changes.
  const QString barStyle = error ? QStringLiteral("QProgressBar::chunk { background: #d02020; }") : QString();
  if (pbTankLevel->styleSheet() != barStyle) pbTankLevel->setStyleSheet(barStyle);
}

void TRidaPage::ShowOutputSettings(const paramDUT& params) {
  if (params.Has(ParamId::OutputFormat) && params.OutputFormat < OutputFormatChoices)
    cbFormatOut->setCurrentIndex(params.OutputFormat);
  if (params.Has(ParamId::AnalogFull)) edFullTankAnalog->setText(VoltText(params.AnalogFull));
  if (params.Has(ParamId::AnalogEmpty)) edEmptyTankAnalog->setText(VoltText(params.AnalogEmpty));
  if (params.Has(ParamId::FreqFull)) edFreqOutFull->setText(QString::number(params.FreqFull));
  if (params.Has(ParamId::FreqEmpty)) edFreqOutEmpty->setText(QString::number(params.FreqEmpty));
  if (params.Has(ParamId::FreqMode) && params.FreqMode < FreqModeChoices) {
    cbTypeSignal->setCurrentIndex(params.FreqMode);
    // Called directly because setCurrentIndex does not fire `activated`; the frequency fields are
    // then enabled or disabled to match the reported mode.
    cbTypeSignalSelect();
  }
}

void TRidaPage::ShowOutputValue(const QString& text) { sbOutFreq->setText(text); }

void TRidaPage::ShowAutoIssue(const paramDUT& params) {
  if (!params.Has(ParamId::AutoIssue)) return;
  // An unknown mode shows "Отключено" and leaves the interval field untouched.
  if (params.AutoIssueMode >= AutoIssueModeChoices) {
    cbAutoIssue->setCurrentIndex(AutoIssueOffIndex);
    return;
  }
  cbAutoIssue->setCurrentIndex(params.AutoIssueMode);
  cbAutoIssueSelect();
  // An interval the list cannot hold leaves the field as it was.
  if (AutoIssueIntervalRangeS.Holds(params.AutoIssueInterval))
    edIntervalAutoIssue->setText(QString::number(params.AutoIssueInterval));
}

// Kept as two flags, so the identifier can be disabled while the Bluetooth switch stays usable,
// and the other way round.
void TRidaPage::ApplyBluetoothGating(bool bluetooth, bool btIdent) {
  cbActivateBT->setEnabled(bluetooth);
  lbActivateBT->setEnabled(bluetooth);
  Label22->setEnabled(btIdent);
  edIDSmart->setEnabled(btIdent);
}

void TRidaPage::ShowDisconnected() {
  programSets_ = true;
  // setText, not clear: undo must not bring the sensor's password back into a shown box.
  edPassBT->setText(QString());
  // Only the password clear is guarded, because the other controls changed below are labels and
  // the bar, which no watcher follows.
  programSets_ = false;
  // The values shown stay the sensor's until another serial number answers; an emptied password box is no
  // choice.
  chosenParams_ &= ~ParamBit(ParamId::Password);
  lbTemp->setText(QStringLiteral("-- ºC"));
  lbRawFreq->setText(QStringLiteral("0"));
  sbLevelParrets->setText(QStringLiteral("0"));
  sbOutFreq->setText(QStringLiteral("0"));
  pbTankLevel->setValue(0);
  // Re-enables the Bluetooth and password controls, so nothing stays greyed out from the previous
  // sensor's capabilities.
  for (QWidget* control :
       {static_cast<QWidget*>(lbPassword), static_cast<QWidget*>(edPassBT), static_cast<QWidget*>(cbActivateBT),
        static_cast<QWidget*>(lbActivateBT), static_cast<QWidget*>(Label22), static_cast<QWidget*>(edIDSmart)})
    control->setEnabled(true);
  lbStableLevel->clear();
  lbBaudRateInterface->setText(TLiveStatusTexts::tr("Скорость RS485"));
}

void TRidaPage::cbTypeSignalSelect() {
  // Only "Частота" (index 0) uses the full and empty frequencies; every other signal type disables
  // them.
  const bool frequency = cbTypeSignal->currentIndex() == FrequencySignalIndex;
  for (QWidget* control : {static_cast<QWidget*>(edFreqOutFull), static_cast<QWidget*>(edFreqOutEmpty),
                           static_cast<QWidget*>(Label17), static_cast<QWidget*>(Label18)})
    control->setEnabled(frequency);
}

void TRidaPage::cbAutoIssueSelect() {
  edIntervalAutoIssue->setEnabled(cbAutoIssue->currentIndex() != AutoIssueOffIndex);
}

void TRidaPage::BuildReadingsGroup() {
  GroupBox1 = MakeGroup(this, "GroupBox1", tr("Показания датчика"));
  sbLevelParrets = MakeCopyButton(GroupBox1, "sbLevelParrets");
  Label11 = MakeLabel(GroupBox1, "Label11", tr("Частота"));
  sbOutFreq = MakeCopyButton(GroupBox1, "sbOutFreq");
  lbTemp = MakeLabel(GroupBox1, "lbTemp", QString());
  lbRawFreq = MakeLabel(GroupBox1, "lbRawFreq", QString());
  pbTankLevel = NameControl(new QProgressBar(GroupBox1), "pbTankLevel");
  pbTankLevel->setRange(0, 100);
  pbTankLevel->setTextVisible(false);
  // The bar is held to one text line's height.
  pbTankLevel->setMaximumHeight(fontMetrics().height());
  pbTankLevel->setAccessibleName(tr("Уровень в баке"));
  lbLevelLLS = MakeLabel(GroupBox1, "lbLevelLLS", QString());
  lbStableLevel = MakeLabel(GroupBox1, "lbStableLevel", QString());
  lbStatusBoot = MakeLabel(GroupBox1, "lbStatusBoot", tr("Датчик находится в загрузчике"));
  lbCPUUsage = MakeLabel(GroupBox1, "lbCPUUsage", QString());
  lbLenSensor = MakeLabel(GroupBox1, "lbLenSensor", QString());

  auto* grid = MakeCompactGrid(GroupBox1);
  AddCaptionedField(grid, 0, 0, MakeCaption(GroupBox1, tr("Уровень:")), sbLevelParrets);
  AddCaptionedField(grid, 0, 2, Label11, sbOutFreq);
  AddCaptionedField(grid, 0, 4, MakeCaption(GroupBox1, tr("Температура:")), lbTemp);
  AddCaptionedField(grid, 0, 6, MakeCaption(GroupBox1, tr("Первичные данные:")), lbRawFreq);
  grid->addWidget(pbTankLevel, 1, 0, 1, 5);
  grid->addWidget(lbLevelLLS, 1, 5);
  grid->addWidget(lbStatusBoot, 1, 6, 1, 2);
  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(grid->spacing() * 4);
  statusRow->addWidget(lbStableLevel);
  statusRow->addWidget(lbCPUUsage);
  statusRow->addWidget(lbLenSensor);
  statusRow->addStretch();
  grid->addLayout(statusRow, 2, 0, 1, 8);
  // Only the value columns stretch; captions keep their natural width.
  for (int valueColumn : {1, 3, 5, 7}) grid->setColumnStretch(valueColumn, 1);
}

void TRidaPage::BuildSettings() {
  lbPassword = MakeLabel(this, "lbPassword", tr("Пароль на изменение настроек"));
  edPassBT = MakeEdit(this, "edPassBT", PasswordChars);
  new TShowSecretAction(edPassBT);
  btGenPass = MakeButton(this, "btGenPass", tr("Ген."));
  Label22 = MakeLabel(this, "Label22", tr("Идентификатор"));
  edIDSmart = MakeEdit(this, "edIDSmart", BtIdentChars);
  SetControlTag(edIDSmart, FeatureLevel::BtIdent);
  edNetAddr = MakeEdit(this, "edNetAddr", AddressChars);
  lbBaudRateInterface = MakeLabel(this, "lbBaudRateInterface", tr("Скорость RS485"));
  cbBaudRateRS = MakeList(this, "cbBaudRateRS", LineSpeedItems());
  edTimeAveraging = MakeEdit(this, "edTimeAveraging", SecondsChars);
  Label15 = MakeLabel(this, "Label15", tr("Макс. уровень"));
  // Levels have no typing limit, here or in the filter table; FitEditWidth sets their width.
  edFullLevel = MakeEdit(this, "edFullLevel", 0);
  FitEditWidth(edFullLevel, LevelChars);
  Label29 = MakeLabel(this, "Label29", tr("Мин. уровень"));
  edEmptyLevel = MakeEdit(this, "edEmptyLevel", 0);
  FitEditWidth(edEmptyLevel, LevelChars);
  for (QWidget* control : {static_cast<QWidget*>(Label15), static_cast<QWidget*>(Label29),
                           static_cast<QWidget*>(edFullLevel), static_cast<QWidget*>(edEmptyLevel)})
    SetControlTag(control, FeatureLevel::OutputRange);
  // List positions are the sensor's codes: ShowPolledSettings and ShowOutputSettings use reported
  // values directly as indexes, so reordering the items would show wrong settings.
  cbProtocolVersion = MakeList(this, "cbProtocolVersion", {tr("LLS"), tr("ModBus")});
  cbFormatOut = MakeList(this, "cbFormatOut", {tr("Условные единицы"), tr("Объём в литрах"), tr("Объём в %")});
  Label16 = MakeLabel(this, "Label16", tr("Автовыдача данных"));
  cbAutoIssue = MakeList(this, "cbAutoIssue", {tr("Отключено"), tr("HEX - режим"), tr("ASCII - режим")});
  Label36 = MakeLabel(this, "Label36", tr("Интервал выдачи (с)"));
  edIntervalAutoIssue = MakeEdit(this, "edIntervalAutoIssue", SecondsChars);
  for (QWidget* control : {static_cast<QWidget*>(Label16), static_cast<QWidget*>(Label36),
                           static_cast<QWidget*>(cbAutoIssue), static_cast<QWidget*>(edIntervalAutoIssue)})
    SetControlTag(control, FeatureLevel::AutoIssue);
  lbActivateBT = MakeLabel(this, "lbActivateBT", tr("Активация Bluetooth"));
  cbActivateBT = NameControl(new QCheckBox(this), "cbActivateBT");
  // The box has no text of its own; its caption is the label beside it.
  cbActivateBT->setAccessibleName(lbActivateBT->text());
}

void TRidaPage::BuildOutputGroups() {
  gbFreq = MakeGroup(this, "gbFreq", tr("Частотный выход"));
  Label24 = MakeLabel(gbFreq, "Label24", tr("Тип сигнала"));
  // Item order again matches the sensor's FreqMode codes, and item 0 must stay
  // FrequencySignalIndex.
  cbTypeSignal =
      MakeList(gbFreq, "cbTypeSignal", {tr("Частота"), tr("ШИМ"), tr("Пер. счётчик"), tr("Автотарировка")});
  SetControlTag(Label24, FeatureLevel::OutputSignalType);
  SetControlTag(cbTypeSignal, FeatureLevel::OutputSignalType);
  Label18 = MakeLabel(gbFreq, "Label18", tr("Частота при полном баке (Гц)"));
  Label18->setWordWrap(true);
  edFreqOutFull = MakeEdit(gbFreq, "edFreqOutFull", FrequencyChars);
  Label17 = MakeLabel(gbFreq, "Label17", tr("Частота при пустом баке (Гц)"));
  Label17->setWordWrap(true);
  edFreqOutEmpty = MakeEdit(gbFreq, "edFreqOutEmpty", FrequencyChars);
  auto* freqGrid = MakeCompactGrid(gbFreq);
  AddCaptionedField(freqGrid, 0, 0, Label24, cbTypeSignal);
  AddCaptionedField(freqGrid, 1, 0, Label18, edFreqOutFull);
  AddCaptionedField(freqGrid, 2, 0, Label17, edFreqOutEmpty);

  gbAnalogOut = MakeGroup(this, "gbAnalogOut", tr("Аналоговый выход"));
  edFullTankAnalog = MakeEdit(gbAnalogOut, "edFullTankAnalog", 0);
  edEmptyTankAnalog = MakeEdit(gbAnalogOut, "edEmptyTankAnalog", 0);
  FitEditWidth(edFullTankAnalog, VoltsChars);
  FitEditWidth(edEmptyTankAnalog, VoltsChars);
  auto* analogGrid = MakeCompactGrid(gbAnalogOut);
  AddCaptionedField(analogGrid, 0, 0, MakeCaption(gbAnalogOut, tr("Напряжение полного бака(В)")), edFullTankAnalog);
  AddCaptionedField(analogGrid, 1, 0, MakeCaption(gbAnalogOut, tr("Напряжение пустого бака(В)")), edEmptyTankAnalog);
  analogGrid->setRowStretch(2, 1);
}

void TRidaPage::BuildCalibrationGroup() {
  GroupBox4 = MakeGroup(this, "GroupBox4", tr("Калибровка датчика"));
  edFullTank = MakeEdit(GroupBox4, "edFullTank", RawValueChars);
  btFullTankSave = MakeButton(GroupBox4, "btFullTankSave", tr("<"));
  btFullTankSave->setAccessibleName(tr("Взять текущие первичные данные для полного бака"));
  edEmptyTank = MakeEdit(GroupBox4, "edEmptyTank", RawValueChars);
  btEmptyTankSave = MakeButton(GroupBox4, "btEmptyTankSave", tr("<"));
  btEmptyTankSave->setAccessibleName(tr("Взять текущие первичные данные для пустого бака"));
  auto* grid = MakeCompactGrid(GroupBox4);
  for (QPushButton* button : {btFullTankSave, btEmptyTankSave}) {
    button->setToolTip(button->accessibleName());
    // The narrow "<" buttons are held to twice the width of "<<<", so the edits keep most of the
    // row.
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("<<<")) * 2);
  }
  auto* fullRow = new QHBoxLayout;
  fullRow->addWidget(edFullTank);
  fullRow->addWidget(btFullTankSave);
  AddCaptionedField(grid, 0, 0, MakeCaption(GroupBox4, tr("Полный бак")), edFullTank, fullRow);
  auto* emptyRow = new QHBoxLayout;
  emptyRow->addWidget(edEmptyTank);
  emptyRow->addWidget(btEmptyTankSave);
  AddCaptionedField(grid, 1, 0, MakeCaption(GroupBox4, tr("Пустой бак")), edEmptyTank, emptyRow);
}

void TRidaPage::LayOutPage() {
  auto* interfaceSettings = new QGridLayout;
  interfaceSettings->setSpacing(3);
  auto* passwordRow = new QHBoxLayout;
  passwordRow->addWidget(edPassBT);
  passwordRow->addWidget(btGenPass);
  passwordRow->addStretch();
  // The button is at most twice its text's width, so the password edit keeps most of the row.
  btGenPass->setMaximumWidth(btGenPass->fontMetrics().horizontalAdvance(btGenPass->text()) * 2);
  lbPassword->setWordWrap(true);
  int row = 0;
  AddCaptionedField(interfaceSettings, row++, 0, lbPassword, edPassBT, passwordRow);
  AddCaptionedField(interfaceSettings, row++, 0, Label22, edIDSmart);
  AddCaptionedField(interfaceSettings, row++, 0, MakeCaption(this, tr("Сетевой адрес")), edNetAddr);
  AddCaptionedField(interfaceSettings, row++, 0, lbBaudRateInterface, cbBaudRateRS);
  AddCaptionedField(interfaceSettings, row++, 0, MakeCaption(this, tr("Протокол")), cbProtocolVersion);
  AddCaptionedField(interfaceSettings, row++, 0, MakeCaption(this, tr("Интервал усреднения (с)")), edTimeAveraging);
  AddCaptionedField(interfaceSettings, row++, 0, MakeCaption(this, tr("Формат показаний")), cbFormatOut);
  AddCaptionedField(interfaceSettings, row++, 0, Label15, edFullLevel);
  AddCaptionedField(interfaceSettings, row++, 0, Label29, edEmptyLevel);
  // The stretch row below the last field pushes the fields to the top.
  interfaceSettings->setRowStretch(row, 1);

  auto* outputSettings = new QGridLayout;
  outputSettings->setSpacing(3);
  // The two output groups share one place; the sensor's hardware decides which one shows.
  outputSettings->addWidget(gbFreq, 0, 0, 1, 2);
  // Both groups share one cell; ShowInitialLook and ApplyCapabilities keep exactly one of them
  // visible.
  outputSettings->addWidget(gbAnalogOut, 0, 0, 1, 2);
  outputSettings->addWidget(GroupBox4, 1, 0, 1, 2);
  AddCaptionedField(outputSettings, 2, 0, Label16, cbAutoIssue);
  AddCaptionedField(outputSettings, 3, 0, Label36, edIntervalAutoIssue);
  AddCaptionedField(outputSettings, 4, 0, lbActivateBT, cbActivateBT);
  outputSettings->setRowStretch(5, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btReadSettings);
  buttons->addWidget(btWriteSettings);
  buttons->addWidget(btHistory);
  buttons->addStretch();
  buttons->addWidget(btSrvCommand);

  auto* page = MakeCompactGrid(this);
  page->addWidget(GroupBox1, 0, 0, 1, 2);
  page->addLayout(interfaceSettings, 1, 0);
  page->addLayout(outputSettings, 1, 1);
  page->addLayout(buttons, 2, 0, 1, 2);
  // Extra height goes to the settings row, not to the readings or the buttons.
  page->setRowStretch(1, 1);
}

void TRidaPage::InstallInputFilters() {
  const struct {
    QLineEdit* edit;
    TInputFilter::TKind kind;
    int maxLength;
  } filters[] = {
      {edPassBT, TInputFilter::SensorText, PasswordChars},
      {edIDSmart, TInputFilter::SensorText, BtIdentChars},
      {edNetAddr, TInputFilter::Digits, AddressChars},
      {edTimeAveraging, TInputFilter::Digits, SecondsChars},
      {edIntervalAutoIssue, TInputFilter::Digits, SecondsChars},
      {edFreqOutFull, TInputFilter::Digits, FrequencyChars},
      {edFreqOutEmpty, TInputFilter::Digits, FrequencyChars},
      {edFullTank, TInputFilter::Digits, RawValueChars},
      {edEmptyTank, TInputFilter::Digits, RawValueChars},
      {edFullLevel, TInputFilter::Digits, 0},
      {edEmptyLevel, TInputFilter::Digits, 0},
      {edFullTankAnalog, TInputFilter::Decimal, 0},
      {edEmptyTankAnalog, TInputFilter::Decimal, 0},
  };
  for (const auto& filter : filters) {
    // The filter limits what the user types; a value the program sets shows whole, so the checks see it.
    filter.edit->setMaxLength(UnlimitedChars);
    // The filter has the edit as its QObject parent, so it is deleted with the edit.
    filter.edit->setValidator(new TInputFilter(filter.kind, filter.maxLength, filter.edit));
  }
  // Only these four fields step with the arrow keys, and the event filter is installed on them
  // alone.
  for (QLineEdit* edit : {edFullTank, edEmptyTank, edFreqOutFull, edFreqOutEmpty}) edit->installEventFilter(this);
}

// Returning StepKey's true swallows the key; false lets the edit handle it.
bool TRidaPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    for (QLineEdit* edit : {edFullTank, edEmptyTank, edFreqOutFull, edFreqOutEmpty})
      if (watched == edit) return StepKey(edit, static_cast<const QKeyEvent&>(*event));
  }
  return QWidget::eventFilter(watched, event);
}

// True when the key is used up here.
bool TRidaPage::StepKey(QLineEdit* edit, const QKeyEvent& key) {
  const bool rawValue = edit == edFullTank || edit == edEmptyTank;
  // Raw tank values step within TankValueRange. Frequencies step from 1 up to the top of
  // OutputFrequencyRangeHz.
  const long long upper = rawValue ? TankValueRange.Max : OutputFrequencyRangeHz.Max;
  const long long lower = rawValue ? TankValueRange.Min : FrequencyStepMin;
  const int step = key.modifiers().testFlag(Qt::ControlModifier) ? StepLarge : StepSmall;
  switch (key.key()) {
    case Qt::Key_Up: StepValue(edit, step, upper, lower); return true;
    case Qt::Key_Down: StepValue(edit, -step, upper, lower); return true;
    case Qt::Key_Home:
    // Home and End are swallowed only in the frequency fields; in the raw-value fields they still
    // move the cursor.
    case Qt::Key_End: return !rawValue;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    // PageUp, PageDown and Insert are swallowed in all four fields.
    case Qt::Key_Insert: return true;
    default:
      // Typed characters go on to the input filter; Left, Right, Delete, Backspace, Tab and shortcuts keep
      // their usual meaning.
      return false;
  }
}

TSettingsTexts TRidaPage::PageTexts() const {
  TSettingsTexts texts;
  // host_ is used without a check, so SetHost must come first; btWriteSettingsClick, the caller,
  // checks it.
  const TLinkFacts link = host_->LinkFacts();
  texts.NetAddr = edNetAddr->text();
  texts.ProtocolIndex = cbProtocolVersion->currentIndex();
  texts.BaudRate = cbBaudRateRS->currentText();
  texts.FormatIndex = cbFormatOut->currentIndex();
  texts.FullTank = edFullTank->text();
  texts.EmptyTank = edEmptyTank->text();
  // isHidden depends only on this group's own state, so the answer is right even while the page
  // sits behind another tab.
  texts.AnalogOutput = !gbAnalogOut->isHidden();
  texts.TypeSignalEnabled = cbTypeSignal->isEnabled();
  texts.TypeSignalIndex = cbTypeSignal->currentIndex();
  texts.FreqOutFull = edFreqOutFull->text();
  texts.FreqOutEmpty = edFreqOutEmpty->text();
  texts.FullTankAnalog = edFullTankAnalog->text();
  texts.EmptyTankAnalog = edEmptyTankAnalog->text();
  // Without an open link the struct's own default for AnalogMaxVolts stays.
  if (link.Open) texts.AnalogMaxVolts = link.AnalogRange;
  texts.TimeAveraging = edTimeAveraging->text();
  // Only a password changed since the last read is a new one; the box otherwise shows the sensor's own.
  if (chosenParams_ & ParamBit(ParamId::Password)) texts.Password = edPassBT->text();
  // With no link, the built-in default password text is used instead of the link's.
  texts.DefaultPassword = link.Open ? link.DefaultPassword : QString::fromLatin1(DefaultSensorPasswordText);
  texts.SerialNumber = host_->SerialNumberText();
  // The enabled flags tell the validation which fields the sensor supports and so belong in the
  // write.
  texts.BluetoothEnabled = cbActivateBT->isEnabled();
  texts.BluetoothOn = cbActivateBT->isChecked();
  texts.AutoIssueEnabled = cbAutoIssue->isEnabled();
  texts.AutoIssueIndex = cbAutoIssue->currentIndex();
  texts.AutoIssueInterval = edIntervalAutoIssue->text();
  texts.IdentEnabled = edIDSmart->isEnabled();
  texts.Ident = edIDSmart->text();
  texts.LevelsEnabled = edFullLevel->isEnabled() && edEmptyLevel->isEnabled();
  texts.FirmwareLevel = host_->FirmwareLevel();
  texts.FullLevel = edFullLevel->text();
  texts.EmptyLevel = edEmptyLevel->text();
  return texts;
}

QWidget* TRidaPage::FieldControl(TSettingsField field) const {
  switch (field) {
    case TSettingsField::None: break;
    case TSettingsField::NetAddr: return edNetAddr;
    case TSettingsField::ProtocolVersion: return cbProtocolVersion;
    case TSettingsField::BaudRate: return cbBaudRateRS;
    case TSettingsField::FormatOut: return cbFormatOut;
    case TSettingsField::FullTank: return edFullTank;
    case TSettingsField::EmptyTank: return edEmptyTank;
    case TSettingsField::TypeSignal: return cbTypeSignal;
    case TSettingsField::FreqOutFull: return edFreqOutFull;
    case TSettingsField::FreqOutEmpty: return edFreqOutEmpty;
    case TSettingsField::FullTankAnalog: return edFullTankAnalog;
    case TSettingsField::EmptyTankAnalog: return edEmptyTankAnalog;
    case TSettingsField::TimeAveraging: return edTimeAveraging;
    case TSettingsField::Password: return edPassBT;
    case TSettingsField::AutoIssue: return cbAutoIssue;
    case TSettingsField::AutoIssueInterval: return edIntervalAutoIssue;
    case TSettingsField::Ident: return edIDSmart;
    case TSettingsField::FullLevel: return edFullLevel;
    case TSettingsField::EmptyLevel: return edEmptyLevel;
  }
  // None and any value not listed fall through to the write button, which then anchors the
  // balloon.
  return btWriteSettings;
}

void TRidaPage::btWriteSettingsClick() {
  if (!host_) return;
  const TSettingsVerdict verdict = TSettingsValidation::Check(PageTexts());
  QWidget* refusedAt = FieldControl(verdict.Field);
  // A field neither read nor typed is not the user's mistake, and must not be sent as the page's default.
  const std::uint64_t refusedParams = ControlParams(refusedAt);
  // For example, a refused full-tank field counts as unknown when FullTank is neither in
  // sensorParams_ (reported) nor in chosenParams_ (typed). A refused field whose control has no
  // bits never counts as unknown.
  const bool refusedUnknown = refusedParams != 0 && (refusedParams & (sensorParams_ | chosenParams_)) == 0;
  // With a built record, Unknown decides on the record's Mask. Without one, only a refusal at an
  // unknown field asks for a read first.
  if (verdict.Record ? Unknown(verdict.Record->Mask) : !verdict.Refusal.isEmpty() && refusedUnknown) {
    host_->SetStatusText(tr("Сначала считайте настройки"));
    return;
  }
  if (!verdict.Record) {
    // No record and an empty refusal end the click silently.
    if (!verdict.Refusal.isEmpty()) host_->ShowErrorHint(verdict.Refusal, refusedAt);
    return;
  }
  // The write needs only the password step, not the typed-address step; the message owns a
  // ParamDUTWrite built from the record.
  host_->PostGated(MakeDutMessage(WM_DUT_WRITE_SETTINGS, std::make_unique<ParamDUTWrite>(*verdict.Record)),
                   PostNeedsPassword);
}

void TRidaPage::btGenPassClick() { edPassBT->setText(QString::fromStdString(GeneratePassword())); }

// Takes the raw reading as displayed, "0" until a reading arrives.
void TRidaPage::btFullTankSaveClick() { edFullTank->setText(lbRawFreq->text()); }

void TRidaPage::btEmptyTankSaveClick() { edEmptyTank->setText(lbRawFreq->text()); }

void TRidaPage::ShowSettingsWriteError(const QString& text, bool noReply) {
  QWidget* mainWindow = window();
  QMessageBox box(QMessageBox::Critical, tr("Ошибка"), text, QMessageBox::Ok, mainWindow);
  box.setObjectName(QStringLiteral("SettingsWriteError"));
  // The box is sized first, so the centring below uses its real size.
  box.adjustSize();
  QRect place(QPoint(), box.size());
  // A box for a write with no reply is centred 180 pixels left of and 100 pixels above the
  // window's centre.
  place.moveCenter(mainWindow->geometry().center() + (noReply ? NoReplyBoxShift : QPoint()));
  box.move(place.topLeft());
  box.exec();
}
