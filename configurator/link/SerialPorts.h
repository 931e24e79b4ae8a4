#pragma once
// The serial part of the window's port list.

#include "FrameCodec.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TPortEntry {
  QString Name;  // what the list shows
  QString Path;  // what is opened: the system location, or the path as configured
  int LinkKind = LinkSerial;
};

// The machine's serial ports sorted by name as text without regard to case (COM1, COM10, COM2), then the
// configured extra paths ([COMUNICATION] "ExtraPorts", already split) in their own order.
std::vector<TPortEntry> ListSerialPorts(const QStringList& extraPorts);

// The list's order of port names: as text without regard to case.
bool PortNameLess(const QString& left, const QString& right);

// The "ExtraPorts" setting: paths separated by ";", blanks around them and empty entries dropped.
QStringList SplitExtraPorts(const QString& setting);
