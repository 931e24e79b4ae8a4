#include "TServicePage.h"

#include "ControlNames.h"
#include "FirmwareImage.h"
#include "PageControls.h"
#include "TInclinometerTarget.h"
#include "TShowSecretAction.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <iterator>

namespace {
constexpr int MonitorLinkTag = 155;
constexpr int FileListDropDownPx = 500;
// Enough of a path to recognise the file; the full path shows in the drop-down and the tool tip.
constexpr int FileBoxVisibleChars = 28;
constexpr int HashChars = 32;
constexpr int PinChars = 4;
// The idle progress of a finished or failed update.
constexpr int IdleProgressMaximum = 10;

QFrame* MakePanel(QWidget* parent, const char* name) {
  auto* panel = NameControl(new QFrame(parent), name);
  panel->setFrameShape(QFrame::NoFrame);
  return panel;
}
}  // namespace

TServicePage::TServicePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabFW"));
  BuildButtonGroup();
  BuildFirmwarePanel();
  BuildPasswordResetPanel();
  BuildInclinometerPanel();
  BuildMonitorLinkPanel();

  auto* page = MakeCompactGrid(this);
  page->addWidget(ButtonGroup1, 0, 0);
  for (QFrame* panel : {panelFWUpdate, panelResetPassword, panelIncCalibrate, panelBTSettings})
    page->addWidget(panel, 1, 0);
  page->setRowStretch(1, 1);

  connect(panelChoice, &QButtonGroup::idClicked, this, &TServicePage::ShowServicePanel);
  connect(cbPinAdvertaising, &QCheckBox::clicked, this, &TServicePage::cbPinAdvertaisingClick);
  ShowInitialLook();
}

QString TServicePage::Caption() { return tr("Сервис"); }

void TServicePage::ShowInitialLook() {
  ShowServicePanel(FirmwarePanel);
  lbVerFW->setText(tr("Неизвестна"));
  lbDateCreateFW->setText(tr("Неизвестна"));
  ProgressBar1->setRange(0, IdleProgressMaximum);
  ProgressBar1->setValue(0);
  ShowCalibrationStart();
  cbPinAdvertaisingClick();
}

void TServicePage::ShowCalibrationStart() {
  btCalibr->setText(tr("Начать калибровку"));
  lbHint->setText(tr("Для начала процесса калибровки инклинометра установите датчик в бак и нажмите кнопку"));
  lbRoll->setText(tr("Крен = %1").arg(0));
  lbTangage->setText(tr("Тангаж = %1").arg(0));
  imAngle->Reset();
}

void TServicePage::ShowServicePanel(int index) {
  QFrame* const panels[] = {panelFWUpdate, panelResetPassword, panelIncCalibrate, panelBTSettings};
  if (index < 0 || index >= static_cast<int>(std::size(panels))) return;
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
  panelChoice->setExclusive(true);
  auto* row = new QHBoxLayout(ButtonGroup1);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  const QString captions[] = {tr("Обновление ПО"), tr("Сброс пароля"), tr("Инклинометр"), tr("PEMU Monitor")};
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
  edFileFW->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  edFileFW->setMinimumContentsLength(FileBoxVisibleChars);
  edFileFW->view()->setMinimumWidth(FileListDropDownPx);
  btFWOpen = MakeButton(panelFWUpdate, "btFWOpen", tr("..."));
  btFWOpen->setAccessibleName(tr("Выбрать файл прошивки"));
  btFWOpen->setToolTip(btFWOpen->accessibleName());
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
  AddCaptionedField(grid, 0, 0, MakeCaption(panelFWUpdate, tr("Файл прошивки:")), edFileFW, fileRow);
  AddCaptionedField(grid, 1, 0, MakeCaption(panelFWUpdate, tr("Версия:")), lbVerFW);
  AddCaptionedField(grid, 2, 0, MakeCaption(panelFWUpdate, tr("Дата создания:")), lbDateCreateFW);
  auto* updateRow = new QHBoxLayout;
  updateRow->addWidget(btStartUpdateFW);
  updateRow->addWidget(ProgressBar1, 1);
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
  picture->addWidget(MakeCaption(panelIncCalibrate, tr("-90°")), 0, 1, Qt::AlignHCenter | Qt::AlignBottom);
  picture->addWidget(MakeCaption(panelIncCalibrate, tr("-90°")), 1, 0, Qt::AlignRight | Qt::AlignVCenter);
  picture->addWidget(imAngle, 1, 1);
  picture->addWidget(MakeCaption(panelIncCalibrate, tr("90°")), 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
  picture->addWidget(MakeCaption(panelIncCalibrate, tr("90°")), 2, 1, Qt::AlignHCenter | Qt::AlignTop);

  auto* steps = new QVBoxLayout;
  steps->addWidget(lbRoll);
  steps->addWidget(lbTangage);
  steps->addSpacing(lbRoll->sizeHint().height());
  steps->addWidget(lbHint);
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
  new TShowSecretAction(edPinAdvertaising);
  cbOldFormatEnable = NameControl(new QCheckBox(tr("Старый формат данных"), panelBTSettings), "cbOldFormatEnable");
  btSetPinAdvertaising = MakeButton(panelBTSettings, "btSetPinAdvertaising", tr("Записать в датчик"));
  for (QWidget* control : {static_cast<QWidget*>(cbPinAdvertaising), static_cast<QWidget*>(Label32),
                           static_cast<QWidget*>(edPinAdvertaising), static_cast<QWidget*>(cbOldFormatEnable),
                           static_cast<QWidget*>(btSetPinAdvertaising)})
    SetControlTag(control, MonitorLinkTag);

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

void TServicePage::ShowHash(const QString& hash) { (void)hash; }

bool TServicePage::LoadFirmwareFile(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version) {
  const QString path = edFileFW->currentText();
  return !path.isEmpty() &&
         LoadFirmwareImage(std::filesystem::path(path.toStdU16String()), version, blocks) == FirmwareImageOk;
}

void TServicePage::SetFirmwareProgressMax(int maximum) {
  ProgressBar1->setRange(0, maximum);
  ProgressBar1->setValue(0);
}

void TServicePage::SetFirmwareProgress(int position) { ProgressBar1->setValue(position); }

void TServicePage::FirmwareUpdateEnded() {}
