/*
 * Runs a program as a child process for tests. The constructor spawns it with the given arguments
 * and only the given environment, its standard output on a pipe and its error output on /dev/null.
 * ReadLine reads that pipe one byte at a time under a time bound, and Finish optionally signals
 * the child and waits for its exit status under the same bound. The destructor kills and reaps any
 * child that Finish did not collect.
 */
#include "TChildProgram.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

// Bound in milliseconds for each ReadLine and Finish call, so a hung child fails the test instead
// of stalling it.
constexpr int ChildOutputBoundMs = 5000;

}  // namespace

TChildProgram::TChildProgram(const std::string& program, std::vector<std::string> args,
                             std::vector<std::string> environment) {
  int out[2];
  if (pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The child closes the read end so the parent holds it alone.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The program is both argv[0] and the path given to posix_spawn, which does not search PATH.
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // Only the given variables reach the child; nothing is inherited from the test process.
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so reads reach end of file once the child's output closes.
  close(out[1]);
  output_ = out[0];
}

TChildProgram::~TChildProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  CloseOutput();
}

std::string TChildProgram::ReadLine() {
  std::string line;
  const auto deadline = TClock::now() + std::chrono::milliseconds(ChildOutputBoundMs);
  while (TClock::now() < deadline) {
    pollfd wait = {output_, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    // Waits no longer than the time left; a timeout, error or end of file returns an empty string,
    // so a partial line is dropped.
    if (poll(&wait, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) break;
    char c = 0;
    if (read(output_, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

void TChildProgram::CloseOutput() {
  if (output_ >= 0) close(output_);
  output_ = -1;
}

int TChildProgram::Finish(int signal) {
  if (pid_ <= 0) return -1;
  // Signal 0 sends nothing, so Finish just waits for an exit already under way.
  if (signal != 0) kill(pid_, signal);
  const auto deadline = TClock::now() + std::chrono::milliseconds(ChildOutputBoundMs);
  int status = 0;
  // A child's end has no event to wait on here; short bounded waits keep the test simple.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (TClock::now() >= deadline) return -1;
    usleep(10'000);
  }
  // Clearing pid_ keeps the destructor from signalling a child that has been reaped.
  pid_ = -1;
  // A child ended by a signal gives 128 plus the signal number; a timed-out wait returns -1 and
  // leaves pid_ set for the destructor.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
