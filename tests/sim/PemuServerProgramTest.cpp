// The pemu-server program as scripts run it: certificates made on request, the port read from its first line,
// faults from the command line, ended by a signal.

#include "TSimServerTestClient.h"

#include <gtest/gtest.h>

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

// The program with its stdout on a pipe; killed at the end of the test if it is still running.
class TServerProcess {
 public:
  TServerProcess(std::vector<std::string> args, std::vector<std::string> environment) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    args.insert(args.begin(), PEMU_SERVER_PROGRAM);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    if (posix_spawn(&Pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Output = out[0];
  }

  ~TServerProcess() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    if (Output >= 0) close(Output);
  }

  // One line of its stdout within the bound; empty when none came.
  std::string ReadLine() {
    std::string line;
    const auto deadline = TClock::now() + std::chrono::milliseconds(EventBoundMs);
    while (TClock::now() < deadline) {
      pollfd wait = {Output, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
      if (poll(&wait, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) break;
      char c = 0;
      if (read(Output, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return {};
  }

  // Its exit status after `signal` (none: 0), within the bound; -1 when it did not end.
  int Finish(int signal) {
    if (signal != 0) kill(Pid, signal);
    const auto deadline = TClock::now() + std::chrono::milliseconds(EventBoundMs);
    int status = 0;
    // A child's end has no event to wait on here; short bounded waits keep the test simple.
    while (waitpid(Pid, &status, WNOHANG) == 0) {
      if (TClock::now() >= deadline) return -1;
      usleep(10'000);
    }
    Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  bool Started() const { return Pid > 0; }

 private:
  pid_t Pid = -1;
  int Output = -1;
};

TEST(PemuServerProgram, MakesCertificatesServesAndEndsOnSigterm) {
  char pattern[] = "/tmp/pemu-server-run-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path certs = fs::path(pattern) / "certs";
  TServerProcess server({"--port", "0", "--cert-dir", certs.string(), "--make-certs", "--user", "operator",
                         "--device", "777777:3", "--fault", "/gettoken=500"},
                        {"PEMU_SERVER_PASSWORD=from-env"});
  ASSERT_TRUE(server.Started());
  const std::string line = server.ReadLine();
  const std::string prefix = "pemu-server: listening on 127.0.0.1:";
  ASSERT_TRUE(line.starts_with(prefix)) << line;
  const int port = std::stoi(line.substr(prefix.size()));
  EXPECT_GT(port, 0);

  TSimServerTestClient client(port, certs / "ca.pem");
  EXPECT_EQ(client.GetToken("operator", "from-env").Status, 500);
  const TServerAnswer token = client.GetToken("operator", "from-env");
  ASSERT_EQ(token.Status, 200);
  const TServerAnswer unknown = client.Send(123456, "S485=1:1:300:19200:00;", AccessTokenOf(token));
  EXPECT_EQ(unknown.Json->Find("devices")->Items[0].Find("result")->Text, "error");

  EXPECT_EQ(server.Finish(SIGTERM), 0);
  fs::remove_all(pattern);
}

TEST(PemuServerProgram, MissingCertificates_endWithStatus1_BadOptionWithStatus2) {
  TServerProcess missing({"--cert-dir", "/nonexistent/pemu", "--user", "a:b"}, {});
  EXPECT_EQ(missing.Finish(0), 1);
  TServerProcess bad({"--cert-dir", "/tmp", "--user", "a:b", "--fault", "/x=teapot"}, {});
  EXPECT_EQ(bad.Finish(0), 2);
}

}  // namespace
