#include "platform/paths.h"

#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zm::paths {
namespace {

QString envOr(const char* name, const QString& fallback) {
  const char* v = std::getenv(name);
  if (v && *v && v[0] == '/') return QString::fromLocal8Bit(v);
  return fallback;
}

QString stripSlash(QString p) {
  while (p.size() > 1 && p.endsWith('/')) p.chop(1);
  return p;
}

}  // namespace

QString home() { return stripSlash(envOr("HOME", QDir::homePath())); }
QString configHome() { return stripSlash(envOr("XDG_CONFIG_HOME", home() + "/.config")); }
QString dataHome() { return stripSlash(envOr("XDG_DATA_HOME", home() + "/.local/share")); }
QString stateHome() { return stripSlash(envOr("XDG_STATE_HOME", home() + "/.local/state")); }
QString cacheHome() { return stripSlash(envOr("XDG_CACHE_HOME", home() + "/.cache")); }

QString documents() {
  if (const char* v = std::getenv("XDG_DOCUMENTS_DIR"); v && v[0] == '/') return stripSlash(QString::fromLocal8Bit(v));
  // The user-dirs file holds lines such as XDG_DOCUMENTS_DIR="$HOME/Documents".
  QFile f(configHome() + "/user-dirs.dirs");
  if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    QTextStream in(&f);
    while (!in.atEnd()) {
      QString line = in.readLine().trimmed();
      if (!line.startsWith("XDG_DOCUMENTS_DIR=")) continue;
      QString value = line.mid(int(strlen("XDG_DOCUMENTS_DIR=")));
      if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2) value = value.mid(1, value.size() - 2);
      value.replace("$HOME", home());
      if (value.startsWith('/') && value != home()) return stripSlash(value);
    }
  }
  return home() + "/Documents";
}

QString settingsFolder() { return configHome() + "/brambleworks"; }
QString settingsFile(const QString& domain) { return settingsFolder() + "/" + domain + ".conf"; }
QString dataFilesFolder() { return dataHome() + "/brambleworks/Zelmora/data_files"; }
QString debugLogFolder() { return stateHome() + "/brambleworks/Zelmora/debug_log_files"; }
QString zelmoraFilesFolder() { return documents() + "/Zelmora_Files"; }
QString scriptsFolder() { return zelmoraFilesFolder() + "/scripts"; }
QString logFilesFolder() { return zelmoraFilesFolder() + "/log_files"; }
QString snapShotsFolder() { return zelmoraFilesFolder() + "/snap_shots"; }
QString selenarLogsFolder() { return documents() + "/LVX_Logs"; }
QString userKeplerFile() { return settingsFolder() + "/com.brambleworks.Zelmora.Kepler.dat"; }
QString userModesFile() { return settingsFolder() + "/com.brambleworks.Zelmora.Modes.dat"; }
QString lorvexCacheFolder() { return cacheHome() + "/com.brambleworks.Lorvex"; }

QString resourcesFolder() {
  if (const char* v = std::getenv("ZELMORA_RESOURCES"); v && v[0] == '/') return stripSlash(QString::fromLocal8Bit(v));
  const QString tree = QStringLiteral(ZM_RESOURCE_DIR);
  if (QFileInfo(tree).isDir()) return tree;
  return QStringLiteral(ZM_INSTALL_RESOURCE_DIR);
}

bool ensureFolder(const QString& path) {
  if (QFileInfo(path).isDir()) return true;
  if (QDir().mkpath(path)) return true;
  logLine(QStringLiteral("ensureFolder:failed to create folder:%1").arg(path));
  return false;
}

QString privateTempFolder() {
  static std::mutex m;
  static QString folder;
  std::lock_guard<std::mutex> lock(m);
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;

  // Our own folder in the runtime directory, only when it really is ours and private.
  if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && rt[0] == '/') {
    const QByteArray path = QByteArray(rt) + "/zelmora";
    if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST) {
      struct stat st {};
      if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
        ::chmod(path.constData(), 0700);
        folder = QString::fromLocal8Bit(path);
        return folder;
      }
    }
  }
  QByteArray tmpl = QByteArray(std::getenv("TMPDIR") && std::getenv("TMPDIR")[0] == '/' ? std::getenv("TMPDIR") : "/tmp") +
                    "/zelmora-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) {
    logf("privateTempFolder:mkdtemp failed:%s(%d)", std::strerror(errno), errno);
    return {};
  }
  folder = QString::fromLocal8Bit(tmpl);
  return folder;
}

}  // namespace zm::paths
