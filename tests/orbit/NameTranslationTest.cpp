/*
 * Checks how satellite names are translated, and which file the table comes from. A load takes the
 * user's file in the data directory, then the plain one there, then the one in resources, and last
 * the built-in table. Each load replaces the previous table, so a test loads again after writing a
 * file and before it translates.
 */
#include "orbit/catalogue/NameTranslation.h"
#include "tests/support/LogCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zm {
namespace {

TEST(NameTranslation, BuiltInTable) {
  QTemporaryDir data, resources;
  test::LogCapture log;
  SatNameTranslator t;
  t.loadLotwSatNameTranslations(data.path(), resources.path());
  EXPECT_TRUE(log.contains("loadLotwSatNameTranslations:No LoTW Sat Names file found, using defaults"));
  EXPECT_EQ(t.translations().size(), 22);
  struct Case {
    const char* in;
    const char* out;
  };
  // A leading "0 " is dropped and a name in brackets can stand for the whole, so "0 NOAA 1
  // (ITOS-A)" gives ITOS-A. Input that would leave nothing, or has its brackets reversed, comes
  // back unchanged.
  for (const Case& c : {Case{"AO-07", "AO-7"}, Case{"OSCAR 7", "AO-7"}, Case{"ISS (ZARYA)", "ARISS"},
                        Case{"0 ISS (ZARYA)", "ARISS"}, Case{"tevel-3", "TEVEL3"}, Case{"TEVEL-3", "TEVEL3"},
                        Case{"0 AO-07", "AO-7"}, Case{"0 ", "0 "}, Case{"Some Sat", "Some Sat"},
                        Case{"A) B (C", "A) B (C"}, Case{"X ()", "X ()"}, Case{"0 NOAA 1 (ITOS-A)", "ITOS-A"}}) {
    EXPECT_EQ(t.translateSatName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  }
}

TEST(NameTranslation, FilesInLookupOrder) {
  QTemporaryDir data, resources;
  // A failed ASSERT leaves only this lambda, not the test. The file is closed on return, so the
  // text is on disk before the next load.
  auto write = [](const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  write(resources.filePath("lotw_sat_names.dat"), "RES\tFROM-RESOURCES\n");
  SatNameTranslator t;
  t.loadLotwSatNameTranslations(data.path(), resources.path());
  EXPECT_EQ(t.translateSatName("res"), "FROM-RESOURCES");
  EXPECT_EQ(t.translateSatName("AO-07"), "AO-07");  // a file replaces the built-in table

  // Only foo survives: the comment, the blank line and the lines with three fields or one are
  // skipped, and the empty value is logged but not stored.
  write(data.filePath("lotw_sat_names.dat"),
        "// comment\tX\n\nfoo\tBar\nthree\tfields\there\none\nempty\t\nfoo\tBaz\n");
  test::LogCapture log;
  t.loadLotwSatNameTranslations(data.path(), resources.path());
  EXPECT_EQ(t.translations().size(), 1);
  EXPECT_EQ(t.translateSatName("FOO"), "Baz");  // a later line wins
  EXPECT_TRUE(log.contains("loadLotwSatNameTranslations:key [FOO] -> [Bar]"));
  EXPECT_TRUE(log.contains("loadLotwSatNameTranslations:key [EMPTY] -> []"));

  // An empty user file still counts as found, so the table ends up empty instead of falling back
  // to the data file.
  write(data.filePath("user_lotw_sat_names.dat"), "");
  t.loadLotwSatNameTranslations(data.path(), resources.path());
  EXPECT_TRUE(t.translations().isEmpty());
  EXPECT_TRUE(log.contains("loadLotwSatNameTranslations:array length:[0]"));

  t.loadAllLotwSatNames(data.path(), resources.path());
  EXPECT_TRUE(log.contains("loadAllLotwSatNames:No LoTW Sats file found"));
  write(resources.filePath("lotw_sats.dat"), "AO-7\tAMSAT-OSCAR 7\n");
  t.loadAllLotwSatNames(data.path(), resources.path());
  EXPECT_EQ(t.satNames().value("AO-7"), "AMSAT-OSCAR 7");
}

}  // namespace
}  // namespace zm
