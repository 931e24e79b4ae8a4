// The link controller end to end, without widgets: the port list, opening, the search and the address choice, a
// port change that reopens, and the link's end, against simulated sensors on real pseudo-terminals.
#include "SimSensorSetup.h"
#include "TLinkController.h"
#include "TRecordingEvents.h"
#include "TSimBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int BoundMs = 30000;

// Hands the callbacks a test waits on to a recorder that outlives each link. They run on the contact thread and
// never wait for the test's thread, so closing has nothing to release.
class TForwardedEvents final : public TLinkEvents {
 public:
  explicit TForwardedEvents(TRecordingEvents& recorder) : recorder_(recorder) {}
  void BeginClosing() override {}
  void ReleaseWaitingCalls() override {}
  void ShowStatus(const QString& text) override { recorder_.ShowStatus(text); }
  void SearchDone() override { recorder_.SearchDone(); }
  void ShowDisconnected() override { recorder_.ShowDisconnected(); }

 private:
  TRecordingEvents& recorder_;
};

class LinkControllerTest : public ::testing::Test, public TLinkControlHost {
 protected:
  LinkControllerTest() {
    TContactTimings timings;
    timings.PollWindowMs = 100;
    timings.SearchWaitMs = 1000;
    timings.StopBitsPauseMs = 10;
    link_ = std::make_unique<TLinkController>(*this, timings);
  }
  void TearDown() override {
    link_.reset();
    for (auto& bus : buses_) bus->Stop();
  }

  int ChosenSpeedBaud() const override { return speedBaud_; }
  std::unique_ptr<TLinkEvents> MakeLinkEvents() override { return std::make_unique<TForwardedEvents>(recorder_); }

  TSimBus& StartBus(std::vector<TSimSensorConfig> sensors) {
    buses_.push_back(std::make_unique<TSimBus>());
    TSimBus& bus = *buses_.back();
    for (const TSimSensorConfig& sensor : sensors) bus.AddSensor(sensor);
    EXPECT_TRUE(bus.Start()) << bus.ErrorText();
    return bus;
  }
  static QString PathOf(const TSimBus& bus) { return QString::fromStdString(bus.SlavePath()); }
  // Lists `paths` as configured ports and opens the first, as the window does at start.
  void OpenFirst(const QStringList& paths) {
    link_->SetExtraPorts(paths);
    link_->RebuildPortList();
    link_->OpenLastPort(paths.front());
    ASSERT_NE(link_->Dut(), nullptr);
  }
  int IndexOf(const QString& path) const {
    const std::vector<TPortEntry>& ports = link_->Ports();
    for (std::size_t i = 0; i < ports.size(); ++i)
      if (ports[i].Path == path) return static_cast<int>(i);
    return -1;
  }
  static bool WaitUntil(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, BoundMs); }

  int speedBaud_ = 19200;
  TRecordingEvents recorder_;
  std::vector<std::unique_ptr<TSimBus>> buses_;
  std::unique_ptr<TLinkController> link_;
};

TEST_F(LinkControllerTest, ConfiguredPaths_areListedInOrder_theLastPortOpens_aMissingOneReportsTheFailure) {
  TSimBus& bus = StartBus({Sensor(7)});
  QTemporaryDir folder;
  const QString missing = QDir(folder.path()).filePath("no-such-port");
  link_->SetExtraPorts({PathOf(bus), missing});
  QSignalSpy listed(link_.get(), &TLinkController::PortListChanged);
  link_->RebuildPortList();
  EXPECT_GE(listed.count(), 1);
  const int busIndex = IndexOf(PathOf(bus));
  ASSERT_GE(busIndex, 0);
  EXPECT_EQ(IndexOf(missing), busIndex + 1) << "configured paths keep their own order";
  EXPECT_EQ(link_->SelectedPort(), 0) << "without a link the list starts at its first entry";

  QSignalSpy failed(link_.get(), &TLinkController::OpenFailed);
  link_->OpenLastPort(QStringLiteral("not listed"));
  EXPECT_EQ(link_->Dut(), nullptr);
  link_->OpenLastPort(missing);
  EXPECT_EQ(link_->Dut(), nullptr);
  ASSERT_EQ(failed.count(), 1);
  EXPECT_EQ(failed.front().front().toInt(), LinkSerial);

  QSignalSpy started(link_.get(), &TLinkController::LinkStarted);
  link_->OpenLastPort(PathOf(bus));
  ASSERT_NE(link_->Dut(), nullptr);
  EXPECT_EQ(started.count(), 1);
  EXPECT_EQ(link_->SelectedPort(), busIndex);
  EXPECT_EQ(link_->Dut()->PortName(), PathOf(bus));
  EXPECT_EQ(link_->LinkKind(), LinkSerial);
  EXPECT_EQ(link_->Dut()->CurrentAddress(), NoAddress) << "no sensor is talked to before one is chosen";

  // A rebuild with the link open keeps the open entry chosen.
  link_->RebuildPortList();
  EXPECT_EQ(link_->SelectedPort(), busIndex);
}

TEST_F(LinkControllerTest, Search_listsTheFoundSensors_theChosenOneIsTalkedTo_aStaleItemIsIgnored) {
  TSimBus& bus = StartBus({Sensor(7), Sensor(9)});
  EXPECT_FALSE(link_->Search(19200)) << "no link, no search";
  OpenFirst({PathOf(bus)});
  ASSERT_TRUE(link_->Search(19200));
  ASSERT_TRUE(recorder_.WaitFor("search done", BoundMs));
  EXPECT_EQ(link_->FoundAddressItems(), (QStringList{"7", "9"}));

  link_->ChooseAddress(1, QStringLiteral("9"));
  ASSERT_TRUE(WaitUntil([&] { return link_->Dut()->CurrentAddress() == 9 && link_->Dut()->Connected(); }));
  // An item that no longer names the found entry at its place, or a place past the list, posts nothing.
  link_->ChooseAddress(0, QStringLiteral("8"));
  link_->ChooseAddress(5, QStringLiteral("7"));
  link_->Dut()->Post(WM_DUT_READ_SETTINGS);
  ASSERT_TRUE(recorder_.WaitFor("status Настройки считаны", BoundMs));
  EXPECT_EQ(link_->Dut()->CurrentAddress(), 9);
}

TEST_F(LinkControllerTest, TypedAddress_outsideOneTo254IsRefused_aGoodOneIsHandedToTheThread) {
  TSimBus& bus = StartBus({Sensor(7)});
  EXPECT_EQ(link_->HandOverTypedAddress(QStringLiteral("7")), AddressNoLink);
  OpenFirst({PathOf(bus)});
  struct TCase {
    const char* Typed;
    TAddressHandOver Expected;
  };
  const TCase cases[] = {{"0", AddressRefused},  {"255", AddressRefused}, {"", AddressRefused},
                         {"7a", AddressRefused}, {"-7", AddressRefused},  {"99999999999999999999", AddressRefused},
                         {" 7 ", AddressReady}};
  for (const TCase& entry : cases) {
    SCOPED_TRACE(entry.Typed);
    EXPECT_EQ(link_->HandOverTypedAddress(QString::fromLatin1(entry.Typed)), entry.Expected);
  }
  ASSERT_TRUE(WaitUntil([&] { return link_->Dut()->CurrentAddress() == 7 && link_->Dut()->Connected(); }));
}

TEST_F(LinkControllerTest, PortChange_endsTheOldLinkFirst_thenOpensTheNewOne) {
  TSimBus& first = StartBus({Sensor(7)});
  TSimBus& second = StartBus({Sensor(8)});
  OpenFirst({PathOf(first), PathOf(second)});
  const TContactDut* firstLink = link_->Dut();
  const int firstGeneration = link_->LinkGeneration();

  // The same port again neither stops nor restarts the link.
  link_->ChoosePort(IndexOf(PathOf(first)));
  EXPECT_EQ(link_->Dut(), firstLink);
  EXPECT_FALSE(link_->Dut()->TerminateRequested());

  std::vector<std::string> order;
  const QObject listening;  // ends the connections before `order` goes
  QObject::connect(link_.get(), &TLinkController::LinkReleased, &listening, [&] { order.push_back("released"); });
  QObject::connect(link_.get(), &TLinkController::LinkStarted, &listening, [&] { order.push_back("started"); });
  link_->ChoosePort(IndexOf(PathOf(second)));
  EXPECT_TRUE(order.empty()) << "the old thread ends on its own time";
  ASSERT_TRUE(WaitUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"released", "started"}));
  EXPECT_EQ(link_->Dut()->PortName(), PathOf(second));
  EXPECT_EQ(link_->LinkGeneration(), firstGeneration + 1);
}

TEST_F(LinkControllerTest, LinkEnds_releasedOnce_reopensOnlyForAPortChange) {
  TSimBus& first = StartBus({Sensor(7)});
  TSimBus& second = StartBus({Sensor(8)});
  OpenFirst({PathOf(first), PathOf(second)});
  QSignalSpy released(link_.get(), &TLinkController::LinkReleased);
  QSignalSpy started(link_.get(), &TLinkController::LinkStarted);

  // A thread that ends by itself leaves no link and opens nothing.
  link_->Dut()->RequestTerminate();
  ASSERT_TRUE(WaitUntil([&] { return link_->Dut() == nullptr; }));
  EXPECT_EQ(released.count(), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(started.count(), 0);

  // A stop ends a pending port change too: nothing opens once it is over.
  link_->ChoosePort(IndexOf(PathOf(first)));
  ASSERT_NE(link_->Dut(), nullptr);
  link_->ChoosePort(IndexOf(PathOf(second)));
  link_->StopLink(BoundMs);
  EXPECT_EQ(link_->Dut(), nullptr);
  EXPECT_EQ(released.count(), 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(started.count(), 1) << "only the first choice opened";
  link_->StopLink(BoundMs);
  EXPECT_EQ(released.count(), 2) << "a second stop has nothing to release";
}

}  // namespace
