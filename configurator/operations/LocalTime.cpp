#include "LocalTime.h"

#include <QDateTime>

std::tm LocalTimeNow() {
  // QDateTime rather than localtime(): the C one is not thread-safe and its safe forms differ by platform.
  const QDateTime now = QDateTime::currentDateTime();
  std::tm local{};
  local.tm_year = now.date().year() - 1900;
  local.tm_mon = now.date().month() - 1;
  local.tm_mday = now.date().day();
  local.tm_hour = now.time().hour();
  local.tm_min = now.time().minute();
  local.tm_sec = now.time().second();
  return local;
}
