/*
 * Builds the serial part of the port list from the ports Qt reports plus configured extra paths,
 * and splits the ExtraPorts setting into those paths.
 */
#include "SerialPorts.h"

#include <QSerialPortInfo>

#include <algorithm>

std::vector<TPortEntry> ListSerialPorts(const QStringList& extraPorts) {
  QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
  // A stable sort keeps Qt's own order for names that differ only in case.
  std::stable_sort(ports.begin(), ports.end(), [](const QSerialPortInfo& left, const QSerialPortInfo& right) {
    return PortNameLess(left.portName(), right.portName());
  });
  std::vector<TPortEntry> entries;
  // Each found port shows its port name but opens its system location.
  for (const QSerialPortInfo& port : ports) entries.push_back({port.portName(), port.systemLocation(), LinkSerial});
  for (const QString& path : extraPorts) {
    const QString trimmed = path.trimmed();
    if (!trimmed.isEmpty()) entries.push_back({trimmed, trimmed, LinkSerial});
  }
  return entries;
}

bool PortNameLess(const QString& left, const QString& right) {
  return QString::compare(left, right, Qt::CaseInsensitive) < 0;
}

QStringList SplitExtraPorts(const QString& setting) {
  QStringList paths;
  for (const QString& part : setting.split(u';')) {
    const QString trimmed = part.trimmed();
    if (!trimmed.isEmpty()) paths.append(trimmed);
  }
  return paths;
}
