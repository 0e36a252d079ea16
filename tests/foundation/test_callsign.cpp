/*
 * Checks how a combined callsign is split into a base call and one other part, along with the word
 * set, the suffix rules and the text cleaning around it. The split depends on which parts are
 * non-identifying, and that answer comes from a word set shared by the whole process. Setting an
 * empty set brings the built-in words back, but they are loaded and logged only at the first
 * lookup that needs them. Tests that count this log line must therefore start their capture before
 * that lookup.
 */
#include "foundation/Callsign.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace zm;

namespace {
// Each test starts from the empty word set, so the built-in words come back at the first test.
class Callsign : public ::testing::Test {
 protected:
  // The reset before a test guards against words left by other code, and the one after it keeps a
  // replaced set from leaking into later suites.
  void SetUp() override { setNonIdentifyingPrefixes({}); }
  void TearDown() override { setNonIdentifyingPrefixes({}); }
};
}  // namespace

TEST_F(Callsign, CompoundCallsSplit) {
  struct Case {
    const char* call;
    const char* base;
    const char* other;
  };
  // Between two parts of equal length the second is the base, as in AB/CD, unless it is
  // non-identifying: K1A/LID keeps K1A. In the three-part cases the middle part is the base
  // whatever its length, and a non-identifying end gives way to the other one, so M/W1AW/DL yields
  // DL.
  const Case cases[] = {
      {"W1AW", "W1AW", ""},
      {"DL/W1AW", "W1AW", "DL"},
      {"W1AW/P", "W1AW", "P"},
      {"W1AW-7", "W1AW", "7"},
      {"AB/CD", "CD", "AB"},
      {"K1A/LID", "K1A", "LID"},  // LID is a built-in word
      {"LID/K1A", "K1A", "LID"},
      {"P/M", "M", "P"},  // both non-identifying: the second is the base
      {"DL/W1AW/P", "W1AW", "DL"},
      {"M/W1AW/DL", "W1AW", "DL"},
      {"AA/BB/CC", "BB", "AA"},
      {"AAA/B/CCC", "B", "AAA"},
      {"A/B/CCCC/D", "CCCC", "A"},
      {"W1AW/", "W1AW", ""},
      {"/W1AW", "W1AW", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(getBaseCall(c.call), c.base) << c.call;
    EXPECT_EQ(getPrefixOrSuffixCall(c.call), c.other) << c.call;
  }
  EXPECT_FALSE(hasPrefixOrSuffix(""));
  EXPECT_TRUE(hasPrefixOrSuffix("W1AW-7"));
}

TEST_F(Callsign, NonIdentifyingPartsWithBuiltInWords) {
  test::LogCapture log;
  EXPECT_TRUE(nonIdentifyingPrefix(""));
  EXPECT_TRUE(nonIdentifyingPrefix("QRP"));
  EXPECT_TRUE(nonIdentifyingPrefix("qrp"));
  EXPECT_TRUE(nonIdentifyingPrefix("W?AW"));
  EXPECT_EQ(log.count("default prefixes"), 0);  // the first three rules need no words
  EXPECT_TRUE(nonIdentifyingPrefix("lid"));
  EXPECT_FALSE(nonIdentifyingPrefix("DL"));
  // Both lid and DL need the words, yet one load is logged, because the loaded set is kept until
  // it is replaced.
  EXPECT_EQ(log.count("nonIdentifyingPrefix:loaded 18 default prefixes"), 1);
  EXPECT_EQ(nonIdentifyingPrefixes()->size(), 18);
}

TEST_F(Callsign, ReplacedWordSet) {
  // The new words replace the old ones and are not added to them, so P and LID stop matching.
  setNonIdentifyingPrefixes({"QRO", "PORT"});
  EXPECT_FALSE(nonIdentifyingPrefix("p"));
  EXPECT_FALSE(nonIdentifyingPrefix("LID"));
  EXPECT_TRUE(nonIdentifyingPrefix("port"));
  EXPECT_EQ(getBaseCall("K1A/LID"), "LID");  // LID names a place now: the second part wins the tie

  // A reader keeps the snapshot it took; the replacement never changes it under its feet.
  const auto before = nonIdentifyingPrefixes();
  // The snapshot is held across this call, so it must still contain PORT afterwards.
  setNonIdentifyingPrefixes({});
  EXPECT_TRUE(before->contains("PORT"));

  test::LogCapture log;
  EXPECT_TRUE(nonIdentifyingPrefix("P"));  // built-in words back at the next test
  EXPECT_EQ(log.count("loaded 18 default prefixes"), 1);
}

TEST_F(Callsign, CountrySuffixesAndZoneModifiers) {
  // The suffix is matched in either case, while the country prefix must be in capitals.
  EXPECT_TRUE(legalCountrySuffixFor("g", "FR"));
  EXPECT_FALSE(legalCountrySuffixFor("GG", "FR"));
  EXPECT_FALSE(legalCountrySuffixFor("A", "sv"));  // prefix compared case-sensitively
  EXPECT_TRUE(legalCountrySuffixFor("A", "SV1"));
  EXPECT_TRUE(legalCountrySuffixFor("z", "FT5"));
  EXPECT_TRUE(legalCountrySuffixFor("N", "ZK1"));
  // The digit can decide: ZK1 allows N, ZK2 does not.
  EXPECT_FALSE(legalCountrySuffixFor("N", "ZK2"));
  EXPECT_FALSE(legalCountrySuffixFor("", "FR"));

  EXPECT_TRUE(legalZoneModifierFor("9", "UA0"));
  EXPECT_TRUE(legalZoneModifierFor("1", "RZ3"));
  // A zone modifier is a single digit and zero is not one, even after a prefix that takes
  // modifiers.
  EXPECT_FALSE(legalZoneModifierFor("0", "UA"));
  EXPECT_FALSE(legalZoneModifierFor("12", "UA"));
  EXPECT_FALSE(legalZoneModifierFor("5", "DL"));
  EXPECT_TRUE(voidPrefix("mm"));
  EXPECT_TRUE(voidPrefix("AM"));
  EXPECT_FALSE(voidPrefix("M"));
}

TEST_F(Callsign, CleaningAndChecking) {
  // Cleaning drops blanks and letters outside ASCII but leaves case, stroke, dash and # alone; the
  // check below refuses # all the same.
  EXPECT_EQ(cleanCombinedCallSign("W1AW/p #1"), "W1AW/p#1");
  EXPECT_EQ(cleanCombinedCallSign("DL-W1AW"), "DL-W1AW");
  EXPECT_EQ(cleanCombinedCallSign(QString::fromUtf8("W1ÄW")), "W1W");
  EXPECT_EQ(cleanCombinedCallSign(""), "");

  for (const char* good : {"W1AW", "W1AW/P", "qrz1", "ABC", "DL1ABC@home.de"}) EXPECT_TRUE(legalBWCallSignString(good)) << good;
  for (const char* bad : {"AB", "QRZ1", "W1AW#", "W1AW_"}) EXPECT_FALSE(legalBWCallSignString(bad)) << bad;
  // The accepted length runs from 3 to 32: AB is too short, 33 letters are too long.
  EXPECT_FALSE(legalBWCallSignString(QString(33, 'A')));
  EXPECT_TRUE(legalBWCallSignString(QString(32, 'A')));

  EXPECT_EQ(cleanUpCall(" *w1aw/p! "), "W1AW/P");
  EXPECT_EQ(cleanUpSkimmer("-#W1AW-#"), "W1AW");
  // Entries are trimmed of blanks and tabs and compared whole without regard to case, so W1AWX
  // does not match W1AW. An empty call matches nothing.
  EXPECT_TRUE(containsCallSignComma("DL1ABC, w1aw ,\tK1A", "W1AW"));
  EXPECT_TRUE(containsCallSignComma("DL1ABC,\tK1A\t", "k1a"));
  EXPECT_FALSE(containsCallSignComma("DL1ABC, W1AW", ""));
  EXPECT_FALSE(containsCallSignComma("DL1ABC, W1AWX", "W1AW"));
}

TEST_F(Callsign, OlderTestUsesItsOwnWords) {
  // PORT is put into the shared set to show that the older test does not look there.
  setNonIdentifyingPrefixes({"PORT"});
  EXPECT_TRUE(nonIdentifyingPrefixOld("1234"));  // digits only
  EXPECT_TRUE(nonIdentifyingPrefixOld("p"));      // its private built-in copy
  EXPECT_FALSE(nonIdentifyingPrefixOld("PORT"));
  EXPECT_TRUE(nonIdentifyingPrefixOld("Qth"));
  EXPECT_FALSE(nonIdentifyingPrefixOld("DL"));
}
