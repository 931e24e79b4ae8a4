#pragma once
// pemuctl read-settings, write-settings FIELD=VALUE ..., hash, reset-password CODE, incl-zero ROLL PITCH and
// monitor-link PIN|off OLDFORMAT: the settings, password, calibration and monitor-link operations from a terminal.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class TCliRun;
struct ParamDUTWrite;

int RunReadSettings(TCliRun& run);
int RunWriteSettings(TCliRun& run);
int RunHash(TCliRun& run);
int RunResetPassword(TCliRun& run);
int RunInclZero(TCliRun& run);
int RunMonitorLink(TCliRun& run);

// Fills `record` from FIELD=VALUE words (ParamDUTWrite field names): Mask holds exactly the given parameters.
// `addressGiven` tells whether Address was among them. False with a message, and `record` untouched, for an
// unknown or repeated field, a value that does not fit its field, or half of a parameter that two fields share.
bool ParseWriteFields(const std::vector<std::string>& words, ParamDUTWrite& record, bool& addressGiven,
                      QString& error);

// The write-settings fields that a settings read returns too: all but NewPassword.
bool IsReadableWriteField(const QString& field);
// The fields written in one parameter with `field` (it included), each to be given with the others.
QStringList FieldsOfParameter(const QString& field);
