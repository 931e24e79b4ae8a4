#include "SerialPorts.h"

#include <QSerialPortInfo>

#include <algorithm>

std::vector<TPortEntry> ListSerialPorts(const QStringList& extraPorts) {
  QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
  std::stable_sort(ports.begin(), ports.end(), [](const QSerialPortInfo& left, const QSerialPortInfo& right) {
    return QString::compare(left.portName(), right.portName(), Qt::CaseInsensitive) < 0;
  });
  std::vector<TPortEntry> entries;
  for (const QSerialPortInfo& port : ports) entries.push_back({port.portName(), port.systemLocation(), LinkSerial});
  for (const QString& path : extraPorts) {
    const QString trimmed = path.trimmed();
    if (!trimmed.isEmpty()) entries.push_back({trimmed, trimmed, LinkSerial});
  }
  return entries;
}

QStringList SortPortNames(QStringList names) {
  std::stable_sort(names.begin(), names.end(), [](const QString& left, const QString& right) {
    return QString::compare(left, right, Qt::CaseInsensitive) < 0;
  });
  return names;
}

QStringList SplitExtraPorts(const QString& setting) {
  QStringList paths;
  for (const QString& part : setting.split(u';')) {
    const QString trimmed = part.trimmed();
    if (!trimmed.isEmpty()) paths.append(trimmed);
  }
  return paths;
}
