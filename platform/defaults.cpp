/*
 * Keeps settings in INI files, with one shared in-memory store per file for the Defaults objects
 * that use it. A read first takes in the file if its stamp changed, then answers from the merged
 * map. A write changes that map, notes the key as pending and queues a save on the event loop;
 * sync and the destructor of a writable object save at once. The store's own methods do not lock
 * its mutex, so their callers hold it.
 */
#include "platform/defaults.h"

#include "platform/FileWrite.h"
#include "platform/SettingsIni.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QUrl>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

namespace zm {

namespace {

// What tells that another process replaced or changed the file.
struct FileStamp {
  // When stat fails these defaults stay, so two looks at a missing file compare equal. A file
  // replaced by one of the same size can still be told by its inode or times.
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified = 0;  // nanoseconds
  long long changed = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path) {
  struct stat st {};
  FileStamp s;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  s.changed = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return s;
}

// As the settings class keys them: no leading, trailing or doubled '/'.
QString normalizedKey(const QString& key) {
  QString out;
  out.reserve(key.size());
  for (const QChar c : key) {
    // A slash is dropped at the start or after another slash, and the loop below takes off a last
    // one: "/a//b/" becomes "a/b", and "/" becomes empty.
    if (c == QLatin1Char('/') && (out.isEmpty() || out.endsWith(QLatin1Char('/')))) continue;
    out += c;
  }
  while (out.endsWith(QLatin1Char('/'))) out.chop(1);
  return out;
}

std::mutex gWriterMutex;
Defaults::FileWriter gWriter;

bool plainWrite(const QString& path, const QByteArray& data) {
  const FileWriteResult r = replaceFileContents(path, data);
  if (!r.ok)
    logLine(QStringLiteral("writeSettingsFile:Error writing %1, the previous file is kept: %2")
                .arg(path, describeFileWriteError(r)));
  return r.ok;
}

}  // namespace

struct SettingsStore {
  explicit SettingsStore(QString p) : path(std::move(p)) {}

  const QString path;
  std::mutex mutex;
  QMap<QString, QVariant> values;                    // what a read sees
  std::map<QString, std::optional<QVariant>> pending;  // changes not yet on disk (empty: removed)
  FileStamp stamp;
  bool loaded = false;
  bool unreadable = false;  // the file is there but could not be read: it is never replaced
  bool saveQueued = false;

  // Takes in the file when it changed since it was last read or written; pending changes stay on top.
  void refresh() {
    // The stamp is taken before the read: if another process writes in between, the kept stamp is
    // already old and the next refresh reads again.
    const FileStamp now = stampOf(path);
    if (loaded && now == stamp) return;
    loaded = true;
    stamp = now;
    QMap<QString, QVariant> read;
    unreadable = false;
    if (now.exists) {
      QSettings file(path, QSettings::IniFormat);
      if (file.status() == QSettings::AccessError || !QFileInfo(path).isReadable()) {
        unreadable = true;
        logLine(QStringLiteral("Defaults:%1 could not be read; it is left as it is").arg(path));
      }
      for (const QString& key : file.allKeys()) read.insert(key, file.value(key));
    }
    // With a=1 and b=2 on disk, and pending a=5 and b removed, a read sees just a=5.
    for (const auto& [key, change] : pending) {
      if (change) {
        read.insert(key, *change);
      } else {
        read.remove(key);
      }
    }
    values = std::move(read);
  }

  // Writes the whole file when something changed; false when it could not be written.
  bool save(bool quiet) {
    // Refreshing first merges what another process wrote since, so writing the whole map back
    // keeps its changes to keys that are not pending here.
    refresh();
    if (pending.empty()) return true;
    if (unreadable) {
      logLine(QStringLiteral("writeSettingsFile:%1 was not written: it could not be read").arg(path));
      return false;
    }
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray data = settingsIniBytes(values);
    // The writer runs while the caller holds the store's mutex, so it must not use a Defaults
    // object of the same file: the mutex is not recursive. A quiet save leaves the writer empty
    // and falls to plainWrite.
    Defaults::FileWriter writer;
    if (!quiet) {
      std::lock_guard<std::mutex> lock(gWriterMutex);
      writer = gWriter;
    }
    if (!(writer ? writer(path, data) : plainWrite(path, data))) return false;
    // Reached after a successful write; on failure pending stays filled, and the next save tries
    // those changes again.
    pending.clear();
    // Without the new stamp the next refresh would take this write for another process's change
    // and read the file again.
    stamp = stampOf(path);
    return true;
  }

  // Updates both maps, so reads see the change before it is on disk and a refresh cannot undo it.
  // The value is moved last, after the other map has its copy.
  void change(const QString& key, std::optional<QVariant> v) {
    if (v) {
      values.insert(key, *v);
    } else {
      values.remove(key);
    }
    pending[key] = std::move(v);
  }
};

namespace {

// One store per file in this process, as long as an object uses it.
std::shared_ptr<SettingsStore> storeFor(const QString& path) {
  // The lock makes lookup and creation one step, so two threads asking for one path get the same
  // store. An expired slot is filled again on the next request.
  static std::mutex mutex;
  static std::map<QString, std::weak_ptr<SettingsStore>> stores;
  std::lock_guard<std::mutex> lock(mutex);
  std::weak_ptr<SettingsStore>& slot = stores[path];
  if (std::shared_ptr<SettingsStore> store = slot.lock()) return store;
  auto store = std::make_shared<SettingsStore>(path);
  slot = store;
  return store;
}

// Changes reach the disk on the next turn of the event loop, as they did with the settings class, so
// that a program that is killed keeps what was set before.
void queueSave(const std::shared_ptr<SettingsStore>& store) {
  // The caller holds the store's mutex, which guards saveQueued, so ten changes in one turn of the
  // loop queue one save. Without an application object nothing is queued, and the change waits for
  // sync or a destructor.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || store->saveQueued) return;
  store->saveQueued = true;
  std::weak_ptr<SettingsStore> weak = store;
  QMetaObject::invokeMethod(
      app,
      [weak] {
        const std::shared_ptr<SettingsStore> s = weak.lock();
        if (!s) return;
        std::lock_guard<std::mutex> lock(s->mutex);
        s->saveQueued = false;
        s->save(false);
      },
      Qt::QueuedConnection);
}

}  // namespace

Defaults::Defaults(const QString& domain, bool readOnly)
    : domain_(domain), readOnly_(readOnly), store_(storeFor(paths::settingsFile(domain))) {
  std::lock_guard<std::mutex> lock(store_->mutex);
  store_->refresh();
}

Defaults::~Defaults() {
  if (readOnly_) return;
  std::lock_guard<std::mutex> lock(store_->mutex);
  // Late in a process the operator cannot be told any more: a failure is only logged.
  store_->save(true);
}

void Defaults::setFileWriter(FileWriter writer) {
  std::lock_guard<std::mutex> lock(gWriterMutex);
  gWriter = std::move(writer);
}

QString Defaults::filePath() const { return store_->path; }

bool Defaults::refuseWrite(const char* what) const {
  if (!readOnly_) return false;
  logf("Defaults:%s refused: domain %s is read-only", what, domain_.toUtf8().constData());
  return true;
}

bool Defaults::contains(const QString& key) const {
  std::lock_guard<std::mutex> lock(store_->mutex);
  store_->refresh();
  return store_->values.contains(normalizedKey(key));
}

QVariant Defaults::value(const QString& key, const QVariant& fallback) const {
  std::lock_guard<std::mutex> lock(store_->mutex);
  store_->refresh();
  return store_->values.value(normalizedKey(key), fallback);
}

QString Defaults::stringForKey(const QString& key, const QString& fallback) const {
  const QVariant v = value(key);
  return v.isValid() ? v.toString() : fallback;
}

bool Defaults::boolForKey(const QString& key, bool fallback) const {
  const QVariant v = value(key);
  if (!v.isValid()) return fallback;
  // Numbers count by value: "0.5" is true, "0" is false. Other text, such as "maybe", parses as 0
  // and gives false, not the fallback; so does a stored empty text.
  const QString s = v.toString().trimmed().toLower();
  if (s == "true" || s == "yes") return true;
  if (s == "false" || s == "no" || s.isEmpty()) return false;
  return s.toDouble() != 0.0;
}

long long Defaults::integerForKey(const QString& key, long long fallback) const {
  const QVariant v = value(key);
  if (!v.isValid()) return fallback;
  bool ok = false;
  // Parsed as a double, so "3.9" gives 3 and "1e3" gives 1000. The upper limit below rounds to
  // 2^63, one past the largest long long, so the test includes equality: 2^63 itself must saturate
  // too.
  const double d = v.toString().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) return fallback;
  // Out of range saturates: converting such a double to an integer is undefined.
  if (d >= 9223372036854775807.0) return std::numeric_limits<long long>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<long long>::min();
  return static_cast<long long>(d);
}

double Defaults::doubleForKey(const QString& key, double fallback) const {
  const QVariant v = value(key);
  if (!v.isValid()) return fallback;
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  return ok ? d : fallback;
}

void Defaults::setValue(const QString& key, const QVariant& v) {
  if (refuseWrite("setValue")) return;
  const QString k = normalizedKey(key);
  if (k.isEmpty()) return;
  if ((v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) && !std::isfinite(v.toDouble())) {
    logLine(QStringLiteral("Defaults:setValue [%1] refused: %2 is no finite number").arg(k, v.toString()));
    return;
  }
  std::lock_guard<std::mutex> lock(store_->mutex);
  store_->refresh();
  store_->change(k, v);
  queueSave(store_);
}

// Removes the key and the group below it: "a" takes "a" and "a/b" but leaves "ab", since the
// prefix tested is "a/". An empty key removes everything in the store.
void Defaults::remove(const QString& key) {
  if (refuseWrite("remove")) return;
  const QString k = normalizedKey(key);
  std::lock_guard<std::mutex> lock(store_->mutex);
  store_->refresh();
  const QString below = k + QLatin1Char('/');
  // Collected first, because change erases from the map being walked and would invalidate the
  // iterator.
  QStringList gone;
  for (auto it = store_->values.cbegin(); it != store_->values.cend(); ++it)
    if (k.isEmpty() || it.key() == k || it.key().startsWith(below)) gone << it.key();
  for (const QString& g : gone) store_->change(g, std::nullopt);
  if (!gone.isEmpty()) queueSave(store_);
}

QString Defaults::escapeName(const QString& name) {
  // Percent-encoding leaves no '/' or '\' that could be read as a group separator.
  return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString Defaults::unescapeName(const QString& escaped) {
  return QUrl::fromPercentEncoding(escaped.toLatin1());
}

bool Defaults::containsNamed(const QString& group, const QString& name) const {
  return contains(group + "/" + escapeName(name));
}

QVariant Defaults::namedValue(const QString& group, const QString& name, const QVariant& fallback) const {
  return value(group + "/" + escapeName(name), fallback);
}

void Defaults::setNamedValue(const QString& group, const QString& name, const QVariant& v) {
  setValue(group + "/" + escapeName(name), v);
}

void Defaults::removeNamed(const QString& group, const QString& name) { remove(group + "/" + escapeName(name)); }

QStringList Defaults::namesInGroup(const QString& group) const {
  const QString prefix = normalizedKey(group) + QLatin1Char('/');
  std::lock_guard<std::mutex> lock(store_->mutex);
  store_->refresh();
  QStringList names;
  for (auto it = store_->values.cbegin(); it != store_->values.cend(); ++it) {
    if (!it.key().startsWith(prefix)) continue;
    const QString rest = it.key().mid(prefix.size());
    // A further slash means a key in a subgroup: for group "g", "g/x%2Fy" yields "x/y" and "g/h/z"
    // is skipped.
    if (!rest.contains(QLatin1Char('/'))) names << unescapeName(rest);
  }
  return names;
}

// Writes pending changes now instead of on the next turn of the loop; true also when nothing was
// pending.
bool Defaults::sync() {
  std::lock_guard<std::mutex> lock(store_->mutex);
  if (readOnly_) {
    store_->refresh();
    return true;
  }
  return store_->save(false);
}

}  // namespace zm
