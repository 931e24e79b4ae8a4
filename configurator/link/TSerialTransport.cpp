#include "TSerialTransport.h"

#include "FrameCodec.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace {

// A write may take this long: the line's write time-outs, 50 ms plus 50 ms per byte.
constexpr int WriteConstantMs = 50;
constexpr int WriteMsPerByte = 50;
// Bytes of a serial reply that tell whose reply it is and how long it is: start, address, type, length.
constexpr std::size_t ReplyHeaderBytes = 5;
// How often a search pass looks whether its link is being closed.
constexpr qint64 StopCheckSliceMs = 20;

bool IsOurHeader(const std::uint8_t* rx, TReplyAddresses addresses) {
  return rx[0] == ReplyStart && (rx[1] == addresses.Current || rx[1] == addresses.Alt) && rx[2] == ReplyType;
}

std::size_t AnnouncedLength(const std::uint8_t* rx) { return static_cast<std::size_t>(rx[3] | (rx[4] << 8)); }

}  // namespace

TSerialTransport::TSerialTransport(const QString& portNameOrPath) { port_.setPortName(portNameOrPath); }

TSerialTransport::~TSerialTransport() { Close(); }

bool TSerialTransport::Open() { return port_.open(QIODevice::ReadWrite); }

void TSerialTransport::Close() {
  if (port_.isOpen()) port_.close();
}

QString TSerialTransport::ErrorText() const { return port_.errorString(); }

int TSerialTransport::LinkKind() const { return LinkSerial; }

bool TSerialTransport::ConfigurePort(int speedBaud, bool twoStopBits) {
  if (!port_.isOpen() || speedBaud <= 0) return false;
  // Flow control and everything else stay as the port has them.
  if (!port_.setBaudRate(speedBaud) || !port_.setDataBits(QSerialPort::Data8) ||
      !port_.setParity(QSerialPort::NoParity) ||
      !port_.setStopBits(twoStopBits ? QSerialPort::TwoStop : QSerialPort::OneStop))
    return false;
  port_.clear(QSerialPort::Input);
  port_.clear(QSerialPort::Output);
  return true;
}

bool TSerialTransport::WriteFrame(std::span<const std::uint8_t> frame) {
  if (!port_.isOpen()) return false;
  // A stale echo or a late reply to an earlier request must not pass for this request's reply.
  port_.clear(QSerialPort::Input);
  port_.clear(QSerialPort::Output);
  const auto size = static_cast<qint64>(frame.size());
  if (port_.write(reinterpret_cast<const char*>(frame.data()), size) != size) return false;
  QDeadlineTimer deadline(WriteConstantMs + WriteMsPerByte * static_cast<int>(frame.size()));
  while (port_.bytesToWrite() > 0) {
    if (!port_.waitForBytesWritten(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)))) break;
  }
  return port_.bytesToWrite() == 0;
}

int TSerialTransport::SendReceive(std::span<const std::uint8_t> frame, int timeoutMs, std::span<std::uint8_t> rx,
                                  std::size_t& received, TReplyAddresses addresses) {
  received = 0;
  if (!WriteFrame(frame)) return SendReceiveWriteFailed;
  QDeadlineTimer deadline(timeoutMs);
  int status = SendReceiveNothing;
  for (;;) {
    const qint64 waiting = port_.bytesAvailable();
    if (waiting > 0) {
      const qint64 room = static_cast<qint64>(rx.size() - received);
      const qint64 got = port_.read(reinterpret_cast<char*>(rx.data() + received), std::min(waiting, room));
      if (got > 0) {
        received += static_cast<std::size_t>(got);
        status = SendReceiveReceived;
      }
    }
    if (received == rx.size()) return SendReceiveReceived;
    if (received >= ReplyHeaderBytes) {
      if (!IsOurHeader(rx.data(), addresses)) return SendReceiveForeign;
      if (received >= AnnouncedLength(rx.data())) return SendReceiveReceived;
    }
    const qint64 remainingMs = deadline.remainingTime();
    if (remainingMs <= 0) return status;
    // False at the deadline, and on a port error, where waiting on would only spin.
    if (!port_.waitForReadyRead(static_cast<int>(remainingMs))) return status;
  }
}

int TSerialTransport::SendAndWait(std::span<const std::uint8_t> frame, int waitMs, std::span<std::uint8_t> rx,
                                  std::size_t& received, const std::atomic<bool>& stop) {
  received = 0;
  if (!WriteFrame(frame)) return SendAndWaitWriteFailed;
  // The whole wait passes whatever comes: sensors answer one after another in their own slots. It waits in short
  // slices, so a link that is being closed does not sit out a pass of up to two seconds.
  QDeadlineTimer deadline(waitMs);
  port_.clearError();
  while (!deadline.hasExpired() && !stop) {
    const int sliceMs = static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, StopCheckSliceMs));
    if (port_.waitForReadyRead(sliceMs)) continue;
    if (port_.error() != QSerialPort::TimeoutError) break;  // the port failed: nothing more will come
    port_.clearError();
  }
  const qint64 waiting = port_.bytesAvailable();
  if (waiting <= 0) return SendAndWaitNothing;
  const qint64 wanted = std::min(waiting, static_cast<qint64>(rx.size()));
  const qint64 got = port_.read(reinterpret_cast<char*>(rx.data()), wanted);
  if (got != wanted) return SendAndWaitNothing;
  received = static_cast<std::size_t>(got);
  return SendAndWaitReceived;
}

void TSerialTransport::MoveToThread(QThread* thread) { port_.moveToThread(thread); }
