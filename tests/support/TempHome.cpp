#include "tests/support/TempHome.h"

#include <QDir>
#include <QSettings>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace zm::test {
namespace {

// A UDP port nobody on this machine listens on now (the kernel's pick for port 0).
int unusedUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

const char* const kVars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                             "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR"};
}

TempHome::TempHome() {
  for (const char* v : kVars) {
    const char* old = std::getenv(v);
    wasSet_[v] = old != nullptr;
    if (old) saved_[v] = old;
  }
  const QString home = dir_.path();
  const auto set = [](const char* name, const QString& value) {
    QDir().mkpath(value);
    setenv(name, value.toLocal8Bit().constData(), 1);
  };
  set("HOME", home);
  set("XDG_CONFIG_HOME", home + "/.config");
  set("XDG_DATA_HOME", home + "/.local/share");
  set("XDG_STATE_HOME", home + "/.local/state");
  set("XDG_CACHE_HOME", home + "/.cache");
  set("XDG_DOCUMENTS_DIR", home + "/Documents");
  unsetenv("XDG_RUNTIME_DIR");
  // A program started in this home reports on this machine only, to a port of its own: never on the
  // machine's network interfaces, never to the port of a station program running beside the tests.
  QSettings settings(home + "/.config/brambleworks/com.brambleworks.Zelmora.conf", QSettings::IniFormat);
  settings.setValue("broadcast_ip_address", "127.255.255.255");
  if (const int port = unusedUdpPort()) settings.setValue("udp_report_port", port);
}

TempHome::~TempHome() {
  for (const char* v : kVars) {
    if (wasSet_[v]) {
      setenv(v, saved_[v].c_str(), 1);
    } else {
      unsetenv(v);
    }
  }
}

}  // namespace zm::test
