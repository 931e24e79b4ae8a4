#pragma once
// The raw exchange under Transact and the search: one request frame out, reply bytes in. The serial port and the
// BLE adapter each implement it; tests drive the contact thread through an in-memory one.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

class QThread;

// SendReceive results. Only SendReceiveReceived means bytes came in; whether they form a reply is CheckReply's call.
constexpr int SendReceiveWriteFailed = -1;  // the write did not take the whole frame
constexpr int SendReceiveNothing = 0;       // nothing arrived in time
constexpr int SendReceiveReceived = 1;
constexpr int SendReceiveForeign = 3;  // the first bytes are not a reply header for this sensor

// SendAndWait results.
constexpr int SendAndWaitWriteFailed = -1;
constexpr int SendAndWaitNothing = 0;
constexpr int SendAndWaitReceived = 1;

// The addresses a serial reply may come from: the sensor's, and the one a settings write moves it to.
struct TReplyAddresses {
  std::uint8_t Current = 255;
  std::uint8_t Alt = 0;
};

class TLinkTransport {
 public:
  virtual ~TLinkTransport() = default;

  // LinkSerial or LinkBle (FrameCodec.h); fixed for the transport's life.
  virtual int LinkKind() const = 0;

  // Speed, 8 data bits, no parity, one or two stop bits; discards both directions. False when the link is not a
  // serial port or the port refuses a setting (the caller goes on; the next exchange then fails).
  virtual bool ConfigurePort(int speedBaud, bool twoStopBits) = 0;

  // One request and its reply. Reads into `rx` until the reply's announced length is in, the buffer is full, a
  // foreign header is seen (serial: as soon as 5 bytes are in) or `timeoutMs` passes; `received` is the count.
  virtual int SendReceive(std::span<const std::uint8_t> frame, int timeoutMs, std::span<std::uint8_t> rx,
                          std::size_t& received, TReplyAddresses addresses) = 0;

  // The search's exchange: write, collect for the whole `waitMs` (every sensor answers in its own slot) or until
  // `stop` is set, then hand over what came, at most rx.size() bytes.
  virtual int SendAndWait(std::span<const std::uint8_t> frame, int waitMs, std::span<std::uint8_t> rx,
                          std::size_t& received, const std::atomic<bool>& stop) = 0;

  // Thread handover for transports bound to a thread (a QSerialPort is): the contact thread's start moves the
  // transport to `thread`, its end moves it back to the thread that started it. Called on the thread the
  // transport lives in at that moment.
  virtual void MoveToThread(QThread* thread) { (void)thread; }
};
