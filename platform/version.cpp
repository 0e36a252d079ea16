/*
 * Builds the program's version text and finds the version and name of the running system.
 * getOSVersion and osName each read the os-release text afresh, take one key from it through
 * osReleaseValue, and turn to uname when that yields nothing usable. No result is kept between
 * calls.
 */
#include "platform/version.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <sys/utsname.h>

namespace zm {
namespace {

QString readOsRelease() {
  // The second path is tried only when the first cannot be opened; a file that opens but is empty
  // ends the search.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    QFile f(QString::fromLatin1(path));
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) return QString::fromUtf8(f.readAll());
  }
  return {};
}

}  // namespace

QString displayLongVersionString() {
  QString version = QCoreApplication::instance() ? QCoreApplication::applicationVersion() : QString();
  if (version.isEmpty()) version = QStringLiteral(ZM_VERSION_SHORT);
  return QStringLiteral("v") + version;
}

QString osReleaseValue(const QString& osReleaseText, const QString& key) {
  // With the equals sign in the prefix, VERSION does not match a VERSION_ID line.
  const QString prefix = key + u'=';
  for (const QString& raw : osReleaseText.split(u'\n')) {
    const QString line = raw.trimmed();
    if (!line.startsWith(prefix)) continue;
    QString value = line.mid(prefix.size());
    // The length test keeps a lone quote character from counting as both ends of a pair.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
      value = value.mid(1, value.size() - 2);
    return value;
  }
  return {};
}

bool parseVersionTriple(const QString& text, int64_t* major, int64_t* minor, int64_t* patch) {
  int64_t parts[3] = {0, 0, 0};
  qsizetype i = 0;
  const qsizetype n = text.size();
  if (n == 0 || !text.at(0).isDigit()) return false;
  for (int p = 0; p < 3 && i < n && text.at(i).isDigit(); ++p) {
    // Digits stop being added once the value reaches 1'000'000'000, so a part stays below
    // 10'000'000'000 and fits int64_t.
    int64_t value = 0;
    while (i < n && text.at(i).isDigit() && value < 1'000'000'000) value = value * 10 + text.at(i++).digitValue();
    while (i < n && text.at(i).isDigit()) ++i;  // absurdly long parts saturate
    parts[p] = value;
    if (i < n && text.at(i) == u'.') {
      ++i;
    } else {
      break;
    }
  }
  if (major) *major = parts[0];
  if (minor) *minor = parts[1];
  if (patch) *patch = parts[2];
  return true;
}

void getOSVersion(int64_t* major, int64_t* minor, int64_t* patch) {
  // parseVersionTriple writes nothing when it fails, so these zeros are what the caller gets if
  // both sources fail.
  if (major) *major = 0;
  if (minor) *minor = 0;
  if (patch) *patch = 0;
  if (parseVersionTriple(osReleaseValue(readOsRelease(), QStringLiteral("VERSION_ID")), major, minor, patch)) return;
  utsname u{};
  if (::uname(&u) == 0) parseVersionTriple(QString::fromLatin1(u.release), major, minor, patch);
}

QString osName() {
  const QString name = osReleaseValue(readOsRelease(), QStringLiteral("NAME"));
  if (!name.isEmpty()) return name;
  utsname u{};
  if (::uname(&u) == 0) return QString::fromLatin1(u.sysname);
  return QStringLiteral("Linux");
}

}  // namespace zm
