// The pemu-sim program as a developer runs it: started with a link name, used as a serial port, ended by a signal.

#include "TSimTestPort.h"

#include <gtest/gtest.h>

#include "paramDUT.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr int EventBoundMs = 5000;

// Reads one line from `fd` within the bound; empty when none came.
std::string ReadLine(int fd) {
  std::string line;
  const auto deadline = TClock::now() + std::chrono::milliseconds(EventBoundMs);
  while (TClock::now() < deadline) {
    pollfd wait = {fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (poll(&wait, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) break;
    char c = 0;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

// Waits for the child to end within the bound; -1 when it did not end.
int WaitForExit(pid_t pid) {
  const auto deadline = TClock::now() + std::chrono::milliseconds(EventBoundMs);
  int status = 0;
  // No event to wait on for a child besides SIGCHLD; a bounded series of short waits keeps the test simple.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (TClock::now() >= deadline) return -1;
    usleep(10'000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(PemuSimProgram, DefaultSensorOnALink_answersAndSigtermRemovesTheLink) {
  char pattern[] = "/tmp/pemu-sim-run-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const fs::path link = dir / "line";

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string program = PEMU_SIM_PROGRAM;
  std::vector<std::string> args = {program, "--link", link.string()};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  const std::string slave = ReadLine(out[0]);
  close(out[0]);
  ASSERT_FALSE(slave.empty());
  EXPECT_EQ(fs::read_symlink(link), slave);

  {
    TSimTestPort port(link.string());
    ASSERT_TRUE(port.IsOpen());
    TBytes data;
    ASSERT_GT(port.Transact(1, CMD_READ_PARAMS, {11, 12, 10}, 1000, data), 0);
    paramDUT decoded;
    DecodeParams(data.data(), data.size(), decoded);
    EXPECT_EQ(decoded.FirmwareText, "PEMU-1.55");
    EXPECT_EQ(decoded.HardwareType, 40001u);
    EXPECT_NE(decoded.SerialNumber, 0u);

    // A client still attached does not hold the program up.
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(pid), 0);
  }
  EXPECT_FALSE(fs::is_symlink(link));
  fs::remove_all(dir);
}

TEST(PemuSimProgram, BadOptionEndsWithUsageAndStatus2) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = PEMU_SIM_PROGRAM;
  std::string option = "--sensor=speed=12";
  char* argv[] = {program.data(), option.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(WaitForExit(pid), 2);
}

}  // namespace
