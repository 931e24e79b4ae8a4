#pragma once
// pemuctl's own texts, translatable under the context "pemuctl" like the window's.

#include <QCoreApplication>
#include <QString>

inline QString CliText(const char* source) { return QCoreApplication::translate("pemuctl", source); }

// The contact thread's own texts, as it reports them.
inline QString ThreadText(const char* source) { return QCoreApplication::translate("TContactDut", source); }
