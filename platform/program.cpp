#include "platform/program.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace zm::program {
namespace {
int gSignalPipe[2] = {-1, -1};
std::atomic<bool> gTerminationRequested{false};

void onSignal(int) {
  const char byte = 1;
  (void)!::write(gSignalPipe[1], &byte, 1);
}

// Qt's warnings can carry outside text (a peer's bus name, a file name) and several lines.
void logQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  logLine(QStringLiteral("Qt:%1").arg(escapedForLog(message)));
  if (type == QtFatalMsg) std::abort();
}
}  // namespace

bool displayAvailable(const char* programName) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x && *x) || (wayland && *wayland)) return true;
  logf("%s: no display available (DISPLAY and WAYLAND_DISPLAY unset); not starting", programName);
  return false;
}

void initialiseAfterApplication() {
  std::setlocale(LC_NUMERIC, "C");
  // Under a file-size limit (a quota, ulimit -f) a write past it fails with EFBIG, which the writers
  // report with the old file kept; the signal would end the program in the middle of the write.
  std::signal(SIGXFSZ, SIG_IGN);
  qInstallMessageHandler(logQtMessage);
  MainQueue& main = mainQueue();
  main.bindToCurrentThread();
  QPointer<QCoreApplication> app = QCoreApplication::instance();
  // The queue runs in slices between the loop's own events, so a flood of tasks never keeps bus
  // calls, window events or the termination signal waiting.
  main.setWaker([app] {
    if (app) QMetaObject::invokeMethod(app, [] { mainQueue().pumpSlice(); }, Qt::QueuedConnection);
  });
  // Anything posted before the event loop ran.
  QMetaObject::invokeMethod(app, [] { mainQueue().pumpSlice(); }, Qt::QueuedConnection);
}

void installTerminationHandler() {
  if (gSignalPipe[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0) {
    logf("installTerminationHandler:socketpair failed:%s(%d)", std::strerror(errno), errno);
    return;
  }
  ::fcntl(gSignalPipe[1], F_SETFL, O_NONBLOCK);
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char byte;
    (void)!::read(gSignalPipe[0], &byte, 1);
    gTerminationRequested = true;
    logLine("termination signal received, quitting");
    QCoreApplication::exit(0);
  });
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  // A closed terminal or an ended session takes the same orderly quit, unless the program was started
  // to outlive them (nohup leaves SIGHUP ignored).
  struct sigaction hangUp {};
  if (::sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) ::sigaction(SIGHUP, &sa, nullptr);
}

bool terminationRequested() { return gTerminationRequested.load(); }

int exec() {
  if (terminationRequested()) {
    logLine("termination requested before the event loop started, quitting");
    return 0;
  }
  return QCoreApplication::exec();
}

}  // namespace zm::program
