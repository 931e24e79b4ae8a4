#pragma once
// A simulator program run as a child with its stdout on a pipe and its stderr discarded; killed at the end of the
// test if it is still running.

#include <string>
#include <sys/types.h>
#include <vector>

class TChildProgram {
 public:
  // `args` without the program itself; `environment` as "NAME=value", replacing the test's own.
  TChildProgram(const std::string& program, std::vector<std::string> args, std::vector<std::string> environment);
  ~TChildProgram();
  TChildProgram(const TChildProgram&) = delete;
  TChildProgram& operator=(const TChildProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  // One line of its stdout within the bound; empty when none came.
  std::string ReadLine();
  // Closes our end of its stdout, so a program that writes more does not block on a full pipe.
  void CloseOutput();
  // Its exit status after `signal` (none: 0), within the bound; -1 when it did not end.
  int Finish(int signal);

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};
