/*
 * Builds the service page's four panels behind one exclusive button row and routes their buttons
 * to the host window, which posts messages to the sensor and calls back into the page. The
 * firmware panel keeps an editable file box whose history holds only images that loaded. Loading
 * an image fills the version and date labels. LoadFirmwareFile, called for an update about to run,
 * marks the update running and disables the page's sensor actions until FirmwareUpdateEnded.
 * Calibration is a three-step state machine in calibrationStep_, and calibrationWrites_ pairs each
 * posted zero write with its later outcome in posting order.
 */
#include "TServicePage.h"

#include "CalibrationOperations.h"
#include "ControlNames.h"
#include "FirmwareImage.h"
#include "FirmwareMemory.h"
#include "LiveStatusFormat.h"
#include "MonitorLinkOperations.h"
#include "PageControls.h"
#include "PasswordCodec.h"
#include "SensorFeatures.h"
#include "SensorLimits.h"
#include "SensorParamIds.h"
#include "TDutMessage.h"
#include "TInclinometerTarget.h"
#include "TShowSecretAction.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <iterator>
#include <memory>

namespace {
// Minimum pixel width of the file box's drop-down list, set on its view apart from the width of
// the box itself.
constexpr int FileListDropDownPx = 500;
// Enough of a path to recognise the file; the full path shows in the drop-down and the tool tip.
constexpr int FileBoxVisibleChars = 28;
// Length handed to MakeEdit for both the sensor hash and the reset code edits, and the count of
// characters their minimum width is measured for.
constexpr int HashChars = 32;
// The idle progress of a finished or failed update.
constexpr int IdleProgressMaximum = 10;

// The date-time zero (30.12.1899) stands for an image without a build date.
bool HasBuildDate(const TFirmwareDate& date) {
  // A default-constructed TFirmwareDate serves as the "no date" value; only year, month and day
  // are compared.
  const TFirmwareDate none;
  return date.year != none.year || date.month != none.month || date.day != none.day;
}

// Each of the four service panels starts as one of these, and all four share one grid cell, so
// which one is seen depends only on ShowServicePanel.
QFrame* MakePanel(QWidget* parent, const char* name) {
  auto* panel = NameControl(new QFrame(parent), name);
  panel->setFrameShape(QFrame::NoFrame);
  return panel;
}
}  // namespace

// The Build methods run first because they assign the member pointers that the layout and the
// connections below use; ShowInitialLook comes last for the same reason.
TServicePage::TServicePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabFW"));
  BuildButtonGroup();
  BuildFirmwarePanel();
  BuildPasswordResetPanel();
  BuildInclinometerPanel();
  BuildMonitorLinkPanel();

  auto* page = MakeCompactGrid(this);
  // All four panels sit in row 1, column 0 of the same grid; ShowServicePanel keeps only one of
  // them visible.
  page->addWidget(ButtonGroup1, 0, 0);
  for (QFrame* panel : {panelFWUpdate, panelResetPassword, panelIncCalibrate, panelBTSettings})
    page->addWidget(panel, 1, 0);
  // Row 1 takes the spare height, so the button row keeps its natural size.
  page->setRowStretch(1, 1);

  // idClicked passes the id assigned in BuildButtonGroup, which equals the ServicePanel value,
  // straight to ShowServicePanel.
  connect(panelChoice, &QButtonGroup::idClicked, this, &TServicePage::ShowServicePanel);
  connect(cbPinAdvertaising, &QCheckBox::clicked, this, &TServicePage::cbPinAdvertaisingClick);
  connect(btFWOpen, &QPushButton::clicked, this, &TServicePage::btFWOpenClick);
  connect(btStartUpdateFW, &QPushButton::clicked, this, &TServicePage::btStartUpdateFWClick);
  connect(btGetHash, &QPushButton::clicked, this, &TServicePage::btGetHashClick);
  connect(btResetPass, &QPushButton::clicked, this, &TServicePage::btResetPassClick);
  connect(btCalibr, &QPushButton::clicked, this, &TServicePage::btCalibrClick);
  connect(btSetPinAdvertaising, &QPushButton::clicked, this, &TServicePage::btSetPinAdvertaisingClick);
  ShowInitialLook();
}

QString TServicePage::Caption() { return tr("Сервис"); }

void TServicePage::ShowInitialLook() {
  // The page always opens on the firmware panel.
  ShowServicePanel(FirmwarePanel);
  lbVerFW->setText(tr("Неизвестна"));
  lbDateCreateFW->setText(tr("Неизвестна"));
  // A range of 0 to IdleProgressMaximum with value 0 shows an empty bar; a 0 to 0 range would make
  // QProgressBar show a busy indicator instead.
  ProgressBar1->setRange(0, IdleProgressMaximum);
  ProgressBar1->setValue(0);
  ShowCalibrationStart();
  // Run once by hand so the PIN label and edit start in step with the check box.
  cbPinAdvertaisingClick();
}

void TServicePage::ShowCalibrationStart() {
  RestartCalibration();
  // Outcomes of writes made on an earlier link no longer belong to any run.
  calibrationWrites_.clear();
  lbRoll->setText(tr("Крен = %1").arg(0));
  lbTangage->setText(tr("Тангаж = %1").arg(0));
  imAngle->Reset();
}

void TServicePage::ApplyCapabilities(std::uint32_t capabilities) {
  // Only the calibrate button depends on the capability; the inclinometer panel itself stays
  // reachable.
  btCalibr->setEnabled(HasInclinometer(capabilities));
}

void TServicePage::ShowAngles(const paramDUT& params) {
  // A reply without roll leaves the label's previous text untouched.
  if (params.Has(ParamId::Roll)) lbRoll->setText(TLiveStatusTexts::tr("Крен = %1").arg(params.Roll));
  if (params.Has(ParamId::Pitch)) {
    lbTangage->setText(TLiveStatusTexts::tr("Тангаж = %1").arg(params.Pitch));
    // The target moves only when pitch arrives, and it reads params.Roll whether or not this reply
    // held roll.
    imAngle->SetAngles(params.Roll, params.Pitch);
  }
}

void TServicePage::ShowMonitorLink(const paramDUT& params) {
  if (params.Has(ParamId::Pin)) edPinAdvertaising->setText(QString::fromStdString(params.Pin));
  if (params.Has(ParamId::MonitorFlags)) {
    cbOldFormatEnable->setChecked(params.OldFormat);
    cbPinAdvertaising->setChecked(params.PinEnabled);
    // setChecked emits no clicked signal, so the slot is called by hand to bring the PIN label and
    // edit along.
    cbPinAdvertaisingClick();
  }
}

void TServicePage::ApplyBluetoothGating(bool monitorLink) {
  for (QWidget* control : MonitorLinkControls()) control->setEnabled(monitorLink);
}

void TServicePage::ShowDisconnected() {
  // With no sensor, the capability and Bluetooth gating of the last sensor is undone, so no
  // control stays greyed out for a sensor that is gone.
  btCalibr->setEnabled(true);
  for (QWidget* control : MonitorLinkControls()) control->setEnabled(true);
  ShowCalibrationStart();
}

// Only the text is set; the version labels follow when LoadSettings reaches ShowStartFiles.
void TServicePage::TakeFirmwareFileArgument(const QString& path) { edFileFW->setEditText(path); }

QWidget* TServicePage::FirmwareGatedPanel() const { return panelBTSettings; }

std::array<QWidget*, 6> TServicePage::MonitorLinkControls() const {
  // The group box plus the five controls that BuildMonitorLinkPanel tags with
  // FeatureLevel::MonitorLink.
  return {gbSecurityMonitor, cbPinAdvertaising, Label32, edPinAdvertaising, cbOldFormatEnable, btSetPinAdvertaising};
}

void TServicePage::ShowServicePanel(int index) {
  // The order must match the ids given in BuildButtonGroup and the ServicePanel values.
  QFrame* const panels[] = {panelFWUpdate, panelResetPassword, panelIncCalibrate, panelBTSettings};
  // An index outside 0 to 3 changes nothing.
  if (index < 0 || index >= static_cast<int>(std::size(panels))) return;
  // Called from code (ShowInitialLook, OfferRememberedFirmware), this keeps the button row in step
  // with the panel; after a click the button is already checked.
  if (QAbstractButton* item = panelChoice->button(index)) item->setChecked(true);
  // Hide before showing, so the shared place never holds two panels at once.
  for (int other = 0; other < static_cast<int>(std::size(panels)); ++other)
    if (other != index) panels[other]->hide();
  panels[index]->show();
}

void TServicePage::cbPinAdvertaisingClick() {
  const bool pinRequired = cbPinAdvertaising->isChecked();
  Label32->setEnabled(pinRequired);
  edPinAdvertaising->setEnabled(pinRequired);
}

void TServicePage::BuildButtonGroup() {
  ButtonGroup1 = NameControl(new QWidget(this), "ButtonGroup1");
  panelChoice = new QButtonGroup(this);
  // Exclusive, so exactly one panel button is checked once ShowServicePanel has run.
  panelChoice->setExclusive(true);
  auto* row = new QHBoxLayout(ButtonGroup1);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  const QString captions[] = {tr("Обновление ПО"), tr("Сброс пароля"), tr("Инклинометр"), tr("PEMU Monitor")};
  // Ids start at FirmwarePanel and rise by one in caption order, so the four buttons carry ids 0
  // to 3, the ServicePanel values.
  int id = FirmwarePanel;
  for (const QString& caption : captions) {
    auto* item = new QPushButton(caption, ButtonGroup1);
    item->setCheckable(true);
    panelChoice->addButton(item, id++);
    row->addWidget(item);
  }
}

void TServicePage::BuildFirmwarePanel() {
  panelFWUpdate = MakePanel(this, "panelFWUpdate");
  edFileFW = NameControl(new QComboBox(panelFWUpdate), "edFileFW");
  edFileFW->setEditable(true);
  // The history grows only with files that were accepted, never with whatever was typed.
  edFileFW->setInsertPolicy(QComboBox::NoInsert);
  // The box sizes itself by FileBoxVisibleChars, not by its longest path, so a long history cannot
  // widen the page.
  edFileFW->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  edFileFW->setMinimumContentsLength(FileBoxVisibleChars);
  edFileFW->view()->setMinimumWidth(FileListDropDownPx);
  btFWOpen = MakeButton(panelFWUpdate, "btFWOpen", tr("..."));
  btFWOpen->setAccessibleName(tr("Выбрать файл прошивки"));
  btFWOpen->setToolTip(btFWOpen->accessibleName());
  // Capped at twice the width of six dots, so the button stays narrow next to the box.
  btFWOpen->setMaximumWidth(btFWOpen->fontMetrics().horizontalAdvance(QStringLiteral("......")) * 2);
  lbVerFW = MakeLabel(panelFWUpdate, "lbVerFW", QString());
  lbDateCreateFW = MakeLabel(panelFWUpdate, "lbDateCreateFW", QString());
  btStartUpdateFW = MakeButton(panelFWUpdate, "btStartUpdateFW", tr("Обновить"));
  ProgressBar1 = NameControl(new QProgressBar(panelFWUpdate), "ProgressBar1");
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setAccessibleName(tr("Ход обновления"));

  auto* grid = MakeCompactGrid(panelFWUpdate);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(edFileFW, 1);
  fileRow->addWidget(btFWOpen);
  // The file row carries both the box and its open button into the field's place.
  AddCaptionedField(grid, 0, 0, MakeCaption(panelFWUpdate, tr("Файл прошивки:")), edFileFW, fileRow);
  AddCaptionedField(grid, 1, 0, MakeCaption(panelFWUpdate, tr("Версия:")), lbVerFW);
  AddCaptionedField(grid, 2, 0, MakeCaption(panelFWUpdate, tr("Дата создания:")), lbDateCreateFW);
  auto* updateRow = new QHBoxLayout;
  updateRow->addWidget(btStartUpdateFW);
  updateRow->addWidget(ProgressBar1, 1);
  // The update button and progress bar span both grid columns; the row below takes the stretch,
  // keeping the fields at the top.
  grid->addLayout(updateRow, 3, 0, 1, 2);
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(1, 1);
}

void TServicePage::BuildPasswordResetPanel() {
  panelResetPassword = MakePanel(this, "panelResetPassword");
  edDutHash = MakeEdit(panelResetPassword, "edDutHash", HashChars);
  btGetHash = MakeButton(panelResetPassword, "btGetHash", tr("Получить HASH"));
  edResetHash = MakeEdit(panelResetPassword, "edResetHash", HashChars);
  btResetPass = MakeButton(panelResetPassword, "btResetPass", tr("Сбросить пароль"));
  // Room for the 32 hexadecimal digits of a hash or a reset code.
  const int hashWidth = edDutHash->fontMetrics().horizontalAdvance(QString(HashChars, QLatin1Char('D'))) + 12;
  edDutHash->setMinimumWidth(hashWidth);
  edResetHash->setMinimumWidth(hashWidth);

  auto* grid = MakeCompactGrid(panelResetPassword);
  AddCaptionedField(grid, 0, 0, MakeCaption(panelResetPassword, tr("HASH датчика:")), edDutHash);
  grid->addWidget(btGetHash, 1, 1, Qt::AlignLeft);
  // Half a button's height of space between the hash half and the reset half.
  grid->setRowMinimumHeight(2, btGetHash->sizeHint().height() / 2);
  AddCaptionedField(grid, 3, 0, MakeCaption(panelResetPassword, tr("Код сброса:")), edResetHash);
  grid->addWidget(btResetPass, 4, 1, Qt::AlignLeft);
  grid->setRowStretch(5, 1);
  grid->setColumnStretch(2, 1);
}

void TServicePage::BuildInclinometerPanel() {
  panelIncCalibrate = MakePanel(this, "panelIncCalibrate");
  imAngle = NameControl(new TInclinometerTarget(panelIncCalibrate), "imAngle");
  imAngle->setAccessibleName(tr("Положение датчика"));
  lbRoll = MakeLabel(panelIncCalibrate, "lbRoll", QString());
  lbTangage = MakeLabel(panelIncCalibrate, "lbTangage", QString());
  lbHint = MakeLabel(panelIncCalibrate, "lbHint", QString());
  lbHint->setWordWrap(true);
  lbHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  btCalibr = MakeButton(panelIncCalibrate, "btCalibr", QString());

  // Roll runs left to right; the marker moves down for a positive pitch, so the pitch scale runs top to bottom.
  auto* picture = new QGridLayout;
  picture->setSpacing(1);
  // The 3×3 grid frames the target: pitch captions above and below it, roll captions left and
  // right.
  picture->addWidget(MakeCaption(panelIncCalibrate, tr("-90°")), 0, 1, Qt::AlignHCenter | Qt::AlignBottom);
  picture->addWidget(MakeCaption(panelIncCalibrate, tr("-90°")), 1, 0, Qt::AlignRight | Qt::AlignVCenter);
  picture->addWidget(imAngle, 1, 1);
  picture->addWidget(MakeCaption(panelIncCalibrate, tr("90°")), 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
  picture->addWidget(MakeCaption(panelIncCalibrate, tr("90°")), 2, 1, Qt::AlignHCenter | Qt::AlignTop);

  auto* steps = new QVBoxLayout;
  steps->addWidget(lbRoll);
  steps->addWidget(lbTangage);
  // One label height of space between the angle readouts and the hint.
  steps->addSpacing(lbRoll->sizeHint().height());
  steps->addWidget(lbHint);
  // The stretch pushes the calibrate button to the bottom of the column.
  steps->addStretch();
  steps->addWidget(btCalibr);

  auto* panel = MakeCompactGrid(panelIncCalibrate);
  panel->addLayout(picture, 0, 0, Qt::AlignTop);
  panel->addLayout(steps, 0, 1);
  panel->setColumnStretch(1, 1);
}

void TServicePage::BuildMonitorLinkPanel() {
  panelBTSettings = MakePanel(this, "panelBTSettings");
  gbSecurityMonitor = MakeGroup(panelBTSettings, "gbSecurityMonitor", tr("Безопасность"));
  cbPinAdvertaising = NameControl(new QCheckBox(tr("Активация PIN-кода"), gbSecurityMonitor), "cbPinAdvertaising");
  Label32 = MakeLabel(gbSecurityMonitor, "Label32", tr("PIN-код"));
  edPinAdvertaising = MakeEdit(gbSecurityMonitor, "edPinAdvertaising", PinChars);
  // Created with the edit and not stored; nothing here refers to it again.
  new TShowSecretAction(edPinAdvertaising);
  cbOldFormatEnable = NameControl(new QCheckBox(tr("Старый формат данных"), panelBTSettings), "cbOldFormatEnable");
  btSetPinAdvertaising = MakeButton(panelBTSettings, "btSetPinAdvertaising", tr("Записать в датчик"));
  // Only these five controls are tagged; the group box around them is not.
  for (QWidget* control : {static_cast<QWidget*>(cbPinAdvertaising), static_cast<QWidget*>(Label32),
                           static_cast<QWidget*>(edPinAdvertaising), static_cast<QWidget*>(cbOldFormatEnable),
                           static_cast<QWidget*>(btSetPinAdvertaising)})
    SetControlTag(control, FeatureLevel::MonitorLink);

  auto* security = MakeCompactGrid(gbSecurityMonitor);
  security->addWidget(cbPinAdvertaising, 0, 0, 1, 2);
  AddCaptionedField(security, 1, 0, Label32, edPinAdvertaising);
  security->setColumnStretch(2, 1);

  auto* panel = MakeCompactGrid(panelBTSettings);
  panel->addWidget(gbSecurityMonitor, 0, 0, 1, 2);
  panel->addWidget(cbOldFormatEnable, 1, 0, 1, 2);
  panel->addWidget(btSetPinAdvertaising, 2, 0);
  panel->setRowStretch(3, 1);
  panel->setColumnStretch(1, 1);
}

void TServicePage::ShowStartFiles(const QStringList& history, const QString& file) {
  // The history is added in its stored order, which ChooseFirmwareFile keeps newest first.
  edFileFW->addItems(history);
  // The first item added to an empty box became its current one; the box shows `file` and selects no item.
  edFileFW->setCurrentIndex(-1);
  edFileFW->setEditText(file);
  std::vector<TFirmwareBlock> blocks;
  // The load result is not used: a file that fails leaves "Неизвестна" on the labels, and a status
  // text appears only if host_ is already set.
  LoadNamedImage(blocks, panelVersion_);
}

void TServicePage::LoadSettings(const TAppSettings& settings) {
  // A name already in the box, from TakeFirmwareFileArgument, wins; an empty box falls back to the
  // last run's file.
  const QString named = edFileFW->currentText();
  ShowStartFiles(settings.FileHistory, named.isEmpty() ? settings.LastFile : named);
}

void TServicePage::SaveSettings(TAppSettingsOnClose& settings) const {
  // The box text is kept even when it never loaded; the history is appended in box order to
  // whatever FileHistory already held.
  settings.LastFile = edFileFW->currentText();
  for (int i = 0; i < edFileFW->count(); ++i) settings.FileHistory << edFileFW->itemText(i);
}

// --- firmware ---------------------------------------------------------------------------------------------------

void TServicePage::btFWOpenClick() {
  // The dialog starts from the current text; an empty result means the user cancelled.
  const QString path =
      QFileDialog::getOpenFileName(this, QString(), edFileFW->currentText(), tr("Файл прошивки(*.eraw)"));
  if (!path.isEmpty()) ChooseFirmwareFile(path);
}

void TServicePage::ChooseFirmwareFile(const QString& path) {
  // The text comes first, since LoadNamedImage reads the file name from the box.
  edFileFW->setEditText(path);
  std::vector<TFirmwareBlock> blocks;
  // A file that does not load stays as the box text but never enters the history.
  if (!LoadNamedImage(blocks, panelVersion_)) return;
  // Newest first and each file once: a file chosen again moves to the top.
  const int known = edFileFW->findText(path, Qt::MatchExactly | Qt::MatchCaseSensitive);
  // Already at the top: the list stays as it is.
  if (known == 0) return;
  // Example: history [a, b, c] and c chosen again gives findText 2; c is removed and reinserted at
  // 0, giving [c, a, b] with c current.
  if (known > 0) edFileFW->removeItem(known);
  edFileFW->insertItem(0, path);
  edFileFW->setCurrentIndex(0);
}

bool TServicePage::LoadNamedImage(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version) {
  const QString path = edFileFW->currentText();
  // Cleared up front, so on any failure the caller gets an empty block list.
  blocks.clear();
  if (path.isEmpty()) return false;
  const TFirmwareImageResult result =
      LoadFirmwareImage(std::filesystem::path(path.toStdU16String()), version, blocks);
  if (result == FirmwareImageOk) {
    lbVerFW->setText(QString::fromStdString(version.VersionText()));
    lbDateCreateFW->setText(HasBuildDate(version.date) ? QString::fromStdString(version.DateText())
                                                       : tr("неизвестна"));
    return true;
  }
  // The labels must not go on naming the previous file's version as if it were this one's.
  lbVerFW->setText(tr("Неизвестна"));
  lbDateCreateFW->setText(tr("Неизвестна"));
  // An oversized block gets a message box; every other failure gets only a status text, and only
  // when host_ is set.
  if (result == FirmwareImageBlockTooLarge) {
    ShowFirmwareError(tr("Слишком большой размер блока прошивки"));
  } else if (host_) {
    host_->SetStatusText(result == FirmwareImageUnreadable ? tr("Не удалось прочитать файл прошивки %1").arg(path)
                                                           : tr("Файл прошивки повреждён: %1").arg(path));
  }
  return false;
}

void TServicePage::ShowFirmwareError(const QString& text) {
  // Queued: the update's load runs while the contact thread waits for it, and a box has its own loop.
  QTimer::singleShot(0, this, [this, text] { QMessageBox::critical(this, QStringLiteral("PEMU Vuzo"), text); });
}

void TServicePage::btStartUpdateFWClick() {
  if (!host_) return;
  std::vector<TFirmwareBlock> blocks;
  TFirmwareVersion version;
  // Checked separately because LoadNamedImage returns false on an empty name without saying why.
  if (edFileFW->currentText().isEmpty()) {
    host_->SetStatusText(tr("Не выбран файл прошивки"));
    return;
  }
  // A file that is not accepted has said why on the status bar already.
  if (!LoadNamedImage(blocks, version)) return;
  // PostNeedsLink gates this post on the host's link check before the update message is sent.
  host_->PostGated(MakeDutMessage(WM_DUT_UPDATE_FIRMWARE), PostNeedsLink);
}

bool TServicePage::LoadFirmwareFile(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version) {
  // A file that fails on this second read reports its failure the same way, and the update does
  // not start.
  if (!LoadNamedImage(blocks, version)) return false;
  // From here on the sensor may be in its boot loader: nothing else may reach it, and closing asks first.
  updateRunning_ = true;
  EnableSensorActions(false);
  if (host_) {
    host_->SetFirmwareUpdateRunning(true);
    // Kept before anything is sent: an update that breaks off is what the memory is for.
    bool known = false;
    // A serial text that is not a number leaves known false, so nothing is remembered for it.
    const std::uint32_t serial = host_->SerialNumberText().toUInt(&known);
    if (QString failed; known && !RememberFirmware(FirmwareMemoryPath(), serial, edFileFW->currentText(), failed))
      host_->SetStatusText(tr("Не удалось запомнить файл прошивки (%1)").arg(failed));
  }
  return true;
}

void TServicePage::OfferRememberedFirmware(std::uint32_t serial) {
  // Once per serial: offeredSerial_ is set before the lookups, so a missing memory or a file that
  // fails is not retried until FirmwareUpdateEnded clears it.
  if (updateRunning_ || offeredSerial_ == serial) return;
  offeredSerial_ = serial;
  const std::optional<QString> remembered = RememberedFirmware(FirmwareMemoryPath(), serial);
  if (!remembered) return;
  edFileFW->setEditText(*remembered);
  std::vector<TFirmwareBlock> blocks;
  // A remembered file that no longer loads stays as the box text, but the panel is not brought
  // forward.
  if (!LoadNamedImage(blocks, panelVersion_)) return;
  ShowServicePanel(FirmwarePanel);
  if (host_)
    host_->SetStatusText(tr("Датчик в загрузчике: файл его последнего обновления выбран, нажмите «Обновить»"));
}

void TServicePage::SetFirmwareProgressMax(int maximum) {
  // A new range starts from an empty bar.
  ProgressBar1->setRange(0, maximum);
  ProgressBar1->setValue(0);
}

void TServicePage::SetFirmwareProgress(int position) { ProgressBar1->setValue(position); }

void TServicePage::FirmwareUpdateEnded() {
  // Returns at once when no update is marked running, so a second or stray end does not re-enable
  // controls or call the host again.
  if (!updateRunning_) return;
  updateRunning_ = false;
  // A sensor this update leaves in its boot loader gets its file offered again.
  offeredSerial_.reset();
  EnableSensorActions(true);
  if (host_) host_->SetFirmwareUpdateRunning(false);
}

void TServicePage::EnableSensorActions(bool enabled) {
  // Whole panels, so that the gating of the controls inside them, which may change meanwhile, comes back as is.
  for (QWidget* control : {static_cast<QWidget*>(panelResetPassword), static_cast<QWidget*>(panelIncCalibrate),
                           static_cast<QWidget*>(panelBTSettings), static_cast<QWidget*>(edFileFW),
                           static_cast<QWidget*>(btFWOpen), static_cast<QWidget*>(btStartUpdateFW)})
    control->setEnabled(enabled);
}

// --- password reset ---------------------------------------------------------------------------------------------

void TServicePage::btGetHashClick() {
  // The hash read is gated with PostNeedsAddress rather than PostNeedsLink, unlike the firmware
  // update.
  if (host_) host_->PostGated(MakeDutMessage(WM_DUT_READ_HASH), PostNeedsAddress);
}

void TServicePage::ShowHash(const QString& hash) { edDutHash->setText(hash); }

void TServicePage::btResetPassClick() {
  // The link is checked before the code is parsed, so a ready link is the first condition for the
  // reset.
  if (!host_ || !host_->LinkReady(PostNeedsAddress)) return;
  const std::optional<TResetCode> code = ParseResetCode(edResetHash->text().toStdString());
  // An unparsable code posts nothing and shows no message here.
  if (!code) return;
  host_->Post(MakeDutMessage(WM_DUT_RESET_PASSWORD, std::make_unique<TResetCode>(*code)));
}

// --- inclinometer -----------------------------------------------------------------------------------------------

void TServicePage::RestartCalibration() {
  calibrationStep_ = CalibrationIdle;
  btCalibr->setText(tr("Начать калибровку"));
  lbHint->setText(tr("Для начала процесса калибровки инклинометра установите датчик в бак и нажмите кнопку"));
}

void TServicePage::RefuseCalibration(const QString& text) {
  RestartCalibration();
  // The run is reset before the hint appears, so the hint points at the start caption.
  host_->ShowErrorHint(text, btCalibr);
}

void TServicePage::btCalibrClick() {
  if (!host_) return;
  const TLinkFacts link = host_->LinkFacts();
  // A closed link leaves the step as it is; an open link without a connected sensor sends the run
  // back to its start.
  if (!link.Open) return;
  if (!link.Connected) {
    RestartCalibration();
    return;
  }
  // Idle posts the zeroing write and waits for the turn. Turned captures the first reading at the
  // turned position. Back captures the second reading and posts the computed zero.
  switch (calibrationStep_) {
    case CalibrationIdle: {
      // The zeroing changes the sensor as much as the final write does.
      if (!host_->AskPassword()) {
        RestartCalibration();
        return;
      }
      // The entry goes in before the post, so it exists by the time CalibrationWriteEnded brings
      // the outcome; true marks the zeroing.
      calibrationWrites_.push_back(true);
      // A default-constructed record is the zeroing write; its outcome decides whether the run may
      // go on.
      host_->Post(MakeDutMessage(WM_DUT_WRITE_CALIBRATION, std::make_unique<TCalibrationRecord>()));
      calibrationStep_ = CalibrationTurned;
      btCalibr->setText(tr("Далее"));
      lbHint->setText(tr("Поверните датчик вокруг оси на 180° и нажмите далее"));
      return;
    }
    case CalibrationTurned:
      calibrationStep_ = CalibrationBack;
      btCalibr->setText(tr("Завершить"));
      lbHint->setText(tr("Верните датчик в первоначальное положение и завершите калибровку"));
      // Captured at the turned position after the 180° turn, before the sensor goes back.
      firstCapture_ = host_->InclinometerReadings();
      return;
    case CalibrationBack: {
      // The step returns to idle before any check, so every outcome ends the run, including a
      // refusal or a declined password.
      calibrationStep_ = CalibrationIdle;
      btCalibr->setText(tr("Начать калибровку"));
      const TInclinometerReadings second = host_->InclinometerReadings();
      // A half-sum beyond the zero's byte would wrap into a wrong zero.
      if (!InclinometerZeroRange.Holds((firstCapture_.Roll + second.Roll) / 2) ||
          !InclinometerZeroRange.Holds((firstCapture_.Pitch + second.Pitch) / 2)) {
        RefuseCalibration(tr(InclinometerZeroOutsideText));
        return;
      }
      // A declined password posts nothing, and the run is already back at idle.
      if (!host_->AskPassword()) return;
      // False: the outcome of this final write never restarts the run.
      calibrationWrites_.push_back(false);
      host_->Post(MakeDutMessage(WM_DUT_WRITE_CALIBRATION,
                                 std::make_unique<TCalibrationRecord>(InclinometerZero(
                                     firstCapture_.Roll, firstCapture_.Pitch, second.Roll, second.Pitch))));
      return;
    }
  }
}

void TServicePage::CalibrationWriteEnded(bool applied) {
  // An outcome with no entry, for example after ShowCalibrationStart cleared the queue, is
  // ignored.
  if (calibrationWrites_.empty()) return;
  const bool zeroing = calibrationWrites_.front();
  calibrationWrites_.pop_front();
  // Only a failed zeroing restarts the run; a failed final write changes nothing, since the step
  // is already idle.
  if (zeroing && !applied) RestartCalibration();
}

// --- monitor link -----------------------------------------------------------------------------------------------

void TServicePage::btSetPinAdvertaisingClick() {
  if (!host_) return;
  const TLinkFacts link = host_->LinkFacts();
  if (!link.Open) return;
  ParamDUTWrite record;
  // BuildMonitorLinkWrite checks the PIN and fills the record, including the link address read
  // before the prompt.
  switch (BuildMonitorLinkWrite(link.Address, cbPinAdvertaising->isChecked(), edPinAdvertaising->text().toStdString(),
                                cbOldFormatEnable->isChecked(), record)) {
    case MonitorLinkPinLength: host_->ShowErrorHint(tr("pin-код должен быть 4 символа"), edPinAdvertaising); return;
    case MonitorLinkPinChars: host_->ShowErrorHint(tr("недопустимые символы в pin-коде"), edPinAdvertaising); return;
    case MonitorLinkOk: break;
  }
  // The password is asked only after the PIN has passed its checks.
  if (!host_->AskPassword()) return;
  // The prompt ran its own loop: the record goes to the address the link is at now.
  record.Address = host_->LinkFacts().Address;
  host_->Post(MakeDutMessage(WM_DUT_WRITE_SETTINGS, std::make_unique<ParamDUTWrite>(record)));
}
