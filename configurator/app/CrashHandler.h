#pragma once
// A short crash report for the developers: a program that dies of a fault leaves "PEMURida-crash-<unix time>.txt"
// (what killed it, the version, a backtrace) in the program folder, or in the temp folder when the program folder
// is not writable. The process then ends as it would have without the handler.

#include <QString>

// Once, early in main. The folders are taken now: nothing may be prepared at the time of the crash.
void InstallCrashHandler(const QString& programFolder);
