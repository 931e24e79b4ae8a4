#pragma once
// The configurator's main window: the link strip (port, speed, address, search, the sensor's identity), the five
// working pages, the status bar. The link itself (the port list, the contact thread's life, the search and the
// address choice) is its TLinkController's; the window shows what that reports and gives it the user's choices.
// The window's own state (the firmware level, the confirmed password) lives on the GUI thread; what the thread
// reports arrives through TWindowContactEvents.

#include "AppSettings.h"
#include "ProgramVersion.h"
#include "TCommandForm.h"
#include "TContactDut.h"
#include "TLinkController.h"
#include "TLiveStatusDisplay.h"
#include "TPageHost.h"
#include "TSnapshotStore.h"
#include "TareOperations.h"

#include <QJsonObject>
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class TAboutForm;
class TAutoTarePage;
class TBalloonHint;
class TDevTimer;
class TDeviceChangeWatcher;
class TLogPage;
class TPasswordForm;
class TRidaPage;
class TServicePage;
class TStatusForm;
class TTokenStore;
class TTarePage;
class TTrendWindow;
class THistoryForm;

// What the entry hands the window: where it runs from, how it was started, which language it shows.
struct TFormMainOptions {
  QString ProgramFolder;    // folder of the program file
  QString ProgramPath;      // the program file itself (for the restart)
  QStringList Arguments;    // command-line arguments after the program name
  TProgramVersion Version;  // shown in the caption and the About box
  int LanguageId = LanguageRussian;
  // How long the window stays in sight while a contact thread asked to stop (close, "Выход") ends; past it the
  // window hides and waits on, since the thread still uses what the window owns.
  int LinkStopWaitMs = 5000;
  // The link's waits; the production values unless a test needs shorter ones.
  TContactTimings Timings;
  // Where the server tokens live between runs; null: the system's credential store.
  std::shared_ptr<TTokenStore> TokenStore;
};

class TFormMain final : public QMainWindow,
                        public TPageHost,
                        public TCommandFormHost,
                        private TLinkControlHost,
                        private TLiveDisplayHost {
  Q_OBJECT
 public:
  explicit TFormMain(TFormMainOptions options, QWidget* parent = nullptr);
  ~TFormMain() override;

  // The status text of the last operation (status panel 2).
  void SetStatusText(const QString& text) override;
  QString StatusText() const override;
  // A validation message in a balloon at `control`, whose page is brought to the front first.
  void ShowErrorHint(const QString& text, QWidget* control) override;
  void ShowTareIndicator(bool on);
  int FirmwareLevel() const override { return firmwareLevel_; }

  // The running contact thread, or null when no link is open (the benchmark drives the thread through it).
  TContactDut* CurrentDut() const { return link_->Dut(); }
  TLinkFacts LinkFacts() const override;
  // The sensor password gate: true when the thread has a confirmed password, or the user typed one (8 bytes,
  // handed to the same thread). False when cancelled or the link changed while the prompt was open.
  bool AskPassword() override;
  bool Post(TDutMessage message) override;
  QString SerialNumberText() const override;
  QString FirmwareText() const override;
  QString AddressText() const override;
  QString SettingsPath() const override;
  QString DefaultSensorPassword() const override { return defaultSensorPassword_; }
  bool LocalSensorConnected() const override { return link_->Dut() != nullptr; }
  void ApplyRemoteSettings(const paramDUT& params) override;
  void SetFirmwareUpdateRunning(bool running) override;

  // The port list: serial ports, the configured extra paths, then the BLE adapter once its probe is done (what a
  // device change asks for).
  void RebuildPortList();

  // Callbacks of the contact thread, on the GUI thread (TWindowContactEvents).
  void EnableLinkControls();
  void ApplyParams(paramDUT& params, TContactDut& dut);
  // "История...": the connected sensor's snapshots.
  void ShowHistory();
  // Writes back what differs from `snapshot`, after a snapshot of its own; nothing is sent without that.
  void RestoreSnapshot(const TSnapshot& snapshot);
  // Before a message that changes the sensor: a snapshot of the last read settings (and `tare`, the table a tare
  // write replaces). Nothing, with the reason in the status line, when it cannot be saved; the message must not go
  // then.
  std::optional<TSnapshot> KeepSnapshotBefore(int messageId,
                                              std::optional<std::vector<TSnapshotTarePoint>> tare = std::nullopt);
  // A status text of the contact thread: the status line, and the outcome of a tare read a write waits for.
  void ShowThreadStatus(const QString& text);
  // While a tare write waits for the table it replaces, the read's callbacks fill its snapshot, not the grid:
  // each returns false when no such read runs. TareReadEnded then saves the snapshot and posts the write, or
  // says why nothing is sent.
  bool ClearSnapshotTare();
  bool AddSnapshotTarePoint(float volumeLitres, std::int32_t raw);
  bool EndSnapshotTareRead();
  // A settings or tare write is over: its snapshot records what the sensor confirmed.
  void SettingsWriteEnded(std::uint64_t confirmedMask);
  void TareWriteEnded();
  void ShowDisconnected();
  void SearchDone();
  void ShowActionForm(const QString& text);
  void UpdateActionForm(const QString& text);
  void HideActionForm();
  void ShowAddress(std::uint8_t address);
  // The sensor left a settings read unanswered for its password: the prompt, then the read again (queued by the
  // callback, so the thread never waits for the user).
  void AskPasswordAndReadSettings();

  // Under the inclinometer lock: the calibration reads what the live display hands over.
  TInclinometerReadings InclinometerReadings() const override;

  // The remote command window, made on its first use: the first frame needs none of the small windows.
  TCommandForm& CommandForm();

 signals:
  // A link was opened or released (tests and the benchmark wait for these instead of polling).
  void LinkStarted();
  void LinkReleased();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool PostTypedAddress() override;
  void ApplyFirmwareLevel(int level) override;
  void SetInclinometerReadings(const TInclinometerReadings& readings) override;
  // The program's other windows, each made on its first use.
  TAboutForm& AboutForm();
  TPasswordForm& PasswordForm();
  TStatusForm& StatusForm();
  // Feature gating: buttons enabled, tagged controls by the firmware level; group boxes walked, panels not.
  void EnableByTag(QWidget* container);
  void RefreshFeatureGating();
  void DisableAllButtons(QWidget* container);
  void FillAddressList();
  // Settings file next to the program.
  void LoadAppSettings();
  void SaveAppSettings();

  void BuildStrip(QWidget* central);
  void BuildMenus();
  void BuildStatusBar();
  void BuildRemoteConfig();
  void FormShow();
  void TakeCommandLine(const QStringList& arguments);
  void ShowInitialLook();
  void StopLink();
  // The link controller's reports: the port list mirrored, the strip following the link's life.
  void ShowPortList();
  void ShowOpenFailed(int linkKind);
  void ShowLinkStarted();
  void ShowLinkReleased();
  void SetLinkControlsForEntry(int linkKind);
  int ChosenSpeedBaud() const override;
  std::unique_ptr<TLinkEvents> MakeLinkEvents() override;
  void SetLinkControlsEnabled(bool enabled);

  void cbListComPortsSelect(int index);
  void cbBaudRateSelect(int index);
  void cbAddrDutSelect(int index);
  void btFindDutClick();
  void btReadSettingsClick();
  void btSrvCommandClick();
  void createCommandClick();
  void edNetAddrContextPopup(QWidget* control, QPoint pos);
  void N3Click();
  void N4Click();
  void N10Click();
  void N11Click();
  void N5Click(int languageIndex);
  void N6Click();
  void FormKeyUp(int key, Qt::KeyboardModifiers modifiers);

  // The link strip, the pages and the status panels.
  QComboBox* cbListComPorts = nullptr;
  QComboBox* cbBaudRate = nullptr;
  QComboBox* cbAddrDut = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* pSerNum = nullptr;
  QLabel* pFWVersion = nullptr;
  QPushButton* btFindDut = nullptr;
  QLabel* lbErrorCode = nullptr;
  QLabel* Label19 = nullptr;
  QLabel* Label20 = nullptr;
  QTabWidget* PageControl = nullptr;
  TRidaPage* TabRida = nullptr;
  TTarePage* TabTare = nullptr;
  TLogPage* TabLog = nullptr;
  TServicePage* TabFW = nullptr;
  TAutoTarePage* TabAutoTare = nullptr;
  std::array<QLabel*, 3> StatusPanels{};
  // Remote configuration: the menu of the configuration page's command controls and the control it opened on.
  QMenu* pmRemoteConfig = nullptr;
  QAction* createCommand = nullptr;
  QWidget* ContextControl = nullptr;

  TFormMainOptions options_;
  QString programFolder_;
  int languageId_;
  QString lastPort_;
  QString defaultSensorPassword_;
  int firmwareLevel_ = 200;
  bool firstShowDone_ = false;
  bool exitWithoutSaving_ = false;
  bool closing_ = false;
  bool firmwareUpdateRunning_ = false;  // set by the firmware panel while an update runs

  std::unique_ptr<TLiveStatusDisplay> display_;
  std::unique_ptr<TLinkController> link_;

  mutable std::mutex inclinometerLock_;
  TInclinometerReadings inclinometer_;

  QAction* languageActions_[2] = {nullptr, nullptr};
  TDevTimer* DevTimer = nullptr;
  TDeviceChangeWatcher* deviceWatcher_ = nullptr;
  TBalloonHint* BalloonHint1 = nullptr;
  // Null until first used, except the trend window.
  std::unique_ptr<TAboutForm> aboutForm_;
  std::unique_ptr<TPasswordForm> passwordForm_;
  std::unique_ptr<TStatusForm> statusForm_;
  std::unique_ptr<TTrendWindow> trendWindow_;
  std::unique_ptr<TCommandForm> commandForm_;
  std::unique_ptr<THistoryForm> historyForm_;
  // The settings of the last read, by write-settings' field names: what the history compares with and what a
  // restore's own snapshot keeps. Empty while no sensor's settings are read.
  QJsonObject readSettings_;
  // A tare write waiting for the read of the table it replaces.
  struct TPendingTareWrite {
    TDutMessage Write;
    std::vector<TSnapshotTarePoint> Points;
    TTareReadOutcome Outcome;
    int ReadsAhead = 0;  // tare reads posted before the snapshot's and not yet ended: their callbacks are theirs
  };
  std::optional<TPendingTareWrite> pendingTareWrite_;
  // Tare reads posted and not yet ended (TareReadEnded).
  int tareReadsInFlight_ = 0;
  bool SnapshotTareReadRunning() const;
  // The snapshots of the settings or tare write under way, until the sensor's confirmation is recorded.
  std::optional<TSnapshot> settingsWriteSnapshot_;
  std::optional<TSnapshot> tareWriteSnapshot_;
  // The configuration page's controls the command window composes for, kept until that window is made.
  std::vector<CommandList> remoteCatalogue_;
};
