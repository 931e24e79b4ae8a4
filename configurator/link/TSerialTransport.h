#pragma once
// The serial port under the contact thread. The driver opens it (and shows the open error), hands it to a
// TContactDut, and closes it after that thread has ended; the thread only configures it and exchanges frames.
// QSerialPort's blocking calls run on the thread the port lives in: TContactDut moves it to its thread for its
// run and back to the starting thread at the end (MoveToThread).

#include "TLinkTransport.h"

#include <QSerialPort>
#include <QString>

class TSerialTransport final : public TLinkTransport {
 public:
  // Port name ("ttyUSB0", "COM3") or device path ("/dev/pts/4").
  explicit TSerialTransport(const QString& portNameOrPath);
  ~TSerialTransport() override;

  TSerialTransport(const TSerialTransport&) = delete;
  TSerialTransport& operator=(const TSerialTransport&) = delete;

  // Read and write, exclusive. False with ErrorText() set when the port cannot be opened.
  bool Open();
  void Close();
  QString ErrorText() const;

  int LinkKind() const override;
  bool ConfigurePort(int speedBaud, bool twoStopBits) override;
  int SendReceive(std::span<const std::uint8_t> frame, int timeoutMs, std::span<std::uint8_t> rx,
                  std::size_t& received, TReplyAddresses addresses) override;
  int SendAndWait(std::span<const std::uint8_t> frame, int waitMs, std::span<std::uint8_t> rx, std::size_t& received,
                  const std::atomic<bool>& stop) override;
  void MoveToThread(QThread* thread) override;

 private:
  // Discards both directions, writes the frame and waits until the driver has taken it.
  bool WriteFrame(std::span<const std::uint8_t> frame);

  QSerialPort port_;
};
