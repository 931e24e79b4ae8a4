#include "CrashHandler.h"

#include "ProgramVersion.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

constexpr std::size_t PathBytes = 4096;
constexpr int BacktraceFrames = 64;
// A stack overflow leaves no stack for the handler; it runs on this one (SIGSTKSZ is no constant in newer libcs).
constexpr std::size_t AlternateStackBytes = 64 * 1024;
constexpr std::array<int, 5> HandledSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler needs, prepared at installation: after a fault only async-signal-safe calls are allowed.
char ReportFolder[PathBytes];
char FallbackFolder[PathBytes];
char VersionText[64];
alignas(16) char AlternateStack[AlternateStackBytes];

const char* SignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "?";
  }
}

// Bounded text building without the allocator.
class TFixedText {
 public:
  TFixedText(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) { buffer_[0] = '\0'; }
  TFixedText& operator<<(const char* text) {
    while (*text && length_ + 1 < capacity_) buffer_[length_++] = *text++;
    buffer_[length_] = '\0';
    return *this;
  }
  TFixedText& operator<<(unsigned long long number) {
    char digits[24];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    char reversed[24];
    for (std::size_t i = 0; i < count; ++i) reversed[i] = digits[count - 1 - i];
    reversed[count] = '\0';
    return *this << reversed;
  }
  const char* Data() const { return buffer_; }
  std::size_t Length() const { return length_; }

 private:
  char* buffer_;
  std::size_t capacity_;
  std::size_t length_ = 0;
};

void WriteAll(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

int OpenReport(const char* folder, unsigned long long unixTime) {
  if (folder[0] == '\0') return -1;
  char pathBuffer[PathBytes + 64];
  TFixedText path(pathBuffer, sizeof pathBuffer);
  path << folder << "/PEMURida-crash-" << unixTime << ".txt";
  // Never through a link someone placed in a shared temp folder.
  return open(path.Data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

void OnFatalSignal(int signalNumber) {
  const auto unixTime = static_cast<unsigned long long>(time(nullptr));
  int fd = OpenReport(ReportFolder, unixTime);
  if (fd < 0) fd = OpenReport(FallbackFolder, unixTime);
  if (fd >= 0) {
    char headerBuffer[512];
    TFixedText header(headerBuffer, sizeof headerBuffer);
    header << "PEMURida crash report\nSignal: " << static_cast<unsigned long long>(signalNumber) << " ("
           << SignalName(signalNumber) << ")\nVersion: " << VersionText << "\nTime: " << unixTime << "\nBacktrace:\n";
    WriteAll(fd, header.Data(), header.Length());
    void* frames[BacktraceFrames];
    backtrace_symbols_fd(frames, backtrace(frames, BacktraceFrames), fd);
    close(fd);
  }
  // SA_RESETHAND has put the default action back; the signal stays blocked until this returns and then ends the
  // process as it would have without the handler (core dump included).
  raise(signalNumber);
}

void CopyPath(char (&target)[PathBytes], const QString& folder) {
  const QByteArray encoded = QFile::encodeName(QDir::cleanPath(folder));
  // A path that does not fit is not truncated into another one.
  if (folder.isEmpty() || static_cast<std::size_t>(encoded.size()) >= PathBytes) {
    target[0] = '\0';
    return;
  }
  std::memcpy(target, encoded.constData(), static_cast<std::size_t>(encoded.size()) + 1);
}

}  // namespace

void InstallCrashHandler(const QString& programFolder) {
  CopyPath(ReportFolder, programFolder);
  CopyPath(FallbackFolder, QDir::tempPath());
  const TProgramVersion version = ProgramVersion();
  TFixedText(VersionText, sizeof VersionText)
      << static_cast<unsigned long long>(version.Major) << "." << static_cast<unsigned long long>(version.Minor)
      << "." << static_cast<unsigned long long>(version.Release);
  // The first backtrace loads the unwinder library; that must not happen inside the handler.
  void* warmUp[1];
  backtrace(warmUp, 1);

  stack_t stack{};
  stack.ss_sp = AlternateStack;
  stack.ss_size = sizeof AlternateStack;
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (const int signalNumber : HandledSignals) sigaction(signalNumber, &action, nullptr);
}
