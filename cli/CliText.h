#pragma once
// pemuctl's own texts, translatable under the context "pemuctl" like the window's.

#include <QCoreApplication>
#include <QString>

inline QString CliText(const char* source) { return QCoreApplication::translate("pemuctl", source); }
