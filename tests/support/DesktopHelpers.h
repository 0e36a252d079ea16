#pragma once
// Stand-ins for the desktop's helper programs (xdg-open, xdg-email): each writes its arguments, one a
// line, into <name>.args beside it; and a PATH that holds only them while the object lives.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace zm::test {

// False when the stand-in could not be written.
inline bool fakeHelper(const QString& folder, const QString& name) {
  QDir().mkpath(folder);
  QFile f(folder + "/" + name);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1/%2.args'\n").arg(folder, name).toUtf8());
  f.close();
  return f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

inline QStringList helperArgs(const QString& folder, const QString& name) {
  QFile f(folder + "/" + name + ".args");
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

class OnlyOnPath {
 public:
  explicit OnlyOnPath(const QString& folder) : saved_(qgetenv("PATH")) { qputenv("PATH", folder.toUtf8()); }
  ~OnlyOnPath() { qputenv("PATH", saved_); }
  OnlyOnPath(const OnlyOnPath&) = delete;
  OnlyOnPath& operator=(const OnlyOnPath&) = delete;

 private:
  QByteArray saved_;
};

}  // namespace zm::test
