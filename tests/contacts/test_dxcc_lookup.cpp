// The DXCC entity lookups: longest prefix match, whole-call exceptions, suffix mode, the fixed entity
// rules, the call cache with its statistics, file and pruning, and shut-down.

#include "contacts/reference/BWDXCCController.h"
#include "foundation/Callsign.h"
#include "foundation/KeyedArchive.h"
#include "tests/contacts/ReferenceTestSupport.h"
#include "tests/support/LogCapture.h"

#include <QFile>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace zm {
namespace {

using test::TestReferenceDelegate;

class DxccLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(delegate.copyFixtureToData("dxcclist.dat"));
    controller.loadDxccs();
    controller.waitForLoads();
    ASSERT_TRUE(controller.dxccsLoaded());
  }
  void reload(const QByteArray& text) {
    ASSERT_TRUE(delegate.writeData("dxcclist.dat", text));
    controller.loadDxccs();
    controller.waitForLoads();
  }
  QString prefixOf(const DxccRef& row) const { return row ? row->prefix : QStringLiteral("<none>"); }
  QString lookup(const QString& prefix, const QString& suffix = QString(), bool exceptions = false) {
    return prefixOf(controller.getDXCCidFromPrefix(prefix, suffix, exceptions));
  }

  TestReferenceDelegate delegate;
  BWDXCCController controller{&delegate};
};

TEST_F(DxccLookup, LongestMatchAndEntityRules) {
  struct Case {
    const char* prefix;
    const char* suffix;
    const char* expected;  // prefix of the answer
  };
  const Case cases[] = {
      {"DL1ABC", "", "DL"},
      {"dl1abc", "", "DL"},         // matched without regard to case
      {"K1ABC", "", "K"},
      {"K4XYZ", "", "K4"},
      {"VK0HQ", "", "VK0H"},        // the longest match wins
      {"ZZ9ZZ", "", "<none>"},
      // Guantanamo: stays at 3 and 5 characters, becomes the USA record otherwise.
      {"KG4", "", "KG4"},
      {"KG4AB", "", "KG4"},
      {"KG4ABC", "", "K4"},
      // "KC4" exactly is Antarctica's special record; other spellings match normally.
      {"KC4", "", "VK0"},
      {"kc4", "", "KC4"},
      {"KC4AAA", "", "KC4"},
      // Antarctic R1A calls count as European Russia unless they have 5 characters.
      {"R1ANB", "", "R1AN"},
      {"R1ANZZ", "", "RA1"},
      // A one-digit suffix picks the part of Russia.
      {"RA", "4", "RA0"},
      {"RA", "2", "RA2"},
      {"RA", "7", "RA1"},
      {"RA2", "0", "RA0"},
      {"DL", "4", "DL"},
      // Suffix mode: only rows holding "/" and the suffix qualify.
      {"SV1ABC", "A", "SV/A"},
      {"SV1ABC", "", "SV"},
      {"SV1ABC", "B", "SV"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lookup(c.prefix, c.suffix), c.expected) << c.prefix << " / " << c.suffix;
  }
}

TEST_F(DxccLookup, NumberZeroRowsAndSuffixModeRecordedLength) {
  reload(
      "X9\tNowhere\t\t0\t0\t0\n"
      "X8Q\tNowhere Long\t\t0\t0\t0\n"
      "SV/A\tMount Athos\tEU\t28\t20\t180\n"
      "SV1/A\tLonger Athos\tEU\t28\t20\t999\n");
  const DxccRef invalid = controller.getDXCCidFromPrefix("X9ABC", "", true);
  ASSERT_TRUE(invalid);
  EXPECT_EQ(invalid->dxccEntity, "Invalid");
  EXPECT_FALSE(controller.readCache("X9ABC"));  // not cached
  EXPECT_EQ(lookup("X8QAB"), "X8Q");            // matched over three characters: the row itself
  // The two-character match records 3, so the three-character row does not replace it.
  EXPECT_EQ(lookup("SV1ABC", "A"), "SV/A");
  // A text that resolves to the invalid record still counts as a valid prefix.
  EXPECT_TRUE(controller.validDXCCPrefix("X9"));
}

TEST_F(DxccLookup, WholeCallExceptionsComeFirst) {
  EXPECT_EQ(controller.getDXCCidFromPrefix("KH6ABC", "", true)->dxcc_numeric, 291);
  EXPECT_EQ(controller.getDXCCidFromPrefix("KH6ABC", "", false)->dxcc_numeric, 110);  // matched as a prefix
  // With a suffix the combined call is tried first and cached under the key whatever its number.
  reload(
      "DL\tFed. Rep. of Germany\tEU\t28\t14\t230\n"
      "DL1XYZ/P\tPortable Somewhere\tEU\t28\t14\t0\tE\n"
      "DL2XYZ\tZero Exception\tEU\t28\t14\t0\tE\n");
  EXPECT_EQ(controller.getDXCCidFromPrefix("DL1XYZ", "P", true)->dxccEntity, "Portable Somewhere");
  EXPECT_EQ(controller.readCache("DL1XYZ~P"), 0);
  // The call alone is found, but a number 0 is not cached.
  EXPECT_EQ(controller.getDXCCidFromPrefix("DL2XYZ", "", true)->dxccEntity, "Zero Exception");
  EXPECT_FALSE(controller.readCache("DL2XYZ"));
}

TEST_F(DxccLookup, CallCacheAnswersByNumber) {
  const uint64_t misses = controller.cacheMiss();
  EXPECT_EQ(lookup("K1ABC", "", true), "K");
  EXPECT_EQ(controller.readCache("k1abc"), 291);
  EXPECT_EQ(controller.cacheHit(), 0u);
  // The second lookup is a hit and answers the entity's record, the last row filed under 291.
  EXPECT_EQ(lookup("K1ABC", "", true), "W");
  EXPECT_EQ(controller.cacheHit(), 1u);
  EXPECT_EQ(controller.cacheMiss(), misses + 1);
  lookup("DL1ABC", "", true);  // recomputes the rate first
  EXPECT_DOUBLE_EQ(controller.cacheRate(), 100.0 / static_cast<double>(1 + misses + 1));

  // Unknown prefixes are cached with 0, which answers the list's number-0 record once there is one.
  EXPECT_EQ(lookup("ZZ1ZZ", "", true), "<none>");
  EXPECT_EQ(controller.readCache("ZZ1ZZ"), 0);
  reload(QByteArray("X9Q\tNowhere\t\t0\t0\t0\n"));  // the cache survives the reload
  EXPECT_EQ(lookup("ZZ1ZZ", "", true), "X9Q");
  // Lookups without exceptions neither read nor fill the cache.
  EXPECT_EQ(lookup("X9QA"), "X9Q");
  EXPECT_FALSE(controller.readCache("X9QA"));
}

TEST_F(DxccLookup, CombinedCallsNamesAndNumbers) {
  EXPECT_EQ(prefixOf(controller.getDXCCFromCombinedCall("DL/W1AW")), "DL");
  EXPECT_EQ(prefixOf(controller.getDXCCFromCombinedCall("W1AW/P")), "W");  // P names no place
  EXPECT_EQ(prefixOf(controller.getDXCCFromCombinedCall("VE3ABC/KH6")), "KH6");
  EXPECT_EQ(prefixOf(controller.getDXCCFromCombinedCall("4U1UN")), "4U1UN");
  EXPECT_FALSE(controller.getDXCCFromCombinedCall(""));

  struct Valid {
    const char* text;
    bool valid;
  };
  for (const Valid& v : {Valid{"DL", true}, Valid{"VE3", true}, Valid{"QRZ", false}, Valid{"D?", false},
                         Valid{"P", false}, Valid{"M", false}, Valid{"ZZ", false}, Valid{"", false}}) {
    EXPECT_EQ(controller.validDXCCPrefix(v.text), v.valid) << v.text;
  }

  EXPECT_EQ(controller.getDXCCByName("fed. rep. OF germany"), 230);
  EXPECT_EQ(controller.getDXCCByName(""), NSNotFound);
  EXPECT_EQ(controller.getDXCCByName("Atlantis"), NSNotFound);
  EXPECT_EQ(controller.getDXCCName(150), "Australia");
  EXPECT_EQ(controller.getDXCCName(9999), "Unknown DXCC");
  EXPECT_EQ(controller.getContinentForDXCC(111), "AF");
  EXPECT_EQ(controller.getContinentForDXCC(9999), "");
  EXPECT_EQ(controller.getDXCCById(13)->prefix, "VK0");  // the later of KC4, R1AN, VK0
  EXPECT_EQ(controller.getDXCCPrefixList(291), "K, K4, W");
  EXPECT_EQ(controller.getDXCCPrefixList(9999), "");
}

TEST_F(DxccLookup, CacheFileRoundTripAndReset) {
  test::LogCapture log;
  lookup("DL1ABC", "", true);
  lookup("SV1ABC", "A", true);
  ASSERT_TRUE(controller.writeDXCCCache());
  const QVariant stored = decodeObjectAtPath(controller.dxccCachePath(),
                                             {"NSMutableDictionary", "NSNumber", "NSString"});
  const QVariantMap map = stored.toMap();
  EXPECT_EQ(map.value("DL1ABC").toInt(), 230);
  EXPECT_EQ(map.value("SV1ABC~A").toInt(), 180);

  BWDXCCController second(&delegate);
  second.readDXCCCache();
  EXPECT_EQ(second.readCache("DL1ABC"), 230);
  EXPECT_EQ(second.callCacheCount(), 2);

  controller.resetDxccCache();
  EXPECT_FALSE(controller.readCache("DL1ABC"));
  EXPECT_FALSE(QFile::exists(controller.dxccCachePath()));
  EXPECT_TRUE(log.contains("dxccController:resetDxccCache:dxccCallCacheDictionary emptied"));
  EXPECT_TRUE(log.contains("dxccController:resetDxccCache plist deleted"));

  // A damaged file leaves an empty cache.
  ASSERT_TRUE(TestReferenceDelegate::write(controller.dxccCachePath(), "bplist00 damaged"));
  second.readDXCCCache();
  EXPECT_EQ(second.callCacheCount(), 0);
}

TEST_F(DxccLookup, CacheWriteFailureIsReported) {
  test::LogCapture log;
  ASSERT_TRUE(QDir().mkpath(controller.dxccCachePath()));  // a folder where the file should go
  controller.cacheDXCCforPrefix("DL1ABC", 230);
  EXPECT_FALSE(controller.writeDXCCCache());
  EXPECT_TRUE(log.contains("encodeObject:writeToFile:error:["));
  EXPECT_TRUE(log.contains("writeDXCCCache:Error writing _dxccCallCacheDictionary, 1 calls"));
}

TEST_F(DxccLookup, PruneAboveFiftyThousand) {
  for (int i = 0; i < 50000; ++i) controller.cacheDXCCforPrefix(QString("C%1").arg(i), 1);
  controller.pruneDxccCache();
  EXPECT_EQ(controller.callCacheCount(), 50000);
  controller.cacheDXCCforPrefix("ONE MORE", 1);
  test::LogCapture log;
  controller.pruneDxccCache();
  EXPECT_EQ(controller.callCacheCount(), 25000);
  EXPECT_TRUE(log.contains("dxccController:pruneDxccCache:down to 25000 items"));
}

TEST_F(DxccLookup, ShutDownEndsPrefixLookups) {
  lookup("DL1ABC", "", true);
  test::LogCapture log;
  const uint64_t misses = controller.cacheMiss();
  controller.shutDown();
  EXPECT_TRUE(log.contains("dxccController:DXCC shutDown"));
  EXPECT_TRUE(QFile::exists(controller.dxccCachePath()));
  EXPECT_EQ(lookup("DL1ABC", "", true), "<none>");
  EXPECT_FALSE(controller.getDXCCFromCombinedCall("DL1ABC"));
  EXPECT_FALSE(controller.validDXCCPrefix("DL"));
  EXPECT_EQ(controller.cacheMiss(), misses);
  // The lookups by number and the exception lookup still answer.
  EXPECT_EQ(controller.getDXCCName(230), "Fed. Rep. of Germany");
  EXPECT_TRUE(controller.getDXCCException("4U1UN"));
  controller.maintainDXCCCache();  // nothing after shut-down
}

TEST_F(DxccLookup, EmptyPrefixIsLogged) {
  test::LogCapture log;
  EXPECT_FALSE(controller.getDXCCidFromPrefix("", "7", true));
  EXPECT_TRUE(log.contains("getDXCCidFromPrefix:[] suffixString:[7] exceptions:[1]"));
}

}  // namespace
}  // namespace zm
