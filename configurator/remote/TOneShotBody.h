#pragma once
// A request body that can be read once only. The network layer sends a request again on a new connection when the
// first one closes before any reply byte; it can do so only by reading the body anew, which this refuses, so the
// request fails instead of reaching the server a second time.

#include <QByteArray>
#include <QIODevice>

class TOneShotBody final : public QIODevice {
  Q_OBJECT
 public:
  // Opened for reading; `parent` must outlive the request that reads it.
  TOneShotBody(QByteArray data, QObject* parent);

  bool isSequential() const override { return true; }
  bool reset() override { return false; }
  bool seek(qint64) override { return false; }
  qint64 bytesAvailable() const override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  const QByteArray data_;
  qint64 read_ = 0;
};
