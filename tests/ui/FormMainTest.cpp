// The main window end to end: offscreen, against simulated sensors on real pseudo-terminals, with its settings
// file in a folder of its own.
#include "ControlNames.h"
#include "ErawFixture.h"
#include "SimBleWire.h"
#include "TAboutForm.h"
#include "TAutoTarePage.h"
#include "TBalloonHint.h"
#include "TCommandForm.h"
#include "TFormFixture.h"
#include "TFormMain.h"
#include "TRidaPage.h"
#include "TServicePage.h"
#include "TSimBleAdapter.h"
#include "TPasswordForm.h"
#include "TSimBus.h"
#include "TSerialTransport.h"
#include "TWindowContactEvents.h"
#include "TStatusForm.h"
#include "TTrendWindow.h"
#include "WidgetDriving.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using FormMainTest = TFormFixture;

// Runs the whole first-contact path. The configured port opens at start with no sensor address
// chosen. A search at the first baud entry finds sensor 7 and fills the address list, the firmware
// label and the settings page, with the link controls disabled while it runs. Once live values are
// seen moving, a silencing fault must bring back the placeholder look and clear the password box.
TEST_F(FormMainTest, SearchAuto_findsTheSensor_liveValuesMove_silencedSensorShowsDisconnected) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  WriteIni(QStringLiteral("[COMUNICATION]\nExtraPorts=%1\nCOM=%1\n").arg(PathOf(bus)));
  TFormMain& form = Show();
  ASSERT_GE(Ui().cbListComPorts->findText(PathOf(bus)), 0) << "the configured path is listed";
  // The link opens from the settings file alone, before any click, so every later step assumes a
  // live transport on this path.
  ASSERT_TRUE(WaitUntil([&] { return LinkReady(); })) << "LastPort opens at start";
  EXPECT_EQ(Ui().lbErrorCode->text(), Disconnected);
  EXPECT_EQ(form.CurrentDut()->CurrentAddress(), NoAddress);

  ASSERT_EQ(Ui().cbBaudRate->currentIndex(), 0);  // "Авто"
  QTest::mouseClick(Ui().btFindDut, Qt::LeftButton);
  // Checked right after the click, while the search is still under way; the next wait then sees
  // the controls come back.
  EXPECT_FALSE(Ui().cbListComPorts->isEnabled()) << "the link controls rest during a search";
  ASSERT_TRUE(WaitUntil([&] { return SensorShown("1234567"); })) << "found, selected and connected";
  EXPECT_EQ(Ui().cbAddrDut->count(), 1);
  EXPECT_EQ(Ui().cbAddrDut->itemText(0), "7");
  EXPECT_EQ(Ui().pFWVersion->text(), "PEMU-1.55");
  // The settings read runs after the search and fills the page, so the address box on the page
  // lags behind the list above and needs its own wait.
  EXPECT_TRUE(WaitUntil([&] { return Controls(*Ui().TabRida).edNetAddr->text() == "7"; }))
      << "the settings read fills the page";
  EXPECT_TRUE(Ui().cbListComPorts->isEnabled());

  const QString firstRaw = Controls(*Ui().TabRida).lbRawFreq->text();
  // Comparing with the first value read proves that polls keep arriving, not just that one reply
  // was shown.
  ASSERT_TRUE(WaitUntil([&] { return Controls(*Ui().TabRida).lbRawFreq->text() != firstRaw; })) << "live values move";
  EXPECT_NE(Ui().lbErrorCode->text(), Disconnected);
  ASSERT_FALSE(Controls(*Ui().TabRida).edPassBT->text().isEmpty()) << "the read shows the sensor's password";
  Controls(*Ui().TabRida).edPassBT->setEchoMode(QLineEdit::Normal);  // shown, as the eye in the box does

  TSimFault silence;
  silence.Replies = 1000000;
  // The fault goes into the simulated sensor only; the window has to notice the missing replies by
  // itself, so the next step waits on the error label.
  bus.Sensor(7).InjectFault(silence);
  ASSERT_TRUE(WaitUntil([&] { return Ui().lbErrorCode->text() == Disconnected; }));
  EXPECT_EQ(Ui().pSerNum->text(), "--------");
  EXPECT_EQ(Ui().pFWVersion->text(), "----------");
  EXPECT_EQ(Controls(*Ui().TabRida).sbLevelParrets->text(), "0");
  EXPECT_FALSE(Controls(*Ui().TabAutoTare).btTare->isEnabled());
  QLineEdit* password = Controls(*Ui().TabRida).edPassBT;
  EXPECT_TRUE(password->text().isEmpty());
  // Undo would bring back an earlier text from the edit's history; an empty result shows that
  // clearing the box left no copy of the password behind.
  password->undo();
  EXPECT_TRUE(password->text().isEmpty()) << "the sensor's password cannot come back with undo";
}

// Counts the paint events each watched widget gets.
class TPaintCounter : public QObject {
 public:
  // Installs this object as an event filter on each widget and seeds a zero entry for it, so
  // Paints can use at() for every watched widget even before its first paint; an unwatched widget
  // makes at() throw std::out_of_range.
  explicit TPaintCounter(std::vector<QWidget*> widgets) {
    for (QWidget* widget : widgets) {
      widget->installEventFilter(this);
      paints_[widget] = 0;
    }
  }
  int Paints(QWidget* widget) const { return paints_.at(widget); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only widgets get this filter, so the cast to QWidget matches every object that reaches it.
    if (event->type() == QEvent::Paint) ++paints_[static_cast<QWidget*>(watched)];
    // Returning false passes the event on, so the widgets still paint normally and are only
    // counted.
    return false;
  }

 private:
  std::map<QWidget*, int> paints_;
};

// Checks that each poll repaints just the labels whose values change. The reading label must get
// at least three paints while the tab bar and a settings edit get none. A real layout change must
// still reach the tab bar.
TEST_F(FormMainTest, LivePolls_repaintTheReadings_notThePageAroundThem) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  ASSERT_TRUE(ShowConnected(bus, 7, 19200));
  QWidget* tabBar = Ui().PageControl->findChild<QTabBar*>();
  ASSERT_NE(tabBar, nullptr);
  QLabel* reading = Controls(*Ui().TabRida).lbRawFreq;
  QWidget* setting = Controls(*Ui().TabRida).edNetAddr;
  // Installed only after the connection is up, so the paints from showing and connecting are not
  // counted.
  const TPaintCounter counter({reading, tabBar, setting});
  ASSERT_TRUE(WaitUntil([&] { return counter.Paints(reading) >= 3; })) << "the readings change at each poll";
  EXPECT_EQ(counter.Paints(tabBar), 0);
  EXPECT_EQ(counter.Paints(setting), 0);

  // A change the page control's layout depends on still lays it out anew: a longer caption widens the tab bar.
  const int tabBarWidth = tabBar->width();
  // A longer caption is a layout change, unlike a poll, so the tab bar must grow; this shows the
  // zero counts above are not just a frozen widget.
  Ui().PageControl->setTabText(0, Ui().PageControl->tabText(0) + QStringLiteral(" ++++++++"));
  EXPECT_TRUE(WaitUntil([&] { return tabBar->width() > tabBarWidth; }));
}

// A sensor that reports an error from its first reply styles the level bar once. Later polls
// carrying the same error must not set the style sheet again, which would cause a StyleChange
// event each time.
TEST_F(FormMainTest, LivePolls_ofASensorInError_restyleTheLevelBarOnlyWhenTheErrorComes) {
  TSimSensorConfig sensor = Sensor(7, 19200);
  // This status value yields the error text that the end of the test expects on the error label.
  sensor.Settings.Status = 131u << 16;
  TSimBus& bus = StartBus({sensor});
  ASSERT_TRUE(ShowConnected(bus, 7, 19200));
  QProgressBar* bar = Controls(*Ui().TabRida).pbTankLevel;
  ASSERT_TRUE(WaitUntil([&] { return !bar->styleSheet().isEmpty(); })) << "the bar shows the error";
  // A local filter that counts StyleChange events, which a widget receives whenever its style
  // sheet is set.
  struct TStyleCounter : QObject {
    int Changes = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::StyleChange) ++Changes;
      return false;
    }
  } counter;
  // Installed only after the error style is in place, so the one restyle that is expected falls
  // outside the count.
  bar->installEventFilter(&counter);
  QLabel* reading = Controls(*Ui().TabRida).lbRawFreq;
  const QString firstRaw = reading->text();
  // At least one more poll must land before the zero count means anything.
  ASSERT_TRUE(WaitUntil([&] { return reading->text() != firstRaw; })) << "polls go on";
  EXPECT_EQ(counter.Changes, 0);
  EXPECT_EQ(Ui().lbErrorCode->text(), "Частота вне диапазона");
  bar->removeEventFilter(&counter);
}

// Checks startup and close. The small windows are created only on demand, while the trend window
// exists from the start without its chart. The password folder is closed to group and others, and
// the tare and profile folders are made. Closing must write back the server entries and the
// pending ID list read at start.
TEST_F(FormMainTest, StartUp_makesNoneOfTheSmallWindowsAndAPrivatePasswordFolder_closingKeepsTheServerEntry) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  const QString servers = QStringLiteral("[SERVERS]\n127.0.0.1:9=operator:true\n[127.0.0.1:9]\nIDs=123456:5:x;\n");
  WriteIni(QStringLiteral("[COMUNICATION]\nExtraPorts=%1\nCOM=%1\n").arg(PathOf(bus)) + servers);
  Show();
  ASSERT_TRUE(WaitUntil([&] { return LinkReady(); }));
  EXPECT_EQ(form_->findChild<TCommandForm*>(), nullptr);
  EXPECT_EQ(form_->findChild<TAboutForm*>(), nullptr);
  EXPECT_EQ(form_->findChild<TPasswordForm*>(), nullptr);
  EXPECT_EQ(form_->findChild<TStatusForm*>(), nullptr);
  auto* trend = form_->findChild<TTrendWindow*>();
  ASSERT_NE(trend, nullptr) << "the trend window keeps the level's samples from the first poll on";
  // The chart widget is absent until the trend window is first shown, though the window already
  // holds samples.
  EXPECT_EQ(trend->findChild<QWidget*>(QStringLiteral("chartTrend")), nullptr);
  const QFileInfo passwords(QDir(workFolder_.path()).filePath(QStringLiteral("PASS")));
  EXPECT_TRUE(passwords.isDir());
  // Masking out the owner bits leaves only group and other bits; an empty result means only the
  // owner can use the folder.
  EXPECT_EQ(passwords.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                       QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions());
  for (const char* folder : {"Tare", "Profile"}) EXPECT_TRUE(QDir(workFolder_.path()).exists(folder)) << folder;

  form_->close();
  const QString written = ReadIni();
  EXPECT_TRUE(written.contains("127.0.0.1:9=operator:true")) << written.toStdString();
  // The ID list belongs to a command window that was never created, so the close must carry it
  // over from what was read at start.
  EXPECT_TRUE(written.contains("IDs=123456:5:x;")) << "the pending list of a command window never opened stays";
}

// The gated controls by their Tag, as the feature gating walk finds them.
std::map<int, std::vector<QWidget*>> TaggedControls(TFormMain& form) {
  // Walks every child widget of the form and groups those with a nonzero tag; untagged widgets
  // (tag 0) are left out, so each key lists the controls gated at that level.
  std::map<int, std::vector<QWidget*>> tagged;
  for (QWidget* control : form.findChildren<QWidget*>())
    if (const int tag = ControlTag(control); tag != 0) tagged[tag].push_back(control);
  return tagged;
}

// Two sensors on one line with different firmware and capabilities. Before any report, every
// tagged control is enabled. Selecting each sensor must enable exactly the tags at or below its
// firmware level, and the Bluetooth controls only for the sensor that reports the capability.
TEST_F(FormMainTest, FeatureGating_byFirmwareLevelAndBluetooth) {
  TSimBus& bus = StartBus({Sensor(7, 19200, "PEMU-1.36", 0), Sensor(9, 19200, "PEMU-1.55", CapBluetooth)});
  WriteIni(QStringLiteral("[COMUNICATION]\nExtraPorts=%1\nCOM=%1\nBaudIndex=2\n").arg(PathOf(bus)));
  TFormMain& form = Show();
  const std::map<int, std::vector<QWidget*>> tagged = TaggedControls(form);
  // Guards against an empty walk: without these tags the loops below would pass while checking
  // nothing.
  for (const int tag : {128, 136, 150, 152, 155}) ASSERT_FALSE(tagged.at(tag).empty()) << tag;
  ASSERT_TRUE(WaitUntil([&] { return LinkReady(); }));
  // With no firmware heard yet the window assumes a level above every tag checked here, so
  // everything starts enabled.
  EXPECT_EQ(form.FirmwareLevel(), 200);
  for (const auto& [tag, controls] : tagged)
    for (QWidget* control : controls) EXPECT_TRUE(control->isEnabled()) << "before any report: " << tag;

  QTest::mouseClick(Ui().btFindDut, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Ui().cbAddrDut->count() == 2 && Ui().pSerNum->text() != "--------"; }));
  Ui().cbAddrDut->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, so the signal a user's pick would send is emitted by
  // hand.
  emit Ui().cbAddrDut->activated(0);
  ASSERT_TRUE(WaitUntil([&] { return Ui().pFWVersion->text() == "PEMU-1.36"; }));
  EXPECT_EQ(form.FirmwareLevel(), 136);
  for (const auto& [tag, controls] : tagged)
    for (QWidget* control : controls) EXPECT_EQ(control->isEnabled(), tag <= 136) << "1.36, tag " << tag;
  EXPECT_FALSE(Controls(*Ui().TabRida).cbActivateBT->isEnabled()) << "no Bluetooth module";
  EXPECT_FALSE(Controls(*Ui().TabFW).cbPinAdvertaising->isEnabled());

  Ui().cbAddrDut->setCurrentIndex(1);
  emit Ui().cbAddrDut->activated(1);
  ASSERT_TRUE(WaitUntil([&] { return Ui().pFWVersion->text() == "PEMU-1.55"; }));
  EXPECT_TRUE(Controls(*Ui().TabRida).cbActivateBT->isEnabled());
  EXPECT_TRUE(Controls(*Ui().TabRida).edIDSmart->isEnabled());
  EXPECT_TRUE(Controls(*Ui().TabFW).cbPinAdvertaising->isEnabled());
}

// Switching ports must emit LinkReleased for the old link before LinkStarted for the new one.
// Choosing the same port again leaves the link untouched. A port that fails to open leaves no
// link, and nothing retries it, not even a rebuild of the port list.
TEST_F(FormMainTest, PortChange_endsTheOldLinkFirst_thenOpensTheNewOne_aFailedOpenLeavesNoLink) {
  TSimBus& first = StartBus({Sensor(7, 19200)});
  TSimBus& second = StartBus({Sensor(8, 19200)});
  const QString missing = QDir(workFolder_.path()).filePath("no-such-port");
  WriteIni(
      QStringLiteral("[COMUNICATION]\nExtraPorts=%1;%2;%3\nCOM=%1\n").arg(PathOf(first), PathOf(second), missing));
  TFormMain& form = Show();
  ASSERT_TRUE(WaitUntil([&] { return LinkReady(); }));
  EXPECT_EQ(form.CurrentDut()->PortName(), PathOf(first));

  // The same port again neither stops nor restarts the link.
  QSignalSpy started(&form, &TFormMain::LinkStarted);
  // The pointer is only compared, never dereferenced, to show that the same link object stays in
  // place.
  const TContactDut* link = form.CurrentDut();
  ChoosePort(PathOf(first));
  EXPECT_EQ(form.CurrentDut(), link);
  EXPECT_FALSE(form.CurrentDut()->TerminateRequested());

  // Filled by the two handlers below, so the test sees the order of the signals and not just that
  // both came.
  std::vector<std::string> order;
  QObject::connect(&form, &TFormMain::LinkReleased, [&] { order.push_back("released"); });
  QObject::connect(&form, &TFormMain::LinkStarted, [&] { order.push_back("started"); });
  ChoosePort(PathOf(second));
  ASSERT_TRUE(WaitUntil([&] { return started.count() == 1; }));
  // Release first: the old link must be gone before the new one starts.
  EXPECT_EQ(order, (std::vector<std::string>{"released", "started"}));
  EXPECT_EQ(form.CurrentDut()->PortName(), PathOf(second));

  ChoosePort(missing);
  // The failed open leaves CurrentDut null rather than keeping the old link or falling back to
  // another port.
  ASSERT_TRUE(WaitUntil([&] { return form.CurrentDut() == nullptr; }));
  EXPECT_EQ(Ui().StatusPanels[2]->text(), "Ошибка открытия COM-порта");
  EXPECT_TRUE(Ui().cbListComPorts->isEnabled());
  // A device change rebuilds the list; it opens nothing by itself.
  form.RebuildPortList();
  QCoreApplication::processEvents();
  EXPECT_EQ(form.CurrentDut(), nullptr);
  // The count stays at the one start from the switch to the second bus.
  EXPECT_EQ(started.count(), 1) << "a failed open is not retried by itself";
}

// The shutdown wait is set to 20 s, as for a full search. Closing mid-search must release the link
// synchronously and take less than a quarter of that wait.
TEST_F(FormMainTest, CloseDuringASearch_endsTheThreadWithoutWaitingForTheSearch) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  WriteIni(QStringLiteral("[COMUNICATION]\nExtraPorts=%1\nCOM=%1\n").arg(PathOf(bus)));
  TFormMainOptions options;
  options.ProgramFolder = programFolder_.path();
  options.LinkStopWaitMs = 20000;  // the production search waits: five speeds, two passes each
  options.TokenStore = tokens_;
  form_ = std::make_unique<TFormMain>(options);
  form_->show();
  ASSERT_TRUE(WaitUntil([&] { return LinkReady(); }));
  const std::uint64_t before = bus.RequestsHandled();
  QTest::mouseClick(Ui().btFindDut, Qt::LeftButton);
  // A request reaching the bus after the click shows the search is on the line, so the close
  // really interrupts it.
  ASSERT_TRUE(WaitUntil([&] { return bus.RequestsHandled() > before; })) << "the search is under way";
  QSignalSpy released(form_.get(), &TFormMain::LinkReleased);
  QElapsedTimer closing;
  closing.start();
  form_->close();
  // Checked right after close returns, so the release must happen inside the close call itself.
  EXPECT_EQ(released.count(), 1);
  EXPECT_EQ(form_->CurrentDut(), nullptr);
  // A search at "Авто" lasts over ten seconds; the close waits at most for the exchange under way.
  EXPECT_LT(closing.elapsed(), options.LinkStopWaitMs / 4);
}

// With wire timing on, sending 40 KiB takes long enough for a close to land mid-transfer. After
// the user confirms the question box, the close must end the link between blocks, leaving no
// installed image on the sensor.
TEST_F(FormMainTest, CloseDuringAFirmwareUpdate_stopsBetweenBlocks) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  bus.SetWireTime(true);  // 40 KiB at 19200 baud: about 25 s on the line
  const QString image = QDir(workFolder_.path()).filePath("image.eraw");
  WriteErawFile(image.toStdString(), MakeErawFile("PEMU-1.56", MakeFirmwarePayload(40 * 1024)));
  WriteIni(QStringLiteral("[COMUNICATION]\nExtraPorts=%1\nCOM=%1\nBaudIndex=2\n").arg(PathOf(bus)));
  // The image path is passed as a command-line argument, so the firmware page starts with it
  // selected.
  TFormMain& form = Show({image});
  ASSERT_TRUE(WaitUntil([&] { return LinkReady(); }));
  Ui().cbAddrDut->setEditText(QStringLiteral("7"));
  QTest::mouseClick(Controls(*Ui().TabRida).btReadSettings, Qt::LeftButton);
  // The read must finish first so the update runs against a sensor whose address is known.
  ASSERT_TRUE(WaitUntil([&] { return SensorShown("1234567"); }));
  // What the firmware page's button posts.
  form.CurrentDut()->Post(WM_DUT_UPDATE_FIRMWARE);
  ASSERT_TRUE(WaitUntil([&] { return Controls(*Ui().TabFW).ProgressBar1->value() > 0; }));

  // The window asks first while an update runs; the user insists.
  bool asked = false;
  // Armed before close because the question box runs a modal loop inside the close; the handler
  // answers Yes from within that loop.
  AnswerNextMessageBox([&](QMessageBox* question) {
    asked = true;
    question->button(QMessageBox::Yes)->click();
  });
  form.close();
  EXPECT_TRUE(asked);
  EXPECT_EQ(form.CurrentDut(), nullptr);
  // Stopped between blocks: the sensor never got the whole image.
  EXPECT_TRUE(bus.Sensor(7).BootLoader().InstalledImage().empty());
  // 40 * 1024 / 504 is 81 in integer arithmetic; fewer accepted blocks than that shows the
  // transfer stopped early.
  EXPECT_LT(bus.Sensor(7).BootLoader().BlocksAccepted(), 40u * 1024 / 504);
}

// Covers out-of-range addresses typed into the address box. Each one shows the balloon hint and
// leaves the link without an address. A valid typed address reads the sensor without adding a list
// entry, and clicking the level reading copies its text to the clipboard.
TEST_F(FormMainTest, TypedAddress_outsideTheRange_isRefusedAtTheAddressBox) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  WriteIni(QStringLiteral("[COMUNICATION]\nExtraPorts=%1\nCOM=%1\nBaudIndex=2\n").arg(PathOf(bus)));
  TFormMain& form = Show();
  ASSERT_TRUE(WaitUntil([&] { return LinkReady(); }));
  // Other characters never reach the box (see AddressBox_takesDigitsOnly_typedOrPasted).
  for (const char* typed : {"0", "255", "", "000"}) {
    SCOPED_TRACE(typed);
    Ui().cbAddrDut->setEditText(QString::fromLatin1(typed));
    QTest::mouseClick(Controls(*Ui().TabRida).btReadSettings, Qt::LeftButton);
    // The hint is found by its object name each pass, since it is looked up after the click that
    // shows it.
    auto* hint = form.findChild<QLabel*>(QStringLiteral("BalloonHint1"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "Адрес должен быть в диапазоне от 1 до 254");
    EXPECT_EQ(form.CurrentDut()->CurrentAddress(), NoAddress);
  }
  Ui().cbAddrDut->setEditText(QStringLiteral("7"));
  QTest::mouseClick(Controls(*Ui().TabRida).btReadSettings, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return SensorShown("1234567"); }));
  // Only a search fills the list; a typed address is used directly.
  EXPECT_EQ(Ui().cbAddrDut->count(), 0) << "typed text is no list entry";

  // The level reading is a button that copies itself.
  QTest::mouseClick(Controls(*Ui().TabRida).sbLevelParrets, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Controls(*Ui().TabRida).sbLevelParrets->text());
}

// Releasing Control while Alt is held opens the about box. Another Ctrl+Alt release while it is
// open must not open a second one. Releasing Alt with no other modifier opens nothing.
TEST_F(FormMainTest, CtrlAltReleased_showsTheAboutBoxOnce) {
  TFormMain& form = Show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyRelease(&form, Qt::Key_Control, Qt::AltModifier);
  auto* about = form.findChild<TAboutForm*>();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible());
  QTest::keyRelease(&form, Qt::Key_Alt, Qt::ControlModifier);
  // Counts visible top-level about boxes across the application, which catches a second instance
  // that findChild would miss.
  EXPECT_EQ(VisibleTopLevels<TAboutForm>().size(), 1);
  // Hidden first so that a visible box after the next release could only come from that key.
  about->hide();
  QTest::keyRelease(&form, Qt::Key_Alt, Qt::NoModifier);
  EXPECT_FALSE(about->isVisible()) << "Alt alone is no gesture";
}

// Exiting through the menu stops the link like a close but leaves the settings file exactly as it
// was. A normal close writes the window's own keys, such as the baud index, port and window
// geometry, while keeping sections and keys it does not own.
TEST_F(FormMainTest, SettingsFile_closeWritesItsKeysAndKeepsOthers_exitWritesNothing) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  const QString original = QStringLiteral(
                               "[COMMON]\nOwnKey=kept\n[FILES]\n0=/a.eraw\n1=/b.eraw\n2=/c.eraw\n"
                               "[COMUNICATION]\nExtraPorts=%1\nCOM=%1\nBaudIndex=3\n[Other]\nx=1\n")
                               .arg(PathOf(bus));
  WriteIni(original);
  Show();
  ASSERT_TRUE(WaitUntil([&] { return LinkReady(); }));
  EXPECT_EQ(Ui().cbBaudRate->currentIndex(), 3);
  // Three entries under [FILES] become three items in the firmware file box.
  EXPECT_EQ(Controls(*Ui().TabFW).edFileFW->count(), 3);

  // The exit action is found by its object name and triggered directly, bypassing the menu.
  auto* exit = form_->findChild<QAction*>(QStringLiteral("N3"));
  ASSERT_NE(exit, nullptr);
  exit->trigger();
  EXPECT_EQ(form_->CurrentDut(), nullptr) << "\"Выход\" stops the link as a close does";
  // The comparison is against the whole original text, so even a reordering or added key would
  // fail it.
  EXPECT_EQ(ReadIni(), original) << "\"Выход\" writes nothing";

  // Show builds a fresh window on the same file, now with the link stopped by the exit.
  Show();
  ASSERT_TRUE(WaitUntil([&] { return LinkReady(); }));
  Ui().cbBaudRate->setCurrentIndex(1);
  form_->close();
  const QString written = ReadIni();
  EXPECT_TRUE(written.contains("OwnKey=kept"));
  EXPECT_TRUE(written.contains("[Other]"));
  EXPECT_TRUE(written.contains("BaudIndex=1"));
  EXPECT_TRUE(written.contains(QStringLiteral("COM=%1").arg(PathOf(bus))));
  EXPECT_TRUE(written.contains("MainForm="));
}

// A password prompt answered after its link has been replaced must not hand the password to the
// new link. AskPassword returns false and the new link's password stays empty.
TEST_F(FormMainTest, PasswordPrompt_goesOnOnlyForTheLinkItWasOpenedFor) {
  TSimBus& first = StartBus({Sensor(7, 19200)});
  TSimBus& second = StartBus({Sensor(8, 19200)});
  WriteIni(QStringLiteral("[COMUNICATION]\nExtraPorts=%1;%2\nCOM=%1\n").arg(PathOf(first), PathOf(second)));
  TFormMain& form = Show();
  ASSERT_TRUE(WaitUntil([&] { return LinkReady(); }));
  // Queues the answer with a zero timer so it runs inside the prompt's event loop, after
  // AskPassword has opened the dialog. The password and the callback are copied into the timer
  // lambda because it runs after this helper has returned.
  auto answerPrompt = [&](const QString& password, const std::function<void()>& meanwhile) {
    QTimer::singleShot(0, [&, password, meanwhile] {
      // Runs before typing, so a port switch done here happens while the prompt is open.
      meanwhile();
      auto* prompt = form.findChild<TPasswordForm*>();
      // An ASSERT here only returns from the timer lambda; the failure is still recorded for the
      // test.
      ASSERT_NE(prompt, nullptr);
      auto* edit = prompt->findChild<QLineEdit*>(QStringLiteral("edCurrentPass"));
      ASSERT_NE(edit, nullptr);
      TypeText(edit, password);
      QTest::keyClick(edit, Qt::Key_Return);
    });
  };

  answerPrompt(QStringLiteral("secret12"), [] {});
  EXPECT_TRUE(form.AskPassword());
  // Only the first character is checked, enough to show that the typed password reached the link
  // that asked.
  EXPECT_EQ(form.CurrentDut()->LinkState().CurrentPassword()[0], 's');

  QSignalSpy started(&form, &TFormMain::LinkStarted);
  // Here the port is switched while the prompt is up, so the link that asked is released before
  // the answer comes.
  answerPrompt(QStringLiteral("secret34"), [&] {
    ChoosePort(PathOf(second));
    ASSERT_TRUE(WaitUntil([&] { return started.count() == 1; }));
  });
  EXPECT_FALSE(form.AskPassword()) << "the prompt was for a link that is gone";
  // This is the new link on the second bus; the answer typed for the old one must not land here.
  EXPECT_TRUE(form.CurrentDut()->LinkState().PasswordEmpty());
}

// Switching the language when the updater tool is not found shows a warning naming it. The window
// stays open, the new choice is checked in the menu and it is written to the settings file at
// once.
TEST_F(FormMainTest, LanguageMenu_withoutZRUpdate_saysSoAndStaysOpen) {
  WriteIni(QStringLiteral("[COMMON]\nLanguage=russian\n"));
  TFormMain& form = Show();
  auto* english = form.findChild<QAction*>(QStringLiteral("N5_1"));
  ASSERT_NE(english, nullptr);
  QString warning;
  // The confirmation box comes first; its handler arms the next handler before clicking Yes,
  // because the click leads straight to the warning box.
  AnswerNextMessageBox([&](QMessageBox* question) {
    AnswerNextMessageBox([&](QMessageBox* box) {
      warning = box->text();
      box->accept();
    });
    question->button(QMessageBox::Yes)->click();
  });
  english->trigger();
  EXPECT_TRUE(warning.contains("ZRUpdate")) << warning.toStdString();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(english->isChecked());
  // Written without a close, so the choice survives even though the window keeps running.
  EXPECT_TRUE(ReadIni().contains("Language=English"));
}

// An .eraw path on the command line fills the firmware box whether or not it has a leading dash,
// and the absolute path keeps its leading slash. The same name in capitals leaves the box empty.
TEST_F(FormMainTest, CommandLine_eraw_fillsTheFirmwareBox_absolutePathKeepsItsSlash) {
  const QString image = QDir(workFolder_.path()).filePath("image.eraw");
  const QString capitals = QDir(workFolder_.path()).filePath("IMAGE.ERAW");
  // Both files are created empty; only their existence and names matter here.
  for (const QString& path : {image, capitals}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  Show({"-" + image});
  EXPECT_EQ(Controls(*Ui().TabFW).edFileFW->currentText(), image);
  // The old window is destroyed before the next Show so each run reads only its own arguments.
  form_.reset();
  Show({image});
  EXPECT_EQ(Controls(*Ui().TabFW).edFileFW->currentText(), image);
  form_.reset();
  Show({capitals});
  EXPECT_EQ(Controls(*Ui().TabFW).edFileFW->currentText(), "");
}

// The adapter library's socket pointed at `socket` while the object lives.
class TAdapterSocketVariable {
 public:
  // Saves the variable's current value before pointing it at the test socket, so the destructor
  // can restore it.
  explicit TAdapterSocketVariable(const QString& socket) : saved_(qgetenv(RlusbSocketVariable)) {
    qputenv(RlusbSocketVariable, socket.toUtf8());
  }
  ~TAdapterSocketVariable() { qputenv(RlusbSocketVariable, saved_); }

 private:
  const QByteArray saved_;
};

// The BLE entry appears in the port list while the simulated adapter answers on its socket. After
// the adapter stops, a rebuild of the port list must remove the entry.
TEST_F(FormMainTest, BleAdapterEntry_comesAndGoesWithTheAdapter) {
  TSimBus& bus = StartBus({Sensor(7, 19200, "PEMU-1.55", CapBluetooth)});
  const QString socket = QDir(workFolder_.path()).filePath("adapter.sock");
  TSimBleAdapterConfig config;
  config.SocketPath = socket.toStdString();
  auto adapter = std::make_unique<TSimBleAdapter>(bus, config);
  ASSERT_TRUE(adapter->Start()) << adapter->ErrorText();
  // Set before Show so the window's first probe already finds the adapter.
  const TAdapterSocketVariable variable(socket);
  Show();
  const auto bleListed = [&] { return Ui().cbListComPorts->findText("BLE-2.1") >= 0; };
  ASSERT_TRUE(WaitUntil(bleListed));

  // A device change after the adapter went: its probe takes the entry away.
  adapter.reset();
  form_->RebuildPortList();
  EXPECT_TRUE(WaitUntil([&] { return !bleListed(); }));
  // The window is destroyed here, before the variable's destructor restores the environment at
  // scope end.
  form_.reset();
}

// The user picks the BLE entry while its probe is still waiting on an adapter that never answers.
// When the entry drops out, the selection falls on the serial line, yet the window must open no
// port and report the adapter failure instead.
TEST_F(FormMainTest, BleChosenWhileItsProbeRuns_theAdapterGoneMeanwhile_opensNoOtherPort) {
  TSimBus& bus = StartBus({Sensor(7, 19200, "PEMU-1.55", CapBluetooth)});
  // The serial line is listed first, where the selection falls when the BLE entry goes.
  WriteIni(QStringLiteral("[COMUNICATION]\nExtraPorts=%1\n").arg(PathOf(bus)));
  const QString socket = QDir(workFolder_.path()).filePath("adapter.sock");
  TSimBleAdapterConfig config;
  config.SocketPath = socket.toStdString();
  auto adapter = std::make_unique<TSimBleAdapter>(bus, config);
  ASSERT_TRUE(adapter->Start()) << adapter->ErrorText();
  const TAdapterSocketVariable variable(socket);
  Show();
  const auto bleListed = [&] { return Ui().cbListComPorts->findText("BLE-2.1") >= 0; };
  ASSERT_TRUE(WaitUntil(bleListed));
  // No COM key in the settings file, so nothing opens at start and any later link could only come
  // from the choice made below.
  ASSERT_EQ(form_->CurrentDut(), nullptr);

  // The adapter is replaced by one that keeps the next probe waiting for its version, then answers nothing.
  adapter.reset();
  // The new adapter keeps the probe waiting for a version that never comes, so the choice below
  // lands while the probe runs.
  config.AnswersVersion = false;
  adapter = std::make_unique<TSimBleAdapter>(bus, config);
  ASSERT_TRUE(adapter->Start()) << adapter->ErrorText();
  form_->RebuildPortList();
  ChoosePort("BLE-2.1");
  ASSERT_TRUE(WaitUntil([&] { return !bleListed(); }));
  // The list drops the BLE entry and moves the selection to the serial line; that move must not
  // count as a user choice.
  EXPECT_EQ(form_->CurrentDut(), nullptr) << "nobody chose the serial line";
  EXPECT_EQ(Ui().StatusPanels[2]->text(), "Ошибка открытия BLE-адаптера");
  form_.reset();
}

// Descriptors of this process open on `path`.
int OpenDescriptorsOn(const QString& path) {
  // Reads the links under /proc/self/fd, which are specific to Linux, and counts those whose
  // target equals the canonical path. Resolving the path first makes a symlinked port name match
  // the device the descriptor points at.
  int count = 0;
  const QString target = QFileInfo(path).canonicalFilePath();
  // QDir::System lists links to device nodes such as a pseudo-terminal; QDir::Files adds links to
  // ordinary files.
  for (const QFileInfo& link : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
    if (link.symLinkTarget() == target) ++count;
  return count;
}

// A read stuck far longer than the shutdown wait must not keep the window on screen. The close
// hides the window, releases the link, waits for the thread to end, and only then closes the port,
// bringing the descriptor count back to its starting value.
TEST_F(FormMainTest, CloseWhileTheTransportBlocksPastTheStopWait_hidesAndWaitsForTheThread_portClosed) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  // Taken before the window exists, so the count covers descriptors the bus itself holds.
  const int descriptorsBefore = OpenDescriptorsOn(PathOf(bus));
  WriteIni(QStringLiteral("[COMUNICATION]\nExtraPorts=%1\nCOM=%1\nBaudIndex=2\n").arg(PathOf(bus)));
  TFormMainOptions options;
  options.ProgramFolder = programFolder_.path();
  options.TokenStore = tokens_;
  options.Timings = FastTimings();
  options.Timings.ReplyTimeoutMs = 4000;  // each poll of the silent sensor holds the thread in its read
  // 50 ms is far shorter than the 4000 ms read, so the stop wait runs out while the thread is
  // still blocked.
  options.LinkStopWaitMs = 50;
  form_ = std::make_unique<TFormMain>(options);
  form_->show();
  ASSERT_TRUE(WaitUntil([&] { return LinkReady(); }));
  Ui().cbAddrDut->setEditText(QStringLiteral("7"));
  QTest::mouseClick(Controls(*Ui().TabRida).btReadSettings, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return SensorShown("1234567"); }));
  // A higher count shows that the window's transport holds the port open.
  EXPECT_GT(OpenDescriptorsOn(PathOf(bus)), descriptorsBefore);

  TSimFault silence;
  silence.Replies = 1000000;
  bus.Sensor(7).InjectFault(silence);
  const std::uint64_t before = bus.RequestsHandled();
  ASSERT_TRUE(WaitUntil([&] { return bus.RequestsHandled() > before; })) << "a poll waits for its reply";
  QSignalSpy released(form_.get(), &TFormMain::LinkReleased);
  form_->close();
  // Hidden by the time close returns, even though the thread was still in its read.
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(released.count(), 1);
  EXPECT_EQ(form_->CurrentDut(), nullptr);
  EXPECT_EQ(OpenDescriptorsOn(PathOf(bus)), descriptorsBefore) << "the port was closed after the thread ended";
}

// The address box takes only digits: other typed keys are dropped and pasted text is filtered, so
// "1a-2 " becomes "12" and "a25" becomes "25".
TEST_F(FormMainTest, AddressBox_takesDigitsOnly_typedOrPasted) {
  Show();
  QLineEdit* edit = Ui().cbAddrDut->lineEdit();
  edit->clear();
  TypeText(edit, QStringLiteral("1a-2 "));
  EXPECT_EQ(edit->text(), "12");
  QTest::keyClick(edit, Qt::Key_Backspace);
  // Backspace still works on the filtered text.
  EXPECT_EQ(edit->text(), "1");

  edit->clear();
  QGuiApplication::clipboard()->setText(QStringLiteral("a25"));
  edit->paste();
  EXPECT_EQ(edit->text(), "25");
}

// Before the sensor has named its firmware, the stability label follows the history rule. A
// reading with an empty history shows not stable, and the sensor's own stable bit is ignored.
TEST_F(FormMainTest, Stability_beforeTheSensorNamesItsFirmware_followsTheHistoryRule) {
  TSimBus& bus = StartBus({Sensor(7, 19200)});
  TFormMain& form = Show();
  ASSERT_EQ(form.FirmwareLevel(), 200);
  // A thread that has heard no firmware text yet: its level is 0, whatever the window assumes.
  TSerialTransport transport(PathOf(bus));
  TWindowContactEvents events(form, TWindowPages{});
  TDeviceList devices;
  // The last argument sets this link's firmware level to 0, apart from the level the window
  // assumes.
  TContactDut dut(transport, events, devices, 0);
  ASSERT_EQ(dut.FirmwareLevel(), 0);
  QLabel* stability = Controls(*Ui().TabRida).lbStableLevel;

  paramDUT params;
  params.PrimaryData = 12345;
  params.Present = ParamBit(8);
  // ApplyParams gets the separate link, so the level it sees is 0 and not the window's level.
  form.ApplyParams(params, dut);
  // Only the primary value is present, and the history it is judged against starts as zeros.
  EXPECT_EQ(stability->text(), "Уровень не стабилизирован") << "the empty history holds zeros";

  params.Status = 1u << 4;  // the sensor's own "stable", which firmware below 1.54 does not give
  params.Present = ParamBit(13);
  form.ApplyParams(params, dut);
  // At level 0 the stable bit is ignored and the history rule still decides.
  EXPECT_EQ(stability->text(), "Уровень не стабилизирован");
}

// Sensor 7 on the settings file's line, its settings read, and a listed port that cannot be opened.
class FormMainSensorLoss : public TFormFixture {
 protected:
  // Opens the line with sensor 7, types its address and waits until the full settings read is
  // reported. It uses ASSERT, so each caller wraps it in ASSERT_NO_FATAL_FAILURE to stop there if
  // setup fails.
  void ReadSensorOnLine() {
    bus_ = &StartBus({Sensor(7, 19200)});
    WriteIni(QStringLiteral("[COMUNICATION]\nExtraPorts=%1;%2\nCOM=%1\nBaudIndex=2\n").arg(PathOf(*bus_), missing_));
    Show();
    ASSERT_TRUE(WaitUntil([&] { return LinkReady(); }));
    Ui().cbAddrDut->setEditText(QStringLiteral("7"));
    QTest::mouseClick(Controls(*Ui().TabRida).btReadSettings, Qt::LeftButton);
    // The whole settings read first: silence in the middle of it is another story.
    ASSERT_TRUE(WaitUntil([&] { return Ui().StatusPanels[2]->text() == "Настройки считаны"; }));
  }

  // Set by ReadSensorOnLine; null until that runs.
  TSimBus* bus_ = nullptr;
  // Built from the base fixture's work folder, which exists before this member is initialised.
  const QString missing_ = QDir(workFolder_.path()).filePath("no-such-port");
};

// After a sensor falls silent, the window shows the disconnected look with the pump off. Turning
// to a port that cannot be opened ends the link and starts no other; the port list stays usable
// and search stays disabled.
TEST_F(FormMainSensorLoss, SensorSilent_thenTheLinkEnds_idleLookWithThePumpOff) {
  ASSERT_NO_FATAL_FAILURE(ReadSensorOnLine());
  TAutoTarePage& autoTare = *Ui().TabAutoTare;
  autoTare.ShowPump(true);  // as a taring sensor's reply shows it

  TSimFault silence;
  silence.Replies = 1000000;
  bus_->Sensor(7).InjectFault(silence);
  ASSERT_TRUE(WaitUntil([&] { return Ui().lbErrorCode->text() == Disconnected; }))
      << Ui().lbErrorCode->text().toStdString();
  EXPECT_EQ(Ui().pSerNum->text(), "--------");
  EXPECT_EQ(Controls(autoTare).lbStatePump->text(), "Насос выключен");
  EXPECT_TRUE(Controls(autoTare).imPumpOff->isVisibleTo(&autoTare));
  EXPECT_FALSE(Controls(autoTare).imPumpOn->isVisibleTo(&autoTare));

  // The user leaves the silent line for one that cannot be opened: the link ends and no other starts.
  autoTare.ShowPump(true);
  ChoosePort(missing_);
  ASSERT_TRUE(WaitUntil([&] { return form_->CurrentDut() == nullptr; }));
  EXPECT_EQ(Ui().lbErrorCode->text(), Disconnected);
  EXPECT_EQ(Controls(autoTare).lbStatePump->text(), "Насос выключен");
  EXPECT_TRUE(Controls(autoTare).imPumpOff->isVisibleTo(&autoTare));
  EXPECT_TRUE(Ui().cbListComPorts->isEnabled());
  // Search stays disabled while no link is open.
  EXPECT_FALSE(Ui().btFindDut->isEnabled());
}

// The far end of the line disappears entirely rather than falling silent. The window must still
// show disconnected, and turning to another port must still end the old link.
TEST_F(FormMainSensorLoss, PortVanishes_disconnectedLookAndTheLinkStillEnds) {
  ASSERT_NO_FATAL_FAILURE(ReadSensorOnLine());
  // The converter is pulled out: its far end is gone for good.
  bus_->Stop();
  ASSERT_TRUE(WaitUntil([&] { return Ui().lbErrorCode->text() == Disconnected; }))
      << Ui().lbErrorCode->text().toStdString();
  EXPECT_EQ(Ui().pSerNum->text(), "--------");

  // The link on the vanished port still ends when the user turns to another one.
  ChoosePort(missing_);
  ASSERT_TRUE(WaitUntil([&] { return form_->CurrentDut() == nullptr; }));
  EXPECT_TRUE(Ui().cbListComPorts->isEnabled());
}

// Starts the built program twice in a private runtime folder. The second copy must exit at once
// with code 0 and a normal exit, while the first keeps running.
TEST(FormMainProcess, SecondStart_endsAtOnceAndSilently_theFirstGoesOn) {
  QTemporaryDir runtime;
  QTemporaryDir work;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  // A temporary runtime folder keeps the lock file away from any other running copy and gives the
  // test a known place to look for it.
  environment.insert("XDG_RUNTIME_DIR", runtime.path());
  auto start = [&](QProcess& process) {
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(work.path());
    // The path comes from a build-time macro.
    process.start(QStringLiteral(PEMURIDA_PATH), {});
    return process.waitForStarted(BoundMs);
  };
  QProcess first;
  ASSERT_TRUE(start(first));
  // The first copy holds the lock once its lock file is there.
  ASSERT_TRUE(
      WaitUntil([&] { return !QDir(runtime.path()).entryList({"*PEMURidaBaseMutex*"}, QDir::Files).isEmpty(); }));
  QProcess second;
  ASSERT_TRUE(start(second));
  EXPECT_TRUE(second.waitForFinished(BoundMs));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);
  // The first copy never exits on its own, so it is killed and waited for before the test ends.
  first.kill();
  first.waitForFinished(BoundMs);
}

}  // namespace
