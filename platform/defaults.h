#pragma once
// User defaults: one INI file per domain at $XDG_CONFIG_HOME/brambleworks/<domain>.conf.
// Keys are used verbatim; keys built from outside names (satellite names) go in their own group,
// escaped, so that no name can reach another setting. Thread-safe.
//
// The values live in memory, shared by every object of this process on the same file (so a value set
// through one is seen through the others at once); a read first takes in what another process wrote
// since. A save writes the whole file through the atomic writer: when any step fails the old file stays
// byte for byte, the changes stay pending for the next save, and the failure is reported.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace zm {

struct SettingsStore;

class Defaults {
 public:
  // readOnly opens another program's domain for reading; writes are then refused (logged).
  explicit Defaults(const QString& domain, bool readOnly = false);
  ~Defaults();

  Defaults(const Defaults&) = delete;
  Defaults& operator=(const Defaults&) = delete;

  const QString& domain() const { return domain_; }
  QString filePath() const;

  bool contains(const QString& key) const;
  QVariant value(const QString& key, const QVariant& fallback = {}) const;
  QString stringForKey(const QString& key, const QString& fallback = {}) const;
  bool boolForKey(const QString& key, bool fallback = false) const;
  // Decimals are cut toward zero, values beyond the range saturate; no number (or NaN, infinity) gives
  // the fallback.
  long long integerForKey(const QString& key, long long fallback = 0) const;
  double doubleForKey(const QString& key, double fallback = 0) const;

  // A floating-point value that is not finite is refused (logged): it would read back as no number.
  void setValue(const QString& key, const QVariant& value);
  // Removes the key and every key below it; an empty key removes everything.
  void remove(const QString& key);

  // Values under a key made from an outside name (e.g. a satellite name) within a group.
  bool containsNamed(const QString& group, const QString& name) const;
  QVariant namedValue(const QString& group, const QString& name, const QVariant& fallback = {}) const;
  void setNamedValue(const QString& group, const QString& name, const QVariant& value);
  void removeNamed(const QString& group, const QString& name);
  QStringList namesInGroup(const QString& group) const;  // unescaped

  // Takes in what other processes wrote, then writes pending changes; false when they could not be
  // written (the old file is then whole and the changes stay pending).
  bool sync();

  static QString escapeName(const QString& name);
  static QString unescapeName(const QString& escaped);

  // How a settings file reaches the disk: true once every byte is there. The programs route it through
  // their operator-file writer, which tells the operator of a failure; without one the file is replaced
  // atomically and a failure is logged. Process-wide; an empty writer restores the plain one.
  using FileWriter = std::function<bool(const QString& path, const QByteArray& data)>;
  static void setFileWriter(FileWriter writer);

 private:
  bool refuseWrite(const char* what) const;

  QString domain_;
  bool readOnly_;
  std::shared_ptr<SettingsStore> store_;
};

}  // namespace zm
