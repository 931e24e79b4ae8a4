/*
 * The automatic-taring page. The constructor builds the tank and barrel groups, the pump and
 * progress readings, the points grid and the command buttons, then lays them out and shows the
 * idle look. The host-using slots return early until SetHost has been called. Start, stop and
 * pause post messages through the host and disable the buttons until AutoTareCommandDone enables
 * them again. The contact thread's callbacks fill the grid, which has captions in rows 0 and 2,
 * current values in row 1, points from row 3 on, and one empty row last.
 */
#include "TAutoTarePage.h"

#include "AppSettings.h"
#include "ControlNames.h"
#include "GridLook.h"
#include "LiveStatusFormat.h"
#include "LocalTime.h"
#include "PageControls.h"
#include "PlainNumber.h"
#include "PumpPicture.h"
#include "SensorFeatures.h"
#include "SettingsValidators.h"
#include "TDutMessage.h"
#include "TInputFilter.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {
// These are the length limits of the volume and point-count boxes, which through MakeEdit also fix
// the boxes' widths.
constexpr int VolumeChars = 6;
constexpr int PointCountChars = 3;
// Caption row, current-values row, caption row of the points, and the empty row that always ends the points.
constexpr int EmptyGridRows = 4;
constexpr int FirstPointRow = 3;
constexpr int CurrentValuesRow = 1;
constexpr int CurrentLitresColumn = 1;
constexpr int CurrentLevelColumn = 2;
constexpr int CurrentOutputColumn = 3;
// What a serial-number panel shows without a sensor.
const QString NoSerialNumber = QStringLiteral("--------");

// Gives an empty text for a cell that was never set, so PointRows never dereferences a null item.
QString CellText(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* cell = grid->item(row, column);
  return cell ? cell->text() : QString();
}

// A point cell: shown, selectable, never typed into.
void SetPointCell(QTableWidget* grid, int row, int column, const QString& text) {
  auto* cell = new QTableWidgetItem(text);
  cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  grid->setItem(row, column, cell);
}

void SetCurrentValue(QTableWidget* grid, int column, const QString& text) {
  // A row or column outside the grid is ignored, not written.
  if (CurrentValuesRow >= grid->rowCount() || column >= grid->columnCount()) return;
  QTableWidgetItem* item = grid->item(CurrentValuesRow, column);
  // A missing cell is made on demand. ShowInitialLook already puts fixed cells in this row, so
  // normally only the text changes and the cell stays non-editable.
  if (item == nullptr) grid->setItem(CurrentValuesRow, column, item = new QTableWidgetItem);
  item->setText(text);
}

QLabel* MakePumpPicture(QWidget* parent, const char* name, bool running, const QString& description) {
  auto* picture = NameControl(new QLabel(parent), name);
  picture->setPixmap(DrawPumpPicture(running));
  // The label takes the pixmap's 32-pixel side, and the accessible name stands in for the text the
  // label lacks.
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
  // Sets four columns of 27, 90, 111 and 77 pixels and the four empty-grid rows; ShowInitialLook
  // later widens the columns to fit the captions.
  ShapeGrid(sgAutoTareTable, {27, 90, 111, 77}, EmptyGridRows);
  // The start and pause captions stay empty until ShowInitialLook sets them at the end of the
  // constructor.
  btTare = MakeButton(this, "btTare", QString());
  btTarePause = MakeButton(this, "btTarePause", QString());
  btSaveTare = MakeButton(this, "btSaveTare", tr("Сохранить тарировку"));
  btMoveTableToTareTable = MakeButton(this, "btMoveTableToTareTable", tr("< Перенести в тарировку"));
  // The settings, the grid and three of the four buttons get the AutoTare feature tag. The pump
  // pictures, lbTargetLitr, lbPerfomance and btMoveTableToTareTable do not.
  for (QWidget* control :
       {static_cast<QWidget*>(GroupBox3), static_cast<QWidget*>(Label26), static_cast<QWidget*>(Label27),
        static_cast<QWidget*>(edVolumeTank), static_cast<QWidget*>(edColPoint), static_cast<QWidget*>(GroupBox2),
        static_cast<QWidget*>(Label25), static_cast<QWidget*>(edVolumeBarrel), static_cast<QWidget*>(Label30),
        static_cast<QWidget*>(Label31), static_cast<QWidget*>(lbStatePump), static_cast<QWidget*>(sgAutoTareTable),
        static_cast<QWidget*>(btTare), static_cast<QWidget*>(btTarePause), static_cast<QWidget*>(btSaveTare)})
    SetControlTag(control, FeatureLevel::AutoTare);
  // The layout comes after every control exists, because LayOutPage places them all.
  LayOutPage();
  // Each filter is parented to its box, which owns it.
  for (QLineEdit* edit : {edVolumeTank, edColPoint, edVolumeBarrel})
    edit->setValidator(new TInputFilter(TInputFilter::Digits, 0, edit));
  connect(btTare, &QPushButton::clicked, this, &TAutoTarePage::btTareClick);
  connect(btTarePause, &QPushButton::clicked, this, &TAutoTarePage::btTarePauseClick);
  connect(btSaveTare, &QPushButton::clicked, this, &TAutoTarePage::btSaveTareClick);
  connect(btMoveTableToTareTable, &QPushButton::clicked, this, &TAutoTarePage::btMoveTableToTareTableClick);
  // This runs last because it writes into the buttons, labels and grid made above.
  ShowInitialLook();
}

QString TAutoTarePage::Caption() { return tr("Автотарировка"); }

void TAutoTarePage::ShowPump(bool running) {
  imPumpOn->setVisible(running);
  imPumpOff->setVisible(!running);
  lbStatePump->setText(running ? tr("Насос запущен") : tr("Насос выключен"));
}

void TAutoTarePage::ShowCurrentLitres(double litres) {
  SetCurrentValue(sgAutoTareTable, CurrentLitresColumn, QString::number(litres, 'f', 2));
}

void TAutoTarePage::ShowCurrentLevel(std::uint16_t level) {
  SetCurrentValue(sgAutoTareTable, CurrentLevelColumn, QString::number(level));
}

void TAutoTarePage::ShowCurrentOutput(const QString& text) {
  SetCurrentValue(sgAutoTareTable, CurrentOutputColumn, text);
}

void TAutoTarePage::EnableTaring() {
  btTare->setEnabled(true);
  btTarePause->setEnabled(true);
}

void TAutoTarePage::ShowTaringState(bool running, bool paused) {
  if (running) {
    // These captions come from the TLiveStatusTexts translation context, while ShowInitialLook
    // uses the page's own.
    btTare->setText(TLiveStatusTexts::tr("Остановить"));
    btTarePause->setText(paused ? TLiveStatusTexts::tr("Продолжить") : TLiveStatusTexts::tr("Пауза"));
  } else {
    btTare->setText(TLiveStatusTexts::tr("Тарировать"));
    btTarePause->setText(TLiveStatusTexts::tr("Пауза"));
  }
}

void TAutoTarePage::ShowSensorSettings(const TAutoTareSettings& settings) {
  edVolumeTank->setText(QString::number(settings.TankLitres));
  edColPoint->setText(QString::number(settings.Intervals));
  edVolumeBarrel->setText(QString::number(settings.BarrelLitres));
}

void TAutoTarePage::ShowDisconnected() {
  ShowPump(false);
  btTare->setEnabled(false);
  btTarePause->setEnabled(false);
}

void TAutoTarePage::ShowInitialLook() {
  ShowPump(false);
  lbTargetLitr->setText(QStringLiteral("0"));
  lbPerfomance->setText(tr("0.00 л/мин."));
  btTare->setText(tr("Тарировать"));
  btTarePause->setText(tr("Пауза"));
  // Usable once a sensor that can tare has reported.
  btTare->setEnabled(false);
  btTarePause->setEnabled(false);

  // clearContents deletes every item, captions included; setRowCount then drops any point rows,
  // leaving the four empty-grid rows.
  sgAutoTareTable->clearContents();
  sgAutoTareTable->setRowCount(EmptyGridRows);
  // The first set captions the current-values row and the second the point columns.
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
  // The stretch below the single field keeps it at the top of the group.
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
  // Row 3 takes the spare height, so the readings stay at the top.
  readings->setRowStretch(3, 1);

  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(3);
  buttons->addWidget(btTare);
  buttons->addWidget(btTarePause);
  // A gap of half a button's height separates the run commands from the table commands.
  buttons->addSpacing(btTare->sizeHint().height() / 2);
  buttons->addWidget(btSaveTare);
  buttons->addWidget(btMoveTableToTareTable);
  buttons->addStretch();

  // The page grid holds the settings top left, the readings top right, the points grid bottom left
  // and the buttons bottom right; column 0 and row 1 take the spare room.
  auto* page = MakeCompactGrid(this);
  page->addLayout(settings, 0, 0);
  page->addLayout(readings, 0, 1);
  page->addWidget(sgAutoTareTable, 1, 0);
  page->addLayout(buttons, 1, 1);
  page->setColumnStretch(0, 1);
  page->setRowStretch(1, 1);
}

std::optional<TAutoTareSettings> TAutoTarePage::CheckedSettings() {
  // The model's refusal texts carry this page's translation context.
  const auto refused = [this](const TNumberRule& rule, std::optional<std::uint64_t> value, QLineEdit* control) {
    const char* refusal = NumberRefusal(rule, value);
    if (refusal) host_->ShowErrorHint(tr(refusal), control);
    return refusal != nullptr;
  };
  TAutoTareSettings settings;
  const std::optional<std::uint64_t> tank = PlainNumber(edVolumeTank->text());
  // The checks run in order: tank, intervals, barrel. An empty barrel box is skipped and leaves
  // BarrelLitres as constructed.
  if (refused(AutoTareTankRule, tank, edVolumeTank)) return std::nullopt;
  const std::optional<std::uint64_t> intervals = PlainNumber(edColPoint->text());
  if (refused(AutoTareIntervalRule, intervals, edColPoint)) return std::nullopt;
  if (!edVolumeBarrel->text().isEmpty()) {
    const std::optional<std::uint64_t> barrel = PlainNumber(edVolumeBarrel->text());
    if (refused(AutoTareBarrelRule, barrel, edVolumeBarrel)) return std::nullopt;
    settings.BarrelLitres = static_cast<std::uint32_t>(*barrel);  // 0: not given
  }
  settings.TankLitres = static_cast<std::uint32_t>(*tank);
  settings.Intervals = static_cast<std::uint32_t>(*intervals);
  // The dialog's values as stored; a file that cannot be read gives their defaults.
  TIniFile stored;
  // The file is read on every start, so dialog values changed since the last run are used.
  stored.Load(host_->SettingsPath());
  const TTareDialogValues dialog = ReadTareDialogValues(stored);
  settings.PulsesPerLitre = dialog.PulseInLitr;
  // Negative stored Timeout and Diviation become 0 before the unsigned cast: -5 gives 0, not
  // 4294967291.
  settings.FixSeconds = static_cast<std::uint32_t>(std::max(dialog.Timeout, 0));
  settings.Deviation = static_cast<std::uint32_t>(std::max(dialog.Diviation, 0));
  return settings;
}

void TAutoTarePage::btTareClick() {
  if (!host_ || !host_->LinkReady(PostNeedsLink)) return;
  // While a run is active the same button stops it, with no settings checks and no password.
  if (host_->LinkFacts().AutoTareActive) {
    SetCommandButtonsEnabled(false);
    host_->Post(MakeDutMessage(WM_DUT_AUTOTARE_STOP));
    return;
  }
  const std::optional<TAutoTareSettings> settings = CheckedSettings();
  if (!settings) return;
  auto block = std::make_unique<TAutoTareSettingsBlock>(BuildAutoTareSettings(*settings));
  // The prompt runs its own loop: the link may be gone when it returns.
  if (!host_->AskPassword()) return;
  // Old points are cleared only after the password is accepted, so a refused prompt keeps them.
  ClearAutoTarePoints();
  SetCommandButtonsEnabled(false);
  host_->Post(MakeDutMessage(WM_DUT_AUTOTARE_START, std::move(block)));
}

void TAutoTarePage::btTarePauseClick() {
  // Posts the same pause message whatever caption ShowTaringState gave the button; without an
  // active run nothing happens.
  if (!host_ || !host_->LinkFacts().AutoTareActive) return;
  SetCommandButtonsEnabled(false);
  host_->Post(MakeDutMessage(WM_DUT_AUTOTARE_PAUSE));
}

void TAutoTarePage::SetCommandButtonsEnabled(bool enabled) {
  // Disabled while a command is on its way, so a second click cannot post a second start; enabled again only as
  // far as the connected sensor allows.
  const bool usable = enabled && host_ && host_->LinkFacts().Open && HasAutoTare(host_->FirmwareLevel());
  btTare->setEnabled(usable);
  btTarePause->setEnabled(usable);
}

void TAutoTarePage::LoadSettings(const TAppSettings& settings) {
  // Only values present in the settings replace the boxes' texts; absent ones keep what is shown.
  if (settings.VolumeTank) edVolumeTank->setText(*settings.VolumeTank);
  if (settings.Points) edColPoint->setText(*settings.Points);
  if (settings.VolumeBarrel) edVolumeBarrel->setText(*settings.VolumeBarrel);
}

void TAutoTarePage::SaveSettings(TAppSettingsOnClose& settings) const {
  // The texts are saved as typed, whether or not they pass the checks.
  settings.VolumeTank = edVolumeTank->text();
  settings.Points = edColPoint->text();
  settings.VolumeBarrel = edVolumeBarrel->text();
}

std::vector<TTareFileRow> TAutoTarePage::PointRows() const {
  std::vector<TTareFileRow> rows;
  // The last row is the empty one that always follows the points.
  for (int row = FirstPointRow; row < sgAutoTareTable->rowCount() - 1; ++row)
    rows.push_back({CellText(sgAutoTareTable, row, 1).toStdString(), CellText(sgAutoTareTable, row, 2).toStdString(),
                    CellText(sgAutoTareTable, row, 3).toStdString()});
  return rows;
}

std::optional<QString> TAutoTarePage::SavePointsToFile(const QString& tareFolder) {
  // A panel showing the no-sensor placeholder means no file is written.
  if (!host_ || host_->SerialNumberText() == NoSerialNumber) return std::nullopt;
  // The file name takes the serial and the address only when both are plain numbers.
  const std::optional<std::filesystem::path> file =
      SaveAutoTarePoints(std::filesystem::path(tareFolder.toStdU16String()), host_->SerialNumberText().toStdString(),
                         host_->AddressText().toStdString(), PointRows(), LocalTimeNow());
  if (!file) return std::nullopt;
  // UTF-16 on both sides keeps non-ASCII folder names intact.
  return QString::fromStdU16String(file->u16string());
}

void TAutoTarePage::btSaveTareClick() {
  if (!host_ || host_->SerialNumberText() == NoSerialNumber) return;
  // The folder is Tare under the process's current directory.
  const std::optional<QString> file = SavePointsToFile(QDir::current().filePath(QStringLiteral("Tare")));
  host_->SetStatusText(file ? tr("Тарировка сохранена в файл") : tr("Не удалось сохранить тарировку в файл"));
}

void TAutoTarePage::btMoveTableToTareTableClick() { emit MoveToTare(PointRows()); }

void TAutoTarePage::ClearAutoTarePoints() {
  // Row 3 stays as the new empty row, so its items must be taken and deleted here; setRowCount
  // alone only drops rows 4 onward.
  for (int row = FirstPointRow; row < sgAutoTareTable->rowCount(); ++row)
    for (int column = 0; column < sgAutoTareTable->columnCount(); ++column)
      delete sgAutoTareTable->takeItem(row, column);
  sgAutoTareTable->setRowCount(EmptyGridRows);
}

void TAutoTarePage::AddAutoTarePoint(int number, double litres, unsigned raw, unsigned frequency) {
  // The point goes into the empty last row and a new empty row is added: with 4 rows, row 3 is
  // filled and the count becomes 5.
  const int row = sgAutoTareTable->rowCount() - 1;
  const QString texts[] = {QString::number(number), QString::number(litres, 'f', 2), QString::number(raw),
                           QString::number(frequency)};
  for (int column = 0; column < 4; ++column) SetPointCell(sgAutoTareTable, row, column, texts[column]);
  sgAutoTareTable->setRowCount(row + 2);
  // The current cell moves to the new empty row, keeping its column or using column 0 when none is
  // set, so the grid follows the points.
  sgAutoTareTable->setCurrentCell(row + 1, std::max(sgAutoTareTable->currentColumn(), 0));
}

// Two decimals, none cut off: a 10000 l tank in 30 intervals targets 2333.33 l after its seventh point.
void TAutoTarePage::ShowAutoTareTarget(double litres) {
  lbTargetLitr->setText(QString::fromStdString(FormatFixedSignificant(litres, 3, 2)));
}

void TAutoTarePage::ShowAutoTareFlowRate(double litresPerMinute) {
  // The unit text is appended after formatting, in the page's translation context.
  lbPerfomance->setText(QString::fromStdString(FormatFixedSignificant(litresPerMinute, 5, 2)) + tr(" л/мин."));
}

// The thread has put the outcome on the status line already.
void TAutoTarePage::AutoTareCommandDone(int /*messageId*/, bool /*succeeded*/) { SetCommandButtonsEnabled(true); }
