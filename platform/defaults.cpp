#include "platform/defaults.h"

#include "platform/log.h"
#include "platform/paths.h"

#include <QSettings>
#include <QUrl>

#include <cmath>
#include <limits>

namespace zm {

Defaults::Defaults(const QString& domain, bool readOnly)
    : domain_(domain),
      readOnly_(readOnly),
      settings_(std::make_unique<QSettings>(paths::settingsFile(domain), QSettings::IniFormat)) {}

Defaults::~Defaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!readOnly_) settings_->sync();
}

QString Defaults::filePath() const { return settings_->fileName(); }

bool Defaults::refuseWrite(const char* what) const {
  if (!readOnly_) return false;
  logf("Defaults:%s refused: domain %s is read-only", what, domain_.toUtf8().constData());
  return true;
}

bool Defaults::contains(const QString& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (readOnly_) settings_->sync();
  return settings_->contains(key);
}

QVariant Defaults::value(const QString& key, const QVariant& fallback) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (readOnly_) settings_->sync();
  return settings_->value(key, fallback);
}

QString Defaults::stringForKey(const QString& key, const QString& fallback) const {
  const QVariant v = value(key);
  return v.isValid() ? v.toString() : fallback;
}

bool Defaults::boolForKey(const QString& key, bool fallback) const {
  const QVariant v = value(key);
  if (!v.isValid()) return fallback;
  const QString s = v.toString().trimmed().toLower();
  if (s == "true" || s == "yes") return true;
  if (s == "false" || s == "no" || s.isEmpty()) return false;
  return s.toDouble() != 0.0;
}

long long Defaults::integerForKey(const QString& key, long long fallback) const {
  const QVariant v = value(key);
  if (!v.isValid()) return fallback;
  bool ok = false;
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
  std::lock_guard<std::mutex> lock(mutex_);
  settings_->setValue(key, v);
}

void Defaults::remove(const QString& key) {
  if (refuseWrite("remove")) return;
  std::lock_guard<std::mutex> lock(mutex_);
  settings_->remove(key);
}

QString Defaults::escapeName(const QString& name) {
  // Percent-encoding leaves no '/' or '\' that QSettings would read as a group separator.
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
  std::lock_guard<std::mutex> lock(mutex_);
  if (readOnly_) settings_->sync();
  settings_->beginGroup(group);
  QStringList keys = settings_->childKeys();
  settings_->endGroup();
  QStringList names;
  for (const QString& k : keys) names << unescapeName(k);
  return names;
}

void Defaults::sync() {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_->sync();
}

}  // namespace zm
