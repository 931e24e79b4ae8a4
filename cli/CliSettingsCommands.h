#pragma once
// pemuctl read-settings, write-settings FIELD=VALUE ..., hash, reset-password CODE, incl-zero ROLL PITCH and
// monitor-link PIN|off OLDFORMAT: the settings, password, calibration and monitor-link operations from a terminal.

#include "SettingsFields.h"  // ParseWriteFields, for write-settings

class TCliRun;

int RunReadSettings(TCliRun& run);
int RunWriteSettings(TCliRun& run);
int RunHash(TCliRun& run);
int RunResetPassword(TCliRun& run);
int RunInclZero(TCliRun& run);
int RunMonitorLink(TCliRun& run);
