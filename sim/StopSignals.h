#pragma once
// How the simulator programs stop: SIGINT, SIGTERM and SIGHUP are taken by a sigwait on the main thread instead of
// a handler, so stopping runs as ordinary code. Block them before any thread starts, so every thread inherits the
// mask and none of them takes the signal.

#include <csignal>

class TStopSignals {
 public:
  TStopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
  }

  // Returns once one of them has arrived.
  void Wait() const {
    int signal = 0;
    sigwait(&set_, &signal);
  }

 private:
  sigset_t set_;
};
