// Linux side of the updater: /proc for the process list and its own file, pidfd for the wait, posix_spawn for the
// start.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "Platform.h"

// Passed to posix_spawn as the child's environment, so the variable StartProgram sets just before
// the spawn is inherited.
extern char** environ;

namespace fs = std::filesystem;

const fs::path::value_type UpdaterFileName[] = "ZRUpdate";

namespace {

// The kernel marks the link of a running program whose file has been replaced or removed.
constexpr std::string_view DeletedSuffix = " (deleted)";
// Only for kernels without pidfd (before 5.3): how often /proc is looked at while waiting.
constexpr auto FallbackPollStep = std::chrono::milliseconds(20);
constexpr std::size_t CopyChunkSize = 256 * 1024;

// /proc also holds entries such as self and sys; only all-digit names are process folders, and an
// empty name is refused.
bool IsProcessFolderName(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name)
    if (c < '0' || c > '9') return false;
  return true;
}

// Gone, or a zombie nobody has collected yet: either way the program has ended.
bool HasProcessEnded(TProcessId id) {
  // A stat file that is missing or cannot be read means the process is gone, which counts as
  // ended.
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string line;
  if (!stat || !std::getline(stat, line)) return true;
  // The command name sits in parentheses and may itself hold ')' or spaces, so the last ')' is
  // used. The state letter follows after one space: "12 (a) b) S ..." gives 'S'.
  const auto nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) return true;
  const char state = line[nameEnd + 2];
  return state == 'Z' || state == 'X';
}

// Runs only when pidfd_open is missing. It rereads /proc every FallbackPollStep, so an end is seen
// up to one step late, and a timeout can overshoot by up to one step.
TWaitResult PollUntilEnded(TProcessId id, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!HasProcessEnded(id)) {
    if (timeoutMs != NoTimeout && std::chrono::steady_clock::now() >= deadline) return TWaitResult::TimedOut;
    std::this_thread::sleep_for(FallbackPollStep);
  }
  return TWaitResult::Ended;
}

// Owns one descriptor and closes it when leaving scope. A negative value means none, so a failed
// open needs no check before destruction.
class TFd {
 public:
  explicit TFd(int owned) : fd(owned) {}
  ~TFd() {
    if (fd >= 0) ::close(fd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;

  int Get() const { return fd; }
  // Closing reports the last write errors of some file systems, so it is checked.
  bool Close() {
    const int owned = fd;
    fd = -1;
    return ::close(owned) == 0;
  }

 private:
  int fd;
};

// A write may take fewer bytes than offered, or be interrupted by a signal. The rest is sent again
// until nothing is left; any other error returns false with part of the data possibly written.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

// Nullopt when /proc cannot be listed or the walk fails partway, so no caller acts on a partial
// list.
std::optional<std::vector<TProcessEntry>> ListProcesses() {
  std::error_code error;
  fs::directory_iterator entry("/proc", error);
  if (error) return std::nullopt;

  std::vector<TProcessEntry> processes;
  for (; entry != fs::directory_iterator(); entry.increment(error)) {
    const std::string folder = entry->path().filename().string();
    if (!IsProcessFolderName(folder)) continue;
    // Kernel threads, zombies and (without privileges) other users' processes have no readable executable;
    // none of them can be the program we wait for.
    std::error_code linkError;
    const fs::path exe = fs::read_symlink(entry->path() / "exe", linkError);
    if (linkError) continue;
    std::string path = exe.string();
    // A running program whose file was replaced still reports the old path with this suffix.
    // Stripping it lets the process match by name and path.
    if (path.ends_with(DeletedSuffix)) path.erase(path.size() - DeletedSuffix.size());
    const fs::path exePath = path;
    processes.push_back({static_cast<TProcessId>(std::stoul(folder)), exePath.filename().string(), exePath});
  }
  if (error) return std::nullopt;
  return processes;
}

// The pidfd becomes readable once the process ends. ESRCH means no process has that id, so it has
// already ended.
TWaitResult WaitForProcessEnd(TProcessId id, int timeoutMs) {
  const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0);
  if (fd < 0) {
    if (errno == ESRCH) return TWaitResult::Ended;
    if (errno == ENOSYS) return PollUntilEnded(id, timeoutMs);
    return TWaitResult::Failed;
  }
  const int pidFd = static_cast<int>(fd);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  TWaitResult result = TWaitResult::TimedOut;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left is recomputed on each pass, so a poll interrupted by a signal resumes with
    // what remains. With NoTimeout, poll blocks until the end or an error.
    if (timeoutMs != NoTimeout && left.count() < 0) break;
    pollfd watch{pidFd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, timeoutMs == NoTimeout ? -1 : static_cast<int>(left.count()));
    if (ready > 0) {
      result = TWaitResult::Ended;
      break;
    }
    if (ready == 0) break;
    if (errno != EINTR) {
      result = TWaitResult::Failed;
      break;
    }
  }
  ::close(pidFd);
  return result;
}

fs::path OwnExecutablePath() {
  std::error_code error;
  const fs::path own = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : own;
}

bool IsLink(const fs::path& path) {
  struct stat entry {};
  return ::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
}

bool MakeWritable(const fs::path& file) {
  struct stat entry {};
  if (::lstat(file.c_str(), &entry) != 0) return false;
  // A symlink is left alone and counts as writable, since chmod would change its target. Otherwise
  // the owner's write bit is added to the current mode.
  return S_ISLNK(entry.st_mode) || ::chmod(file.c_str(), entry.st_mode | S_IWUSR) == 0;
}

bool CopyFileFlushed(const fs::path& source, const fs::path& destination) {
  const TFd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat sourceStat {};
  if (in.Get() < 0 || ::fstat(in.Get(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode)) return false;
  // Nobody but the owner may change the program's files afterwards.
  const mode_t mode = sourceStat.st_mode & (S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH);
  // O_EXCL fails if the destination exists. That return comes before the unlink below, so an
  // existing file is never removed.
  TFd out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (out.Get() < 0) return false;

  bool copied = ::fchmod(out.Get(), mode) == 0;  // the umask may have taken bits the program needs
  std::string chunk(CopyChunkSize, '\0');
  while (copied) {
    const ssize_t got = ::read(in.Get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    copied = WriteAll(out.Get(), std::string_view(chunk.data(), static_cast<std::size_t>(got)));
  }
  copied = copied && ::fsync(out.Get()) == 0;
  // Close is evaluated first, so the descriptor is released even after an earlier failure, and its
  // own result still counts.
  copied = out.Close() && copied;
  if (!copied) ::unlink(destination.c_str());
  return copied;
}

bool WriteFileFlushed(const fs::path& file, std::string_view bytes) {
  TFd out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (out.Get() < 0) return false;
  const bool written = WriteAll(out.Get(), bytes) && ::fsync(out.Get()) == 0;
  return out.Close() && written;
}

// rename replaces an existing target in one step, so the target name always names either the old
// file or the new one.
bool RenameReplacing(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

// fsync on the folder makes its entries durable: creations, renames and removals. A failed open or
// fsync is ignored.
void FlushFolder(const fs::path& folder) {
  const TFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() >= 0) ::fsync(fd.Get());
}

// If settleMs is above zero, the program gets that long to exit. An exit within it counts as
// success only with exit code 0; a program still running afterwards counts as started.
bool StartProgram(const fs::path& program, const fs::path& workingFolder, int settleMs) {
  std::error_code error;
  // The child changes folder before exec; a relative path must still mean what it means here.
  const fs::path absoluteProgram = fs::absolute(program, error);
  if (error) return false;

  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return false;
  if (!workingFolder.empty() && ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  // Ours and inherited: the updater runs one thread.
  ::setenv(StartedByUpdaterVariable, "1", 1);
  std::string argument0 = absoluteProgram.string();
  char* arguments[] = {argument0.data(), nullptr};
  pid_t child = 0;
  const int failure = ::posix_spawn(&child, absoluteProgram.c_str(), &actions, nullptr, arguments, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) return false;
  // Until waitpid collects the child, it stays a zombie, so its id stays valid and the wait
  // reports it as ended.
  if (settleMs <= 0 || WaitForProcessEnd(static_cast<TProcessId>(child), settleMs) != TWaitResult::Ended) return true;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return true;  // ended, but its code is not ours to read
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TFolderLock::TFolderLock(const fs::path& lockFile) {
  // The handle is stored before locking, so the destructor closes it even when flock fails; held
  // then stays false.
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  handle = fd;
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  held = locked == 0;
}

TFolderLock::~TFolderLock() {
  if (handle >= 0) ::close(static_cast<int>(handle));  // lets the lock go
}

// Milliseconds are truncated from nanoseconds, so 123456789 ns gives 123.
TLogStamp LocalStampNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return {local.tm_mday,
          local.tm_mon + 1,
          local.tm_year + 1900,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          static_cast<int>(now.tv_nsec / 1000000)};
}

// O_EXCL tells whether this call created the file, so the header is written once. A concurrent
// creator makes this open fail with EEXIST, and the plain open follows.
bool AppendToFile(const fs::path& file, std::string_view headerIfCreated, std::string_view bytes) {
  constexpr int OpenFlags = O_WRONLY | O_APPEND | O_CLOEXEC;
  constexpr mode_t NewFileMode = 0644;
  bool created = true;
  int fd = ::open(file.c_str(), OpenFlags | O_CREAT | O_EXCL, NewFileMode);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::open(file.c_str(), OpenFlags);
  }
  if (fd < 0) return false;
  std::string content;
  if (created) content.assign(headerIfCreated);
  content.append(bytes);
  const bool written = WriteAll(fd, content);
  return ::close(fd) == 0 && written;
}
