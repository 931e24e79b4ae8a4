#pragma once
// The remote-command window: settings commands for a sensor on a remote device's RS-485 bus, composed from the
// main window's controls, kept in a table, sent through the remote-configuration server and polled there, or
// saved to a command file. Created once and shown and hidden; its table survives hiding.

#include "RemoteFrame.h"
#include "TObjectSendCommand.h"
#include "paramDUT.h"

#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TBalloonHint;
class TIniFile;
class TRemoteSession;
class TRequestForm;
class TServerConnect;
class TTokenStore;
struct TRemoteOutcome;

// One catalogue entry: a main-window control and the command it composes.
struct CommandList {
  QWidget* Control = nullptr;
  TRemoteSetting Setting = RemoteReadSettings;
};

// What the command window asks of the main window.
class TCommandFormHost {
 public:
  virtual ~TCommandFormHost() = default;
  // A refused composition: a balloon at the main-window control.
  virtual void ShowErrorHint(const QString& text, QWidget* control) = 0;
  // "PEMURida.ini" of this program.
  virtual QString SettingsPath() const = 0;
  // The sensor password tried when no other is known; a new Bluetooth password may not equal it.
  virtual QString DefaultSensorPassword() const = 0;
  // A link is open on this PC: a remote read shown now would take the place of its sensor's values.
  virtual bool LocalSensorConnected() const = 0;
  // A remote sensor's settings read, into the main window's controls.
  virtual void ApplyRemoteSettings(const paramDUT& params) = 0;
};

class TCommandForm : public QWidget {
  Q_OBJECT

 public:
  // `catalogue` in the order it is searched; `tokens` keeps the server tokens between runs.
  TCommandForm(TCommandFormHost& host, std::vector<CommandList> catalogue, std::shared_ptr<TTokenStore> tokens,
               QWidget* parent = nullptr);
  ~TCommandForm() override;

  // Checks the target fields, then composes the command of `control`'s catalogue entry; nothing for another control.
  void ComposeCommandFor(QWidget* control);
  bool CheckCommandTarget();
  void AddCommandRow(std::unique_ptr<TObjectSendCommand> command);
  // The window's own balloon: 2000 ms at 30 % of the control's width and 60 % of its height.
  void ShowBalloon(QWidget* control, const QString& text);
  // The server entry and the pending list, into the main window's settings file as it closes.
  void SaveServerEntry(TIniFile& settings);

  // The transfer time-out of every server exchange; tests shorten it.
  void SetServerTimeoutMs(int ms);

  // The command of a table row; null for the empty row.
  TObjectSendCommand* RowCommand(int row) const;

  QLineEdit* edCommandAddr = nullptr;
  QComboBox* cbCommandBaudRate = nullptr;
  QLineEdit* edCommandPass = nullptr;
  QPushButton* btOutFile = nullptr;
  QTableWidget* sgCommandTable = nullptr;
  QLineEdit* edServerAddress = nullptr;
  QLineEdit* edLogin = nullptr;
  QLineEdit* edPass = nullptr;
  QCheckBox* cbNeedSavePass = nullptr;
  QPushButton* btSendToServer = nullptr;
  QPushButton* btRequestStatusFromServer = nullptr;
  QFileDialog* SaveDialog1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void LayOutWindow();
  void ShapeTable();
  // Each column as wide as its header and cells; the description takes what is left of the view.
  void FitColumns();
  void SetHeaderTexts();
  void LoadServerEntry();
  void RestorePendingList();
  void StorePendingList();
  void WritePendingLists(TIniFile& settings);
  std::vector<const TObjectSendCommand*> PendingListRows() const;

  int TakeRowForCommand();
  void ShowRowState(int row);
  void ShowAllRowStates();
  std::vector<TObjectSendCommand*> CommandRows() const;
  bool CheckDeviceNumbers();
  void ShowOutcome(const TRemoteOutcome& outcome);
  void WaitForExchange(TServerConnect& exchange);
  void ApplyReadSettings();

  void sgCommandTableButtonClick(int row);
  void sgCommandTableDblClickCell(int row, int column);
  void btSendToServerClick();
  void btRequestStatusFromServerClick();
  void btOutFileClick();

  TCommandFormHost& host_;
  const std::vector<CommandList> catalogue_;
  std::shared_ptr<TTokenStore> tokens_;
  std::unique_ptr<TRemoteSession> session_;
  TRequestForm* requestForm_ = nullptr;
  TBalloonHint* balloonHint = nullptr;
  // One per table row, in row order; null for the empty row.
  std::vector<std::unique_ptr<TObjectSendCommand>> rows_;
  bool firstShow_ = true;
  // Servers whose "IDs" this window has read or written, so a list emptied by answers is written empty too.
  QStringList pendingListServers_;
  // The remote reads decoded since the last double-click; only the window's own, never the contact thread's.
  paramDUT paramDUT_;
};
