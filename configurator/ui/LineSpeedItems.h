#pragma once
// The line speeds as the speed lists show them.

#include "SensorLimits.h"

#include <QStringList>

inline QStringList LineSpeedItems() {
  QStringList items;
  for (const int speedBaud : LineSpeedsBaud) items.append(QString::number(speedBaud));
  return items;
}
