// The remote-command window through the main window: composing from the configuration page's context menu, the
// catalogue's refusals, the table's delete buttons, the pending list in "PEMURida.ini", the command file, the
// double-click that shows a remote read in the main window, sending and polling against the stand-in server
// over real HTTPS on 127.0.0.1, and the catalogue's and the replies' texts in English.

#include "RemoteTestFrames.h"
#include "TCommandForm.h"
#include "TCommandTableDelegate.h"
#include "TEnglishTranslation.h"
#include "TFormFixture.h"
#include "TRequestForm.h"
#include "TShowSecretAction.h"
#include "TSimServer.h"
#include "WidgetDriving.h"
#include "paramDUT.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// A device number the send accepts, unlike 9999 and 10000000, which the refusal test below turns
// away.
constexpr std::int64_t DeviceId = 123456;
// What the table shows as a settings read's description; the pending-list test stores it in the
// settings file too.
const QString ReadDescription = QStringLiteral("Чтение настроек");

// Calls `answer` from inside the save dialog's own loop once it shows.
void AnswerNextFileDialog(std::function<void(QFileDialog*)> answer) {
  // A timer without a parent: the dialog's modal loop keeps the caller blocked inside its click,
  // but timers still fire in that loop, every 10 ms until a dialog is visible.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
    const QList<QFileDialog*> dialogs = VisibleTopLevels<QFileDialog>();
    if (dialogs.isEmpty()) return;
    // Stopped before `answer` runs, so neither a slow answer nor a second dialog gets a second
    // call; deleteLater frees the timer once control is back in the event loop.
    poll->stop();
    poll->deleteLater();
    answer(dialogs.first());
  });
  poll->start(10);
}

// A read reply carrying the level, the serial number, the protocol and the firmware text.
std::string ReadReplyLine(std::uint16_t level, std::uint32_t serial, std::uint8_t protocol,
                          const std::string& firmware) {
  // The level goes in little-endian after the first byte, so 4095 gives 0xFF, 0x0F; the other
  // fixed bytes are kept as the read reply carries them.
  std::vector<std::uint8_t> data = {9, static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(level >> 8), 12};
  // Serial number little-endian: 7654321 (0x0074CBB1) gives B1 CB 74 00.
  for (int shift = 0; shift < 32; shift += 8) data.push_back(static_cast<std::uint8_t>(serial >> shift));
  data.insert(data.end(), {1, protocol, 11});
  std::string text = firmware;
  // Padded with zero bytes, or cut, to the reply's fixed firmware field.
  text.resize(FirmwareTextBytes, '\0');
  data.insert(data.end(), text.begin(), text.end());
  return ReplyLine(ReplyFrame(CMD_READ_PARAMS, data));
}

class CommandFormTest : public TFormFixture {
 protected:
  TCommandForm& Window() const { return form_->CommandForm(); }
  QTableWidget& Table() const { return *Window().sgCommandTable; }
  // The balloon text the window shows for a refused input, read from the label named BalloonHint1.
  QString MainBalloon() const { return form_->findChild<QLabel*>(QStringLiteral("BalloonHint1"))->text(); }
  QString WindowBalloon() const { return Window().findChild<QLabel*>(QStringLiteral("BalloonHint1"))->text(); }
  // Each of these helpers assumes the item it reads exists; a missing one crashes the test instead
  // of failing it.
  QString Cell(int row, int column) const { return Table().item(row, column)->text(); }
  // The row's mark as the delegate reads it: the command state stored under CommandStateRole on
  // the first cell.
  int MarkOf(int row) const { return Table().item(row, 0)->data(TCommandTableDelegate::CommandStateRole).toInt(); }

  // Right-click on the control, then "Сформировать команду", as the user does.
  void ComposeFrom(QWidget* control) {
    // Emitting the signal runs the page's handler as a right-click would, without a real menu
    // loop; the menu it opens must be visible, and it is hidden before the action runs.
    emit control->customContextMenuRequested(QPoint(2, 2));
    auto* menu = NamedControl<QMenu>(*form_, "pmRemoteConfig");
    ASSERT_TRUE(menu->isVisible());
    menu->hide();
    NamedControl<QAction>(*form_, "createCommand")->trigger();
  }
  // The window shown with a target every check accepts.
  void ShowWithTarget(const QString& address = QStringLiteral("1")) {
    // Opens the command window through the main window's button. The address and the
    // eight-character password pass every target check; the refusal test shows those checks
    // turning away an empty address, 255, an empty password and seven characters.
    Show();
    QTest::mouseClick(Controls(*Ui().TabRida).btSrvCommand, Qt::LeftButton);
    ASSERT_TRUE(Window().isVisible());
    Window().edCommandAddr->setText(address);
    Window().edCommandPass->setText(QStringLiteral("12345678"));
  }
  void ClickDelete(int row) {
    // The delete button is drawn inside the delete column's cell; DeleteButtonRect gives its place
    // there, and the click goes to its centre in viewport coordinates.
    const QRect cell = Table().visualItemRect(Table().item(row, TCommandTableDelegate::DeleteColumn));
    QTest::mouseClick(Table().viewport(), Qt::LeftButton, {}, TCommandTableDelegate::DeleteButtonRect(cell).center());
  }
  void DoubleClick(int row, int column) {
    // A user's double-click: the first click selects the cell, the second one double-clicks it.
    const QPoint centre = Table().visualItemRect(Table().item(row, column)).center();
    QTest::mouseClick(Table().viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(Table().viewport(), Qt::LeftButton, {}, centre);
  }
  // The frame bytes of a command line: everything after the last ':' up to the ';'.
  static std::vector<std::uint8_t> FrameOf(const QString& line) {
    // section(':', -1) keeps what follows the last colon and chopped(1) drops the ';', so a line
    // ending in ':0A1B;' gives the bytes 0x0A and 0x1B.
    const QByteArray bytes = QByteArray::fromHex(line.section(u':', -1).chopped(1).toLatin1());
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }
};

TEST_F(CommandFormTest, ContextMenu_fillsAddressFromMainWindowShowsWindowAndComposesRows) {
  // The main window's address box says 7 and the new address is 5, so the frame can tell the
  // target from the value.
  Show();
  Ui().cbAddrDut->setEditText(QStringLiteral("7"));
  Controls(*Ui().TabRida).edNetAddr->setText(QStringLiteral("5"));
  ComposeFrom(Controls(*Ui().TabRida).edNetAddr);
  // The address comes from the main window; the missing password stops the first attempt.
  EXPECT_TRUE(Window().isVisible());
  EXPECT_EQ(Window().edCommandAddr->text(), "7");
  EXPECT_EQ(MainBalloon(), "Не задан пароль");
  EXPECT_EQ(Window().RowCommand(0), nullptr);

  Window().edCommandPass->setText(QStringLiteral("12345678"));
  ComposeFrom(Controls(*Ui().TabRida).edNetAddr);
  ASSERT_EQ(Table().rowCount(), 1);
  const QString line = Cell(0, 1);
  // The 21 in the line matches the frame's 21 bytes checked below; the other prefix fields are
  // checked only as this exact text.
  EXPECT_TRUE(line.startsWith("S485=21:10:300:19200:")) << line.toStdString();
  const std::vector<std::uint8_t> frame = FrameOf(line);
  ASSERT_EQ(frame.size(), 21u);
  // Byte 1 carries the target address, taken from the main window's box.
  EXPECT_EQ(frame[1], 7);
  // Bytes 18 and 19 carry 0 and 5, the new address typed on the page.
  EXPECT_EQ(std::vector<std::uint8_t>(frame.begin() + 18, frame.begin() + 20), (std::vector<std::uint8_t>{0, 5}));
  EXPECT_EQ(Cell(0, 3), "Изменение адреса на 5");
  // No device number yet: a composed row waits for the user to type one.
  EXPECT_TRUE(Cell(0, 0).isEmpty());

  // The read goes with the default sensor password whatever is typed; the second command appends a row.
  ComposeFrom(Controls(*Ui().TabRida).btReadSettings);
  ASSERT_EQ(Table().rowCount(), 2);
  const std::vector<std::uint8_t> read = FrameOf(Cell(1, 1));
  // Bytes 10 to 17 hold the eight password characters: the default password, not the typed
  // 12345678.
  EXPECT_EQ(std::string(read.begin() + 10, read.begin() + 18), "rudobexa");
  EXPECT_EQ(Cell(1, 3), ReadDescription);
}

TEST_F(CommandFormTest, Refusals_showTheirTextAtTheirControlAndAddNoRow) {
  ShowWithTarget();
  TRidaPage& page = *Ui().TabRida;
  struct Case {
    const char* name;
    std::function<void()> set;
    QWidget* control;
    QString balloon;  // empty: refused without a message
  };
  const Case cases[] = {
      {"address 255", [&] { Controls(page).edNetAddr->setText("255"); }, Controls(page).edNetAddr,
       "Адрес должен быть в диапазоне от 0 до 254"},
      {"address empty", [&] { Controls(page).edNetAddr->clear(); }, Controls(page).edNetAddr,
       "Некорректное значение адреса"},
      {"averaging 201", [&] { Controls(page).edTimeAveraging->setText("201"); }, Controls(page).edTimeAveraging,
       "Недопустимое значение интервала усреднения"},
      {"frequency 99", [&] { Controls(page).edFreqOutFull->setText("99"); }, Controls(page).edFreqOutFull,
       "Недопустимое значение частотного выхода"},
      {"calibration 750001", [&] { Controls(page).edEmptyTank->setText("750001"); }, Controls(page).edEmptyTank,
       "Недопустимое значение калибровки"},
      {"default password", [&] { Controls(page).edPassBT->setText("rudobexa"); }, Controls(page).edPassBT,
       "Недопустимый пароль"},
      {"no output format", [&] { Controls(page).cbFormatOut->setCurrentIndex(-1); }, Controls(page).cbFormatOut, ""},
      {"no signal type", [&] { Controls(page).cbTypeSignal->setCurrentIndex(-1); }, Controls(page).cbTypeSignal, ""},
      {"target address empty", [&] { Window().edCommandAddr->clear(); }, Controls(page).btReadSettings,
       "Не задан адрес датчика"},
      {"target address 255", [&] { Window().edCommandAddr->setText("255"); }, Controls(page).btReadSettings,
       "Некорректный адрес датчика"},
      {"target password empty", [&] { Window().edCommandPass->clear(); }, Controls(page).btReadSettings,
       "Не задан пароль"},
      {"target password short", [&] { Window().edCommandPass->setText("1234567"); }, Controls(page).btReadSettings,
       "Пароль должен быть 8 символов"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Before each case the target goes back to accepted values and the balloon is emptied, so a
    // refusal without a message shows as an empty text, not as the previous case's text.
    Window().edCommandAddr->setText("1");
    Window().edCommandPass->setText("12345678");
    form_->findChild<QLabel*>(QStringLiteral("BalloonHint1"))->clear();
    c.set();
    ComposeFrom(c.control);
    // RowCommand(0) stays null while nothing has been composed.
    EXPECT_EQ(Window().RowCommand(0), nullptr);
    EXPECT_EQ(MainBalloon(), c.balloon);
  }
}

TEST_F(CommandFormTest, DeleteButton_removesItsRowAndKeepsOneEmptyRow) {
  ShowWithTarget();
  Controls(*Ui().TabRida).edNetAddr->setText("5");
  ComposeFrom(Controls(*Ui().TabRida).edNetAddr);
  ComposeFrom(Controls(*Ui().TabRida).btReadSettings);
  ASSERT_EQ(Table().rowCount(), 2);

  // Removes the address change, so the read moves up to row 0; the removal is queued, hence the
  // wait.
  ClickDelete(0);
  ASSERT_TRUE(WaitUntil([&] { return Table().rowCount() == 1; }));
  EXPECT_EQ(Cell(0, 3), ReadDescription);

  // Deleting the last command keeps one empty row, not none.
  ClickDelete(0);
  ASSERT_TRUE(WaitUntil([&] { return Window().RowCommand(0) == nullptr; }));
  EXPECT_EQ(Table().rowCount(), 1);
  EXPECT_TRUE(Cell(0, 1).isEmpty());
  EXPECT_TRUE(Cell(0, 3).isEmpty());
  // The empty row has no button: a click there removes nothing. A delete is a queued call; run it if there is one.
  ClickDelete(0);
  // Runs any delete the click queued, so a wrong removal would show in the count below.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Table().rowCount(), 1);
}

TEST_F(CommandFormTest, Columns_fitTheirHeadersAndCells_theDescriptionTakesTheRest) {
  ShowWithTarget();
  ComposeFrom(Controls(*Ui().TabRida).btReadSettings);
  Controls(*Ui().TabRida).edTimeAveraging->setText("200");
  ComposeFrom(Controls(*Ui().TabRida).edTimeAveraging);
  ASSERT_EQ(Table().rowCount(), 2);
  // Longer texts in the mark column and the reply column, so each width below is checked against
  // the column's widest content, not only its header.
  Table().item(0, 0)->setText("1234567");
  Table().item(1, 2)->setText("Настройки записаны");
  QFont bold = Table().font();
  bold.setBold(true);
  // Margins on both sides of a cell's text.
  const int margins = 2 * Table().style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
  for (int row = 0; row < Table().rowCount(); ++row) {
    for (int column = 0; column < 4; ++column) {
      SCOPED_TRACE(Cell(row, column).toStdString());
      // Wide enough for the text, a device number in the bold of a sent command's mark, with the cell's margins.
      const QFontMetrics metrics(column == 0 ? bold : Table().font());
      EXPECT_GE(Table().columnWidth(column), metrics.horizontalAdvance(Cell(row, column)) + margins);
    }
  }
  int total = 0;
  for (int column = 0; column < Table().columnCount(); ++column) total += Table().columnWidth(column);
  // The columns together fill at least the viewport: the description column takes up what the
  // others leave.
  EXPECT_GE(total, Table().viewport()->width());
  // Column 4 holds the delete button and must fit its side.
  EXPECT_GE(Table().columnWidth(4), TCommandTableDelegate::DeleteButtonSidePx);
}

TEST_F(CommandFormTest, PendingList_restoredOnFirstShowAndRewrittenAfterDelete) {
  // A server entry with its pending list: two commands with a malformed 'junk' entry between them,
  // which must not become a row.
  WriteIni(
      QStringLiteral("[SERVERS]\n127.0.0.1:9=operator:false\n[127.0.0.1:9]\n"
                     "IDs=123456:5000000001:Чтение настроек;junk;123457:7:Изменение адреса на 5;\n"));
  Show();
  // The server fields are filled when the main window shows, before the command window opens.
  EXPECT_EQ(Window().edServerAddress->text(), "127.0.0.1:9");
  EXPECT_EQ(Window().edLogin->text(), "operator");
  EXPECT_TRUE(Window().cbNeedSavePass->isChecked());
  // The pending rows are restored when the command window first shows.
  QTest::mouseClick(Controls(*Ui().TabRida).btSrvCommand, Qt::LeftButton);

  ASSERT_EQ(Table().rowCount(), 2);
  EXPECT_EQ(Cell(0, 0), "123456");
  EXPECT_EQ(MarkOf(0), Pending);
  // A restored command has no frame text, since its stored entry holds only its number, id and
  // description.
  EXPECT_TRUE(Cell(0, 1).isEmpty());
  EXPECT_EQ(Cell(0, 3), ReadDescription);
  EXPECT_EQ(Cell(1, 0), "123457");
  EXPECT_EQ(MarkOf(1), Pending);
  // A sent command keeps the number it went to.
  EXPECT_FALSE(Table().item(0, 0)->flags().testFlag(Qt::ItemIsEditable));

  ClickDelete(0);
  ASSERT_TRUE(WaitUntil([&] { return Table().rowCount() == 1; }));
  // The delete rewrites the pending list at once, and the remaining entry keeps its text as
  // stored.
  EXPECT_TRUE(ReadIni().contains("IDs=123457:7:Изменение адреса на 5;")) << ReadIni().toStdString();
  EXPECT_FALSE(ReadIni().contains("123456:")) << ReadIni().toStdString();

  // Hiding with the main window's button and showing again restores nothing twice.
  QTest::mouseClick(Controls(*Ui().TabRida).btSrvCommand, Qt::LeftButton);
  EXPECT_FALSE(Window().isVisible());
  QTest::mouseClick(Controls(*Ui().TabRida).btSrvCommand, Qt::LeftButton);
  // The second show adds no second copy of the restored list.
  EXPECT_EQ(Table().rowCount(), 1);
}

TEST_F(CommandFormTest, OutFile_writesCommandLinesWithTheExtensionAdded) {
  ShowWithTarget();
  Controls(*Ui().TabRida).edNetAddr->setText("5");
  ComposeFrom(Controls(*Ui().TabRida).edNetAddr);
  ComposeFrom(Controls(*Ui().TabRida).btReadSettings);
  // Typed without an extension; the file is expected with .atc added.
  const QString typed = QDir(workFolder_.path()).filePath("remote");
  AnswerNextFileDialog([&](QFileDialog* dialog) {
    // Typed as a person types it: selectFile() while the dialog is still reading its folder may keep the
    // default name.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(typed);
    static_cast<QDialog*>(dialog)->accept();
  });
  QTest::mouseClick(Window().btOutFile, Qt::LeftButton);
  QFile file(typed + ".atc");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Each command line is followed by CRLF, the last one included, in the table's order.
  EXPECT_EQ(file.readAll(), (Cell(0, 1) + "\r\n" + Cell(1, 1) + "\r\n").toLatin1());
}

TEST_F(CommandFormTest, DoubleClickOnReply_showsTheRemoteReadInTheMainWindow) {
  WriteIni(QStringLiteral("[SERVERS]\n127.0.0.1:9=operator:false\n[127.0.0.1:9]\nIDs=123456:5:x;123456:6:y;\n"));
  Show();
  QTest::mouseClick(Controls(*Ui().TabRida).btSrvCommand, Qt::LeftButton);
  ASSERT_EQ(Table().rowCount(), 2);
  // Replies are set straight on the rows, as a status poll would leave them, so no server is
  // needed.
  Window().RowCommand(0)->ReplyText = ReadReplyLine(4095, 7654321, 1, "PEMU-1.36");
  Window().RowCommand(1)->ReplyText = ReadReplyLine(5000, 1111111, 5, "PEMU-1.55");

  // Only column 2 counts.
  DoubleClick(0, 1);
  // Still the placeholder: a double-click on the frame column loads nothing.
  EXPECT_EQ(Ui().pSerNum->text(), "--------");

  DoubleClick(0, 2);
  EXPECT_EQ(Ui().pSerNum->text(), "7654321");
  EXPECT_EQ(Ui().pFWVersion->text(), "PEMU-1.36");
  // The level follows from the firmware text: PEMU-1.36 gives 136.
  EXPECT_EQ(form_->FirmwareLevel(), 136);
  // Level 4095 fills the bar to 100.
  EXPECT_EQ(Controls(*Ui().TabRida).pbTankLevel->value(), 100);
  EXPECT_EQ(Controls(*Ui().TabRida).cbProtocolVersion->currentIndex(), 1);
  EXPECT_EQ(Controls(*Ui().TabRida).sbLevelParrets->text(), "4095");
  // Firmware 1.36 has no automatic data output.
  EXPECT_FALSE(Controls(*Ui().TabRida).cbAutoIssue->isEnabled());

  // A level past full scale still shows a full bar; a protocol the list lacks leaves the choice alone.
  DoubleClick(1, 2);
  EXPECT_EQ(Ui().pSerNum->text(), "1111111");
  EXPECT_EQ(Controls(*Ui().TabRida).pbTankLevel->value(), 100);
  // Index 1 is left from the first reply.
  EXPECT_EQ(Controls(*Ui().TabRida).cbProtocolVersion->currentIndex(), 1);
}

TEST_F(CommandFormTest, DoubleClickOnReply_withLocalSensor_asksBeforeReplacingIt) {
  // A local sensor at address 7 on the simulated bus, so a remote read would replace a connected
  // sensor's values.
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  ASSERT_TRUE(ShowConnected(bus, 7, 19200));
  const QString localSerial = Ui().pSerNum->text();
  QTest::mouseClick(Controls(*Ui().TabRida).btSrvCommand, Qt::LeftButton);
  Window().edCommandAddr->setText("1");
  Window().edCommandPass->setText("12345678");
  ComposeFrom(Controls(*Ui().TabRida).btReadSettings);
  Window().RowCommand(0)->ReplyText = ReadReplyLine(100, 7654321, 0, "PEMU-1.36");

  bool asked = false;
  QString question;
  // The box is modal, so it is answered from inside its loop; No keeps the local values.
  AnswerNextMessageBox([&](QMessageBox* box) {
    asked = true;
    question = box->text();
    box->button(QMessageBox::No)->click();
  });
  // The question comes only with a connected sensor; this makes sure there is one.
  ASSERT_NE(form_->CurrentDut(), nullptr);
  DoubleClick(0, 2);
  ASSERT_TRUE(asked) << "no question before the local sensor's settings were replaced";
  EXPECT_TRUE(question.startsWith("К программе подключён датчик.")) << question.toStdString();
  // Answering No leaves the local sensor's serial number on show.
  EXPECT_EQ(Ui().pSerNum->text(), localSerial);
}

// Against the stand-in server: a read command sent, polled until answered, its reply shown.
class CommandFormServerTest : public CommandFormTest {
 protected:
  // The certificates are made once for the suite and kept in a temporary folder that lives until
  // TearDownTestSuite deletes it.
  static void SetUpTestSuite() {
    certificates_ = new QTemporaryDir;
    std::string error;
    ASSERT_TRUE(MakeTestCertificates(certificates_->path().toStdString(), error)) << error;
  }
  static void TearDownTestSuite() { delete certificates_; }

  void SetUp() override {
    CommandFormTest::SetUp();
    TSimServerOptions options;
    options.Users = {{"operator", "secret"}};
    options.ReplyDelayMs = 10;
    options.CertFile = certificates_->filePath("server.pem").toStdString();
    options.KeyFile = certificates_->filePath("server.key").toStdString();
    ASSERT_TRUE(server_.Start(options)) << server_.ErrorText();
    // The test CA is named in the settings before the window shows, so the HTTPS connection to the
    // test server can be checked against it.
    WriteIni(QStringLiteral("[SERVERS]\nCaFile=%1\n").arg(certificates_->filePath("ca.pem")));
    ShowWithTarget();
    // Each server exchange is bounded by 5 s; the failure test lowers this to 1 s.
    Window().SetServerTimeoutMs(5000);
    Window().edServerAddress->setText(QStringLiteral("127.0.0.1:%1").arg(server_.Port()));
    Window().edLogin->setText("operator");
    Window().edPass->setText("secret");
    // Every test here starts with one composed read row and the server's login filled in.
    ComposeFrom(Controls(*Ui().TabRida).btReadSettings);
  }
  void TearDown() override {
    // The server stops before the base class's tear-down runs.
    server_.Stop();
    CommandFormTest::TearDown();
  }

  static QTemporaryDir* certificates_;
  TSimServer server_;
};

// Set in SetUpTestSuite and freed in TearDownTestSuite.
QTemporaryDir* CommandFormServerTest::certificates_ = nullptr;

TEST_F(CommandFormServerTest, DeviceNumbers_refusedWithTheirBalloonAndNothingSent) {
  const struct {
    const char* typed;
    const char* balloon;
  } cases[] = {
      {"", "Не указан номер прибора"},
      {"12a45", "Номер прибора некорректный"},
      {"9999", "Номер прибора некорректный"},
      {"10000000", "Номер прибора некорректный"},
  };
  // Each typed number is tried in turn on the same row, and the row must stay Composed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Table().item(0, 0)->setText(c.typed);
    QTest::mouseClick(Window().btSendToServer, Qt::LeftButton);
    EXPECT_EQ(WindowBalloon(), c.balloon);
    EXPECT_EQ(Window().RowCommand(0)->State, Composed);
  }
  // LinesRun stays 0: none of them reached the server.
  EXPECT_EQ(server_.LinesRun(), 0u);
}

TEST_F(CommandFormServerTest, SendAndStatus_markRowsStoreThePendingListAndShowTheReply) {
  Table().item(0, 0)->setText(QString::number(DeviceId));
  QTest::mouseClick(Window().btSendToServer, Qt::LeftButton);
  ASSERT_EQ(Window().RowCommand(0)->State, Pending) << WindowBalloon().toStdString();
  EXPECT_EQ(MarkOf(0), Pending);
  // A sent command enters the pending list in the settings file under its device number.
  EXPECT_TRUE(ReadIni().contains(QStringLiteral("IDs=%1:").arg(DeviceId))) << ReadIni().toStdString();

  // Each step of the wait clicks the status button again until the server's delayed answer comes.
  ASSERT_TRUE(WaitUntil([&] {
    QTest::mouseClick(Window().btRequestStatusFromServer, Qt::LeftButton);
    return Window().RowCommand(0)->State != Pending;
  }));
  EXPECT_EQ(Window().RowCommand(0)->State, Answered);
  EXPECT_EQ(MarkOf(0), Answered);
  EXPECT_EQ(Cell(0, 2), "Настройки считаны");
  EXPECT_FALSE(Cell(0, 1).isEmpty());
  // An answered command leaves the pending list.
  EXPECT_FALSE(ReadIni().contains(QStringLiteral("IDs=%1:").arg(DeviceId))) << ReadIni().toStdString();
  // The overlay never stays up after its exchange.
  EXPECT_TRUE(VisibleTopLevels<QDialog>().isEmpty());

  DoubleClick(0, 2);
  // The serial number of the server's simulated sensor for this device and address 1 shows in the
  // main window.
  EXPECT_EQ(Ui().pSerNum->text(), QString::number(server_.Sensor(DeviceId, 1).SerialNumber()));

  // Closing the main window writes the server entry; the password never reaches the file.
  form_->close();
  EXPECT_TRUE(ReadIni().contains(QStringLiteral("127.0.0.1:%1=operator:false").arg(server_.Port())))
      << ReadIni().toStdString();
  EXPECT_FALSE(ReadIni().contains("secret"));
}

TEST_F(CommandFormServerTest, WrongPassword_showsErrorBoxAndSendsNothing) {
  Window().edPass->setText("wrong");
  Table().item(0, 0)->setText(QString::number(DeviceId));
  QString caption;
  QString text;
  // The error box is modal; it is read and closed from inside its loop.
  AnswerNextMessageBox([&](QMessageBox* box) {
    caption = box->windowTitle();
    text = box->text();
    box->accept();
  });
  QTest::mouseClick(Window().btSendToServer, Qt::LeftButton);
  EXPECT_EQ(caption, "Error");
  EXPECT_EQ(text, "Логин и пароль не опознаны сервером");
  // Nothing was sent, so the row stays Composed.
  EXPECT_EQ(Window().RowCommand(0)->State, Composed);
}

// Runs `act` from inside the request overlay's own loop once it is up and `ready` holds.
void WhileRequestRuns(TCommandForm& window, std::function<bool()> ready, std::function<void(TRequestForm&)> act) {
  // Works like AnswerNextFileDialog but also waits for `ready`; `window` is captured by reference
  // and must outlive the timer.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [&window, poll, ready = std::move(ready), act = std::move(act)] {
    auto* overlay = window.findChild<TRequestForm*>();
    if (!overlay || !overlay->isVisible() || !ready()) return;
    poll->stop();
    poll->deleteLater();
    act(*overlay);
  });
  poll->start(10);
}

TEST_F(CommandFormServerTest, CancelFromTheOverlay_buttonsWereDisabled_passwordGoneOnceTheTokenCame) {
  const std::string send = "/devices/add/commandrequest";
  // The send request stalls, so the overlay stays up long enough to be cancelled.
  server_.QueueFault(send, SimServerFaultStall);
  Table().item(0, 0)->setText(QString::number(DeviceId));
  bool sendEnabled = true;
  bool statusEnabled = true;
  QString passwordDuring;
  bool cancelled = false;
  WhileRequestRuns(
      Window(), [&] { return server_.RequestsReceived(send) == 1; },
      [&](TRequestForm& overlay) {
        sendEnabled = Window().btSendToServer->isEnabled();
        statusEnabled = Window().btRequestStatusFromServer->isEnabled();
        passwordDuring = Window().edPass->text();
        overlay.findChild<QPushButton*>("btCancelRequest")->click();
        cancelled = true;
      });
  QTest::mouseClick(Window().btSendToServer, Qt::LeftButton);
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(sendEnabled);
  EXPECT_FALSE(statusEnabled);
  EXPECT_TRUE(passwordDuring.isEmpty()) << "kept after the token had come";
  // Gone for good: with the password shown, undo and redo bring nothing back.
  Window().edPass->findChild<TShowSecretAction*>()->setChecked(true);
  for (const QKeySequence::StandardKey key : {QKeySequence::Undo, QKeySequence::Redo}) {
    QTest::keySequence(Window().edPass, key);
    EXPECT_TRUE(Window().edPass->text().isEmpty()) << "after key " << key;
  }
  EXPECT_EQ(WindowBalloon(), "Отправка прервана: сервер мог уже принять команды");
  // After a cancel the row is not marked Pending.
  EXPECT_EQ(Window().RowCommand(0)->State, Composed);
  EXPECT_TRUE(VisibleTopLevels<QDialog>().isEmpty());
  EXPECT_TRUE(Window().btSendToServer->isEnabled());
  EXPECT_TRUE(Window().btRequestStatusFromServer->isEnabled());

  // The stored token does the next send without the password.
  QTest::mouseClick(Window().btSendToServer, Qt::LeftButton);
  EXPECT_EQ(Window().RowCommand(0)->State, Pending) << WindowBalloon().toStdString();
  // One token request across both sends: the second send uses the stored token.
  EXPECT_EQ(server_.RequestsReceived("/gettoken"), 1);
}

TEST_F(CommandFormServerTest, ServerFailures_showTheirBalloonAndLeaveTheRowAsItWas) {
  const std::string send = "/devices/add/commandrequest";
  const std::string status = "/devices/get/commandrequeststatus";
  const QString authentication = "Ошибка аутентификации на сервере\r\nВеедите логин\\пароль и\r\nпопробуйте ещё раз";
  struct Case {
    const char* name;
    std::string path;
    TSimServerFault fault;
    int count;
    QString balloon;
  };
  const Case cases[] = {
      {"send: connection closed before the reply", send, SimServerFaultDropConnection, 1, "Ошибка связи с сервером"},
      {"send: server error", send, SimServerFaultServerError, 1, "Ошибка на сервере"},
      {"status: server error", status, SimServerFaultServerError, 1, "Ошибка на сервере"},
      {"status: stalled", status, SimServerFaultStall, 1, "Ошибка связи с сервером"},
      {"status: token refused twice", status, SimServerFaultUnauthorized, 2, authentication},
      {"send: token refused twice", send, SimServerFaultUnauthorized, 2, authentication},
  };
  // One second instead of five, so the stalled case ends quickly.
  Window().SetServerTimeoutMs(1000);
  Table().item(0, 0)->setText(QString::number(DeviceId));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool sending = c.path == send;
    Window().edPass->setText("secret");
    // Each case gets a fresh read row at the end of the table, with the device number typed in.
    ComposeFrom(Controls(*Ui().TabRida).btReadSettings);
    const int row = Table().rowCount() - 1;
    Table().item(row, 0)->setText(QString::number(DeviceId));
    // A status request needs a Pending row.
    if (!sending) {
      // Made Pending by a real send; the password is typed again because it is emptied once the
      // token comes.
      QTest::mouseClick(Window().btSendToServer, Qt::LeftButton);
      ASSERT_EQ(Window().RowCommand(row)->State, Pending) << WindowBalloon().toStdString();
      Window().edPass->setText("secret");
    }
    // Compared after the failure: no failing case may change the row's state.
    const TCommandState before = Window().RowCommand(row)->State;
    const int received = server_.RequestsReceived(c.path);
    // The fault is queued for `count` requests on that path, after noting how many requests the
    // path has already received.
    server_.QueueFault(c.path, c.fault, c.count);
    QTest::mouseClick(sending ? Window().btSendToServer : Window().btRequestStatusFromServer, Qt::LeftButton);
    EXPECT_EQ(WindowBalloon(), c.balloon);
    EXPECT_EQ(Window().RowCommand(row)->State, before);
    // A dropped connection is not sent again: the server sees exactly one more request.
    if (c.fault == SimServerFaultDropConnection) {
      EXPECT_EQ(server_.RequestsReceived(c.path), received + 1);
    }
  }
}

TEST_F(CommandFormServerTest, InEnglish_descriptionsRefusalsAndRepliesAreTranslatedAroundTheirValues) {
  const TEnglishTranslation english;
  ASSERT_TRUE(english.Installed);
  TRidaPage& page = *Ui().TabRida;
  Controls(page).edNetAddr->setText("255");
  ComposeFrom(Controls(page).edNetAddr);
  EXPECT_EQ(MainBalloon(), "Address must be in the range 0 to 254");
  Controls(page).edTimeAveraging->setText("5");
  ComposeFrom(Controls(page).edTimeAveraging);
  ASSERT_EQ(Table().rowCount(), 2);
  // The cell shows the translated text with the value 5 put in.
  EXPECT_EQ(Cell(1, 3), "Change averaging type to moving average with interval 5 s");
  EXPECT_EQ(Window().RowCommand(1)->Description, "Изменение типа усреднения на скользящее среднее с интервалом 5 с.")
      << "the pending list keeps the text the program stores";
  // Only the read row is kept for the send below.
  ClickDelete(1);
  ASSERT_TRUE(WaitUntil([&] { return Table().rowCount() == 1; }));

  Table().item(0, 0)->setText(QString::number(DeviceId));
  QTest::mouseClick(Window().btSendToServer, Qt::LeftButton);
  ASSERT_EQ(Window().RowCommand(0)->State, Pending) << WindowBalloon().toStdString();
  ASSERT_TRUE(WaitUntil([&] {
    QTest::mouseClick(Window().btRequestStatusFromServer, Qt::LeftButton);
    return Window().RowCommand(0)->State != Pending;
  }));
  // The reply's text in the table is translated too.
  EXPECT_EQ(Cell(0, 2), "Settings read");
}

}  // namespace
