/*
 * Spawns a child process, feeds its standard input, collects its output through pipes and reports
 * how it ended. The calling thread does all the work and blocks until the child is reaped or has
 * failed to start. After the spawn, a poll loop reads both pipes to their end, then a second wait
 * collects the exit status. Deadline and cancel flag are checked in both phases; either one leads
 * to the group kill near the end, and output read so far stays in the result.
 */
#include "platform/process.h"

#include "platform/log.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>

extern char** environ;

namespace zm {
namespace {

void closePair(int p[2]) {
  for (int i = 0; i < 2; ++i)
    if (p[i] >= 0) ::close(p[i]);
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, double timeoutSeconds, const QByteArray& input,
                         bool mergeErrorIntoOutput, const std::atomic<bool>* cancelled) {
  ProcessResult result;
  if (argv.empty()) {
    logLine("runProcess:no program given");
    return result;
  }

  // -1 marks an end that was not opened, so closePair can clean up after a failure at any of the
  // three pipe2 calls.
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, inPipe[2] = {-1, -1};
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 || ::pipe2(inPipe, O_CLOEXEC) != 0) {
    logf("runProcess:pipe failed:%s(%d)", std::strerror(errno), errno);
    closePair(outPipe);
    closePair(errPipe);
    closePair(inPipe);
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  // When merged, the child gets no copy of errPipe's write end. That pipe then reports its end as
  // soon as the parent closes its own copy, and the read loop goes on with outPipe alone.
  posix_spawn_file_actions_adddup2(&actions, mergeErrorIntoOutput ? outPipe[1] : errPipe[1], STDERR_FILENO);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so a time-out can end everything it started.
  posix_spawnattr_setpgroup(&attr, 0);
  // Ignored signals stay ignored across exec, so they are reset by name here.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);  // the program ignores it; the child gets the usual disposition
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // A child inherits the calling thread's signal mask; the empty set keeps signals blocked here
  // from staying blocked there.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow argv's strings, which have to stay unchanged until the spawn returns.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ::close(inPipe[0]);
  // posix_spawnp returns the error number itself, so rc is logged and not errno.
  if (rc != 0) {
    logf("runProcess:cannot start %s:%s(%d)", argv[0].c_str(), std::strerror(rc), rc);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    ::close(inPipe[1]);
    return result;
  }
  result.started = true;

  // Feed the input (small texts); a child that does not read it just sees EOF later.
  if (!input.isEmpty()) {
    ::fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
    // A child that has already ended must not take this process down with SIGPIPE: block it for
    // this thread while writing and take back a signal the write raised.
    sigset_t pipeSet, previous;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &previous);
    const ssize_t written = ::write(inPipe[1], input.constData(), static_cast<size_t>(input.size()));
    if (written < 0 && errno == EPIPE) {
      // The zero timeout takes the pending SIGPIPE without waiting. It has to happen before the
      // old mask returns, or the signal would be delivered then.
      const timespec zero{0, 0};
      sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  ::close(inPipe[1]);

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(timeoutSeconds > 0 ? timeoutSeconds : 0));
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  // Counts the pipes that have not reached their end; the loop stops at 0.
  int open = 2;
  char buf[65536];
  constexpr int kCancelPollMs = 200;
  auto cancelNow = [&] { return cancelled && cancelled->load(); };
  while (open > 0) {
    if (cancelNow()) {
      result.cancelled = true;
      break;
    }
    int waitMs = -1;
    if (timeoutSeconds > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        result.timedOut = true;
        break;
      }
      waitMs = static_cast<int>(left);
    }
    // With 1500 ms left and a cancel flag, poll waits 200 ms; with 80 ms left it waits 80. Without
    // a time limit, -1 becomes 200, so the flag is still looked at.
    if (cancelled) waitMs = waitMs < 0 ? kCancelPollMs : std::min(waitMs, kCancelPollMs);
    const int n = ::poll(fds, 2, waitMs);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) continue;  // deadline re-checked above
    for (int i = 0; i < 2; ++i) {
      // A hang-up is read like data: bytes may still be buffered, and only a read of 0 proves the
      // end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      if (r > 0) {
        (i == 0 ? result.out : result.err).append(buf, static_cast<int>(r));
      } else if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can go on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }

  int status = 0;
  // With neither a limit nor a flag there is nothing to check while waiting, and the blocking
  // waitpid below does the job.
  if (!result.timedOut && !result.cancelled && (timeoutSeconds > 0 || cancelled)) {
    // The pipes may close while the child still runs (it closed them itself): the deadline still holds.
    for (;;) {
      const pid_t w = ::waitpid(pid, &status, WNOHANG);
      if (w == pid || (w < 0 && errno != EINTR)) break;
      if (timeoutSeconds > 0 && Clock::now() >= deadline) {
        result.timedOut = true;
        break;
      }
      if (cancelNow()) {
        result.cancelled = true;
        break;
      }
      ::usleep(10000);
    }
    // The child is already reaped here, so this path returns before the kill and the second
    // waitpid, which must not act on a released pid.
    if (!result.timedOut && !result.cancelled) {
      for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
      if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
      return result;
    }
  }
  const bool ended = result.timedOut || result.cancelled;
  // The negative pid addresses the process group, whose id equals the child's pid because of
  // setpgroup(0) above.
  if (ended) ::kill(-pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (ended) {
    // Grandchildren in the group still holding the pipes are gone too; make sure of it.
    ::kill(-pid, SIGKILL);
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);

  // A killed child normally gives signal 9 and leaves exitCode at -1. One that had exited by
  // itself while a descendant held the pipes keeps its real exit code beside timedOut or
  // cancelled.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace zm
