/*
 * The configurator's main window builds its strip of port, speed and address lists, five pages,
 * menus and status bar, and wires them to a TLinkController that owns the sensor link and a
 * TLiveStatusDisplay that shows its readings. On first show it loads the settings file, builds the
 * port list and opens the last port; on close it saves the settings and stops the link. Messages
 * that change the sensor go through Post, which first saves a snapshot of the settings read (for a
 * tare write, with the table read from the sensor first) and later records which fields the sensor
 * confirmed. Controls are enabled by their Tag against the level that ApplyFirmwareLevel stores.
 */
#include "TFormMain.h"

#include "AtomicFile.h"
#include "ControlLook.h"
#include "ControlNames.h"
#include "LineSpeedItems.h"
#include "PasswordCodec.h"
#include "RestartThroughUpdater.h"
#include "SensorOperations.h"
#include "SensorParamIds.h"
#include "SettingsDiff.h"
#include "SettingsFields.h"
#include "TAboutForm.h"
#include "TAutoTarePage.h"
#include "TBalloonHint.h"
#include "TDevTimer.h"
#include "TDeviceChangeWatcher.h"
#include "THelpWindow.h"
#include "THistoryForm.h"
#include "TIniFile.h"
#include "TInputFilter.h"
#include "TLiveStatusDisplay.h"
#include "TLogPage.h"
#include "TPageControl.h"
#include "TPasswordForm.h"
#include "TProfileDiffDialog.h"
#include "TRidaPage.h"
#include "TSensorProfile.h"
#include "TServicePage.h"
#include "TSettingsForm.h"
#include "TSnapshotStore.h"
#include "TStatusForm.h"
#include "TTarePage.h"
#include "TTokenStore.h"
#include "TTrendWindow.h"
#include "TWindowContactEvents.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

// The client area the window is laid out for; it grows only when its pages need more.
constexpr int LaidOutClientWidth = 510;
constexpr int LaidOutClientHeight = 503;
constexpr int StatusPanelWidth = 100;
// How long an error balloon stays up, in milliseconds.
constexpr int ErrorHintMs = 3000;
// A serial address has up to 3 digits (1 to 254), and the other link kind's number has up to 8.
// SetLinkControlsForEntry switches between the two.
constexpr int SerialAddressMaxLength = 3;
constexpr int BleNumberMaxLength = 8;

}  // namespace

// The order of construction matters. The strip and pages must exist before the display takes their
// controls and before BuildRemoteConfig reads the Rida page's controls. link_ is built in the
// initializer list with this window as its host, so its signals can be connected below.
TFormMain::TFormMain(TFormMainOptions options, QWidget* parent)
    : QMainWindow(parent),
      options_(std::move(options)),
      programFolder_(options_.ProgramFolder),
      languageId_(options_.LanguageId),
      link_(std::make_unique<TLinkController>(static_cast<TLinkControlHost&>(*this), options_.Timings)) {
  setObjectName(QStringLiteral("FormMain"));
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("FormMainClient"));
  setCentralWidget(central);
  BuildStrip(central);
  // The display updates the strip's panels, the level label, the address list and the three pages
  // named here.
  display_ = std::make_unique<TLiveStatusDisplay>(
      static_cast<TLiveDisplayHost&>(*this),
      TLiveDisplayControls{pSerNum, pFWVersion, lbErrorCode, Label20, cbAddrDut, TabRida, TabAutoTare, TabFW});
  BuildMenus();
  BuildStatusBar();

  // Keeps the level's samples from the first poll on; its chart is made when it is first shown.
  trendWindow_ = std::make_unique<TTrendWindow>(this);
  BalloonHint1 = new TBalloonHint(this);
  BuildRemoteConfig();

  // Each device change only restarts DevTimer, and the port list is rebuilt when its Timeout
  // fires, not on the change itself.
  DevTimer = new TDevTimer(this);
  connect(DevTimer, &TDevTimer::Timeout, this, &TFormMain::RebuildPortList);
  deviceWatcher_ = new TDeviceChangeWatcher(this);
  connect(deviceWatcher_, &TDeviceChangeWatcher::DevicesChanged, DevTimer, &TDevTimer::Restart);

  // The link controller keeps the port list and the link's state; these handlers only mirror them
  // in the strip and status bar.
  connect(link_.get(), &TLinkController::PortListChanged, this, &TFormMain::ShowPortList);
  connect(link_.get(), &TLinkController::LinkKindChosen, this, &TFormMain::SetLinkControlsForEntry);
  connect(link_.get(), &TLinkController::OpenFailed, this, &TFormMain::ShowOpenFailed);
  connect(link_.get(), &TLinkController::LinkStarted, this, &TFormMain::ShowLinkStarted);
  connect(link_.get(), &TLinkController::LinkReleased, this, &TFormMain::ShowLinkReleased);
  // A transport stuck past the bound keeps the thread: the window goes out of sight and waits on.
  connect(link_.get(), &TLinkController::StopOverdue, this, [this] {
    if (isVisible()) hide();
  });

  // Firmware files named on the command line reach the service page before the window is first
  // shown.
  TakeCommandLine(options_.Arguments);
  setWindowTitle(tr("Конфигуратор PEMU (ДУТ Вирона) %1.%2.%3")
                     .arg(options_.Version.Major)
                     .arg(options_.Version.Minor)
                     .arg(options_.Version.Release));
  // The sensor panels show dashes in red until a sensor answers.
  ShowInitialLook();
  // Key preview: the Ctrl+Alt gesture counts wherever the focus is.
  qApp->installEventFilter(this);

  // The height adds the menu bar to the laid-out client height, and the width or height grows only
  // where the size hint asks for more. A fixed size means the user cannot resize the window.
  const QSize laidOut(LaidOutClientWidth, LaidOutClientHeight + menuBar()->sizeHint().height());
  setFixedSize(laidOut.expandedTo(sizeHint()));
}

TFormMain::~TFormMain() {
  // The filter goes first so that qApp stops calling eventFilter on a window that is being
  // destroyed. StopLink then sets closing_ and stops the link.
  qApp->removeEventFilter(this);
  StopLink();
}

// A three-row grid sits above the pages. Row 0 holds the port, speed and address lists, row 1 the
// serial number, firmware and search button, and row 2 the error text and tank level.
void TFormMain::BuildStrip(QWidget* central) {
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->setSpacing(4);
  auto* strip = new QGridLayout;
  strip->setHorizontalSpacing(6);
  strip->setVerticalSpacing(4);
  layout->addLayout(strip);

  Label1 = NameControl(new QLabel(tr("Порт:"), central), "Label1");
  cbListComPorts = NameControl(new QComboBox(central), "cbListComPorts");
  cbListComPorts->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbListComPorts->setMinimumContentsLength(10);
  Label1->setBuddy(cbListComPorts);

  Label2 = NameControl(new QLabel(tr("Скорость:"), central), "Label2");
  cbBaudRate = NameControl(new QComboBox(central), "cbBaudRate");
  // Index 0 is "Авто" and the speeds follow, so ChosenSpeedBaud and cbBaudRateSelect treat index 0
  // as no fixed speed.
  cbBaudRate->addItems(QStringList{tr("Авто")} + LineSpeedItems());
  Label2->setBuddy(cbBaudRate);

  Label3 = NameControl(new QLabel(tr("Адрес:"), central), "Label3");
  cbAddrDut = NameControl(new QComboBox(central), "cbAddrDut");
  cbAddrDut->setEditable(true);
  // Typed text is an address to use, never a new list entry.
  cbAddrDut->setInsertPolicy(QComboBox::NoInsert);
  // It starts at the serial length because the address list is laid out for a serial link first.
  cbAddrDut->lineEdit()->setMaxLength(SerialAddressMaxLength);
  // Digits only, typed or pasted; the length is the line edit's, which follows the link kind.
  cbAddrDut->setValidator(new TInputFilter(TInputFilter::DigitsKept, 0, cbAddrDut));
  cbAddrDut->setMinimumContentsLength(8);
  Label3->setBuddy(cbAddrDut);

  pSerNum = NameControl(new QLabel(central), "pSerNum");
  pFWVersion = NameControl(new QLabel(central), "pFWVersion");
  for (QLabel* panel : {pSerNum, pFWVersion}) {
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    panel->setMinimumWidth(110);
  }
  btFindDut = NameControl(new QPushButton(tr("Поиск  датчиков"), central), "btFindDut");
  // The button stays off until EnableByTag runs on the central widget, which turns on every push
  // button of the strip.
  btFindDut->setEnabled(false);
  lbErrorCode = NameControl(new QLabel(central), "lbErrorCode");
  Label19 = NameControl(new QLabel(tr("Уровень в баке %:"), central), "Label19");
  Label20 = NameControl(new QLabel(QStringLiteral("0"), central), "Label20");
  Label19->setBuddy(Label20);

  strip->addWidget(Label1, 0, 0);
  strip->addWidget(cbListComPorts, 0, 1);
  strip->addWidget(Label2, 0, 2);
  strip->addWidget(cbBaudRate, 0, 3);
  strip->addWidget(Label3, 0, 4);
  strip->addWidget(cbAddrDut, 0, 5);
  strip->addWidget(pSerNum, 1, 0, 1, 2);
  strip->addWidget(pFWVersion, 1, 2, 1, 2);
  strip->addWidget(btFindDut, 1, 4, 1, 2);
  strip->addWidget(lbErrorCode, 2, 0, 1, 3);
  strip->addWidget(Label19, 2, 3, 1, 2, Qt::AlignRight);
  strip->addWidget(Label20, 2, 5);
  // Configured paths are long; the port list gets the room the speed and address lists do not need.
  strip->setColumnStretch(1, 3);
  strip->setColumnStretch(3, 1);
  strip->setColumnStretch(5, 1);

  PageControl = NameControl(new TPageControl(central), "PageControl");
  TabRida = new TRidaPage;
  TabTare = new TTarePage;
  TabLog = new TLogPage;
  TabFW = new TServicePage;
  TabAutoTare = new TAutoTarePage;
  PageControl->addTab(TabRida, TRidaPage::Caption());
  PageControl->addTab(TabTare, TTarePage::Caption());
  PageControl->addTab(TabLog, TLogPage::Caption());
  PageControl->addTab(TabFW, TServicePage::Caption());
  PageControl->addTab(TabAutoTare, TAutoTarePage::Caption());
  layout->addWidget(PageControl, 1);
  // Each page gets this window as its host before any link or signal can reach it.
  TabRida->SetHost(*this);
  TabTare->SetHost(*this);
  TabLog->SetHost(*this);
  TabFW->SetHost(*this);
  TabAutoTare->SetHost(*this);
  // Rows moved from auto-taring fill the taring page's grid, and that page becomes current.
  connect(TabAutoTare, &TAutoTarePage::MoveToTare, this, [this](const std::vector<TTareFileRow>& rows) {
    TabTare->ShowMovedPoints(rows);
    PageControl->setCurrentWidget(TabTare);
  });

  // Only the user's own choices act; a list the program fills or selects opens nothing.
  connect(cbListComPorts, &QComboBox::activated, this, &TFormMain::cbListComPortsSelect);
  connect(cbBaudRate, &QComboBox::activated, this, &TFormMain::cbBaudRateSelect);
  connect(cbAddrDut, &QComboBox::activated, this, &TFormMain::cbAddrDutSelect);
  connect(btFindDut, &QPushButton::clicked, this, &TFormMain::btFindDutClick);
  connect(TabRida, &TRidaPage::ReadSettingsClicked, this, &TFormMain::btReadSettingsClick);
  connect(TabRida, &TRidaPage::HistoryClicked, this, &TFormMain::ShowHistory);
}

// The object names are the control names tests look up, and each handler is named after its item
// (N4Click for "N4").
void TFormMain::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("Файл"));
  file->setObjectName(QStringLiteral("N1"));
  QAction* settings = file->addAction(tr("Настройки..."));
  settings->setObjectName(QStringLiteral("N4"));
  connect(settings, &QAction::triggered, this, &TFormMain::N4Click);
  QAction* saveProfile = file->addAction(tr("Сохранить профиль"));
  saveProfile->setObjectName(QStringLiteral("N10"));
  connect(saveProfile, &QAction::triggered, this, &TFormMain::N10Click);
  QAction* loadProfile = file->addAction(tr("Загрузить профиль..."));
  loadProfile->setObjectName(QStringLiteral("N11"));
  connect(loadProfile, &QAction::triggered, this, &TFormMain::N11Click);
  QAction* trend = file->addAction(tr("Тренд уровня..."));
  trend->setObjectName(QStringLiteral("miTrend"));
  // The trend window exists from construction on, and this only brings it to the front.
  connect(trend, &QAction::triggered, this, [this] {
    trendWindow_->show();
    trendWindow_->raise();
  });
  QAction* history = file->addAction(tr("История..."));
  history->setObjectName(QStringLiteral("miHistory"));
  connect(history, &QAction::triggered, this, &TFormMain::ShowHistory);
  file->addSeparator();
  QAction* exit = file->addAction(tr("Выход"));
  exit->setObjectName(QStringLiteral("N3"));
  connect(exit, &QAction::triggered, this, &TFormMain::N3Click);

  // The title is not translated, so it can be read in either language.
  QMenu* language = menuBar()->addMenu(QStringLiteral("Язык/Language"));
  language->setObjectName(QStringLiteral("N2"));
  const QString languageNames[2] = {QStringLiteral("Русский"), QStringLiteral("English")};
  // Index 0 is Russian and index 1 is English; N5Click gets the index.
  for (int i = 0; i < 2; ++i) {
    languageActions_[i] = language->addAction(languageNames[i]);
    languageActions_[i]->setObjectName(QStringLiteral("N5_%1").arg(i));
    languageActions_[i]->setCheckable(true);
    connect(languageActions_[i], &QAction::triggered, this, [this, i] { N5Click(i); });
  }
  // Any language other than English checks Russian.
  languageActions_[languageId_ == LanguageEnglish ? 1 : 0]->setChecked(true);

  QMenu* help = menuBar()->addMenu(tr("Помощь"));
  help->setObjectName(QStringLiteral("N7"));
  QAction* helpPage = help->addAction(tr("Справка"));
  helpPage->setObjectName(QStringLiteral("N6"));
  helpPage->setShortcut(QKeySequence(Qt::Key_F1));
  // F1 opens the help from any window of the program, not only when this one has focus.
  helpPage->setShortcutContext(Qt::ApplicationShortcut);
  connect(helpPage, &QAction::triggered, this, &TFormMain::N6Click);
}

// Panel 0 is fixed, panel 1 is the bold green taring indicator (ShowTareIndicator) and panel 2
// holds the status text.
void TFormMain::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("status"));
  bar->setSizeGripEnabled(false);
  // The name is built at run time, so it is set directly instead of through NameControl, both as
  // the object name and as the accessible description.
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(bar);
    const QString name = QStringLiteral("StatusBar1.Panels[%1]").arg(i);
    StatusPanels[i]->setObjectName(name);
    StatusPanels[i]->setAccessibleDescription(name);
    StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
    StatusPanels[i]->setFrameShadow(QFrame::Sunken);
  }
  StatusPanels[0]->setFixedWidth(StatusPanelWidth);
  StatusPanels[1]->setFixedWidth(StatusPanelWidth);
  // The last panel takes what the first two leave (100 + 100 + 360 would not fit the window).
  StatusPanels[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  StatusPanels[2]->setMinimumWidth(0);
  QFont bold = StatusPanels[1]->font();
  bold.setBold(true);
  StatusPanels[1]->setFont(bold);
  SetTextColour(StatusPanels[1], StatusGreen);
  bar->addWidget(StatusPanels[0]);
  bar->addWidget(StatusPanels[1]);
  bar->addWidget(StatusPanels[2], 1);
}

// Pairs each remotely settable Rida control with its remote command, and the command form gets the
// same catalogue. Right-clicking any of these controls opens a one-item menu that remembers the
// control in ContextControl for createCommandClick.
void TFormMain::BuildRemoteConfig() {
  const TRidaPage::TSettingsControls rida = TabRida->SettingsControls();
  remoteCatalogue_ = {
      {rida.cbProtocolVersion, RemoteProtocol},  {rida.cbBaudRateRS, RemoteBaudRate},
      {rida.edEmptyTank, RemoteEmptyTank},       {rida.cbFormatOut, RemoteOutputFormat},
      {rida.edPassBT, RemoteBtPassword},         {rida.cbActivateBT, RemoteBluetooth},
      {rida.cbTypeSignal, RemoteFreqMode},       {rida.edFullTank, RemoteFullTank},
      {rida.edTimeAveraging, RemoteAveraging},   {rida.edFreqOutFull, RemoteFreqFull},
      {rida.edFreqOutEmpty, RemoteFreqEmpty},    {rida.edNetAddr, RemoteAddress},
      {rida.btReadSettings, RemoteReadSettings},
  };
  pmRemoteConfig = new QMenu(this);
  pmRemoteConfig->setObjectName(QStringLiteral("pmRemoteConfig"));
  createCommand = pmRemoteConfig->addAction(tr("Сформировать команду"));
  createCommand->setObjectName(QStringLiteral("createCommand"));
  connect(createCommand, &QAction::triggered, this, &TFormMain::createCommandClick);
  for (const CommandList& entry : remoteCatalogue_) {
    QWidget* control = entry.Control;
    // A custom menu policy replaces the control's own context menu with pmRemoteConfig.
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this,
            [this, control](QPoint pos) { edNetAddrContextPopup(control, pos); });
  }
  connect(TabRida, &TRidaPage::RemoteConfigurationClicked, this, &TFormMain::btSrvCommandClick);
}

void TFormMain::TakeCommandLine(const QStringList& arguments) {
  for (QString argument : arguments) {
    // "-file" and "/file" are both options to the old program; an absolute path keeps its leading slash.
    if (argument.startsWith(u'-')) argument.remove(0, 1);
    const QFileInfo file(argument);
    // Only an existing file with the exact lower-case ".eraw" ending counts, and any other
    // argument is ignored without a message. For example, "-/tmp/a.eraw" becomes "/tmp/a.eraw".
    if (file.isFile() && argument.endsWith(QStringLiteral(".eraw"), Qt::CaseSensitive))
      TabFW->TakeFirmwareFileArgument(argument);
  }
}

void TFormMain::ShowInitialLook() {
  pSerNum->setText(QStringLiteral("--------"));
  pFWVersion->setText(QStringLiteral("----------"));
  SetTextColour(pSerNum, ErrorRed);
  SetTextColour(pFWVersion, ErrorRed);
  lbErrorCode->setText(tr("Ошибок нет"));
  SetTextColour(lbErrorCode, StatusGreen);
  cbAddrDut->setEnabled(true);
  PageControl->setCurrentWidget(TabRida);
  for (QAction* action : languageActions_) action->setEnabled(true);
}

// FormShow runs once, on the first show, so later shows after a hide do not reload the settings or
// reopen the port.
void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (firstShowDone_) return;
  firstShowDone_ = true;
  FormShow();
}

void TFormMain::FormShow() {
  // Order matters here. First the adapter library, then the settings (which give the extra ports
  // and the last port), then the port list built with them, and only then opening the last port.
  link_->LoadAdapterLibrary();
  LoadAppSettings();
  link_->RebuildPortList();
  // Per-sensor files live under the working folder, not the program folder; the password files' folder is private.
  for (const char* folder : {"Tare", "Profile"}) QDir::current().mkpath(QString::fromLatin1(folder));
  CreateOwnerOnlyFolder(PasswordFolderName);
  link_->OpenLastPort(lastPort_);
  // Until a sensor answers, the error label reads that the sensor is disconnected.
  lbErrorCode->setText(tr("Датчик отключен"));
  SetTextColour(lbErrorCode, ErrorRed);
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // A sensor left in its boot loader needs the update again before it measures anything.
  if (firmwareUpdateRunning_ && !closing_ &&
      QMessageBox::question(this, QStringLiteral("PEMU Vuzo"),
                            tr("Идёт обновление прошивки. Если закрыть программу сейчас, датчик останется в "
                               "загрузчике. Закрыть программу?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
    // A declined close also cancels a pending "Выход", so a later close by any other means saves
    // the settings. Once StopLink has set closing_, no question is asked.
    exitWithoutSaving_ = false;
    event->ignore();
    return;
  }
  // Settings are taken from the controls before the link stops, while they still show this
  // session's values.
  if (!exitWithoutSaving_) SaveAppSettings();
  StopLink();
  BalloonHint1->hide();
  HideActionForm();
  trendWindow_->hide();
  // These windows are created on first use and may not exist yet.
  for (QWidget* window : {static_cast<QWidget*>(aboutForm_.get()), static_cast<QWidget*>(commandForm_.get())})
    if (window) window->hide();
  event->accept();
}

// Installed on qApp, so it sees key releases in every widget while this window is active. Events
// are always passed on unchanged.
bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyRelease && isActiveWindow()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Auto-repeat releases are skipped, so holding a key does not open About over and over.
    if (!key->isAutoRepeat()) FormKeyUp(key->key(), key->modifiers());
  }
  return QMainWindow::eventFilter(watched, event);
}

void TFormMain::FormKeyUp(int key, Qt::KeyboardModifiers modifiers) {
  // One of Ctrl and Alt released while the other is still held.
  const bool gesture = (key == Qt::Key_Control && modifiers.testFlag(Qt::AltModifier)) ||
                       (key == Qt::Key_Alt && modifiers.testFlag(Qt::ControlModifier));
  if (!gesture) return;
  // For example, hold Ctrl, press Alt and release it: the Alt release carries the Ctrl modifier.
  AboutForm().ShowFrom(this);
}

// --- status and hints -------------------------------------------------------------------------------------------

void TFormMain::SetStatusText(const QString& text) { StatusPanels[2]->setText(text); }

QString TFormMain::StatusText() const { return StatusPanels[2]->text(); }

// Empty text clears the indicator.
void TFormMain::ShowTareIndicator(bool on) { StatusPanels[1]->setText(on ? tr("Тарировка") : QString()); }

void TFormMain::ShowErrorHint(const QString& text, QWidget* control) {
  // Walks up from the control, and wherever an ancestor is a page of a tab widget, that page
  // becomes current. A control on a nested tab is therefore visible before the balloon points at
  // it.
  for (QWidget* child = control; child != nullptr; child = child->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (tabs) tabs->setCurrentWidget(child);
  }
  // With empty text, the call only brings the control's page into view.
  if (text.isEmpty()) return;
  if (control->isEnabled()) control->setFocus();
  // The balloon points 30% across and 60% down the control: a 200×20 edit gives (60, 12).
  const QPoint at(control->width() * 3 / 10, control->height() * 6 / 10);
  BalloonHint1->ShowAt(text, control->mapToGlobal(at), ErrorHintMs);
}

// --- feature gating ---------------------------------------------------------------------------------------------

void TFormMain::EnableByTag(QWidget* container) {
  // Looks at direct children and goes down only into group boxes. Every push button is first
  // turned on, then any control with a Tag is enabled only if firmwareLevel_ reaches that tag,
  // which can turn a tagged button off again: tag 3 at level 2 is disabled. Untagged controls that
  // are not buttons are left as they are, and separate windows are skipped.
  for (QObject* object : container->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child == nullptr || child->isWindow()) continue;
    if (qobject_cast<QPushButton*>(child)) child->setEnabled(true);
    if (qobject_cast<QGroupBox*>(child)) EnableByTag(child);
    if (const int tag = ControlTag(child); tag != 0) child->setEnabled(firmwareLevel_ >= tag);
  }
}

// Uses the same walk as EnableByTag but only turns buttons off; lists and edits keep their state.
void TFormMain::DisableAllButtons(QWidget* container) {
  for (QObject* object : container->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child == nullptr || child->isWindow()) continue;
    if (qobject_cast<QPushButton*>(child)) child->setEnabled(false);
    if (qobject_cast<QGroupBox*>(child)) DisableAllButtons(child);
  }
}

void TFormMain::ApplyFirmwareLevel(int level) {
  firmwareLevel_ = level;
  RefreshFeatureGating();
}

// Pages sit inside PageControl's stack rather than among the central widget's direct children, so
// each is walked on its own. The service page's gated panel is walked separately, and the display
// applies the Bluetooth gating.
void TFormMain::RefreshFeatureGating() {
  EnableByTag(centralWidget());
  for (int i = 0; i < PageControl->count(); ++i) EnableByTag(PageControl->widget(i));
  EnableByTag(TabFW->FirmwareGatedPanel());
  display_->ApplyBluetoothGating();
}

// --- port list and link -----------------------------------------------------------------------------------------

void TFormMain::RebuildPortList() { link_->RebuildPortList(); }

void TFormMain::ShowPortList() {
  const std::vector<TPortEntry>& ports = link_->Ports();
  // The list is refilled only when the names differ, so an unchanged rebuild keeps the combo box
  // as it is.
  bool same = cbListComPorts->count() == static_cast<int>(ports.size());
  for (int i = 0; same && i < cbListComPorts->count(); ++i)
    same = cbListComPorts->itemText(i) == ports[static_cast<std::size_t>(i)].Name;
  if (!same) {
    cbListComPorts->clear();
    for (const TPortEntry& entry : ports) cbListComPorts->addItem(entry.Name);
  }
  // The selection always follows the link's SelectedPort, and -1 clears it.
  cbListComPorts->setCurrentIndex(link_->SelectedPort());
}

void TFormMain::cbListComPortsSelect(int index) { link_->ChoosePort(index); }

void TFormMain::SetLinkControlsForEntry(int linkKind) {
  // A serial link uses a line speed and an address of up to 3 digits; the other kind has no speed
  // and a number of up to 8 digits.
  const bool serial = linkKind == LinkSerial;
  cbAddrDut->lineEdit()->setMaxLength(serial ? SerialAddressMaxLength : BleNumberMaxLength);
  Label3->setText(serial ? tr("Адрес:") : tr("Номер:"));
  Label2->setEnabled(serial);
  cbBaudRate->setEnabled(serial);
}

void TFormMain::ShowOpenFailed(int linkKind) {
  SetStatusText(linkKind == LinkSerial ? tr("Ошибка открытия COM-порта") : tr("Ошибка открытия BLE-адаптера"));
}

int TFormMain::ChosenSpeedBaud() const {
  // Gives 0 for "Авто" at index 0, otherwise the item's number, for example "9600" gives 9600.
  return cbBaudRate->currentIndex() > 0 ? cbBaudRate->currentText().toInt() : 0;
}

std::unique_ptr<TLinkEvents> TFormMain::MakeLinkEvents() {
  // Each call gives a new events object that passes the link's callbacks to this window and its
  // five pages.
  return std::make_unique<TWindowContactEvents>(*this, TWindowPages{TabRida, TabTare, TabLog, TabFW, TabAutoTare});
}

void TFormMain::ShowLinkStarted() {
  // While a link runs, the port and address lists are locked and search stays off.
  SetLinkControlsEnabled(false);
  btFindDut->setEnabled(false);
  emit LinkStarted();
}

void TFormMain::SetLinkControlsEnabled(bool enabled) {
  cbListComPorts->setEnabled(enabled);
  cbAddrDut->setEnabled(enabled);
  const int selected = link_->SelectedPort();
  // With no port selected (-1), the link counts as serial, so the speed list simply follows
  // `enabled`.
  const bool serial = selected < 0 || link_->Ports()[static_cast<std::size_t>(selected)].LinkKind == LinkSerial;
  cbBaudRate->setEnabled(enabled && serial);
}

void TFormMain::ShowLinkReleased() {
  display_->ShowLinkEnded();
  // Writes the thread never answered: nothing of theirs is left to record.
  pendingTareWrite_.reset();
  // The counter is reset too. A later tare write takes ReadsAhead from it, and a stale count would
  // make that write wait for read ends that never come.
  tareReadsInFlight_ = 0;
  settingsWriteSnapshot_.reset();
  tareWriteSnapshot_.reset();
  // Any grid held for a tare write is given back to the user.
  TabTare->TareWriteEnded();
  HideActionForm();
  SetLinkControlsEnabled(true);
  btFindDut->setEnabled(false);
  emit LinkReleased();
}

void TFormMain::StopLink() {
  // closing_ is set first, so a later closeEvent does not ask about a running firmware update.
  closing_ = true;
  link_->StopLink(options_.LinkStopWaitMs);
}

// --- search and address -----------------------------------------------------------------------------------------

void TFormMain::btFindDutClick() {
  // Search needs a sensor object. Every button and the strip's lists stay off until SearchDone
  // turns them back on.
  if (!link_->Dut()) return;
  cbAddrDut->setEnabled(false);
  DisableAllButtons(centralWidget());
  for (int i = 0; i < PageControl->count(); ++i) DisableAllButtons(PageControl->widget(i));
  cbBaudRate->setEnabled(false);
  cbListComPorts->setEnabled(false);
  link_->Search(ChosenSpeedBaud());
}

void TFormMain::FillAddressList() {
  cbAddrDut->clear();
  cbAddrDut->addItems(link_->FoundAddressItems());
}

void TFormMain::SearchDone() {
  // The first address found is selected and handed to the link, just as if the user had picked it.
  FillAddressList();
  cbAddrDut->setEnabled(true);
  EnableByTag(centralWidget());
  for (int i = 0; i < PageControl->count(); ++i) EnableByTag(PageControl->widget(i));
  cbBaudRate->setEnabled(link_->LinkKind() == LinkSerial);
  cbListComPorts->setEnabled(true);
  if (cbAddrDut->count() > 0) {
    cbAddrDut->setCurrentIndex(0);
    cbAddrDutSelect(0);
  }
}

void TFormMain::EnableLinkControls() {
  cbListComPorts->setEnabled(true);
  cbAddrDut->setEnabled(true);
  cbBaudRate->setEnabled(link_->LinkKind() == LinkSerial);
  EnableByTag(centralWidget());
  for (int i = 0; i < PageControl->count(); ++i) EnableByTag(PageControl->widget(i));
  EnableByTag(TabFW->FirmwareGatedPanel());
}

void TFormMain::cbBaudRateSelect(int index) {
  // Index 0 ("Авто") sets nothing, and for any other index the item's text is the speed.
  if (index <= 0) return;
  link_->SetLineSpeed(static_cast<std::uint32_t>(cbBaudRate->itemText(index).toInt()));
}

void TFormMain::cbAddrDutSelect(int index) {
  // An index of -1 (nothing selected) is ignored.
  if (index >= 0) link_->ChooseAddress(index, cbAddrDut->itemText(index));
}

bool TFormMain::PostTypedAddress() {
  // Returns true only when the link took the typed address. A refused value shows the range hint
  // at the address list.
  switch (link_->HandOverTypedAddress(cbAddrDut->currentText())) {
    case AddressNoLink: return false;
    case AddressRefused: ShowErrorHint(tr("Адрес должен быть в диапазоне от 1 до 254"), cbAddrDut); return false;
    case AddressReady: break;
  }
  return true;
}

TLinkFacts TFormMain::LinkFacts() const {
  // Without a sensor object, every fact keeps its default, and Open stays false.
  TLinkFacts facts;
  const TContactDut* dut = link_->Dut();
  if (!dut) return facts;
  facts.Open = true;
  facts.Connected = dut->Connected();
  facts.AutoTareActive = dut->AutoTareActive();
  facts.Address = dut->CurrentAddress();
  facts.AnalogRange = dut->AnalogRange();
  facts.DefaultPassword = QString::fromStdString(dut->Options().Passwords.DefaultPassword);
  return facts;
}

// The action a snapshot names for a message that changes the sensor; empty for one that changes nothing kept.
static QString ChangingAction(int messageId) {
  // Only these six message ids change the sensor. Every other id gives an empty action, so no
  // snapshot is kept for it.
  static const std::pair<int, const char*> actions[] = {
      {WM_DUT_WRITE_SETTINGS, "write-settings"}, {WM_DUT_WRITE_TARE, "tare write"},
      {WM_DUT_WRITE_CALIBRATION, "calibration"}, {WM_DUT_AUTOTARE_START, "autotare start"},
      {WM_DUT_RESET_PASSWORD, "reset-password"}, {WM_DUT_UPDATE_FIRMWARE, "firmware"}};
  for (const auto& [id, action] : actions) {
    if (id == messageId) return QString::fromLatin1(action);
  }
  return {};
}

std::optional<TSnapshot> TFormMain::KeepSnapshotBefore(int messageId,
                                                       std::optional<std::vector<TSnapshotTarePoint>> tare) {
  // The result has three outcomes: an empty snapshot with no Id when nothing has to be kept, which
  // callers take as a go-ahead; a saved snapshot; or nullopt when saving failed, which stops the
  // command.
  const QString action = ChangingAction(messageId);
  bool plain = false;
  // The serial panel shows dashes until a sensor is known, and toUInt fails on them.
  const std::uint32_t serialNumber = SerialNumberText().toUInt(&plain);
  TSnapshot snapshot;
  // No sensor known (one in its boot loader): nothing it holds can be kept.
  if (action.isEmpty() || !plain) return snapshot;
  snapshot.SerialNumber = serialNumber;
  snapshot.Firmware = FirmwareText();
  snapshot.Action = action;
  // readSettings_ holds the fields of this session's reads and is cleared on disconnect.
  snapshot.Settings = readSettings_;
  snapshot.Tare = std::move(tare);
  QString error;
  if (TSnapshotStore(TSnapshotStore::DefaultRoot()).Save(snapshot, error)) return snapshot;
  SetStatusText(tr("%1; команда не отправлена").arg(error));
  return std::nullopt;
}

bool TFormMain::Post(TDutMessage message) {
  TContactDut* dut = link_->Dut();
  if (!dut) return false;
  // A tare write is held back: the sensor's table is read first, and EndSnapshotTareRead posts the
  // write once the snapshot is saved. Only one write may wait, so a second one returns false.
  if (message.Id == WM_DUT_WRITE_TARE) {
    // The snapshot needs the table the sensor holds: read it first, through the thread like any read.
    if (pendingTareWrite_) return false;
    // ReadsAhead counts the tare reads still in flight before this one. With two earlier reads
    // unfinished it is 2, so the third read end belongs to this write.
    pendingTareWrite_.emplace(TPendingTareWrite{std::move(message), {}, {}, tareReadsInFlight_});
    ++tareReadsInFlight_;
    dut->Post(WM_DUT_READ_TARE);
    return true;
  }
  std::optional<TSnapshot> snapshot = KeepSnapshotBefore(message.Id);
  if (!snapshot) return false;
  // Posted tare reads are counted, so a held tare write can tell its own read's end from earlier
  // ones.
  if (message.Id == WM_DUT_READ_TARE) ++tareReadsInFlight_;
  // Only a saved snapshot, one with a non-empty Id, waits for the write's confirmation.
  if (message.Id == WM_DUT_WRITE_SETTINGS && !snapshot->Id.isEmpty()) settingsWriteSnapshot_ = std::move(snapshot);
  dut->Post(std::move(message));
  return true;
}

// The snapshot's read is running once no earlier read is ahead of it; until then, rows and status
// texts belong to other reads.
bool TFormMain::SnapshotTareReadRunning() const { return pendingTareWrite_ && pendingTareWrite_->ReadsAhead == 0; }

void TFormMain::ShowThreadStatus(const QString& text) {
  SetStatusText(text);
  // Status texts from this read let Outcome tell whether the table arrived and, if not, why.
  if (SnapshotTareReadRunning()) pendingTareWrite_->Outcome.NoteStatus(text);
}

bool TFormMain::ClearSnapshotTare() {
  // Returns false when the rows belong to some other read.
  if (!SnapshotTareReadRunning()) return false;
  pendingTareWrite_->Points.clear();
  return true;
}

bool TFormMain::AddSnapshotTarePoint(float volumeLitres, std::int32_t raw) {
  if (!SnapshotTareReadRunning()) return false;
  pendingTareWrite_->Points.push_back({volumeLitres, raw});
  return true;
}

bool TFormMain::EndSnapshotTareRead() {
  // Called at the end of every tare read. It returns true only when the held write is finished,
  // either posted or dropped.
  if (tareReadsInFlight_ > 0) --tareReadsInFlight_;
  if (!pendingTareWrite_) return false;
  // The end of a read posted before the snapshot's: that one is still to come.
  if (pendingTareWrite_->ReadsAhead > 0) {
    --pendingTareWrite_->ReadsAhead;
    return false;
  }
  TPendingTareWrite pending = std::move(*pendingTareWrite_);
  pendingTareWrite_.reset();
  TContactDut* dut = link_->Dut();
  std::optional<TSnapshot> snapshot;
  if (!pending.Outcome.TableRead()) {
    const QString reason = pending.Outcome.Reason();
    SetStatusText(reason.isEmpty() ? tr("Таблица тарировки не считана; тарировка не записана")
                                   : tr("Таблица тарировки не считана (%1); тарировка не записана").arg(reason));
  } else {
    // A sensor that reports no table is kept with an empty table, not with rows collected during
    // the read.
    if (pending.Outcome.SensorHasNoTable()) pending.Points.clear();
    snapshot = KeepSnapshotBefore(WM_DUT_WRITE_TARE, std::move(pending.Points));
  }
  // The write is dropped when the link is gone or the snapshot could not be saved.
  if (!dut || !snapshot) {
    // The grid the write was checked from is the user's again.
    TabTare->TareWriteEnded();
    return true;
  }
  if (!snapshot->Id.isEmpty()) tareWriteSnapshot_ = std::move(snapshot);
  dut->Post(std::move(pending.Write));
  return true;
}

void TFormMain::SettingsWriteEnded(std::uint64_t confirmedMask) {
  // Runs once per write: the snapshot is taken out before recording. WritableFieldNames turns the
  // confirmed bits into field names stored with it.
  if (!settingsWriteSnapshot_) return;
  const TSnapshot snapshot = std::move(*settingsWriteSnapshot_);
  settingsWriteSnapshot_.reset();
  QString error;
  if (!TSnapshotStore(TSnapshotStore::DefaultRoot())
           .RecordConfirmed(snapshot, WritableFieldNames(confirmedMask), error))
    SetStatusText(error);
}

void TFormMain::TareWriteEnded() {
  if (!tareWriteSnapshot_) return;
  const TSnapshot snapshot = std::move(*tareWriteSnapshot_);
  tareWriteSnapshot_.reset();
  // A write of several batches reports each; the last text tells whether the whole table went.
  QStringList confirmed;
  // The text is compared with the sensor code's own translated text, so the table counts as
  // confirmed only when that exact text is the last one in the status panel.
  if (StatusText() == TContactDut::tr("Таблица тарировки записана")) confirmed.append(QStringLiteral("Tare"));
  QString error;
  if (!TSnapshotStore(TSnapshotStore::DefaultRoot()).RecordConfirmed(snapshot, confirmed, error))
    SetStatusText(error);
}

void TFormMain::btReadSettingsClick() {
  if (!PostTypedAddress()) return;
  // Post is not needed here, because a read keeps no snapshot.
  link_->Dut()->Post(WM_DUT_READ_SETTINGS);
}

void TFormMain::AskPasswordAndReadSettings() {
  // Each refused read asks again; cancelling the prompt ends it.
  if (AskPassword()) Post(MakeDutMessage(WM_DUT_READ_SETTINGS));
}

bool TFormMain::AskPassword() {
  TContactDut* dut = link_->Dut();
  if (!dut) return false;
  // No prompt appears once the sensor has accepted a password.
  if (dut->PasswordAccepted()) return true;
  // The generation is taken before the prompt, and a different one afterwards means a new link
  // that does not get this password.
  const int generation = link_->LinkGeneration();
  const std::optional<QByteArray> password = PasswordForm().AskPassword(this);
  // The prompt ran its own event loop: the link may have changed or gone meanwhile.
  dut = link_->Dut();
  if (!password || !dut || generation != link_->LinkGeneration()) return false;
  return dut->SetCurrentPassword(password->constData(), static_cast<std::size_t>(password->size()));
}

// --- callbacks of the thread ------------------------------------------------------------------------------------

void TFormMain::ApplyParams(paramDUT& params, TContactDut& dut) {
  display_->ApplyParams(params, dut);
  // Polls carry readings only; a settings read brings the values a snapshot keeps.
  const QJsonObject settings = SnapshotSettings(params);
  // Fields are merged one by one, so a later read that carries fewer fields keeps the earlier
  // ones.
  for (auto field = settings.begin(); field != settings.end(); ++field) readSettings_.insert(field.key(), *field);
  // Level samples are stamped with wall-clock milliseconds as they arrive.
  if (params.Has(ParamId::Level)) trendWindow_->AddSample(QDateTime::currentMSecsSinceEpoch(), params.Level);
}

void TFormMain::ShowDisconnected() {
  display_->ShowDisconnected();
  // Snapshots and history need a fresh settings read after a disconnect.
  readSettings_ = QJsonObject();
}

void TFormMain::ShowHistory() {
  bool plain = false;
  const std::uint32_t serialNumber = SerialNumberText().toUInt(&plain);
  // History needs a known serial number and settings read in this session.
  if (!plain || readSettings_.isEmpty()) {
    SetStatusText(tr("Сначала считайте настройки"));
    return;
  }
  // The form is created once and reused, and it restores through RestoreSnapshot.
  if (!historyForm_)
    historyForm_ =
        std::make_unique<THistoryForm>([this](const TSnapshot& snapshot) { RestoreSnapshot(snapshot); }, this);
  historyForm_->ShowSensor(TSnapshotStore(TSnapshotStore::DefaultRoot()), serialNumber, readSettings_);
  historyForm_->show();
  historyForm_->raise();
}

void TFormMain::RestoreSnapshot(const TSnapshot& snapshot) {
  // RestoreWords gives the write words that turn the current settings into the snapshot's; no
  // words means nothing differs.
  const std::vector<std::string> words = RestoreWords(readSettings_, snapshot.Settings);
  if (words.empty()) {
    SetStatusText(tr("Различий нет"));
    return;
  }
  auto record = std::make_unique<ParamDUTWrite>();
  bool addressGiven = false;
  QString error;
  // ParseWriteFields builds the write record from the words and reports whether they named an
  // address.
  if (!ParseWriteFields(words, *record, addressGiven, error)) {
    SetStatusText(error);
    return;
  }
  if (!LinkReady(PostNeedsAddress)) return;
  // Without an address among the words, the sensor's current address is used.
  if (!addressGiven) record->Address = LinkFacts().Address;
  TSnapshot own;
  own.SerialNumber = snapshot.SerialNumber;
  own.Firmware = FirmwareText();
  own.Action = QStringLiteral("restore");
  own.Settings = readSettings_;
  // The current settings are saved as a "restore" snapshot before the password prompt, so this
  // restore can be undone later. A cancelled prompt leaves that snapshot saved and nothing
  // written.
  if (!TSnapshotStore(TSnapshotStore::DefaultRoot()).Save(own, error)) {
    SetStatusText(tr("%1; настройки не записаны").arg(error));
    return;
  }
  if (!AskPassword()) return;
  // Past Post: the restore has its snapshot already.
  TContactDut* dut = link_->Dut();
  if (!dut) return;
  settingsWriteSnapshot_ = std::move(own);
  dut->Post(MakeDutMessage(WM_DUT_WRITE_SETTINGS, std::move(record)));
}

void TFormMain::ShowActionForm(const QString& text) { StatusForm().ShowAction(text, this); }

void TFormMain::UpdateActionForm(const QString& text) { StatusForm().UpdateAction(text); }

void TFormMain::HideActionForm() {
  // Does nothing when the status form was never created.
  if (statusForm_) statusForm_->HideAction();
}

void TFormMain::ShowAddress(std::uint8_t address) { cbAddrDut->setEditText(QString::number(address)); }

void TFormMain::SetInclinometerReadings(const TInclinometerReadings& readings) {
  // Writes and reads of inclinometer_ both take inclinometerLock_, so a reader gets one whole
  // record.
  std::lock_guard lock(inclinometerLock_);
  inclinometer_ = readings;
}

// The strip's panels are the source of the serial and firmware texts that snapshots and profiles
// use.
QString TFormMain::SerialNumberText() const { return pSerNum->text(); }

QString TFormMain::FirmwareText() const { return pFWVersion->text(); }

QString TFormMain::AddressText() const { return cbAddrDut->currentText(); }

QString TFormMain::SettingsPath() const { return ProgramSettingsPath(programFolder_); }

void TFormMain::SetFirmwareUpdateRunning(bool running) {
  firmwareUpdateRunning_ = running;
  if (running) {
    // Nothing else may reach the sensor while it is in its boot loader.
    DisableAllButtons(centralWidget());
    for (int i = 0; i < PageControl->count(); ++i) DisableAllButtons(PageControl->widget(i));
    cbListComPorts->setEnabled(false);
    cbAddrDut->setEnabled(false);
    cbBaudRate->setEnabled(false);
    return;
  }
  // When no sensor object is left after the update, the controls stay off.
  if (!link_->Dut()) return;
  EnableLinkControls();
  RefreshFeatureGating();
}

TInclinometerReadings TFormMain::InclinometerReadings() const {
  std::lock_guard lock(inclinometerLock_);
  return inclinometer_;
}

// --- the program's own windows ----------------------------------------------------------------------------------

TAboutForm& TFormMain::AboutForm() {
  // Created on first use and kept; closeEvent hides it only if it exists.
  if (!aboutForm_) {
    aboutForm_ = std::make_unique<TAboutForm>(this);
    aboutForm_->SetProgramVersion(options_.Version.Major, options_.Version.Minor, options_.Version.Release,
                                  options_.Version.BuildDate);
  }
  return *aboutForm_;
}

TPasswordForm& TFormMain::PasswordForm() {
  if (!passwordForm_) passwordForm_ = std::make_unique<TPasswordForm>(this);
  return *passwordForm_;
}

TStatusForm& TFormMain::StatusForm() {
  if (!statusForm_) statusForm_ = std::make_unique<TStatusForm>(this);
  return *statusForm_;
}

TCommandForm& TFormMain::CommandForm() {
  if (!commandForm_) {
    // The credential store is asked whether it answers only here: that question can take the bus's own time.
    std::shared_ptr<TTokenStore> tokens = options_.TokenStore ? options_.TokenStore : MakeTokenStore();
    commandForm_ = std::make_unique<TCommandForm>(*this, remoteCatalogue_, std::move(tokens), this);
  }
  return *commandForm_;
}

// --- menus ------------------------------------------------------------------------------------------------------

void TFormMain::btSrvCommandClick() {
  // The button toggles the command form's visibility.
  if (commandForm_ && commandForm_->isVisible()) {
    commandForm_->hide();
    return;
  }
  CommandForm().show();
  commandForm_->raise();
  commandForm_->activateWindow();
}

void TFormMain::edNetAddrContextPopup(QWidget* control, QPoint pos) {
  ContextControl = control;
  pmRemoteConfig->popup(control->mapToGlobal(pos));
}

void TFormMain::createCommandClick() {
  if (!ContextControl) return;
  TCommandForm& commands = CommandForm();
  if (commands.isHidden()) {
    // The command address is filled from the strip only when the form is hidden and the field is
    // empty, so an address typed earlier stays.
    if (commands.edCommandAddr->text().isEmpty()) commands.edCommandAddr->setText(cbAddrDut->currentText());
    commands.show();
  }
  commands.ComposeCommandFor(ContextControl);
}

void TFormMain::ApplyRemoteSettings(const paramDUT& params) { display_->ApplyReadSettings(params); }

void TFormMain::N3Click() {
  // "Выход" leaves the settings file as it was; the link stops as on any close.
  exitWithoutSaving_ = true;
  close();
}

void TFormMain::N4Click() {
  // The taring page reads the values from the settings file when a taring starts.
  TSettingsForm::Edit(this, SettingsPath());
}

void TFormMain::N10Click() {
  QString error;
  // Saved under the working folder's "Profile" with the serial and firmware texts shown in the
  // strip; a failure is shown as an error box.
  if (!SaveSensorProfile(*TabRida, QDir::current().filePath(QStringLiteral("Profile")), pSerNum->text(),
                         pFWVersion->text(), &error))
    QMessageBox::critical(this, QStringLiteral("PEMU Vuzo"), error);
}

void TFormMain::N11Click() {
  const QString path = QFileDialog::getOpenFileName(this, tr("Загрузить профиль..."));
  if (path.isEmpty()) return;
  QString error;
  // The profile is passed together with the settings read in this session.
  if (!LoadProfileAfterDiff(*TabRida, path, readSettings_, this, &error))
    QMessageBox::critical(this, QStringLiteral("PEMU Vuzo"), error);
}

void TFormMain::N6Click() { THelpWindow::ShowHelp(this, programFolder_, languageId_); }

void TFormMain::N5Click(int languageIndex) {
  // Index 0 stores Russian and index 1 stores English.
  const int languageId = languageIndex == 0 ? LanguageRussian : LanguageEnglish;
  bool changed = false;
  QString error;
  // The language is written in one fresh read-change-save pass, and the menu checks move only
  // after it is saved.
  if (!UpdateIniFile(
          ProgramSettingsPath(programFolder_), [&](TIniFile& file) { changed = WriteLanguage(file, languageId); },
          &error)) {
    QMessageBox::critical(this, QStringLiteral("PEMU Vuzo"), error);
    return;
  }
  languageActions_[0]->setChecked(languageIndex == 0);
  languageActions_[1]->setChecked(languageIndex == 1);
  // A restart is offered only when the stored language actually changed.
  if (!changed) return;
  const auto answer =
      QMessageBox::question(this, QStringLiteral("PEMU Vuzo"),
                            tr("Необходимо перезапустить программу для применения изменений. Сделать это сейчас?"),
                            QMessageBox::Yes | QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
  // The updater gets this process's id, so it can wait for this process to end.
  if (!RestartThroughUpdater(programFolder_, options_.ProgramPath, QCoreApplication::applicationPid())) {
    // Closing now would leave the user with no program at all.
    QMessageBox::warning(this, QStringLiteral("PEMU Vuzo"),
                         tr("Не удалось запустить ZRUpdate для перезапуска. Язык сменится при следующем запуске "
                            "программы."));
    return;
  }
  // A normal close, so the settings are saved and the link stops as usual.
  close();
}

// --- settings file ----------------------------------------------------------------------------------------------

void TFormMain::LoadAppSettings() {
  TIniFile file;
  // A file that cannot be read gives the defaults, as a missing one does.
  file.Load(ProgramSettingsPath(programFolder_));
  // The language in use comes from the options; the flag only decides TAppSettings' LanguageId.
  const TAppSettings settings = ReadAppSettings(file, languageId_ == LanguageRussian);
  languageActions_[0]->setChecked(languageId_ != LanguageEnglish);
  languageActions_[1]->setChecked(languageId_ == LanguageEnglish);
  if (settings.MainForm) {
    const QScreen* screen = this->screen();
    const QSize desktop = screen ? screen->availableVirtualSize() : QSize();
    const TWindowPlacement placement = PlaceOnDesktop(*settings.MainForm, desktop);
    // A coordinate that PlaceOnDesktop leaves unset keeps the window's current one.
    move(placement.Left.value_or(x()), placement.Top.value_or(y()));
  }
  TabFW->LoadSettings(settings);
  // Only an index within the speed list is stored, so this cannot pick an item that does not
  // exist.
  if (settings.BaudIndex) cbBaudRate->setCurrentIndex(*settings.BaudIndex);
  lastPort_ = settings.LastPort;
  TabAutoTare->LoadSettings(settings);
  // The extra ports are given before FormShow's first RebuildPortList, so they appear in it.
  link_->SetExtraPorts(settings.ExtraPorts);
  defaultSensorPassword_ = settings.DefaultSensorPassword;
  link_->SetDefaultPassword(defaultSensorPassword_);
}

void TFormMain::SaveAppSettings() {
  // The values are collected from the controls first, then written in one UpdateIniFile pass over
  // a fresh copy of the file, so keys written by others stay.
  TAppSettingsOnClose settings;
  settings.MainForm = {x(), y(), width(), height()};
  TabFW->SaveSettings(settings);
  if (cbListComPorts->count() > 0) settings.Port = cbListComPorts->currentText();
  settings.BaudIndex = cbBaudRate->currentIndex();
  TabAutoTare->SaveSettings(settings);
  QString error;
  if (!UpdateIniFile(
          ProgramSettingsPath(programFolder_),
          [&](TIniFile& file) {
            WriteAppSettings(file, settings);
            // A command window never opened changed nothing of the server entry.
            if (commandForm_) commandForm_->SaveServerEntry(file);
          },
          &error))
    QMessageBox::critical(this, QStringLiteral("PEMU Vuzo"), error);
}
