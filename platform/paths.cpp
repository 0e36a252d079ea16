#include "platform/paths.h"

#include "platform/LogEscape.h"
#include "platform/PrivateFolder.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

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

namespace {

// This run's folder, kept as plain bytes for the exit handler (Qt may be gone by then).
char gRunFolder[4096];
int gOwnerFd = -1;
pid_t gOwnerPid = 0;  // a forked child that exits leaves its parent's folder alone
constexpr const char* kOwnerFile = ".owner";
constexpr const char* kFolderPrefix = "zelmora-";
// Folders of earlier versions carry no owner file: theirs go once a day old.
constexpr time_t kUnownedAgeSeconds = 24 * 3600;
// A folder whose owner file is still empty is being made right now.
constexpr time_t kBeingMadeSeconds = 60;

// Removes the entry and, for a folder, everything in it; a link is removed, never followed.
void removeTreeAt(int parentFd, const char* name) {
  const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    ::unlinkat(parentFd, name, 0);
    return;
  }
  if (DIR* dir = ::fdopendir(fd)) {
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      names.emplace_back(e->d_name);
    }
    for (const std::string& n : names)
      if (::unlinkat(fd, n.c_str(), 0) != 0 && (errno == EISDIR || errno == EPERM)) removeTreeAt(fd, n.c_str());
    ::closedir(dir);  // closes fd
  } else {
    ::close(fd);
  }
  ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

void removeRunFolder() {
  if (gRunFolder[0] == '\0' || ::getpid() != gOwnerPid) return;
  removeTreeAt(AT_FDCWD, gRunFolder);
  gRunFolder[0] = '\0';
  if (gOwnerFd >= 0) ::close(gOwnerFd);
  gOwnerFd = -1;
}

// True when the folder's owner has gone: its owner file is not locked by a live process. Nothing here
// waits: an owner file that is anything but a regular file (a FIFO, a device, a link) is never opened,
// and its folder is left alone.
bool ownerGone(int baseFd, const char* name, const struct stat& st) {
  const int dirFd = ::openat(baseFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (dirFd < 0) return false;
  const time_t age = ::time(nullptr) - st.st_mtime;
  struct stat owner {};
  if (::fstatat(dirFd, kOwnerFile, &owner, AT_SYMLINK_NOFOLLOW) != 0) {
    const int err = errno;
    ::close(dirFd);
    return err == ENOENT && age > kUnownedAgeSeconds;
  }
  int ownerFd = -1;
  if (S_ISREG(owner.st_mode)) ownerFd = ::openat(dirFd, kOwnerFile, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  ::close(dirFd);
  // Checked again on what was opened: the name may have been given to something else in between.
  struct stat opened {};
  if (ownerFd < 0 || ::fstat(ownerFd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    if (ownerFd >= 0) ::close(ownerFd);
    logf("privateTempFolder:left %s alone: its %s is not a regular file", escapedBytesForLog(name, 64).c_str(),
         kOwnerFile);
    return false;
  }
  bool gone = false;
  if (::flock(ownerFd, LOCK_EX | LOCK_NB) == 0) {
    char pid[32] = {};
    const ssize_t n = ::read(ownerFd, pid, sizeof pid - 1);
    gone = n > 0 || age > kBeingMadeSeconds;
  }
  ::close(ownerFd);  // releases the lock
  return gone;
}

// Removes this user's folders of runs that ended without removing theirs (killed, crashed).
void sweepLeftovers(const QByteArray& base) {
  const int baseFd = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (baseFd < 0) return;
  const int scanFd = ::dup(baseFd);
  DIR* dir = scanFd >= 0 ? ::fdopendir(scanFd) : nullptr;
  if (!dir) {
    if (scanFd >= 0) ::close(scanFd);
    ::close(baseFd);
    return;
  }
  std::vector<std::string> leftovers;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() != std::strlen(kFolderPrefix) + 6 || name.rfind(kFolderPrefix, 0) != 0) continue;
    struct stat st {};
    if (::fstatat(baseFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    if (ownerGone(baseFd, name.c_str(), st)) leftovers.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : leftovers) removeTreeAt(baseFd, name.c_str());
  ::close(baseFd);
  if (!leftovers.empty())
    logf("privateTempFolder:removed %d folders left by earlier runs in %s", static_cast<int>(leftovers.size()),
         base.constData());
}

// The folder that holds the runs' folders: our private one in the runtime directory, else TMPDIR or /tmp.
QByteArray tempBase() {
  if (const QString rt = runtimeFolder(); !rt.isEmpty()) {
    const QByteArray path = rt.toLocal8Bit();
    if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST) {
      struct stat st {};
      if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
        ::chmod(path.constData(), 0700);
        return path;
      }
    }
  }
  const char* tmp = std::getenv("TMPDIR");
  return QByteArray(tmp && tmp[0] == '/' ? tmp : "/tmp");
}

}  // namespace

QString privateTempFolder() {
  // Held only for quick steps on this run's own folder: nothing under it waits on another folder or
  // on another process (the sweep of earlier runs' folders is sweepLeftoverTempFolders, unlocked).
  static std::mutex m;
  static QString folder;
  static bool exitHook = false;
  std::lock_guard<std::mutex> lock(m);
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  removeRunFolder();
  if (!exitHook) {
    exitHook = true;
    std::atexit(removeRunFolder);
  }

  const QByteArray base = tempBase();
  QByteArray tmpl = base + "/" + kFolderPrefix + "XXXXXX";
  if (tmpl.size() >= static_cast<qsizetype>(sizeof gRunFolder) || ::mkdtemp(tmpl.data()) == nullptr) {
    logf("privateTempFolder:mkdtemp failed:%s(%d)", std::strerror(errno), errno);
    return {};
  }
  // The owner file stays locked while this process lives: a later start removes the folder only once
  // nobody holds it. It is locked and holds the process id before it takes its name, so a sweep never
  // finds it unlocked, and nobody else can hold its lock, so taking it never waits.
  const QByteArray staged = tmpl + "/" + kOwnerFile + "-new";
  const int ownerFd = ::open(staged.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (ownerFd < 0 || ::flock(ownerFd, LOCK_EX | LOCK_NB) != 0) {
    logf("privateTempFolder:owner file:%s", std::strerror(errno));
  } else {
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::write(ownerFd, pid.data(), pid.size()) < 0 ||
        ::rename(staged.constData(), (tmpl + "/" + kOwnerFile).constData()) != 0)
      logf("privateTempFolder:owner file:%s", std::strerror(errno));
  }
  gOwnerFd = ownerFd;
  gOwnerPid = ::getpid();
  std::memcpy(gRunFolder, tmpl.constData(), static_cast<size_t>(tmpl.size()) + 1);
  folder = QString::fromLocal8Bit(tmpl);
  return folder;
}

void sweepLeftoverTempFolders() { sweepLeftovers(tempBase()); }

void removePrivateTempFolder() {
  removeRunFolder();
}

}  // namespace zm::paths
