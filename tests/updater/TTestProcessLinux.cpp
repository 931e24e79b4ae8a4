/*
 * Implements TTestProcess with posix_spawn: the child's standard input is the read end of a pipe
 * whose write end this object keeps, WaitForExit waits for the exit on a pidfd with poll and then
 * collects the child with waitpid, and the destructor closes the input, then kills and collects
 * any child still held. A pid of -1 marks a child that never started or was already collected, so
 * it is waited for only once.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "TTestProcess.h"

extern char** environ;

struct TTestProcess::TState {
  pid_t pid = -1;
  int input = -1;
};

TTestProcess::TTestProcess(const std::filesystem::path& program, const std::vector<std::filesystem::path>& arguments,
                           const std::optional<std::filesystem::path>& argument0)
    : state(std::make_unique<TState>()) {
  // If pipe2 fails the object stays unstarted, with no pid and no input.
  int pipeEnds[2];
  // Close-on-exec, so no other child keeps the write end and the input really closes with CloseInput.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);

  // texts owns every string and is complete before argv takes pointers into it, so those pointers
  // stay valid through posix_spawn.
  std::vector<std::string> texts{argument0.value_or(program).string()};
  for (const auto& argument : arguments) texts.push_back(argument.string());
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  // On a failed spawn pid stays -1 but the write end is still stored below, so CloseInput or the
  // destructor releases it.
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) state->pid = pid;
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[0]);
  state->input = pipeEnds[1];
}

TTestProcess::~TTestProcess() {
  CloseInput();
  if (state->pid > 0) {
    ::kill(state->pid, SIGKILL);
    int status = 0;
    while (::waitpid(state->pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

bool TTestProcess::IsStarted() const { return state->pid > 0; }

std::uint32_t TTestProcess::Id() const { return static_cast<std::uint32_t>(state->pid); }

void TTestProcess::CloseInput() {
  if (state->input >= 0) ::close(state->input);
  state->input = -1;
}

std::optional<int> TTestProcess::WaitForExit(std::chrono::milliseconds bound) {
  if (state->pid <= 0) return std::nullopt;
  // The pidfd turns readable when the child exits; on a timeout the child is left uncollected, for
  // a later wait or the destructor.
  const long fd = ::syscall(SYS_pidfd_open, state->pid, 0);
  if (fd < 0) return std::nullopt;
  pollfd watch{static_cast<int>(fd), POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&watch, 1, static_cast<int>(bound.count()));
  } while (ready < 0 && errno == EINTR);
  ::close(static_cast<int>(fd));
  if (ready <= 0) return std::nullopt;

  int status = 0;
  // The child has already exited here, so this waitpid only collects it.
  if (::waitpid(state->pid, &status, 0) != state->pid) return std::nullopt;
  state->pid = -1;
  // The cast to int8 turns a status of 255, which exit(-1) gives, back into -1.
  if (WIFEXITED(status)) return static_cast<std::int8_t>(WEXITSTATUS(status));
  // A child ended by a signal gives -1000 minus its number, for example -1009 for SIGKILL, which
  // no exit code in -128..127 can match.
  return -1000 - WTERMSIG(status);
}
