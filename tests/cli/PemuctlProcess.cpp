/*
 * Launches the built pemuctl as a child process, waits for it within the header's bounds, and
 * splits its stdout and stderr into lines. Starting and finishing are separate calls so a test can
 * read stdout while the process runs and hand those lines back as outSoFar. RunPemuctl calls the
 * two back to back.
 */
#include "PemuctlProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

QStringList Lines(const QByteArray& bytes) {
  QStringList lines = QString::fromUtf8(bytes).split('\n');
  // Only the one empty piece after a trailing newline is dropped: "a\nb\n" gives two lines, and
  // empty output gives none.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QJsonValue Json(const QString& line) {
  const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
  // Text that does not parse yields a null document, so the result is an empty object.
  return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

void StartPemuctl(QProcess& process, const QStringList& arguments, const QString& workingFolder,
                  const QProcessEnvironment& environment) {
  if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
  process.setProcessEnvironment(environment);
  process.start(PEMUCTL_PROGRAM, arguments);
  EXPECT_TRUE(process.waitForStarted(PemuctlStartBoundMs)) << "pemuctl did not start";
}

TRunResult FinishPemuctl(QProcess& process, const QStringList& outSoFar) {
  TRunResult result;
  EXPECT_TRUE(process.waitForFinished(PemuctlFinishBoundMs)) << "pemuctl did not end";
  // exitCode is only meaningful after a normal exit, so a crash becomes -1.
  result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.Out = outSoFar + Lines(process.readAllStandardOutput());
  result.Err = Lines(process.readAllStandardError());
  return result;
}

TRunResult RunPemuctl(const QStringList& arguments, const QString& workingFolder,
                      const QProcessEnvironment& environment) {
  QProcess process;
  StartPemuctl(process, arguments, workingFolder, environment);
  return FinishPemuctl(process);
}
