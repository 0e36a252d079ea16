#pragma once
// User defaults: one INI file per domain at $XDG_CONFIG_HOME/brambleworks/<domain>.conf.
// Keys are used verbatim; keys built from outside names (satellite names) go in their own group,
// escaped, so that no name can reach another setting. Thread-safe.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <mutex>

class QSettings;

namespace zm {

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

  void setValue(const QString& key, const QVariant& value);
  void remove(const QString& key);

  // Values under a key made from an outside name (e.g. a satellite name) within a group.
  bool containsNamed(const QString& group, const QString& name) const;
  QVariant namedValue(const QString& group, const QString& name, const QVariant& fallback = {}) const;
  void setNamedValue(const QString& group, const QString& name, const QVariant& value);
  void removeNamed(const QString& group, const QString& name);
  QStringList namesInGroup(const QString& group) const;  // unescaped

  // Writes pending changes (and re-reads what other processes wrote).
  void sync();

  static QString escapeName(const QString& name);
  static QString unescapeName(const QString& escaped);

 private:
  bool refuseWrite(const char* what) const;

  QString domain_;
  bool readOnly_;
  mutable std::mutex mutex_;
  std::unique_ptr<QSettings> settings_;
};

}  // namespace zm
