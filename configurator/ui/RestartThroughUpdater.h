#pragma once
// The configurator's side of a restart: ZRUpdate, in the program folder, waits for this program to end and
// starts it again. The caller closes the main window right after asking.

#include <QString>
#include <QtGlobal>

// Starts ZRUpdate from programFolder in restart mode for programPath (the running program's file, its process
// programProcessId), with the program folder as its working folder, or the current one when the program folder
// takes no files (installed). ZRUpdate waits for that process however long it takes to close. False when ZRUpdate
// is missing or does not start; nothing is shown.
bool RestartThroughUpdater(const QString& programFolder, const QString& programPath, qint64 programProcessId);
