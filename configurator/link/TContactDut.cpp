/*
 * Runs the contact thread for one sensor link. Start moves the transport into a new QThread.
 * There, Body handles the posted messages in windows of PollWindowMs and, while connected and not
 * in boot mode, polls the sensor's parameters after each window. Requests are built in txBuffer_,
 * and replies land in rxBuffer_, where CheckReply tests them for address and command. The decoded
 * parameters pass through state_ to the events interface. RequestTerminate ends the loop, and Wait
 * blocks on bodyEnded_ before joining the QThread.
 */
#include "TContactDut.h"

#include "ParamIdLists.h"
#include "SearchCodec.h"
#include "SensorLimits.h"
#include "SensorParamIds.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Presence of any of these in a connection check's reply means a sensor answered at CurrentAddress.
constexpr std::uint64_t SensorIdentityBits = ParamBit(ParamId::HardwareType) | ParamBit(ParamId::FirmwareText) |
                                             ParamBit(ParamId::SerialNumber) | ParamBit(ParamId::Status);


}  // namespace

// A link that is not serial gets line speed 0, so Body skips ConfigurePort and ConnectAt returns
// at once.
TContactDut::TContactDut(TLinkTransport& transport, TContactEvents& events, TDeviceList& deviceList,
                         int lineSpeedBaud, TContactOptions options)
    : transport_(transport),
      events_(events),
      deviceList_(deviceList),
      options_(std::move(options)),
      linkKind_(transport.LinkKind()),
      lineSpeed_(transport.LinkKind() == LinkSerial ? lineSpeedBaud : 0),
      txBuffer_(FrameBufferBytes),
      rxBuffer_(FrameBufferBytes) {}

// Without the terminate request the body would keep running, and the unbounded wait would never
// return.
TContactDut::~TContactDut() {
  if (!thread_) return;
  RequestTerminate();
  Wait(-1);
}

void TContactDut::Start() {
  // A second Start does nothing, even after the thread has ended, because thread_ is never reset.
  if (thread_) return;
  // This thread is kept so that Body can hand the transport back to it when it finishes.
  startingThread_ = QThread::currentThread();
  thread_.reset(QThread::create([this] {
    Body();
    // Notified under the lock: the driver may destroy this object as soon as it sees the flag.
    std::lock_guard lock(endLock_);
    bodyEnded_ = true;
    bodyEndedSignal_.notify_all();
  }));
  // The port's blocking calls must run where the port lives.
  transport_.MoveToThread(thread_.get());
  thread_->start();
}

void TContactDut::RequestTerminate() {
  // The flag is set here as well as by the message, so the window loops and a search's SendAndWait
  // see it before the message is taken.
  terminateRequested_ = true;
  Post(MakeDutMessage(WM_DUT_TERMINATE));
}

bool TContactDut::Wait(int timeoutMs) {
  if (!thread_) return true;
  // The deadline is fixed before the first wait, so the QThread join gets only what is left of
  // timeoutMs; a negative value waits forever.
  const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
  {
    std::unique_lock lock(endLock_);
    const auto ended = [this] { return bodyEnded_; };
    if (timeoutMs < 0) {
      bodyEndedSignal_.wait(lock, ended);
    } else if (!bodyEndedSignal_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended)) {
      return false;
    }
  }
  // The body is over; what remains is QThread's own short teardown.
  return thread_->wait(deadline);
}

void TContactDut::Post(TDutMessage message) { queue_.Post(std::move(message)); }

bool TContactDut::SetCurrentPassword(const char* text, std::size_t length) {
  // Only exactly PasswordBytes bytes are accepted; null, shorter or longer text leaves the current
  // password unchanged.
  if (text == nullptr || length != PasswordBytes) return false;
  TPassword password{};
  std::memcpy(password.data(), text, PasswordBytes);
  state_.SetCurrentPassword(password);
  return true;
}

void TContactDut::Body() {
  // These are reset at each start, so a new link begins unconnected and out of boot mode.
  params_.Present = 0;
  params_.BootMode = false;
  state_.Connected = false;
  state_.AutoTareTableRead = false;
  events_.ShowTareMark(state_.AutoTareActive);
  events_.EnableLinkControls();
  // The speed is zero on links that are not serial and on a serial line without a speed; then the
  // port is left as it is.
  if (lineSpeed_ != 0) ConfigurePort(lineSpeed_);

  const auto windowLength = std::chrono::milliseconds(options_.Timings.PollWindowMs);
  while (!terminateRequested_) {
    const Clock::time_point windowEnd = Clock::now() + windowLength;
    // A terminate ends the window once the messages taken with it are handled: nobody waits for the rest of the
    // window to close a link.
    while (Clock::now() < windowEnd && !terminateRequested_) {
      // Every message gathered until windowEnd is handled here, on the contact thread.
      for (TDutMessage& message : queue_.TakeAll(windowEnd)) Handle(message);
    }
    if (terminateRequested_) break;
    // No polling while unconnected or in boot mode; the loop just opens a new window.
    if (!state_.Connected || params_.BootMode) continue;
    // A poll that gets no usable reply ends the link through LinkLost.
    if (!PollStep()) LinkLost();
    if (options_.Operations && options_.Operations->AfterPoll) options_.Operations->AfterPoll(*this);
  }

  events_.LinkEnded();
  // Hand the port back, so that its owner can close it on its own thread.
  transport_.MoveToThread(startingThread_);
}

void TContactDut::Handle(TDutMessage& message) {
  // Handlers given with the options take precedence over the built-in cases, except for terminate,
  // which always reaches the switch.
  if (options_.Operations && message.Id != WM_DUT_TERMINATE) {
    const auto found = options_.Operations->Handlers.find(message.Id);
    if (found != options_.Operations->Handlers.end()) {
      found->second(*this, message);
      return;
    }
  }
  switch (message.Id) {
    case WM_DUT_TERMINATE: terminateRequested_ = true; break;
    case WM_DUT_SEARCH: HandleSearch(message); break;
    // Only the low byte of Value is the address: 0x1A5 selects address 0xA5.
    case WM_DUT_SET_ADDRESS: HandleSetAddress(static_cast<std::uint8_t>(message.Value & 0xFF)); break;
    case WM_DUT_SET_SPEED: HandleSetSpeed(static_cast<int>(message.Value)); break;
    case WM_DUT_CONNECT_BLE: HandleConnectBle(message); break;
    default:
      // Operations of later layers, and unknown ids: dropped; the payload goes with the message.
      break;
  }
}

int TContactDut::Transact(std::uint8_t command, const std::uint8_t* data, std::size_t length, int timeoutMs) {
  const std::span<const std::uint8_t> requestData =
      data == nullptr ? std::span<const std::uint8_t>() : std::span<const std::uint8_t>(data, length);
  const std::size_t frameLength = BuildRequest(txBuffer_, linkKind_, currentAddress_, state_.CurrentPassword(),
                                               command, requestData, FrameTimestampNow());
  // A length of 0 means no frame could be built; this is treated like no reply.
  if (frameLength == 0) return TransactNoReply;
  std::size_t received = 0;
  // A reply may come from currentAddress_ or altAddress_; both go to the transport and to
  // CheckReply.
  const TReplyAddresses addresses{currentAddress_, altAddress_};
  const int status = transport_.SendReceive(std::span<const std::uint8_t>(txBuffer_.data(), frameLength), timeoutMs,
                                            rxBuffer_, received, addresses);
  if (status != SendReceiveReceived) return TransactNoReply;
  std::uint8_t answered = 0;
  const int result = CheckReply(linkKind_, std::span<std::uint8_t>(rxBuffer_.data(), received), addresses.Current,
                                addresses.Alt, answered);
  // Negative results from CheckReply pass through unchanged. A non-negative one counts only when
  // the reply names the command sent, and callers then use it as the data length in rxBuffer_.
  if (result < 0) return result;
  return answered == command ? result : TransactWrongCommand;
}

std::span<const std::uint8_t> TContactDut::ReplyData(std::size_t length) const {
  // The length is clamped, so a caller's length never reaches past rxBuffer_.
  return std::span<const std::uint8_t>(rxBuffer_.data(), std::min(length, rxBuffer_.size()));
}

void TContactDut::ReportStatus(const QString& text) { events_.ShowStatus(text); }

void TContactDut::LinkLost() {
  state_.ClearOnLinkLost();
  events_.ShowDisconnected();
  events_.ShowTareMark(state_.AutoTareActive);
}

void TContactDut::ShowParams() {
  state_.ApplyDecoded(params_, options_.Passwords);
  events_.ApplyParams(params_);
  // Present is cleared once the parameters are applied, so the next reply starts with no parameter
  // marked.
  params_.Present = 0;
}

bool TContactDut::ConnectionCheck() {
  const int timeoutMs = options_.Timings.ReplyTimeoutMs;
  bool found = false;
  const int length = Transact(CMD_READ_PARAMS, ConnectionCheckIds.data(), ConnectionCheckIds.size(), timeoutMs);
  if (length > 0) {
    DecodeParams(rxBuffer_.data(), static_cast<std::size_t>(length), params_, &levelPoints_);
    // A reply that decodes but carries none of the identity parameters does not count as a sensor.
    if (params_.Present & SensorIdentityBits) {
      ShowParams();
      found = true;
    }
  }
  // The flag is read and cleared in one step, so each request to verify is served once, here,
  // whatever the connection check found.
  if (state_.VerifyPassword.exchange(false)) VerifyPassword();
  if (!found) state_.AutoTareTableRead = false;
  return found;
}

TPendingPassword TContactDut::VerifyPassword() {
  const TPasswordSource& passwords = options_.Passwords;
  const std::uint32_t serialNumber = params_.SerialNumber;
  const std::optional<TPassword> pending = LoadPendingPassword(passwords, serialNumber);
  if (SensorHoldsCurrentPassword()) {
    state_.PasswordAccepted = true;
    const TPassword current = state_.CurrentPassword();
    // The pending file may be the only copy of the password the thread holds (its commit failed before).
    if (pending == current)
      return CommitPendingPassword(passwords, serialNumber) ? PendingSettled : PendingCommitFailed;
    if (pending) DiscardPendingPassword(passwords, serialNumber);
    // Not kept is no loss: whoever gave this password knows it.
    KeepConfirmedPassword(passwords, serialNumber, current);
    return PendingSettled;
  }
  // A change whose confirmation never arrived (no reply, or the program ended first) may have reached the sensor.
  if (!pending) return PendingSettled;
  // The pending password is tried in place of the current one, and the current one is restored
  // when the sensor does not hold the pending one either.
  const TPassword before = state_.CurrentPassword();
  state_.SetCurrentPassword(*pending);
  if (!SensorHoldsCurrentPassword()) {
    state_.SetCurrentPassword(before);
    return PendingUnsettled;
  }
  state_.PasswordAccepted = true;
  return CommitPendingPassword(passwords, serialNumber) ? PendingSettled : PendingCommitFailed;
}

bool TContactDut::SensorHoldsCurrentPassword() {
  // The request carries the current password. The reply must start with the first check id,
  // followed by the same 8 password bytes.
  const int length =
      Transact(CMD_READ_PARAMS_PW, PasswordCheckIds.data(), PasswordCheckIds.size(), options_.Timings.ReplyTimeoutMs);
  const TPassword current = state_.CurrentPassword();
  // Only a reply long enough to hold the id and all 8 bytes can confirm anything.
  return length >= static_cast<int>(1 + PasswordBytes) && rxBuffer_[0] == PasswordCheckIds[0] &&
         std::equal(current.begin(), current.end(), rxBuffer_.begin() + 1);
}

void TContactDut::ConnectAt() {
  // When no address is chosen or no line speed is set, there is nothing to connect to, and the
  // connection state is left as it was.
  if (currentAddress_ == NoAddress || lineSpeed_ == 0) return;
  state_.Connected = ConnectionCheck();
  if (state_.Connected) {
    ReportStatus(TContactDut::tr("Прибор найден"));
  } else {
    state_.PasswordAccepted = false;
    ReportStatus(TContactDut::tr("Прибор не найден"));
    events_.ShowDisconnected();
  }
}

bool TContactDut::PollStep() {
  // The list of parameters to poll depends on the capabilities the sensor reported earlier.
  const std::vector<std::uint8_t> ids = BuildPollIdList(params_.Capabilities);
  const int length = Transact(CMD_READ_PARAMS, ids.data(), ids.size(), options_.Timings.ReplyTimeoutMs);
  if (length <= 0) return false;
  DecodeParams(rxBuffer_.data(), static_cast<std::size_t>(length), params_, &levelPoints_);
  // Unlike ShowParams, this also refreshes the tare mark on every successful poll.
  state_.ApplyDecoded(params_, options_.Passwords);
  events_.ShowTareMark(state_.AutoTareActive);
  events_.ApplyParams(params_);
  params_.Present = 0;
  return true;
}

bool TContactDut::ConfigurePort(int speedBaud) {
  if (linkKind_ != LinkSerial) return false;
  return transport_.ConfigurePort(speedBaud, twoStopBits_);
}

std::vector<DevListStruct> TContactDut::SearchLine(int requestedSpeedBaud) {
  std::vector<DevListStruct> list;
  const auto request = BuildSearchRequest(FrameTimestampNow());
  const auto searchPass = [&](int speedBaud) {
    // A configured SearchWaitMs overrides the wait derived from the speed. Replies are parsed only
    // when the transport reports them as received, and each entry carries this pass's speed.
    const int waitMs = options_.Timings.SearchWaitMs > 0 ? options_.Timings.SearchWaitMs : SearchWaitMs(speedBaud);
    std::size_t received = 0;
    if (transport_.SendAndWait(request, waitMs, rxBuffer_, received, terminateRequested_) == SendAndWaitReceived)
      ParseSearchReplies(std::span<const std::uint8_t>(rxBuffer_.data(), received), list, speedBaud);
  };

  if (requestedSpeedBaud != 0) {
    // A search at one speed runs at the line's speed; a line without one (never set) takes the requested one.
    if (lineSpeed_ != 0) {
      searchPass(lineSpeed_);
    } else {
      ConfigurePort(requestedSpeedBaud);
      searchPass(requestedSpeedBaud);
    }
    return list;
  }
  // Without a requested speed, every speed in LineSpeedsBaud is tried and the entries from all of
  // them are collected; afterwards the line returns to its own speed.
  for (const int speedBaud : LineSpeedsBaud) {
    if (terminateRequested_) break;
    ConfigurePort(speedBaud);
    searchPass(speedBaud);
  }
  if (lineSpeed_ != 0) ConfigurePort(lineSpeed_);
  return list;
}

void TContactDut::HandleSearch(const TDutMessage& message) {
  const std::int32_t* speedPayload = message.PayloadAs<std::int32_t>();
  // The speed comes from an int32 payload when one is attached, else from Value; 0 means all
  // speeds.
  const int requestedSpeedBaud = speedPayload ? *speedPayload : static_cast<int>(message.Value);
  ReportStatus(TContactDut::tr("Поиск начат"));
  std::vector<DevListStruct> list;
  if (linkKind_ == LinkSerial) {
    // The first pass uses one stop bit. Only an empty result, and not a terminate, leads to a
    // second pass with two stop bits after the pause.
    twoStopBits_ = false;
    ConfigurePort(lineSpeed_);
    list = SearchLine(requestedSpeedBaud);
    if (list.empty() && !terminateRequested_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(options_.Timings.StopBitsPauseMs));
      twoStopBits_ = true;
      ConfigurePort(lineSpeed_);
      list = SearchLine(requestedSpeedBaud);
    }
  } else {
    ScanBle(list);
  }
  // The list is replaced even when it is empty, so a search that finds nothing clears the previous
  // results.
  deviceList_.ReplaceDeviceList(std::move(list));
  events_.SearchDone();
  ReportStatus(TContactDut::tr("Поиск закончен"));
}

void TContactDut::HandleSetAddress(std::uint8_t address) {
  currentAddress_ = address;
  // A connection is tried at once, unless the address is NoAddress or the line has no speed.
  ConnectAt();
}

void TContactDut::HandleSetSpeed(int speedBaud) {
  // Ignored on links that are not serial, so their line speed stays 0.
  if (linkKind_ != LinkSerial) return;
  lineSpeed_ = speedBaud;
  ConfigurePort(speedBaud);
  ConnectAt();
}
