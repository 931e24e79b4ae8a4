#include "SecretFile.h"

#include "CliText.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// A password file holds one short line; anything longer is not one.
constexpr std::size_t MaxSecretFileBytes = 4096;

class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<QString> ReadSecretFile(const QString& path, QString& error) {
  // The checks look at the file that was opened, so it cannot be swapped between the check and the read.
  const TFileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  struct stat info {};
  if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0) {
    error = CliText("Файл пароля не читается: %1 (%2)").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return std::nullopt;
  }
  // A pipe is how a password manager hands one over: --password-file <(command).
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
    error = CliText("Файл пароля не является обычным файлом: %1").arg(path);
    return std::nullopt;
  }
  if (info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    error = CliText("Файл пароля доступен не только владельцу (нужно chmod 600): %1").arg(path);
    return std::nullopt;
  }
  std::string bytes(MaxSecretFileBytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(file.Get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = CliText("Файл пароля не читается: %1 (%2)").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
      return std::nullopt;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > MaxSecretFileBytes) {
    error = CliText("Файл пароля слишком велик: %1").arg(path);
    return std::nullopt;
  }
  bytes.resize(filled);
  bytes = bytes.substr(0, bytes.find('\n'));
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  return QString::fromUtf8(bytes);
}
