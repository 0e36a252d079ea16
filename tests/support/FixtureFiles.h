#pragma once
// Small file helpers for tests: whole-file read and write, and sets taken from the low-orbit fixture.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <gtest/gtest.h>

namespace zm::test {

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// n element sets of the low-orbit fixture after the first `skip`, name lines included.
inline QByteArray catalogueSets(int n, int skip = 0) {
  QFile f(QStringLiteral(ZM_FIXTURES_DIR "/leo-catalogue-2022.txt"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  QByteArray out;
  for (int i = skip * 3; i < (skip + n) * 3; ++i) out += lines[i] + '\n';
  return out;
}

}  // namespace zm::test
