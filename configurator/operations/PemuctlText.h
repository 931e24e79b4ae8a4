#pragma once
// pemuctl's own texts, translatable under the context "pemuctl" like the window's. Here because the settings
// fields below pemuctl word its refusals too.

#include <QCoreApplication>
#include <QString>

inline QString CliText(const char* source) { return QCoreApplication::translate("pemuctl", source); }
