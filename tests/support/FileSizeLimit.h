#pragma once
// Fault injection for file writes: runs a piece of a test in a child process whose files cannot
// grow beyond a size, so the write that crosses it fails part-way as on a full disk, or the
// kernel kills the process in the middle of that write (SIGXFSZ), as when the program is killed.
// Linux only; used from the test's own thread.

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs body in the child and returns the child's wait status; body's result is the exit code.
inline int RunWithFileSizeLimit(rlim_t maxFileBytes, bool killedThere,
                                const std::function<int()> &body) {
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, killedThere ? SIG_DFL : SIG_IGN);
    const rlimit limit{maxFileBytes, maxFileBytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}
