// Loading the DXCC prefix list: row rules, exception merge, special records, file location, failures,
// the call-cache correction of exception rows and the published entity snapshot.

#include "contacts/DxccLookup.h"
#include "contacts/reference/BWDXCCController.h"
#include "foundation/KeyedArchive.h"
#include "tests/contacts/ReferenceTestSupport.h"
#include "tests/support/LogCapture.h"

#include <QVariantMap>
#include <gtest/gtest.h>

#include <thread>

namespace zm {
namespace {

using test::TestReferenceDelegate;

// The tests write a small prefix list, or copy the fixture list, into the delegate's data folder,
// have the controller load it, and then ask for rows by prefix, number, name or whole callsign.
// Reloading the same controller shows what a later load replaces and what a failed one leaves
// alone. Every load has to be followed by waitForLoads() before its result is checked. Log text is
// captured where the outcome is visible only there, and the capture has to start before the load
// it observes.
class DxccPrefixList : public ::testing::Test {
 protected:
  // Loads the given list text from the data folder and waits for the load.
  void loadList(const QByteArray& text) {
    // ASSERT_TRUE returns from this helper only: if the write fails, no load is started, but the
    // calling test carries on.
    ASSERT_TRUE(delegate.writeData("dxcclist.dat", text));
    controller.loadDxccs();
    controller.waitForLoads();
  }
  DxccRef prefixLookup(const QString& prefix, const QString& suffix = QString()) {
    return controller.getDXCCidFromPrefix(prefix, suffix, false);
  }

  // Declared before the controller, which keeps working with its address; members are destroyed in
  // reverse order, so the controller goes first.
  TestReferenceDelegate delegate;
  BWDXCCController controller{&delegate};
};

TEST_F(DxccPrefixList, RowRulesFieldsAndExceptionMarker) {
  // Each row tries one rule. Six tab-separated fields are the minimum, with the number in the
  // sixth and an optional marker in the seventh. Only a marker of exactly "E" makes an exception:
  // "e", "EE" and "x" leave an ordinary row, and an eighth field does no harm.
  loadList(
      "// comment\n"
      "\n"
      "AA\tFive Fields\tNA\t1\t2\n"
      "BB\tSix Fields\tEU\t27\t14\t501\r\n"
      "CC\tLower Marker\tEU\t27\t14\t502\te\n"
      "DD\tLong Marker\tEU\t27\t14\t503\tEE\n"
      "EE\tNo Continent\t\t27\t14\t504\n"
      "FF1/P\tBase Part\tEU\t27\t14\t505\tx\textra\n"
      "GG1XYZ\tException Entity\tEU\t27\t14\t506\tE\n");
  const auto c = controller.collections("test");
  ASSERT_TRUE(c);
  EXPECT_TRUE(controller.dxccsLoaded());

  EXPECT_FALSE(prefixLookup("AA1"));  // five fields: ignored
  const DxccRef six = prefixLookup("BB1");
  ASSERT_TRUE(six);
  EXPECT_EQ(six->dxccEntity, "Six Fields");
  EXPECT_EQ(six->dxccCode, "501");  // the carriage return is gone
  EXPECT_EQ(six->dxcc_numeric, 501);
  EXPECT_FALSE(six->exception);
  EXPECT_FALSE(prefixLookup("CC")->exception);
  EXPECT_FALSE(prefixLookup("DD")->exception);

  // An empty field still holds its place: the continent is "", while the zone stays "27" and the
  // number 504 instead of both moving one field to the left.
  const DxccRef empty = controller.getDXCCById(504);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->continent, "");
  EXPECT_EQ(empty->ituZone, "27");

  // The base prefix is the part before the slash, so "FF1/P" gives "FF1" while the full prefix is
  // kept beside it.
  const DxccRef based = controller.getDXCCById(505);
  ASSERT_TRUE(based);
  EXPECT_EQ(based->prefix, "FF1/P");
  EXPECT_EQ(based->basePrefix, "FF1");

  // The "E" row answers to its whole callsign through the exception lookup.
  ASSERT_TRUE(controller.getDXCCException("GG1XYZ"));
  EXPECT_TRUE(controller.getDXCCException("GG1XYZ")->exception);
  EXPECT_FALSE(controller.getDXCCException("gg1xyz"));  // exact callsign only

  // Sorted by prefix without regard to case at the end of the load.
  QStringList prefixes;
  for (const DxccRef& row : c->dxccPrefixArray) prefixes << row->prefix;
  // AA is absent because its row was dropped. GG1XYZ is present although it is an exception, since
  // no ordinary row carries number 506.
  EXPECT_EQ(prefixes, QStringList({"BB", "CC", "DD", "EE", "FF1/P", "GG1XYZ"}));
}

TEST_F(DxccPrefixList, DuplicatesAndEntitiesKnownOnlyFromExceptions) {
  loadList(
      "ZA\tFirst Name\tEU\t28\t15\t7\n"
      "ZB\tSecond Name\tEU\t28\t15\t7\n"
      "4U1UN\tUnited Nations HQ\tNA\t8\t5\t289\tE\n"
      "4U1ITU\tITU HQ\tEU\t28\t14\t117\tE\n"
      "4U1ITU\tITU HQ\tEU\t28\t14\t118\tE\n");
  // The later row wins the number; both stay in the list.
  EXPECT_EQ(controller.getDXCCById(7)->prefix, "ZB");
  EXPECT_EQ(controller.getDXCCPrefixList(7), "ZA, ZB");
  // The name lookup ignores case. The name of the earlier row also stays usable: "First Name"
  // still leads to 7, although number 7 itself now gives the ZB row.
  EXPECT_EQ(controller.getDXCCByName("first name"), 7);

  // Known by number and name after the merge, and standing in the prefix list (as an exception record).
  const DxccRef un = controller.getDXCCById(289);
  ASSERT_TRUE(un);
  EXPECT_TRUE(un->exception);
  EXPECT_EQ(controller.getDXCCByName("United Nations HQ"), 289);
  EXPECT_EQ(controller.getDXCCPrefixList(289), "4U1UN");
  // A repeated exception callsign keeps the later row.
  EXPECT_EQ(controller.getDXCCException("4U1ITU")->dxcc_numeric, 118);
  // 117 stood only in the first 4U1ITU row. The second row replaced that one before entities were
  // taken from the exceptions, so the number is unknown.
  EXPECT_FALSE(controller.getDXCCById(117));
  // The prefix lookup skips exception records.
  EXPECT_FALSE(prefixLookup("4U1UN"));

  // The snapshot comes from a free function, not from the controller, so this shows that a load
  // also publishes its entities outside the object. Exception-only entities such as 289 are
  // included.
  const auto snapshot = dxccDictionarySnapshot();
  ASSERT_TRUE(snapshot);
  ASSERT_TRUE(snapshot->value(289));
  EXPECT_EQ(snapshot->value(289)->dxccEntity, "United Nations HQ");
  EXPECT_EQ(snapshot->value(7)->prefix, "ZB");
  // The contact export's continent lookup reads the same snapshot.
  EXPECT_EQ(getContinentForDXCC(289), "NA");
  // A number that no row carries gives an empty continent.
  EXPECT_EQ(getContinentForDXCC(4242), "");
}

TEST_F(DxccPrefixList, SpecialRecordsComeFromTheListInFileOrder) {
  // "RA1/X" sorts after "RA1" but comes first in the file: it is the one that matches "RA1" first.
  loadList(
      "K4\tUnited States\tNA\t8\t5\t291\n"
      "RA\tEuropean Russia\tEU\t29\t16\t54\n"
      "RA1/X\tEuropean Russia (file first)\tEU\t29\t16\t54\n"
      "RA1\tEuropean Russia (file second)\tEU\t29\t16\t54\n"
      "RA0\tAsiatic Russia\tAS\t32\t18\t15\n"
      "RA2\tKaliningrad\tEU\t29\t15\t126\n");
  const auto c = controller.collections("test");
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->european_russia_dxcc);
  // The plain "RA" row stands even earlier with the same number 54, yet it is not chosen, so the
  // choice goes by prefix and not by number.
  EXPECT_EQ(c->european_russia_dxcc->dxccEntity, "European Russia (file first)");
  EXPECT_EQ(c->usa_dxcc->prefix, "K4");
  EXPECT_EQ(c->asiatic_russia_dxcc->prefix, "RA0");
  EXPECT_EQ(c->kaliningrad_dxcc->prefix, "RA2");
  EXPECT_FALSE(c->antarctica_dxcc);  // no VK0 row
  // No row in the list describes this record; the load supplies it itself, with code "0".
  ASSERT_TRUE(c->invalid_dxcc);
  EXPECT_EQ(c->invalid_dxcc->dxccEntity, "Invalid");
  EXPECT_EQ(c->invalid_dxcc->dxccCode, "0");
  // The sorted order is K4, RA, RA0, RA1, RA1/X, RA2, so index 3 holds RA1. The special record
  // above was therefore picked by file order, before the sort.
  EXPECT_EQ(c->dxccPrefixArray[3]->prefix, "RA1");  // and sorted afterwards
}

TEST_F(DxccPrefixList, ExceptionRowsCorrectTheCallCache) {
  // Three cached calls, one for each outcome: KH6ABC disagrees with its exception row, 4U1UN
  // agrees with it, and DL1ABC keeps its cached number.
  const QVariantMap cache{{"KH6ABC", 110}, {"4U1UN", 289}, {"DL1ABC", 230}};
  // Written before the load, because the load reads this cache file and then compares it with the
  // exception rows.
  ASSERT_TRUE(TestReferenceDelegate::write(controller.dxccCachePath(), encodeObjectToData(cache)));
  test::LogCapture log;
  ASSERT_TRUE(delegate.copyFixtureToData("dxcclist.dat"));
  controller.loadDxccs();
  controller.waitForLoads();

  EXPECT_TRUE(log.contains("loadDxccs:readDXCCCache:cache entries:3 path:"));
  // Exactly one update line: of the three entries only KH6ABC changes, from 110 to 291.
  EXPECT_EQ(log.count("loadDXCCs:update:"), 1);
  EXPECT_TRUE(log.contains("loadDXCCs:update:[KH6ABC] from:[110] to dxcc:[291 United States]"));
  EXPECT_EQ(controller.readCache("KH6ABC"), 291);
  EXPECT_EQ(controller.readCache("4U1UN"), 289);  // same number: nothing logged, nothing changed
  EXPECT_EQ(controller.readCache("DL1ABC"), 230);
  EXPECT_TRUE(log.contains("loadDxccs:using bramble exceptions"));
}

TEST_F(DxccPrefixList, DataFolderFirstThenResources) {
  // The data folder has no list yet, so the load falls back to this copy.
  ASSERT_TRUE(delegate.writeResource("dxcclist.dat", "ZR\tFrom Resources\tEU\t1\t1\t900\n"));
  controller.loadDxccs();
  controller.waitForLoads();
  ASSERT_TRUE(prefixLookup("ZR1"));
  EXPECT_EQ(prefixLookup("ZR1")->dxccEntity, "From Resources");

  // The resource copy is still in place, so finding ZD and not ZR shows that the data folder is
  // preferred and that the two lists are not merged.
  loadList("ZD\tFrom Data\tEU\t1\t1\t901\n");
  EXPECT_TRUE(prefixLookup("ZD1"));
  EXPECT_FALSE(prefixLookup("ZR1"));  // the whole list was replaced
}

TEST_F(DxccPrefixList, MissingListLoadsNothing) {
  test::LogCapture log;
  controller.loadDxccs();
  controller.waitForLoads();
  EXPECT_FALSE(controller.dxccsLoaded());
  EXPECT_FALSE(controller.collections("test"));
  EXPECT_FALSE(prefixLookup("DL1ABC"));
  // Each lookup has its own answer for "unknown": an empty reference for rows, this text for names
  // and NSNotFound for numbers.
  EXPECT_EQ(controller.getDXCCName(230), "Unknown DXCC");
  EXPECT_EQ(controller.getDXCCByName("Germany"), NSNotFound);
  EXPECT_TRUE(log.contains("loadDxccs:readDXCCCache:cache entries:0"));  // the cache was still read
  EXPECT_FALSE(log.contains("loadDxccs:using bramble exceptions"));
}

TEST_F(DxccPrefixList, ReadFailureKeepsThePreviousList) {
  ASSERT_TRUE(delegate.copyFixtureToData("dxcclist.dat"));
  controller.loadDxccs();
  controller.waitForLoads();
  ASSERT_EQ(prefixLookup("DL1ABC")->dxcc_numeric, 230);

  test::LogCapture log;
  // The bytes ff fe are not valid UTF-8, so the whole list is refused. Had the row been accepted,
  // DL would give 999 below instead of 230. The space after \xfe also ends the hex escape, which
  // would otherwise swallow the "b" of "bytes".
  loadList(QByteArray("DL\tBad \xff\xfe bytes\tEU\t28\t14\t999\n"));
  EXPECT_TRUE(log.contains("loadDxccs:Error:["));
  EXPECT_TRUE(controller.dxccsLoaded());
  EXPECT_EQ(prefixLookup("DL1ABC")->dxcc_numeric, 230);
}

TEST_F(DxccPrefixList, LockTimeoutsKeepContentAndGiveUp) {
  ASSERT_TRUE(delegate.copyFixtureToData("dxcclist.dat"));
  controller.loadDxccs();
  controller.waitForLoads();
  // Shortened only after the good load, so that each blocked call below gives up after about 50
  // ms.
  controller.setLockWait(std::chrono::milliseconds(50));

  test::LogCapture log;
  ASSERT_TRUE(delegate.writeData("dxcclist.dat", "DL\tReplaced\tEU\t28\t14\t999\n"));
  // Held by the test itself while a load and two lookups are tried. The lookups run on this same
  // thread and still time out, so the lock cannot be taken twice by its holder.
  controller.dxccCollectionsLock().lock();
  controller.loadDxccs();
  controller.waitForLoads();
  EXPECT_FALSE(controller.getDXCCidFromPrefix("DL1ABC", "", false));
  EXPECT_EQ(controller.getDXCCByName("Canada"), NSNotFound);
  // Released before the last lookup, which would otherwise time out as well and return nothing to
  // read.
  controller.dxccCollectionsLock().unlock();

  EXPECT_TRUE(log.contains("_dxccCollectionsLock:timeout in loadDxccs"));
  EXPECT_TRUE(log.contains("_dxccCollectionsLock:timeout in getDXCCidFromPrefix"));
  EXPECT_TRUE(log.contains("_dxccCollectionsLock:timeout in getDXCCPrefix"));
  // The new file was on disk, but its load got no lock, so DL still gives the row of the first
  // load and not "Replaced".
  EXPECT_EQ(prefixLookup("DL1ABC")->dxccEntity, "Fed. Rep. of Germany");
}

TEST_F(DxccPrefixList, LookupsDuringReloadsSeeAWholeList) {
  ASSERT_TRUE(delegate.copyFixtureToData("dxcclist.dat"));
  controller.loadDxccs();
  controller.waitForLoads();
  // Atomic because the reloading thread sets it while this thread polls it.
  std::atomic<bool> done{false};
  std::thread reloader([&] {
    for (int i = 0; i < 30; ++i) {
      controller.loadDxccs();
      controller.waitForLoads();
    }
    // Set after the thirtieth reload, so the lookups below overlap the whole series.
    done = true;
  });
  int lookups = 0;
  while (!done) {
    const DxccRef row = controller.getDXCCidFromPrefix("SV1ABC", "A", false);
    // Each reload reads the same file, so the right answers never change; an empty row or another
    // number would mean that a lookup saw a list half replaced.
    ASSERT_TRUE(row);
    ASSERT_EQ(row->dxcc_numeric, 180);
    ASSERT_EQ(controller.getDXCCByName("Canada"), 1);
    ++lookups;
  }
  reloader.join();
  // Without this the test would also pass if the reloads ended before a single lookup ran.
  EXPECT_GT(lookups, 0);
}

}  // namespace
}  // namespace zm
