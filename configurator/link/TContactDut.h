#pragma once
// The contact thread: one per open link. It alone exchanges bytes with the sensor. A driver (the main window,
// pemuctl, a test) posts numbered messages (TDutMessage.h), which are handled strictly in posting order; between
// them, every poll window, a connected sensor is polled. Results come back through TContactEvents; the found
// devices through the driver's TDeviceList.
//
// Ownership: the driver owns the transport, the events object and the device list, and keeps them alive until
// the thread has ended (Wait, or the destructor). The thread never closes the port.
//
// How a driver knows a posted message is done:
//   WM_DUT_SEARCH         SearchDone, then the status "Поиск закончен";
//   WM_DUT_SET_ADDRESS,   the status "Прибор найден" or "Прибор не найден" (then ShowDisconnected), but only
//   WM_DUT_SET_SPEED      when a check runs: not with address 255, speed 0, or on a BLE link.
//   WM_DUT_CONNECT_BLE    the status "Подключились" (the settings read is then queued) or "Прибор не подключен";
//                         nothing for an empty name.
// A later message's callback also means every earlier message has been handled.

#include "FrameCodec.h"
#include "TContactEvents.h"
#include "TDeviceList.h"
#include "TDutMessage.h"
#include "TDutMessageQueue.h"
#include "TLinkState.h"
#include "TLinkTransport.h"
#include "TOperationTable.h"
#include "paramDUT.h"

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class QThread;
class TBleTransport;

// Waits the link runs on. The defaults are the production values; tests pass shorter ones.
struct TContactTimings {
  int PollWindowMs = 500;             // message window between two polls
  int ReplyTimeoutMs = 1000;          // connection check, password check, poll
  int StopBitsPauseMs = 100;          // before the search's second pass with two stop bits
  int SearchWaitMs = 0;               // answer wait of a search pass; 0: SearchWaitMs(speed) of the line
  int FirmwareRestartPauseMs = 2000;  // before each connection check after a firmware update
  int FirmwareReplyTimeoutMs = 500;   // boot loader's answer to a firmware header, block or finish
  // BLE adapter: radio off before it comes on again, the short pause after a command, the scan's gathering time,
  // the pause before each connection status poll and the most polls before a connection counts as failed.
  int BlePowerOffMs = 2000;
  int BleCommandPauseMs = 200;
  int BleScanMs = 2000;
  int BleStatusPollMs = 3000;
  int BleStatusPolls = 10;
};

struct TContactOptions {
  TContactTimings Timings;
  TPasswordSource Passwords;
  // The operations beyond search and connection; without them those messages are dropped.
  std::shared_ptr<TOperationTable> Operations;
};

// What a password check left of the pending password of an unconfirmed change.
enum TPendingPassword : int {
  PendingSettled,       // no pending file is left (or there was none)
  PendingUnsettled,     // the sensor confirmed neither password: the pending file stays
  PendingCommitFailed,  // the sensor holds the pending password, which could not become its password file
};

// Address of no sensor: a new thread starts with it and checks nothing until a real one is posted.
constexpr std::uint8_t NoAddress = 255;

class TContactDut {
  // The status texts of the thread and its operations share this translation context.
  Q_DECLARE_TR_FUNCTIONS(TContactDut)

 public:
  // `lineSpeedBaud` 0 is "Авто" (no speed chosen); a BLE link always has 0.
  TContactDut(TLinkTransport& transport, TContactEvents& events, TDeviceList& deviceList, int lineSpeedBaud,
              TContactOptions options = {});
  // Asks the thread to end and waits for it; a driver that takes blocking callbacks on its own thread stops doing
  // so before this.
  ~TContactDut();

  TContactDut(const TContactDut&) = delete;
  TContactDut& operator=(const TContactDut&) = delete;

  // Starts the body on a new thread. Call once, on the thread the transport lives in. Messages posted before
  // Start wait in the queue.
  void Start();
  // Same as posting WM_DUT_TERMINATE, and long jobs see it between their steps at once.
  void RequestTerminate();
  // True when the body has ended (or never started) within `timeoutMs`; -1 waits without limit.
  bool Wait(int timeoutMs);

  // Any thread. Posting to a thread that has ended loses the message (its payload is freed).
  // (Not named PostMessage: windows.h makes that a macro.)
  void Post(TDutMessage message);
  void Post(int id, std::uint32_t value = 0) { Post(MakeDutMessage(id, value)); }
  template <class T>
  void Post(int id, std::unique_ptr<T> payload) {
    Post(MakeDutMessage(id, std::move(payload)));
  }

  // Read by the driver from any thread.
  int LinkKind() const { return linkKind_; }
  std::uint8_t CurrentAddress() const { return currentAddress_; }
  bool TwoStopBits() const { return twoStopBits_; }
  bool Connected() const { return state_.Connected; }
  bool PasswordAccepted() const { return state_.PasswordAccepted; }
  bool AutoTareActive() const { return state_.AutoTareActive; }
  int FirmwareLevel() const { return state_.FirmwareLevel; }
  double AnalogRange() const { return state_.AnalogRange(); }
  // Accepts exactly 8 bytes (Windows-1251) and reports whether it did.
  bool SetCurrentPassword(const char* text, std::size_t length);

  // The driver's name for the link ("/dev/ttyUSB0", "BLE"); set and read on the driver's thread.
  void SetPortName(const QString& name) { portName_ = name; }
  QString PortName() const { return portName_; }

  // Contact thread (and the driver inside a callback). Operations built on the thread use these.
  const paramDUT& Params() const { return params_; }
  paramDUT& Params() { return params_; }
  const TLinkState& LinkState() const { return state_; }
  TLinkState& LinkState() { return state_; }
  const TLevelPoints& LevelPoints() const { return levelPoints_; }
  TLevelPoints& LevelPoints() { return levelPoints_; }
  const TContactOptions& Options() const { return options_; }
  TContactEvents& Events() { return events_; }
  bool TerminateRequested() const { return terminateRequested_; }

  // Contact thread only (before Start and after the end, the starting thread may use them). One request, one
  // reply: the reply's data length (0 or more; the data then stands in ReplyData), or TransactNoReply,
  // TransactBadFrame, TransactWrongCommand.
  int Transact(std::uint8_t command, const std::uint8_t* data, std::size_t length, int timeoutMs);
  std::span<const std::uint8_t> ReplyData(std::size_t length) const;

  void ReportStatus(const QString& text);
  void LinkLost();
  // True when the sensor at CurrentAddress answers with any of parameters 10 to 13; with VerifyPassword set also
  // runs VerifyPassword (and clears the flag).
  bool ConnectionCheck();
  // Asks the sensor whether it holds CurrentPassword and sets PasswordAccepted when it does. Otherwise a pending
  // password of an unconfirmed change is tried: when the sensor holds that one, it becomes CurrentPassword and the
  // sensor's password file. A sensor found holding CurrentPassword makes any pending file stale: it is dropped,
  // and a confirmed password the store did not give (typed by the user) becomes the password file.
  TPendingPassword VerifyPassword();
  void ConnectAt();
  bool PollStep();
  bool ConfigurePort(int speedBaud);
  std::vector<DevListStruct> SearchLine(int requestedSpeedBaud);
  // BLE link (TBleTransport) only; on any other link the scan finds nothing and a connection fails.
  void ScanBle(std::vector<DevListStruct>& list);
  bool ConnectBle(const std::string& deviceName);
  void SetCurrentAddress(std::uint8_t address) { currentAddress_ = address; }
  void SetAltAddress(std::uint8_t address) { altAddress_ = address; }

  // Runs Params through LinkState, hands them to the driver, then empties the presence set.
  void ShowParams();

 private:
  void Body();
  void Handle(TDutMessage& message);
  void HandleSearch(const TDutMessage& message);
  void HandleSetAddress(std::uint8_t address);
  void HandleSetSpeed(int speedBaud);
  bool SensorHoldsCurrentPassword();
  void HandleConnectBle(const TDutMessage& message);
  TBleTransport* BleAdapter();
  // Sleeps `ms` unless termination is requested first; false then.
  bool PauseUnlessTerminated(int ms);

  TLinkTransport& transport_;
  TContactEvents& events_;
  TDeviceList& deviceList_;
  const TContactOptions options_;
  const int linkKind_;

  TDutMessageQueue queue_;
  std::unique_ptr<QThread> thread_;
  // The body's end, signalled with standard-library locks too: QThread::wait synchronises inside Qt's own
  // futex locks, which ThreadSanitizer cannot see, so only this makes Wait a join it can check.
  std::mutex endLock_;
  std::condition_variable bodyEndedSignal_;
  bool bodyEnded_ = false;
  QThread* startingThread_ = nullptr;
  std::atomic<bool> terminateRequested_{false};

  std::atomic<std::uint8_t> currentAddress_{NoAddress};
  std::atomic<std::uint8_t> altAddress_{0};
  std::atomic<int> lineSpeed_;
  std::atomic<bool> twoStopBits_{false};
  QString portName_;

  TLinkState state_;
  paramDUT params_;
  TLevelPoints levelPoints_;
  std::vector<std::uint8_t> txBuffer_;
  std::vector<std::uint8_t> rxBuffer_;
};
