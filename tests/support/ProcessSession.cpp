/*
 * Gives a test process its own D-Bus daemon and temporary home by changing its environment, which
 * its children then inherit. The constructor sets a mark, lays out the folders and points HOME and
 * the XDG variables at them, then has startBus() fork the daemon and read its address from a pipe.
 * Home and bus fail independently: a failure is reported on stderr and leaves that part of the
 * environment as it was. The destructor ends what busPid_ and home_ record, but does not put the
 * old variables back.
 */
#include "tests/support/ProcessSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zm::test {
namespace {

// Set in the environment once a test process owns its session; its children keep that one.
constexpr const char* kOwnedMark = "ZM_TEST_SESSION_OWNER";

void setEnv(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

bool makeFolder(const std::string& path) {
  // create_directories() returns false for a folder that already exists, so success is read from
  // ec, not from the result.
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return !ec;
}

}  // namespace

ProcessSession::ProcessSession(bool listOnly) {
  if (listOnly || std::getenv(kOwnedMark)) return;
  setEnv(kOwnedMark, std::to_string(::getpid()));

  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp() writes the chosen name over the six X's in place, so tmpl is the real path
  // afterwards.
  std::string tmpl = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/zm-test-XXXXXX";
  if (::mkdtemp(tmpl.data())) {
    home_ = tmpl;
    const std::string runtime = home_ + "/runtime";
    bool ok = makeFolder(home_ + "/.config") && makeFolder(home_ + "/.local/share") &&
              makeFolder(home_ + "/.local/state") && makeFolder(home_ + "/.cache") &&
              makeFolder(home_ + "/Documents") && makeFolder(runtime) && ::chmod(runtime.c_str(), 0700) == 0;
    if (ok) {
      setEnv("HOME", home_);
      setEnv("XDG_CONFIG_HOME", home_ + "/.config");
      setEnv("XDG_DATA_HOME", home_ + "/.local/share");
      setEnv("XDG_STATE_HOME", home_ + "/.local/state");
      setEnv("XDG_CACHE_HOME", home_ + "/.cache");
      setEnv("XDG_DOCUMENTS_DIR", home_ + "/Documents");
      setEnv("XDG_RUNTIME_DIR", runtime);
    } else {
      std::fprintf(stderr, "test session: cannot lay out the home %s: %s\n", home_.c_str(), std::strerror(errno));
    }
  } else {
    std::fprintf(stderr, "test session: cannot make a home in %s: %s\n", tmpl.c_str(), std::strerror(errno));
  }

  if (!startBus())
    std::fprintf(stderr, "test session: no private session bus; the inherited one (if any) stays\n");
}

bool ProcessSession::startBus() {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return false;
  }
  if (pid == 0) {
    // The daemon goes with this process however it ends (a crash, ctest's time limit).
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died between fork() and prctl(), and then no signal would come; a
    // changed parent id shows that.
    if (::getppid() != parent) ::_exit(1);
    ::close(pipeFds[0]);
    if (::dup2(pipeFds[1], 3) < 0) ::_exit(1);
    // Its notes (a file limit it may not raise here) are no test's output; a failure to start shows
    // as no address below.
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      ::dup2(devNull, 0);
      ::dup2(devNull, 2);
    }
    ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // Kept before the address is read, so that the destructor also ends and reaps a daemon that
  // startBus() gives up on.
  busPid_ = pid;

  std::string line;
  // One limit for the whole address: each poll() gets only the time left, so partial reads or
  // signals do not stretch the 20 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char buf[512];
    const ssize_t got = ::read(pipeFds[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    line.append(buf, static_cast<size_t>(got));
  }
  ::close(pipeFds[0]);
  const auto end = line.find('\n');
  if (end == std::string::npos || end == 0) {
    std::fprintf(stderr, "test session: dbus-daemon gave no address\n");
    return false;
  }
  busAddress_ = line.substr(0, end);
  setEnv("DBUS_SESSION_BUS_ADDRESS", busAddress_);
  ::unsetenv("DBUS_SESSION_BUS_PID");
  return true;
}

ProcessSession::~ProcessSession() {
  if (busPid_ > 0) {
    ::kill(busPid_, SIGTERM);
    // Waits for the daemon to be gone before the home, which may hold its runtime folder, is
    // removed; a signal only restarts the wait.
    while (::waitpid(busPid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (!home_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
}

}  // namespace zm::test
