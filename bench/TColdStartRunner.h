#pragma once
// Starts the real program as a user does, from a folder of its own, and times each start to the moment its
// window has the port list filled: the first show fills the list and at once opens the remembered port, so the
// end mark is the program opening that port, a simulator's line. The open is seen from outside (inotify IN_OPEN
// on the line's slave side), so the program needs no hook of its own. The window's first paint follows within
// the same turn of its event loop.

#include <QString>
#include <QTemporaryDir>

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
  QString ProgramFolder() const { return folder_.path(); }

 private:
  bool CopyFile(const QString& from, const QString& to, QString& error) const;
  bool CopyFolder(const QString& from, const QString& to, QString& error) const;

  QString programPath_;
  QString adapterLibraryPath_;
  QString portPath_;
  QTemporaryDir folder_;
};
