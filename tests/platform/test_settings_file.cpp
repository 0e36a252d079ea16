// The settings file as the program writes it itself: every value reads back through Qt's INI reader
// exactly as it does from the file the settings class writes, and a save that cannot be completed
// (a file-size limit, tried in a child of this test binary) leaves the old file byte for byte.

#include "platform/SettingsIni.h"
#include "platform/defaults.h"
#include "platform/paths.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SelfProcess.h"
#include "tests/support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <random>

namespace zm {
namespace {

// A file that cannot be opened gives the same empty result as an empty one, so a comparison of two
// results proves something only once one is known to have content.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Goes through Qt's own INI reader, not the program's code. The map sorts its keys, so two files
// with the same entries in a different order compare equal.
QMap<QString, QVariant> readBack(const QString& path) {
  QSettings s(path, QSettings::IniFormat);
  QMap<QString, QVariant> out;
  for (const QString& key : s.allKeys()) out.insert(key, s.value(key));
  return out;
}

// Shows the type and each item's UTF-8 bytes in hex, so that control characters and blanks can be
// told apart in a failure message: the text "a b" becomes QString:[61 20 62].
std::string describe(const QVariant& v) {
  QString text = QString::fromLatin1(v.typeName() ? v.typeName() : "invalid") + ":";
  for (const QString& item : v.toStringList()) text += "[" + QString::fromLatin1(item.toUtf8().toHex(' ')) + "]";
  return text.toStdString();
}

// Characters that the file's syntax gives a meaning to, escapes, other scripts, and a pair of
// surrogates, in random texts.
QString randomText(std::mt19937& rng) {
  // Hex digits are among the letters because they can follow an escape: if \x1 is written and a
  // plain 7 comes next, a reader takes both as \x17.
  static const char16_t kChars[] = {u'a', u'Z', u'0', u'7', u'f', u' ',  u'\t', u'\n', u'\r', u'\0', u'\x01', u'\x1f',
                                    u'\x7f', u'"', u'\'', u'\\', u';', u',',  u'=',  u'[',  u']',  u'@',  u'%',   u'#',
                                    u'/',  u'é', u'ß', u'Ω',  u'東', u'\xa0', u'\xff', u'(', u')', u'x', u'?', u'&'};
  std::uniform_int_distribution<int> length(0, 12);
  // The upper bound is inclusive, so a pick can equal the array's size, one past its last index.
  // That value stands for the surrogate pair, which does not fit in one char16_t.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kChars)));
  QString text;
  for (int n = length(rng); n > 0; --n) {
    const int i = pick(rng);
    if (i == static_cast<int>(std::size(kChars))) {
      text += QString::fromUtf8("\xF0\x9F\x9B\xB0");  // a satellite, outside the basic plane
    } else {
      text += QChar(kChars[i]);
    }
  }
  return text;
}

// Draws 0 to 9, and both 8 and 9 fall to the default, so plain text comes up twice as often as any
// other kind. The list may have no items, and the float stays a float so that its own type is
// written.
QVariant randomValue(std::mt19937& rng) {
  switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0: return std::uniform_int_distribution<int>(0, 1)(rng) == 1;
    case 1: return std::uniform_int_distribution<int>(-100000, 100000)(rng);
    case 2: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
    case 3: return static_cast<float>(std::uniform_real_distribution<double>(-400, 400)(rng));
    case 4: {
      QStringList list;
      for (int n = std::uniform_int_distribution<int>(0, 3)(rng); n > 0; --n) list << randomText(rng);
      return list;
    }
    case 5: return randomText(rng).toUtf8();
    case 6: return QDateTime::fromSecsSinceEpoch(std::uniform_int_distribution<int>(0, 2000000000)(rng), Qt::UTC);
    case 7: return QRect(3, -4, 500, 60);
    default: return randomText(rng);
  }
}

// Slashes are taken out of the name because QSettings would read them as further groups. The
// random text is appended after arg has run, so a %1 inside it is not replaced. An explicit
// General group is a case of its own: Qt writes it as [%General], apart from the [General] section
// that holds keys without a group.
QString randomKey(std::mt19937& rng, int i) {
  const QString name = QStringLiteral("k%1").arg(i) + randomText(rng).remove(QLatin1Char('/'));
  switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
    case 0: return QStringLiteral("SatelliteModes/") + Defaults::escapeName(randomText(rng) + QString::number(i));
    case 1: return QStringLiteral("General/") + name;
    case 2: return QStringLiteral("group %1/sub/").arg(i % 3) + name;
    default: return name;
  }
}

// What the program writes reads back as what the settings class's own file reads back as: the same
// keys, and values of the same type and contents.
TEST(SettingsFile, ReadsBackAsTheSettingsClassesOwnFileDoes) {
  QTemporaryDir dir;
  // The fixed seed repeats the same values on each run, so a failure in a given round can be
  // reproduced.
  std::mt19937 rng(20261218);
  for (int round = 0; round < 60; ++round) {
    QMap<QString, QVariant> values;
    for (int i = 0; i < 25; ++i) values.insert(randomKey(rng, i), randomValue(rng));
    const QString ours = dir.filePath(QStringLiteral("ours%1.conf").arg(round));
    const QString theirs = dir.filePath(QStringLiteral("theirs%1.conf").arg(round));
    {
      // The braces matter: closing the QFile here and destroying the QSettings below put the bytes
      // on disk before either file is read.
      QFile f(ours);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(settingsIniBytes(values));
    }
    {
      QSettings s(theirs, QSettings::IniFormat);
      for (auto it = values.cbegin(); it != values.cend(); ++it) s.setValue(it.key(), it.value());
    }
    // Read from a copy: the settings class keeps what it wrote in memory for the file it wrote.
    const QString theirsCopy = theirs + ".copy";
    ASSERT_TRUE(QFile::copy(theirs, theirsCopy));
    const QMap<QString, QVariant> a = readBack(ours), b = readBack(theirsCopy);
    ASSERT_EQ(a.keys(), b.keys()) << readAll(ours).toStdString();
    for (auto it = b.cbegin(); it != b.cend(); ++it) {
      // Compares one reading with the other instead of with the value put in, because an INI file
      // returns a number as text. Since the key lists are already equal, walking b covers a as
      // well.
      EXPECT_EQ(a.value(it.key()), it.value()) << it.key().toStdString() << " round " << round << "\nours:   "
                                                << describe(a.value(it.key())) << "\ntheirs: " << describe(it.value());
    }
  }
}

TEST(SettingsFile, ValuesOfTheProgramReadBackUnchanged) {
  QTemporaryDir dir;
  // These values need quoting or escaping to survive: outer blanks, semicolons, quotes and commas
  // inside a list item. A leading @ marks typed values such as @Rect(...) in Qt's format, so
  // "@start" must be escaped to stay text.
  const QMap<QString, QVariant> values = {
      {"userCallSign", "vk2abc/p"},
      {"location_name", " Smallville, KS = \"home\"; "},
      {"log_window_power", "1500 W into 2x 18el"},
      {"log_window_rsts", "5/9 fading at end"},
      {"trackList_array_01", QStringList{"AO-7", "ISS (ZARYA)", "SO-50, the second"}},
      {"SatelliteModes/" + Defaults::escapeName("AO-7/B [Mode B]"), "Mode B"},
      {"@odd", "@start"},
  };
  const QString path = dir.filePath("z.conf");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(settingsIniBytes(values));
  f.close();
  const QMap<QString, QVariant> back = readBack(path);
  EXPECT_EQ(back.keys(), values.keys());
  // Both sides are compared as string lists, which fits the texts and the list alike: a text turns
  // into a list of one.
  for (auto it = values.cbegin(); it != values.cend(); ++it)
    EXPECT_EQ(back.value(it.key()).toStringList(), it.value().toStringList()) << it.key().toStdString();
  EXPECT_TRUE(readAll(path).startsWith("[General]\n"));
}

// Several objects on one file share its values, and a change another process made is read.
TEST(SettingsFile, ObjectsShareTheFileAndSeeOtherWriters) {
  test::TempHome home;
  Defaults a("com.brambleworks.Test");
  Defaults b("com.brambleworks.Test");
  Defaults reader("com.brambleworks.Test", true);
  a.setValue("speech", true);
  // Nothing has been synced yet, so b and reader get the value from what the objects share, not
  // from the file.
  EXPECT_TRUE(b.boolForKey("speech"));
  EXPECT_TRUE(reader.boolForKey("speech"));
  ASSERT_TRUE(a.sync());
  {
    // The block ends before the next step because destroying other writes its change to the file.
    QSettings other(paths::settingsFile("com.brambleworks.Test"), QSettings::IniFormat);
    other.setValue("sounds", true);
  }
  // Leaves a change pending while the file already holds one from elsewhere. The save must merge
  // the two: speech and sounds from the file, debug from memory.
  b.setValue("debug", true);
  EXPECT_TRUE(a.boolForKey("sounds"));
  ASSERT_TRUE(b.sync());
  const QMap<QString, QVariant> stored = readBack(paths::settingsFile("com.brambleworks.Test"));
  EXPECT_EQ(stored.keys(), (QStringList{"debug", "sounds", "speech"}));
  a.remove("");
  // The removal shows in b before it is saved; the sync then carries it to the file.
  EXPECT_FALSE(b.contains("sounds"));
  ASSERT_TRUE(a.sync());
  EXPECT_TRUE(readBack(paths::settingsFile("com.brambleworks.Test")).isEmpty());
}

TEST(SettingsFile, NonFiniteNumbersAreNeverStored) {
  test::TempHome home;
  Defaults d("com.brambleworks.Test");
  d.setValue("ge_tilt", 12.5);
  test::LogCapture log;
  // Covers not-a-number and both infinities, the last as a float, so the check has to hold for
  // both floating types. Each refusal logs one line, and the 12.5 stored earlier stays.
  for (const QVariant& v : {QVariant(std::nan("")), QVariant(HUGE_VAL), QVariant(-HUGE_VALF)}) d.setValue("ge_tilt", v);
  EXPECT_EQ(log.count("Defaults:setValue [ge_tilt] refused"), 3);
  EXPECT_DOUBLE_EQ(d.doubleForKey("ge_tilt"), 12.5);
}

const char* const kDomains[] = {"com.brambleworks.Zelmora", "com.brambleworks.Selenar"};

// Runs in a child: the file-size limit must not reach the test runner.
TEST(SettingsFileChild, SaveUnderFileSizeLimit) {
  // An ordinary run of the test binary skips this; SaveUnderFileSizeLimitKeepsTheOldFile sets the
  // variable and starts it as a child.
  if (!std::getenv("ZM_SETTINGS_LIMIT_CHILD")) GTEST_SKIP() << "runs as a child";
  test::TempHome home;
  // By default SIGXFSZ kills the process. Once it is ignored, a write past the limit fails with
  // EFBIG, the error 27 expected in the log below.
  std::signal(SIGXFSZ, SIG_IGN);
  for (const char* domain : kDomains) {
    SCOPED_TRACE(domain);
    const QString path = paths::settingsFile(domain);
    {
      Defaults d(domain);
      // Makes the file larger than the limit: keys and values alone take 10 * 12 + 60 * 14 = 960
      // bytes, against 700 allowed.
      for (int i = 0; i < 70; ++i) d.setValue(QStringLiteral("key_%1").arg(i), QStringLiteral("value %1").arg(i));
      ASSERT_TRUE(d.sync());
    }
    const QByteArray before = readAll(path);
    ASSERT_GT(before.size(), 700);
    const qsizetype keys = readBack(path).size();

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Lowers just the soft limit. With the hard limit kept, the process may raise the soft one
    // again later without privileges.
    const rlimit small{700, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    test::LogCapture log;
    {
      Defaults d(domain);
      d.setValue("key_3", "changed");
      d.setValue("userCallSign", "W1AW");
      // The failed sync must keep both changes pending, because the second sync on this same
      // object is expected to write them.
      EXPECT_FALSE(d.sync());
      EXPECT_TRUE(log.contains("writeSettingsFile:Error writing " + path.toStdString() +
                               ", the previous file is kept: write failed: File too large (27)"));
      EXPECT_EQ(readAll(path), before) << "the old file stays byte for byte";
      // Hidden files are listed too, so a leftover temporary file whose name starts with a dot
      // would also be found.
      EXPECT_EQ(QDir(QFileInfo(path).path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());

      // With room again the pending changes go out with every other key.
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
      EXPECT_TRUE(d.sync());
    }
    const QMap<QString, QVariant> stored = readBack(path);
    // key_3 replaced an existing entry and userCallSign is new, so 70 keys become 71.
    EXPECT_EQ(stored.size(), keys + 1);
    EXPECT_EQ(stored.value("key_3").toString(), "changed");
    EXPECT_EQ(stored.value("key_69").toString(), "value 69");
    EXPECT_EQ(stored.value("userCallSign").toString(), "W1AW");
  }
}

TEST(SettingsFile, SaveUnderFileSizeLimitKeepsTheOldFile) {
  const ProcessResult r = test::runSelf("SettingsFileChild.SaveUnderFileSizeLimit", {{"ZM_SETTINGS_LIMIT_CHILD", "1"}}, 60);
  EXPECT_TRUE(r.succeeded()) << r.out.toStdString() << r.err.right(3000).toStdString();
  // Success alone is not enough: GoogleTest also exits with 0 when the child test is skipped or
  // the filter matches nothing, but it then reports 0 tests passed.
  EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
}

}  // namespace
}  // namespace zm
