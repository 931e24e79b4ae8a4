#pragma once
// Starts the real program as a user does, from a folder of its own, and times each start from outside, so the
// program needs no hook of its own. Two end marks: the window has the port list filled (the first show fills the
// list and at once opens the remembered port, a simulator's line: inotify IN_OPEN on the line's slave side, off
// the screen), and the window's first frame drawn on the X display named by $DISPLAY.

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

class TColdStartRunner {
 public:
  // `programPath`: the built program, with its translation and help pages next to it; `adapterLibraryPath`: the
  // adapter library it loads at start; `portPath`: the line named as the remembered port.
  TColdStartRunner(QString programPath, QString adapterLibraryPath, QString portPath);

  // Copies the program and its files into a temporary folder with a settings file naming the line.
  bool Prepare(QString& error);
  // One start, ended as soon as it is timed; nothing (and `error`) when the port was not opened in time.
  std::optional<double> StartOnceMs(QString& error);
  // One start on the display, with or without the accessibility bridge, to its first frame drawn.
  std::optional<double> FirstFrameMs(bool accessibility, QString& error);
  // The processor time the program had used when the last start was timed: a figure a busy machine moves less.
  double LastStartCpuMs() const { return lastStartCpuMs_; }
  // The program's environment with Qt's accessibility bridge on or off.
  static void SetAccessibility(QProcessEnvironment& environment, bool on);
  QString ProgramFolder() const { return folder_.path(); }

 private:
  // Starts the program in `environment` and times it until `waitForEnd` (given its bound in ms) says so.
  std::optional<double> TimeOneStart(QProcessEnvironment environment, const std::function<bool(int)>& waitForEnd,
                                     const QString& endName, QString& error);
  // The processor time of the running process `pid`, its threads summed.
  static double ProcessCpuMs(qint64 pid);
  bool CopyFile(const QString& from, const QString& to, QString& error) const;
  bool CopyFolder(const QString& from, const QString& to, QString& error) const;

  QString programPath_;
  QString adapterLibraryPath_;
  QString portPath_;
  QTemporaryDir folder_;
  double lastStartCpuMs_ = 0;
};
