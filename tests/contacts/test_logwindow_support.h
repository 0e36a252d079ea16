#pragma once
// Shared pieces of the log window tests: a sibling-logger double, a copy of the cache fixture and a
// controller over them, with a recording desk and view and the notifications it posts.

#include "contacts/control/LogWindowController.h"
#include "contacts/lookup/LorvexPeer.h"
#include "platform/dispatch/MainQueue.h"
#include "shell/Notifications.h"
#include "tests/support/FakeLogWindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace zm::test {

class FakeLorvex final : public LorvexPeer {
 public:
  bool isRunning(QString* v) override {
    if (v) *v = version;
    return running;
  }
  // Answers at once.
  void lookup(const QString& call, ReplyHandler done) override {
    lookups.push_back(call);
    if (onLookup) onLookup(call);
    if (done) done(QString("ok"));
  }
  // Answers at once; a logger neither running nor installed cannot be reached.
  void importADIF(const QString& adif, ReplyHandler done) override {
    if (!running && !installed) {
      if (done) done(std::nullopt);
      return;
    }
    imports.push_back(adif);
    if (done) done(importSucceeds ? Reply(QString()) : std::nullopt);
  }
  bool postLoggedQso(const QString& call, const QString& adif) override {
    posts.push_back({call, adif});
    return true;
  }

  bool running = false;
  bool installed = false;  // the bus would start it for an import
  QString version;
  bool importSucceeds = true;
  std::function<void(const QString&)> onLookup;
  std::vector<QString> lookups, imports;
  std::vector<std::pair<QString, QString>> posts;
};

// Copies the fixture folder (recursively) into dest.
inline bool copyTree(const QString& from, const QString& dest) {
  QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = dest + file.mid(from.size());
    QDir().mkpath(QFileInfo(target).path());
    if (!QFile::copy(file, target)) return false;
  }
  return true;
}

struct LogWindowRig {
  LogWindowRig() {
    notifications.post = [this](const QString& title, const QString& text, const QString&) {
      posted.push_back(title + "|" + text);
    };
    cachePath = dir.path() + "/cache";
    logPath = dir.path() + "/log_files";
    QDir().mkpath(logPath);
    copyTree(QString(ZM_FIXTURES_DIR) + "/contacts/logwindow/cache", cachePath);
  }
  LogWindowServices services() {
    LogWindowServices s;
    s.lorvexCachePath = cachePath;
    s.logPath = logPath;
    s.resourcesPath = dir.path() + "/resources";
    s.lorvex = lorvex;
    s.fetch = [this](const QString& url, const std::atomic<bool>&) {
      urls.push_back(url);
      return webReply;
    };
    return s;
  }
  // A controller over the rig's services (or the given ones), desk, view and notifications.
  LogWindowController controller() { return controller(services()); }
  LogWindowController controller(LogWindowServices s) { return LogWindowController(std::move(s), desk, view, notifications); }
  // The notifications posted so far, as "title|text" (they are shown on the main queue).
  const std::vector<QString>& notes() {
    mainQueue().pump();
    return posted;
  }
  // Notifications still on the main queue are shown before the rig goes.
  ~LogWindowRig() { mainQueue().pump(); }
  QString ownLog() const {
    QFile f(logPath + "/Zelmora.ADI");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  QTemporaryDir dir;
  QString cachePath, logPath;
  std::shared_ptr<FakeLorvex> lorvex = std::make_shared<FakeLorvex>();
  Qk2qReply webReply;
  std::vector<QString> urls;
  RecordingLogWindowDesk desk;
  RecordingLogWindowView view;
  Notifications notifications;
  std::vector<QString> posted;
};

}  // namespace zm::test
