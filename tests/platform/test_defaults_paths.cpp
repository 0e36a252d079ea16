/*
 * Checks settings stored under an application name and the folders the program works in. Most
 * cases create a TempHome first, and the home-based paths they expect lie below it. The check
 * across processes takes two tests: the parent starts this same test binary again with an
 * environment variable set, the child writes and syncs, and the parent then opens the same
 * settings read-only. Without that variable the child test skips itself.
 */
#include "platform/defaults.h"
#include "platform/paths.h"
#include "tests/support/SelfProcess.h"
#include "tests/support/TempHome.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>

using namespace zm;

TEST(Defaults, ValueWrittenByOneProcessIsReadByAnotherReadOnly) {
  test::TempHome home;
  const ProcessResult r = test::runSelf("DefaultsChild.WriteZelmoraSettings", {{"ZM_DEFAULTS_CHILD", "1"}});
  ASSERT_TRUE(r.succeeded()) << r.out.constData();
  // A skipped test also counts as a successful gtest run, so the exit status alone would not prove
  // that the child wrote anything.
  ASSERT_TRUE(r.out.contains("[       OK ]"));

  Defaults other("com.brambleworks.Zelmora", /*readOnly=*/true);
  EXPECT_DOUBLE_EQ(other.doubleForKey("site_latitude"), 41.714775);
  EXPECT_EQ(other.stringForKey("userCallSign"), "W1AW");
  EXPECT_TRUE(other.boolForKey("debug"));
  other.setValue("userCallSign", "K1ABC");  // refused
  EXPECT_EQ(other.stringForKey("userCallSign"), "W1AW");
}

TEST(DefaultsChild, WriteZelmoraSettings) {
  if (!std::getenv("ZM_DEFAULTS_CHILD")) GTEST_SKIP() << "runs as a child of Defaults.ValueWritten...";
  Defaults d("com.brambleworks.Zelmora");
  d.setValue("site_latitude", 41.714775);
  d.setValue("userCallSign", "W1AW");
  d.setValue("debug", true);
  d.sync();
  EXPECT_TRUE(QFileInfo(paths::settingsFile("com.brambleworks.Zelmora")).isFile());
}

TEST(Defaults, NamedKeysStayInTheirGroup) {
  test::TempHome home;
  Defaults d("com.brambleworks.Test");
  d.setValue("debug", false);
  d.setNamedValue("SatelliteModes", "debug", "FM");  // a satellite called "debug" cannot reach the plain key
  d.setNamedValue("SatelliteModes", "AO-7/B", "Mode B");
  d.setNamedValue("SatelliteModes", "../x\\y", "odd");
  d.sync();
  // With true as the fallback, false can only come from the stored plain key, not from a missing
  // one.
  EXPECT_FALSE(d.boolForKey("debug", true));
  EXPECT_EQ(d.namedValue("SatelliteModes", "AO-7/B").toString(), "Mode B");
  EXPECT_EQ(d.namedValue("SatelliteModes", "../x\\y").toString(), "odd");
  // A name with a slash is found only through the named calls, neither bare nor as a group/name
  // path.
  EXPECT_FALSE(d.contains("AO-7/B"));
  EXPECT_FALSE(d.contains("SatelliteModes/AO-7/B"));
  QStringList names = d.namesInGroup("SatelliteModes");
  names.sort();
  EXPECT_EQ(names, (QStringList{"../x\\y", "AO-7/B", "debug"}));
}

TEST(Defaults, IntegersFromTextsOutOfRangeSaturateAndNonNumbersFallBack) {
  test::TempHome home;
  Defaults d("com.brambleworks.Test");
  // Fractions are cut toward zero, so -7.9 gives -7. 9.3e18 is just above the largest 64-bit
  // value, about 9.22e18, and is clamped to it; nan, inf and words give the caller's fallback, 99.
  const struct {
    const char* text;
    long long expected;
  } cases[] = {
      {"42", 42},
      {"-7.9", -7},
      {"1e300", std::numeric_limits<long long>::max()},
      {"-1e300", std::numeric_limits<long long>::min()},
      {"9.3e18", std::numeric_limits<long long>::max()},
      {"nan", 99},
      {"inf", 99},
      {"twelve", 99},
  };
  for (const auto& c : cases) {
    d.setValue("n", QString::fromLatin1(c.text));
    EXPECT_EQ(d.integerForKey("n", 99), c.expected) << c.text;
  }
}

TEST(Paths, FoldersFollowTheXdgPlaces) {
  test::TempHome home;
  const QString h = home.path();
  EXPECT_EQ(paths::dataFilesFolder(), h + "/.local/share/brambleworks/Zelmora/data_files");
  EXPECT_EQ(paths::debugLogFolder(), h + "/.local/state/brambleworks/Zelmora/debug_log_files");
  EXPECT_EQ(paths::scriptsFolder(), h + "/Documents/Zelmora_Files/scripts");
  EXPECT_EQ(paths::selenarLogsFolder(), h + "/Documents/LVX_Logs");
  EXPECT_EQ(paths::userKeplerFile(), h + "/.config/brambleworks/com.brambleworks.Zelmora.Kepler.dat");
  EXPECT_EQ(paths::lorvexCacheFolder(), h + "/.cache/com.brambleworks.Lorvex");
  EXPECT_TRUE(QFileInfo(paths::resourcesFolder()).isDir());
}

TEST(Paths, PrivateTemporaryFolderIsOnlyOurs) {
  const QString folder = paths::privateTempFolder();
  ASSERT_FALSE(folder.isEmpty());
  struct stat st {};
  // lstat does not follow links, so a symbolic link in the folder's place would fail the directory
  // check.
  ASSERT_EQ(::lstat(folder.toLocal8Bit().constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
}
