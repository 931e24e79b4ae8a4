#include "TOneShotBody.h"

#include <algorithm>
#include <cstring>
#include <utility>

TOneShotBody::TOneShotBody(QByteArray data, QObject* parent) : QIODevice(parent), data_(std::move(data)) {
  // Unbuffered: QIODevice keeps no copy of its own that could be read again.
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 TOneShotBody::bytesAvailable() const { return data_.size() - read_ + QIODevice::bytesAvailable(); }

qint64 TOneShotBody::readData(char* data, qint64 maxSize) {
  if (read_ >= data_.size()) return -1;
  const qint64 count = std::min(maxSize, data_.size() - read_);
  std::memcpy(data, data_.constData() + read_, static_cast<std::size_t>(count));
  read_ += count;
  return count;
}
