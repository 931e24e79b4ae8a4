#pragma once
// Runs the built pemuctl as its own process, the way a user or a script does, and collects what it printed.

#include <QJsonValue>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Bounds for pemuctl to start, and to end: a search at all five speeds, or a BLE scan (about 6.6 s) and a
// connection (3 s a status poll), with room for a loaded machine.
constexpr int PemuctlStartBoundMs = 5000;
constexpr int PemuctlFinishBoundMs = 60000;

struct TRunResult {
  int ExitCode = -1;  // -1 when the process crashed or did not end
  QStringList Out;    // stdout lines
  QStringList Err;    // stderr lines
};

// Output lines without the empty one after the last line end.
QStringList Lines(const QByteArray& bytes);
// A JSON array or object from one output line.
QJsonValue Json(const QString& line);

// Starts pemuctl with `arguments`, in `workingFolder` when one is given.
void StartPemuctl(QProcess& process, const QStringList& arguments, const QString& workingFolder = {},
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// Waits for a started pemuctl to end; `outSoFar` are stdout lines the test already read.
TRunResult FinishPemuctl(QProcess& process, const QStringList& outSoFar = {});
TRunResult RunPemuctl(const QStringList& arguments, const QString& workingFolder = {},
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
