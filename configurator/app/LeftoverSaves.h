#pragma once
// The start-up sweep of what saves cut short by a crash or a power cut left behind (their temporary files may hold
// a password).

#include <QString>

// Sweeps the settings file's folder and the working folder's "Tare", "PASS" and "Profile"; a save another running
// copy (pemuctl) is making stays.
void RemoveLeftoverSaves(const QString& settingsPath);
