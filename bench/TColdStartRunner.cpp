/*
 * Prepares a private copy of the program with a settings file that names the line, then times
 * starts from outside. Each start runs that copy in fresh runtime and working folders, waits for
 * an end mark passed in as a callback (an inotify open of the port, or TFirstFrameWatch's first
 * frame), reads the process's processor time from /proc and kills it. Prepare must succeed before
 * any start, since every start runs the copy in folder_. StartOnceMs and FirstFrameMs differ only
 * in the Qt platform, the accessibility setting and the end mark.
 */
#include "TColdStartRunner.h"

#include "TFirstFrameWatch.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Far above any start; a start that does not open the port by then has failed.
constexpr int StartBoundMs = 10000;
// How long a killed program may take to finish before the next start goes on.
constexpr int EndBoundMs = 5000;

// Reads errno, so it must be called straight after the failing system call, before anything else
// can change it.
QString SystemError(const QString& what) {
  return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Closes the inotify descriptor on every way out.
class TOpenWatch {
 public:
  // When the watch cannot be added, the descriptor is closed and set to -1, so Valid reports false
  // and the destructor does not close it again.
  explicit TOpenWatch(const QString& path) : fd_(inotify_init1(IN_CLOEXEC)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~TOpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  TOpenWatch(const TOpenWatch&) = delete;
  TOpenWatch& operator=(const TOpenWatch&) = delete;

  bool Valid() const { return fd_ >= 0; }
  // True when the path is opened within `timeoutMs`.
  bool WaitForOpen(int timeoutMs) const {
    // Only IN_OPEN is watched, so the descriptor becomes readable only once the path is opened; a
    // timeout (0) or an error (-1) gives false.
    pollfd watch{fd_, POLLIN, 0};
    return poll(&watch, 1, timeoutMs) > 0;
  }

 private:
  int fd_;
};

}  // namespace

TColdStartRunner::TColdStartRunner(QString programPath, QString adapterLibraryPath, QString portPath)
    : programPath_(std::move(programPath)),
      adapterLibraryPath_(std::move(adapterLibraryPath)),
      portPath_(std::move(portPath)) {}

bool TColdStartRunner::Prepare(QString& error) {
  if (!folder_.isValid()) {
    error = folder_.errorString();
    return false;
  }
  // The translation and the help pages are taken from the built program's own folder.
  const QDir built = QFileInfo(programPath_).dir();
  const QDir target(folder_.path());
  // The chain stops at the first failing copy, whose message is left in `error`.
  if (!CopyFile(programPath_, target.filePath(QFileInfo(programPath_).fileName()), error) ||
      !CopyFile(adapterLibraryPath_, target.filePath(QFileInfo(adapterLibraryPath_).fileName()), error) ||
      !CopyFile(built.filePath(QStringLiteral("PEMURida_en.qm")), target.filePath(QStringLiteral("PEMURida_en.qm")),
                error) ||
      !CopyFolder(built.filePath(QStringLiteral("help")), target.filePath(QStringLiteral("help")), error))
    return false;
  QFile ini(target.filePath(QStringLiteral("PEMURida.ini")));
  if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    error = ini.fileName() + QStringLiteral(": ") + ini.errorString();
    return false;
  }
  // Both keys take the same %1: a port path "/dev/pts/5" gives "ExtraPorts=/dev/pts/5" and
  // "COM=/dev/pts/5".
  ini.write(QStringLiteral("[COMUNICATION]\nExtraPorts=%1\nCOM=%1\n").arg(portPath_).toUtf8());
  return true;
}

std::optional<double> TColdStartRunner::StartOnceMs(QString& error) {
  // Made before the process starts, so an open early in the start cannot be missed.
  const TOpenWatch watch(portPath_);
  if (!watch.Valid()) {
    error = SystemError(QStringLiteral("inotify on ") + portPath_);
    return std::nullopt;
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Offscreen needs no display; the end mark here is the port opening, not drawing.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return TimeOneStart(
      environment, [&](int timeoutMs) { return watch.WaitForOpen(timeoutMs); }, QStringLiteral("open its port"),
      error);
}

std::optional<double> TColdStartRunner::FirstFrameMs(bool accessibility, QString& error) {
  TFirstFrameWatch watch;
  if (!watch.Valid()) {
    error = watch.ErrorText();
    return std::nullopt;
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  // xcb puts the window on the X display that TFirstFrameWatch watches.
  SetAccessibility(environment, accessibility);
  return TimeOneStart(
      environment, [&](int timeoutMs) { return watch.WaitForFirstFrame(timeoutMs); },
      QStringLiteral("show its first frame"), error);
}

void TColdStartRunner::SetAccessibility(QProcessEnvironment& environment, bool on) {
  // Qt's bridge to the accessibility bus starts when told to, or when the bus says a screen reader listens.
  if (on) {
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
  } else {
    environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    environment.remove(QStringLiteral("QT_ACCESSIBILITY"));
  }
}

std::optional<double> TColdStartRunner::TimeOneStart(QProcessEnvironment environment,
                                                     const std::function<bool(int)>& waitForEnd,
                                                     const QString& endName, QString& error) {
  // A folder of its own for the single-instance lock, so a start never meets the lock of the one before.
  QTemporaryDir runtime;
  QTemporaryDir work;
  if (!runtime.isValid() || !work.isValid()) {
    error = QStringLiteral("no temporary folder");
    return std::nullopt;
  }
  // `environment` is taken by value, so these changes stay with this one start.
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  // No adapter: the BLE probe finds nothing, as on a machine without one.
  environment.remove(QStringLiteral("PEMU_RLUSB_SOCKET"));
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(work.path());
  process.setProcessChannelMode(QProcess::MergedChannels);

  QElapsedTimer clock;
  clock.start();
  // Runs the copy in folder_, so Prepare must have succeeded first.
  process.start(QDir(folder_.path()).filePath(QFileInfo(programPath_).fileName()), {});
  const bool ended = waitForEnd(StartBoundMs);
  const double elapsedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  // Read before the kill, while /proc/<pid>/task still exists.
  lastStartCpuMs_ = ProcessCpuMs(process.processId());

  // Killed whether or not the end mark came: the start is only timed.
  process.kill();
  process.waitForFinished(EndBoundMs);
  if (!ended) {
    // For example: "the program did not open its port within 10000 ms (...)" followed by the
    // program's merged output.
    error = QStringLiteral("the program did not %1 within %2 ms (%3) %4")
                .arg(endName)
                .arg(StartBoundMs)
                .arg(process.errorString(), QString::fromLocal8Bit(process.readAll()).trimmed());
    return std::nullopt;
  }
  return elapsedMs;
}

double TColdStartRunner::ProcessCpuMs(qint64 pid) {
  // Each thread's time on a processor, in ns, is the first figure of its schedstat.
  double cpuNs = 0;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
    // A schedstat beginning "12345678 " adds 12 345 678 ns, which is 12.35 ms once divided below.
    if (stat.open(QIODevice::ReadOnly)) cpuNs += QString::fromLatin1(stat.readAll()).section(u' ', 0, 0).toDouble();
  }
  return cpuNs / 1e6;
}

// QFile::copy does not overwrite an existing file, so copying into an already prepared folder
// fails.
bool TColdStartRunner::CopyFile(const QString& from, const QString& to, QString& error) const {
  // QFile::copy keeps the permissions, so the program stays executable.
  if (QFile::copy(from, to)) return true;
  error = QStringLiteral("cannot copy %1 to %2").arg(from, to);
  return false;
}

bool TColdStartRunner::CopyFolder(const QString& from, const QString& to, QString& error) const {
  const QDir source(from);
  if (!source.exists()) {
    error = from + QStringLiteral(": no such folder");
    return false;
  }
  // Only files are listed, so an empty subfolder is not copied; each file's parent folders are
  // made before the copy.
  QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString file = files.next();
    const QString copy = QDir(to).filePath(source.relativeFilePath(file));
    if (!QDir().mkpath(QFileInfo(copy).path()) || !CopyFile(file, copy, error)) {
      // A failed mkpath leaves `error` empty and gets this message; a failed copy has already set
      // its own.
      if (error.isEmpty()) error = QStringLiteral("cannot make ") + QFileInfo(copy).path();
      return false;
    }
  }
  return true;
}
