/*
 * Builds the remote-command window and runs its work. A main-window control is looked up in the
 * catalogue and composed into a frame by the Qt-free composer functions. The frame becomes a table
 * row whose TObjectSendCommand is owned by rows_, which stays index-aligned with the table rows.
 * Send and Status hand the non-null rows to TRemoteSession, which waits out each server exchange
 * through WaitForExchange's overlay; the row states are then redrawn and the pending list is
 * written to the settings file. That list is read once, on the first show, and never written
 * before it.
 */
#include "TCommandForm.h"

#include "CommandFile.h"
#include "ControlNames.h"
#include "LineSpeedItems.h"
#include "PlainNumber.h"
#include "RemoteReply.h"
#include "SensorLimits.h"
#include "ServerSettings.h"
#include "TBalloonHint.h"
#include "TCommandTableDelegate.h"
#include "TIniFile.h"
#include "TInputFilter.h"
#include "TRemoteSession.h"
#include "TRequestForm.h"
#include "TServerConnect.h"
#include "TShowSecretAction.h"
#include "TranslateMarkedText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int ClientWidth = 682;
constexpr int ClientHeight = 500;
constexpr int BalloonMs = 2000;
// Both the length limit and the validator of the address field use this; the field's width is
// measured on four zeros, one more than this.
constexpr int AddressChars = 3;
constexpr int RowHeightPx = 22;
// Column indices: the device and delete columns take theirs from TCommandTableDelegate, so these
// three must stay clear of them and below ColumnCount.
constexpr int ColumnCount = 5;
constexpr int CommandColumn = 1;
constexpr int ReplyColumn = 2;
constexpr int DescriptionColumn = 3;

// The texts of the Qt-free composers, looked up in their own translation context. The rows keep the Russian
// description: the pending list stores it and masks a password change by its Russian start.
QString RemoteText(const QString& text) { return TranslateMarkedText("RemoteFrame", text); }
QString RemoteText(const std::string& text) { return RemoteText(QString::fromStdString(text)); }

// What a composer reads from its main-window control: a list's text and index, a box's text, a tick.
TRemoteInput ReadInput(const QWidget* control) {
  // Any other widget type, or a null control, gives a default-initialised input; a tick sets only
  // Index, leaving Text empty.
  TRemoteInput input;
  if (const auto* list = qobject_cast<const QComboBox*>(control)) {
    input.Text = list->currentText().toStdString();
    input.Index = list->currentIndex();
  } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
    input.Text = edit->text().toStdString();
  } else if (const auto* tick = qobject_cast<const QCheckBox*>(control)) {
    input.Index = tick->isChecked() ? 1 : 0;
  }
  return input;
}

// Every cell is enabled and selectable; only the editable flag differs between columns.
QTableWidgetItem* MakeCell(bool editable) {
  auto* item = new QTableWidgetItem;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable) flags |= Qt::ItemIsEditable;
  item->setFlags(flags);
  return item;
}

// Only ItemIsEditable is toggled; the cell's other flags are kept as they are.
void SetEditable(QTableWidgetItem* item, bool editable) {
  item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
}

// Send and Status stay disabled while either runs: its exchange and a keychain prompt both run event loops in which
// a second click would start a second exchange.
class TServerButtonsBusy {
 public:
  // Scope guard: the destructor re-enables both buttons on every way out of a click handler, early
  // returns included.
  TServerButtonsBusy(QPushButton* send, QPushButton* status) : send_(send), status_(status) {
    send_->setEnabled(false);
    status_->setEnabled(false);
  }
  ~TServerButtonsBusy() {
    send_->setEnabled(true);
    status_->setEnabled(true);
  }
  TServerButtonsBusy(const TServerButtonsBusy&) = delete;
  TServerButtonsBusy& operator=(const TServerButtonsBusy&) = delete;

 private:
  QPushButton* send_;
  QPushButton* status_;
};

}  // namespace

// The order matters: requestForm_ must exist before the session's wait callback can run, and
// LoadServerEntry reads from session_, so it follows the session's creation.
TCommandForm::TCommandForm(TCommandFormHost& host, std::vector<CommandList> catalogue,
                           std::shared_ptr<TTokenStore> tokens, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      host_(host),
      catalogue_(std::move(catalogue)),
      tokens_(std::move(tokens)) {
  setObjectName(QStringLiteral("CommandForm"));
  setWindowTitle(tr("Отправка команд через сервер"));
  BuildControls();
  LayOutWindow();
  ShapeTable();
  resize(ClientWidth, ClientHeight);

  balloonHint = new TBalloonHint(this);
  requestForm_ = new TRequestForm(this);
  // Every exchange the session starts is waited on by WaitForExchange, which shows the request
  // overlay over this window.
  session_ =
      std::make_unique<TRemoteSession>(*tokens_, [this](TServerConnect& exchange) { WaitForExchange(exchange); });
  // The password is not kept once it has done its work; the show toggle then has nothing to reveal. Unlike clear(),
  // setText() also drops the undo history, so Ctrl+Z cannot bring it back.
  connect(session_.get(), &TRemoteSession::TokenObtained, edPass, [this] { edPass->setText(QString()); });
  LoadServerEntry();

  connect(btSendToServer, &QPushButton::clicked, this, &TCommandForm::btSendToServerClick);
  connect(btRequestStatusFromServer, &QPushButton::clicked, this, &TCommandForm::btRequestStatusFromServerClick);
  connect(btOutFile, &QPushButton::clicked, this, &TCommandForm::btOutFileClick);
  connect(sgCommandTable, &QTableWidget::cellDoubleClicked, this, &TCommandForm::sgCommandTableDblClickCell);
}

// Defined here rather than in the header, where TRemoteSession is only forward-declared and its
// unique_ptr could not be destroyed.
TCommandForm::~TCommandForm() = default;

void TCommandForm::BuildControls() {
  edCommandAddr = NameControl(new QLineEdit(this), "edCommandAddr");
  edCommandAddr->setMaxLength(AddressChars);
  // Only digits, at most AddressChars of them.
  edCommandAddr->setValidator(new TInputFilter(TInputFilter::Digits, AddressChars, edCommandAddr));
  cbCommandBaudRate = NameControl(new QComboBox(this), "cbCommandBaudRate");
  cbCommandBaudRate->addItems(LineSpeedItems());
  // If the default speed is not among the items, findText gives -1 and the list starts with no
  // selection.
  cbCommandBaudRate->setCurrentIndex(cbCommandBaudRate->findText(QString::number(RemoteDefaultSpeedBaud)));
  edCommandPass = NameControl(new QLineEdit(this), "edCommandPass");
  edCommandPass->setMaxLength(PasswordChars);
  edCommandPass->setValidator(new TInputFilter(TInputFilter::SensorText, PasswordChars, edCommandPass));
  new TShowSecretAction(edCommandPass);
  btOutFile = NameControl(new QPushButton(tr("Выгрузить в файл"), this), "btOutFile");

  sgCommandTable = NameControl(new QTableWidget(this), "sgCommandTable");

  edServerAddress = NameControl(new QLineEdit(this), "edServerAddress");
  edLogin = NameControl(new QLineEdit(this), "edLogin");
  edPass = NameControl(new QLineEdit(this), "edPass");
  new TShowSecretAction(edPass);
  // The tick means the password is asked for again, so LoadServerEntry sets it from the inverse of
  // PasswordSaved.
  cbNeedSavePass = NameControl(new QCheckBox(tr("Требовать пароль"), this), "cbNeedSavePass");
  btSendToServer = NameControl(new QPushButton(tr("Отправить через сервер"), this), "btSendToServer");
  btRequestStatusFromServer = NameControl(new QPushButton(tr("Запросить статус"), this), "btRequestStatusFromServer");

  SaveDialog1 = new QFileDialog(this, tr("Выгрузить в файл"));
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  // Qt's own dialog: the same on every platform, and it answers on the offscreen platform too.
  SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
  // Choosing an existing file overwrites it with no question from the dialog.
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setNameFilter(tr("ATC-файл (*.atc)"));
  SaveDialog1->setDefaultSuffix(QStringLiteral("atc"));
}

// Three bands: the sensor target fields with the export button on the right, the table with
// stretch 1 taking all spare height, and the server group at the bottom.
void TCommandForm::LayOutWindow() {
  auto* target = new QHBoxLayout;
  // Each caption is a buddy of its field, so the caption's mnemonic moves focus to the field; 10
  // px of space follow each pair.
  const auto addField = [&](const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(field);
    target->addWidget(label);
    target->addWidget(field);
    target->addSpacing(10);
  };
  addField(tr("Адрес датчика:"), edCommandAddr);
  addField(tr("Скорость RS-485:"), cbCommandBaudRate);
  addField(tr("Пароль датчика:"), edCommandPass);
  // Four zeros plus 14 px for the frame: one character more than the three digits allowed.
  edCommandAddr->setFixedWidth(edCommandAddr->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 14);
  edCommandPass->setMinimumWidth(edCommandPass->fontMetrics().horizontalAdvance(QString(PasswordChars, u'W')));
  target->addStretch();
  target->addWidget(btOutFile);

  auto* server = NameControl(new QGroupBox(tr("Сервер"), this), "gbServer");
  auto* grid = new QGridLayout(server);
  const auto addCaption = [&](const QString& caption, QWidget* field, int row, int column, int columnSpan) {
    auto* label = new QLabel(caption, server);
    label->setBuddy(field);
    grid->addWidget(label, row, column);
    grid->addWidget(field, row, column + 1, 1, columnSpan);
  };
  // The address spans the login and password columns; the buttons keep the right edge.
  addCaption(tr("Адрес сервера:"), edServerAddress, 0, 0, 3);
  grid->addWidget(btSendToServer, 0, 4);
  addCaption(tr("Логин:"), edLogin, 1, 0, 1);
  addCaption(tr("Пароль:"), edPass, 1, 2, 1);
  // Grid columns: 0 and 2 hold captions, 1 and 3 the login and password, 4 the two buttons; the
  // address takes columns 1 to 3 of row 0, and the tick takes them in row 2.
  grid->addWidget(btRequestStatusFromServer, 1, 4);
  grid->addWidget(cbNeedSavePass, 2, 1, 1, 3);
  // The login and password columns share the spare width equally.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  auto* window = new QVBoxLayout(this);
  window->addLayout(target);
  window->addWidget(sgCommandTable, 1);
  window->addWidget(server);
}

void TCommandForm::ShapeTable() {
  sgCommandTable->setColumnCount(ColumnCount);
  sgCommandTable->verticalHeader()->hide();
  sgCommandTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  sgCommandTable->verticalHeader()->setDefaultSectionSize(RowHeightPx);
  sgCommandTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  sgCommandTable->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // Any key press on a cell starts editing, besides double-click and the edit key.
  sgCommandTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
  sgCommandTable->setWordWrap(false);
  auto* delegate = new TCommandTableDelegate(sgCommandTable);
  sgCommandTable->setItemDelegate(delegate);
  // After the click has been handled: the row goes away under the view's feet otherwise.
  connect(delegate, &TCommandTableDelegate::DeleteClicked, this, &TCommandForm::sgCommandTableButtonClick,
          Qt::QueuedConnection);
  SetHeaderTexts();
  // Creates the first, empty row: rows_ gets a null entry beside it.
  TakeRowForCommand();
  // Any cell change, typing included, refits the column widths.
  connect(sgCommandTable, &QTableWidget::itemChanged, this, &TCommandForm::FitColumns);
  // Watched for its resize, so the description column follows the view's width.
  sgCommandTable->viewport()->installEventFilter(this);
}

// Worked example: with a 600 px viewport and the other four columns summing to 350 px, the
// description gets max(its content hint, 250); if the content needs 300 it gets 300 and a
// horizontal scroll appears.
void TCommandForm::FitColumns() {
  QHeaderView* header = sgCommandTable->horizontalHeader();
  // The table view keeps its override protected; the item view's is the same function, public.
  const QAbstractItemView* view = sgCommandTable;
  const auto contentsWidth = [&](int column) {
    return std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
  };
  // A seven-digit number fits before it is typed, and in the bold of a sent command's mark.
  QFont bold = sgCommandTable->font();
  bold.setBold(true);
  // Twice the style's focus-frame margin plus 12 px, used for both the device and delete minimums.
  const int cellMargins = 2 * sgCommandTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
  const int deviceWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("0000000")) + cellMargins;
  const int deleteWidth = TCommandTableDelegate::DeleteButtonSidePx + cellMargins;
  int used = 0;
  for (int column = 0; column < ColumnCount; ++column) {
    if (column == DescriptionColumn) continue;
    int width = contentsWidth(column);
    if (column == TCommandTableDelegate::DeviceColumn) width = std::max(width, deviceWidth);
    if (column == TCommandTableDelegate::DeleteColumn) width = std::max(width, deleteWidth);
    sgCommandTable->setColumnWidth(column, width);
    used += width;
  }
  // The description takes the rest of the view, and never less than its texts.
  const int rest = sgCommandTable->viewport()->width() - used;
  sgCommandTable->setColumnWidth(DescriptionColumn, std::max(contentsWidth(DescriptionColumn), rest));
}

// Only observes the viewport's resize; every event still goes on to the base class.
bool TCommandForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sgCommandTable->viewport() && event->type() == QEvent::Resize) FitColumns();
  return QWidget::eventFilter(watched, event);
}

void TCommandForm::SetHeaderTexts() {
  // The last, delete column has no caption; called again on each show, so the labels pass through
  // tr afresh and the columns are refit.
  sgCommandTable->setHorizontalHeaderLabels({tr("Прибор"), tr("Команда"), tr("Ответ"), tr("Описание"), QString()});
  FitColumns();
}

// Reads the settings file afresh; the session takes its entity and CA file from it, and the fields
// show the entity's address and login.
void TCommandForm::LoadServerEntry() {
  TIniFile settings;
  // An unreadable file gives no entry, as a missing one does.
  settings.Load(host_.SettingsPath());
  session_->Load(settings);
  session_->SetCaFile(ReadCaFile(settings));
  const TServerEntity& entity = session_->Entity();
  edServerAddress->setText(entity.ServerAddress);
  edLogin->setText(entity.Login);
  cbNeedSavePass->setChecked(!entity.PasswordSaved);
}

void TCommandForm::SetServerTimeoutMs(int ms) { session_->SetTimeoutMs(ms); }

// --- showing and closing ----------------------------------------------------------------------------------------

void TCommandForm::showEvent(QShowEvent* event) {
  SetHeaderTexts();
  if (firstShow_) {
    firstShow_ = false;
    RestorePendingList();
  }
  QWidget::showEvent(event);
}

void TCommandForm::closeEvent(QCloseEvent* event) {
  // Written before the window goes away, so the file matches the table even if the program ends
  // while the window is hidden.
  StorePendingList();
  balloonHint->hide();
  QWidget::closeEvent(event);
}

// The list is keyed by the server address loaded in the constructor; with no address nothing is
// read and no server is remembered.
void TCommandForm::RestorePendingList() {
  TIniFile settings;
  settings.Load(host_.SettingsPath());
  const QString server = session_->Entity().ServerAddress;
  if (server.isEmpty()) return;
  // Remembered even when its list turns out empty, so later writes still reach this server's key.
  pendingListServers_.append(server);
  // Restored rows go through AddCommandRow, so the first one fills the empty row rather than
  // adding a new one.
  for (TObjectSendCommand& restored : ReadPendingList(settings, server))
    AddCommandRow(std::make_unique<TObjectSendCommand>(std::move(restored)));
}

// Skips the empty row; the order is the table's row order.
std::vector<const TObjectSendCommand*> TCommandForm::PendingListRows() const {
  std::vector<const TObjectSendCommand*> rows;
  for (const auto& command : rows_)
    if (command) rows.push_back(command.get());
  return rows;
}

// The caller owns the settings object and writes it out; the session's entity goes in first, then
// the pending lists.
void TCommandForm::SaveServerEntry(TIniFile& settings) {
  session_->Save(settings, cbNeedSavePass->isChecked());
  WritePendingLists(settings);
}

// Every known server is passed the same full row list. Example: known servers {A}, rows sent to A
// and B gives {A, B}, both written; when B's rows are later removed, B is still in the list and is
// written again.
void TCommandForm::WritePendingLists(TIniFile& settings) {
  // Before the first show the stored list has not been read: writing now would empty it.
  if (firstShow_) return;
  QStringList servers = pendingListServers_;
  for (const auto& command : rows_)
    if (command && !command->ServerAddress.isEmpty() && !servers.contains(command->ServerAddress))
      servers.append(command->ServerAddress);
  const std::vector<const TObjectSendCommand*> rows = PendingListRows();
  for (const QString& server : servers) WritePendingList(settings, server, rows);
  pendingListServers_ = servers;
}

// The same skip as in WritePendingLists, plus the file is not even opened; a failed update shows
// its error text in a message box.
void TCommandForm::StorePendingList() {
  if (firstShow_) return;
  QString error;
  if (!UpdateIniFile(
          host_.SettingsPath(), [&](TIniFile& settings) { WritePendingLists(settings); }, &error))
    QMessageBox::critical(this, tr("Ошибка"), error);
}

// --- composing --------------------------------------------------------------------------------------------------

bool TCommandForm::CheckCommandTarget() {
  const TRemoteTarget target =
      CheckRemoteTarget(edCommandAddr->text().toStdString(), edCommandPass->text().toStdString());
  switch (target.Field) {
    case RemoteTargetOk: return true;
    case RemoteTargetAddress: host_.ShowErrorHint(RemoteText(target.Message), edCommandAddr); return false;
    case RemoteTargetPassword: host_.ShowErrorHint(RemoteText(target.Message), edCommandPass); return false;
  }
  return false;
}

void TCommandForm::ComposeCommandFor(QWidget* control) {
  if (!CheckCommandTarget()) return;
  // The first catalogue entry whose control matches wins; a control not in the catalogue composes
  // nothing.
  const auto entry = std::find_if(catalogue_.begin(), catalogue_.end(),
                                  [control](const CommandList& candidate) { return candidate.Control == control; });
  if (entry == catalogue_.end()) return;

  const TRemoteInput input = ReadInput(entry->Control);
  const std::string defaultPassword = host_.DefaultSensorPassword().toStdString();
  const TRemoteCommand composed = ComposeRemoteCommand(entry->Setting, input, defaultPassword);
  // A refusal with an empty error is silent.
  if (!composed.Composed) {
    if (!composed.Error.empty()) host_.ShowErrorHint(RemoteText(composed.Error), entry->Control);
    return;
  }
  // Checked again only to take its Address; the check itself already passed at the top.
  const TRemoteTarget target =
      CheckRemoteTarget(edCommandAddr->text().toStdString(), edCommandPass->text().toStdString());
  // Some settings go with the default sensor password rather than the one typed in the window.
  const std::string password = composed.UsesDefaultPassword ? defaultPassword : edCommandPass->text().toStdString();
  auto command = std::make_unique<TObjectSendCommand>();
  command->Settings = composed.Settings;
  command->CommandText = BuildRemoteFrame(target.Address, cbCommandBaudRate->currentText().toStdString(),
                                          composed.ReplyLength, composed.SubCommand, password, composed.Data);
  command->Description = QString::fromStdString(composed.Description);
  // An empty frame adds no row.
  if (command->CommandText.empty()) return;
  AddCommandRow(std::move(command));
}

// Reuses the table's single empty row when there is one, returning 0; otherwise appends a row with
// a null rows_ entry. From ShapeTable the table has no rows yet, so the count test fails before
// rows_.front() is reached on an empty vector.
int TCommandForm::TakeRowForCommand() {
  if (sgCommandTable->rowCount() == 1 && !rows_.front()) return 0;
  const int row = sgCommandTable->rowCount();
  sgCommandTable->insertRow(row);
  rows_.emplace_back();
  // Only the device and description cells can be edited; command, reply and delete are filled by
  // the code.
  sgCommandTable->setItem(row, TCommandTableDelegate::DeviceColumn, MakeCell(true));
  sgCommandTable->setItem(row, CommandColumn, MakeCell(false));
  sgCommandTable->setItem(row, ReplyColumn, MakeCell(false));
  sgCommandTable->setItem(row, DescriptionColumn, MakeCell(true));
  sgCommandTable->setItem(row, TCommandTableDelegate::DeleteColumn, MakeCell(false));
  return row;
}

void TCommandForm::AddCommandRow(std::unique_ptr<TObjectSendCommand> command) {
  const int row = TakeRowForCommand();
  // The row shows the translated description while the command keeps the untranslated one it was
  // composed with.
  sgCommandTable->item(row, DescriptionColumn)->setText(RemoteText(command->Description));
  sgCommandTable->item(row, TCommandTableDelegate::DeleteColumn)
      ->setData(TCommandTableDelegate::DeleteButtonRole, true);
  // The row index comes from TakeRowForCommand, so rows_ already has a null slot there.
  rows_[static_cast<std::size_t>(row)] = std::move(command);
  ShowRowState(row);
}

// An out-of-range row gives null, just as the empty row does.
TObjectSendCommand* TCommandForm::RowCommand(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < rows_.size() ? rows_[static_cast<std::size_t>(row)].get()
                                                                  : nullptr;
}

void TCommandForm::ShowRowState(int row) {
  const TObjectSendCommand* command = RowCommand(row);
  QTableWidgetItem* device = sgCommandTable->item(row, TCommandTableDelegate::DeviceColumn);
  // Any state other than Composed counts as sent; a null command counts as not sent.
  const bool sent = command && command->State != Composed;
  // A sent command keeps the number it went to; only a number not yet sent can be changed.
  SetEditable(device, !sent);
  if (sent) {
    device->setText(QString::number(command->DeviceNumber));
    device->setData(TCommandTableDelegate::CommandStateRole, static_cast<int>(command->State));
  } else {
    // Clearing the role makes the delegate paint the cell plainly again.
    device->setData(TCommandTableDelegate::CommandStateRole, QVariant());
  }
  const QString commandText = command ? QString::fromStdString(command->CommandText) : QString();
  QTableWidgetItem* commandCell = sgCommandTable->item(row, CommandColumn);
  // Set only on a change: each setText raises itemChanged, which refits every column.
  if (commandCell->text() != commandText) commandCell->setText(commandText);
}

void TCommandForm::ShowAllRowStates() {
  for (int row = 0; row < sgCommandTable->rowCount(); ++row) ShowRowState(row);
}

// Reached through a queued connection from the delegate; a click on the empty row, or on a row
// already gone, does nothing.
void TCommandForm::sgCommandTableButtonClick(int row) {
  if (!RowCommand(row)) return;
  if (sgCommandTable->rowCount() == 1) {
    // The table keeps one empty row to type into.
    sgCommandTable->removeRow(0);
    // The whole of rows_ goes with the last row, and TakeRowForCommand then adds a fresh empty row
    // with its null entry.
    rows_.clear();
    TakeRowForCommand();
  } else {
    sgCommandTable->removeRow(row);
    // The same index is removed from both, keeping rows_ aligned with the table.
    rows_.erase(rows_.begin() + row);
  }
  // The file follows every deletion straight away.
  StorePendingList();
}

// --- the server -------------------------------------------------------------------------------------------------

std::vector<TObjectSendCommand*> TCommandForm::CommandRows() const {
  std::vector<TObjectSendCommand*> commands;
  for (const auto& command : rows_)
    if (command) commands.push_back(command.get());
  return commands;
}

// Only unsent rows are checked, and the first bad one stops the check with the cell selected.
// Returns true only if at least one unsent row passed, so a table whose rows were all sent does
// not reach the server.
bool TCommandForm::CheckDeviceNumbers() {
  bool examined = false;
  for (int row = 0; row < sgCommandTable->rowCount(); ++row) {
    TObjectSendCommand* command = RowCommand(row);
    if (!command || command->State != Composed) continue;
    const QString text = sgCommandTable->item(row, TCommandTableDelegate::DeviceColumn)->text().trimmed();
    const std::optional<std::uint64_t> number = PlainNumber(text);
    if (text.isEmpty() || !number || *number < std::uint64_t{MinDeviceNumber} ||
        *number > std::uint64_t{MaxDeviceNumber}) {
      sgCommandTable->setCurrentCell(row, TCommandTableDelegate::DeviceColumn);
      // An empty cell gets one message; text PlainNumber refuses, or a number outside
      // MinDeviceNumber to MaxDeviceNumber, gets the other.
      ShowBalloon(sgCommandTable, text.isEmpty() ? tr("Не указан номер прибора") : tr("Номер прибора некорректный"));
      return false;
    }
    // The cast follows the range check, so the number only narrows once it is known to be within
    // the limits.
    command->DeviceNumber = static_cast<std::int32_t>(*number);
    examined = true;
  }
  return examined;
}

void TCommandForm::WaitForExchange(TServerConnect& exchange) {
  // The end of the exchange closes the overlay, and the overlay's cancel button cancels the
  // exchange.
  connect(&exchange, &TServerConnect::Ended, requestForm_, &TRequestForm::Finish);
  connect(requestForm_, &TRequestForm::CancelRequested, &exchange, &TServerConnect::Cancel);
  // An exchange that ended before the overlay came up must not leave it open.
  while (!exchange.IsEnded()) requestForm_->ShowOver(this);
}

// An empty message shows nothing. Otherwise it goes to a message box, or to a balloon at the field
// the outcome names; None and ServerAddress both point at the address field.
void TCommandForm::ShowOutcome(const TRemoteOutcome& outcome) {
  if (outcome.Message.isEmpty()) return;
  if (outcome.AsMessageBox) {
    QMessageBox::critical(this, QStringLiteral("Error"), outcome.Message);
    return;
  }
  QWidget* at = edServerAddress;
  switch (outcome.At) {
    case TRemoteField::Login: at = edLogin; break;
    case TRemoteField::Password: at = edPass; break;
    case TRemoteField::Grid: at = sgCommandTable; break;
    case TRemoteField::None:
    case TRemoteField::ServerAddress: break;
  }
  ShowBalloon(at, outcome.Message);
}

void TCommandForm::btSendToServerClick() {
  // Each check below returns early, and the guard re-enables both buttons on every such return.
  const TServerButtonsBusy busy(btSendToServer, btRequestStatusFromServer);
  if (!CheckDeviceNumbers()) return;
  if (edServerAddress->text().isEmpty()) {
    ShowBalloon(edServerAddress, tr("Не указан адрес сервера"));
    return;
  }
  const TRemoteCredentials credentials{edServerAddress->text(), edLogin->text(), edPass->text(),
                                       cbNeedSavePass->isChecked()};
  const TRemoteOutcome outcome = session_->Send(credentials, CommandRows());
  // The session changes the commands' states, so every row is redrawn; the list is stored before
  // any message box opens its event loop.
  ShowAllRowStates();
  StorePendingList();
  ShowOutcome(outcome);
}

void TCommandForm::btRequestStatusFromServerClick() {
  const TServerButtonsBusy busy(btSendToServer, btRequestStatusFromServer);
  if (edServerAddress->text().isEmpty()) {
    ShowBalloon(edServerAddress, tr("Не указан адрес сервера"));
    return;
  }
  const TRemoteCredentials credentials{edServerAddress->text(), edLogin->text(), edPass->text(),
                                       cbNeedSavePass->isChecked()};
  const std::vector<TObjectSendCommand*> commands = CommandRows();
  std::vector<QString> replyTexts;
  // Unlike Send, no device numbers are checked: the request only asks after commands already on
  // the server.
  const TRemoteOutcome outcome = session_->Status(credentials, commands, replyTexts, paramDUT_);
  // Replies pair with the non-null rows in order, and next advances even when a reply is empty.
  // Example: rows [A, empty, B] with replies ["x", ""] gives A the text x while B keeps its old
  // reply.
  std::size_t next = 0;
  for (int row = 0; row < sgCommandTable->rowCount(); ++row) {
    if (!RowCommand(row)) continue;
    if (next < replyTexts.size() && !replyTexts[next].isEmpty())
      sgCommandTable->item(row, ReplyColumn)->setText(replyTexts[next]);
    ++next;
  }
  ShowAllRowStates();
  StorePendingList();
  ShowOutcome(outcome);
}

void TCommandForm::ShowBalloon(QWidget* control, const QString& text) {
  // An empty text shows no balloon; focus moves only to an enabled control.
  if (text.isEmpty()) return;
  if (control->isEnabled()) control->setFocus();
  // Example: a 200×20 control gets the balloon at (60, 12) in its own coordinates.
  const QPoint at(control->width() * 3 / 10, control->height() * 6 / 10);
  balloonHint->ShowAt(text, control->mapToGlobal(at), BalloonMs);
}

// --- the command file -------------------------------------------------------------------------------------------

void TCommandForm::btOutFileClick() {
  // Offers "command" as the file name each time the dialog opens.
  SaveDialog1->selectFile(QStringLiteral("command"));
  if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty()) return;
  QString path = SaveDialog1->selectedFiles().constFirst();
  // A name typed with no suffix still gets ".atc", whatever the dialog added.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".atc");

  std::vector<std::string> lines;
  // Every non-empty command cell goes to the file in table order, sent or not; the empty row is
  // left out.
  for (int row = 0; row < sgCommandTable->rowCount(); ++row) {
    const QString line = sgCommandTable->item(row, CommandColumn)->text();
    if (!line.isEmpty()) lines.push_back(line.toStdString());
  }
  QString error;
  if (!WriteCommandFile(path, lines, &error)) QMessageBox::critical(this, tr("Ошибка"), error);
}

// --- replies ----------------------------------------------------------------------------------------------------

void TCommandForm::sgCommandTableDblClickCell(int row, int column) {
  if (column != ReplyColumn) return;
  // Cleared before the null check, so double-clicking the empty row cannot apply an earlier read.
  paramDUT_.Present = 0;
  const TObjectSendCommand* command = RowCommand(row);
  if (!command) return;
  // Only the values a read brings back matter here; the row's own record stays as the status request left it.
  ParamDUTWrite settings = command->Settings;
  InterpretReply(command->ReplyText, settings, paramDUT_);
  ApplyReadSettings();
}

// Nothing happens unless the reply decoded something. The user is asked only while a local sensor
// is connected, with No as the default answer; Present is cleared after either answer, so the same
// read is never applied twice.
void TCommandForm::ApplyReadSettings() {
  const bool replaceLocal =
      paramDUT_.Present != 0 &&
      (!host_.LocalSensorConnected() ||
       QMessageBox::question(this, QStringLiteral("PEMU Vuzo"),
                             tr("К программе подключён датчик. Показать вместо его настроек настройки удалённого "
                                "датчика? Серийный номер и доступные функции в главном окне сменятся на "
                                "удалённые."),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes);
  if (replaceLocal) host_.ApplyRemoteSettings(paramDUT_);
  paramDUT_.Present = 0;
}
