#pragma once
// pemuctl's own texts (CliText) and the contact thread's.

#include "PemuctlText.h"

#include <QCoreApplication>
#include <QString>

// The contact thread's own texts, as it reports them.
inline QString ThreadText(const char* source) { return QCoreApplication::translate("TContactDut", source); }
