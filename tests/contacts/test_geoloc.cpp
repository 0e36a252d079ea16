// The callsign geolocation estimator: its enciphered file (made by the committed tool), the table's
// line rules, exact lookups, the voting prefix search and the lock.

#include "contacts/reference/BWDXCCController.h"
#include "contacts/reference/BWGeolocController.h"
#include "platform/process.h"
#include "tests/contacts/ReferenceTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

namespace zm {
namespace {

using test::TestReferenceDelegate;

const QString kTool = QString(ZM_SOURCE_DIR) + "/tools/make_geoloc_dtz";

// Runs the tool on a table; the key text is the tool's default unless one is given.
bool makeGeolocFile(const QString& table, const QString& output, const QString& keyText = QString()) {
  std::vector<std::string> argv{kTool.toStdString()};
  if (!keyText.isNull()) {
    argv.push_back("-k");
    argv.push_back(keyText.toStdString());
  }
  argv.push_back(table.toStdString());
  argv.push_back(output.toStdString());
  return runProcess(argv, 30.0).succeeded();
}

class Geoloc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(delegate.copyFixtureToData("dxcclist.dat"));
    ASSERT_TRUE(delegate.writeData("dxcclist.dat", "VK\tAustralia\tOC\t59\t30\t150\n"
                                                   "VK2AA\tAustralia\tOC\t59\t30\t150\tE\n"));
    dxcc.loadDxccs();
    dxcc.waitForLoads();
    delegate.dxcc = &dxcc;
  }
  void loadFixture() {
    ASSERT_TRUE(delegate.copyFixtureToData("geoloc_01.dtz"));
    ASSERT_TRUE(controller.loadGeoloc());
  }
  QString best(const QString& call) {
    const GeolocRef entry = controller.getGeolocBestMatch(call);
    if (!entry) return QStringLiteral("<none>");
    return QString("%1 %2").arg(entry->base_call).arg(entry->latitude, 0, 'f', 4);
  }

  TestReferenceDelegate delegate;
  BWDXCCController dxcc{&delegate};
  BWGeolocController controller{&delegate};
};

TEST(GeolocFile, LinesAndDistanceFromZero) {
  const auto entry = parseGeolocLine("T0EST\t70000\t0\t90\tAnn\textra");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->base_call, "T0EST");
  EXPECT_EQ(entry->minutesFromGMT, static_cast<int16_t>(4464));  // kept in 16 bits
  EXPECT_EQ(entry->first_name, "Ann");
  EXPECT_NEAR(entry->km_from_zero, M_PI / 2 * 6371.0, 1e-9);
  EXPECT_NEAR(parseGeolocLine("A1\t0\t-90\t0")->km_from_zero, M_PI / 2 * 6371.0, 1e-9);
  EXPECT_FALSE(parseGeolocLine("A1\t0\t-90\t0")->first_name);
  EXPECT_FALSE(parseGeolocLine("A1\t0\t10"));
  EXPECT_FALSE(parseGeolocLine("// A1\t0\t10\t10"));
  EXPECT_FALSE(parseGeolocLine(""));
  EXPECT_NEAR(haversineKm(51.5, -0.12, 53.48, -2.24), 262.0, 2.0);  // London to Manchester
}

TEST(GeolocFile, CipherAndCompressionRoundTrip) {
  const QByteArray key(kDefaultGeolocKeyText);
  const QByteArray text = "W1AW\t-300\t41.7147\t-72.7272\n";
  const auto enciphered = encipherGeolocData(gzipData(text), key);
  ASSERT_TRUE(enciphered);
  EXPECT_EQ(enciphered->size() % 16, 0);
  QString status;
  const auto compressed = decipherGeolocData(*enciphered, key, &status);
  ASSERT_TRUE(compressed);
  EXPECT_EQ(gunzipData(*compressed), text);
  // Only the first 32 bytes of the key text count.
  EXPECT_TRUE(decipherGeolocData(*enciphered, key.left(32) + "anything else", &status));
  EXPECT_FALSE(decipherGeolocData(*enciphered, key.left(31), &status));
  EXPECT_FALSE(status.isEmpty());
  EXPECT_FALSE(decipherGeolocData(enciphered->left(20), key, &status));
  EXPECT_FALSE(gunzipData(text));
  EXPECT_FALSE(gunzipData(gzipData(text).left(12)));
  EXPECT_FALSE(gunzipData(gzipData(QByteArray(4096, 'x')), 1024));  // beyond the limit
}

TEST_F(Geoloc, ToolMadeFileLoads) {
  // The tool's default key is the setting's default: a file it makes loads with the program's key.
  test::TempHome home;
  ReferenceDataDelegate programKey;
  EXPECT_EQ(programKey.geolocKeyText(), QString::fromLatin1(kDefaultGeolocKeyText));
  ASSERT_TRUE(makeGeolocFile(test::referenceFixture("geoloc_table.txt"), delegate.dataPath() + "/geoloc_01.dtz"));
  ASSERT_TRUE(controller.loadGeoloc());
  const auto table = controller.table();
  ASSERT_TRUE(table);
  // The comment, the empty line, the three-field line and the one-character call add nothing.
  EXPECT_EQ(table->geoloc_array.size(), 15u);
  EXPECT_EQ(table->geoloc_dictionary.size(), 14);

  const GeolocRef w1aw = controller.getGeoloc("W1AW");
  ASSERT_TRUE(w1aw);
  EXPECT_DOUBLE_EQ(w1aw->latitude, 41.7150);  // the later of the two lines
  EXPECT_DOUBLE_EQ(w1aw->longitude, -72.7270);
  EXPECT_EQ(w1aw->minutesFromGMT, -300);
  EXPECT_EQ(w1aw->first_name, "Hiram");
  EXPECT_FALSE(controller.getGeoloc("w1aw"));
  EXPECT_FALSE(controller.getGeoloc("X"));
  EXPECT_FALSE(controller.getGeoloc(""));

  // Whole-call exceptions were asked of the DXCC data while loading.
  EXPECT_TRUE(controller.getGeoloc("VK2AA")->exception);
  EXPECT_FALSE(controller.getGeoloc("VK2AB")->exception);
}

TEST_F(Geoloc, BestMatchVoting) {
  loadFixture();
  struct Case {
    const char* query;
    const char* expected;
  };
  const Case cases[] = {
      {"D", "<none>"},                 // too short
      {"DL1ABX", "DL1ABC 48.1400"},    // one voter
      {"dl1abx", "DL1ABC 48.1400"},    // the query is upper-cased
      {"DL1AZ", "DL1AAA 52.5200"},     // three voters, two at one place: the earlier of those two
      {"G0AAZ", "G0AAA 51.5000"},      // two voters 262 km apart: the first met
      {"JA0ZZ", "<none>"},             // two voters 880 km apart
      {"JA1ZZZ", "JA1AAA 35.6800"},
      {"K1ABZ", "K1ABC 42.3600"},      // three voters at three places: the first met
      {"W1AX", "W1AW 41.7150"},        // walked from the end: the later duplicate is met first
      {"ZZ", "<none>"},                // no entry shares the first character
      {"KX1A", "<none>"},              // only the first character shared
      {"VK2AA", "VK2AB -33.8700"},     // the exception entry is never a voter
      {"VK2AZ", "VK2AB -33.8700"},
  };
  for (const Case& c : cases) EXPECT_EQ(best(c.query), c.expected) << c.query;
  EXPECT_TRUE(controller.getGeoloc("VK2AA"));
}

TEST_F(Geoloc, VerboseSearchLogs) {
  loadFixture();
  controller.setDev_debug_verbose(true);
  test::LogCapture log;
  controller.getGeolocBestMatch("DL1AZ");
  controller.getGeolocBestMatch("JA0ZZ");
  EXPECT_TRUE(log.contains("getGeolocBestMatch:callPrefix: [DL1AZ   ] opt:[0]  found:[DL1AAA  ] bestMatchCount:[4] voters:[003]"));
  EXPECT_TRUE(log.contains("getGeolocBestMatch:callPrefix: [JA0ZZ   ] opt:[0] reject:[JA1AAA  ] bestMatchCount:[2] voters:[002]"));
  EXPECT_TRUE(log.contains("voterStatisticalMode distance:["));
}

TEST_F(Geoloc, FailedLoadsLeaveTheTable) {
  test::LogCapture log;
  EXPECT_FALSE(controller.loadGeoloc());  // no file anywhere: nothing logged
  EXPECT_TRUE(log.lines().empty());

  // The resource is used when the data folder has no copy.
  ASSERT_TRUE(delegate.copyFixtureToResources("geoloc_01.dtz"));
  ASSERT_TRUE(controller.loadGeoloc());
  ASSERT_TRUE(controller.getGeoloc("K1ABC"));

  controller.setDev_debug(true);
  ASSERT_TRUE(delegate.writeData("geoloc_01.dtz", ""));
  EXPECT_FALSE(controller.loadGeoloc());
  EXPECT_TRUE(log.contains("loadGeoloc array:length:[0]"));

  delegate.keyText = "another key text that is long enough to be a key";
  ASSERT_TRUE(delegate.copyFixtureToData("geoloc_01.dtz"));
  EXPECT_FALSE(controller.loadGeoloc());
  EXPECT_TRUE(log.contains("loadGeoloc:decryptedDataUsingAlgorithm failed: "));
  delegate.keyText = QString::fromLatin1(kDefaultGeolocKeyText);

  ASSERT_TRUE(delegate.writeData("geoloc_01.dtz", *encipherGeolocData("K1ABC\t0\t1\t2\n", kDefaultGeolocKeyText)));
  EXPECT_FALSE(controller.loadGeoloc());
  EXPECT_TRUE(log.contains("loadGeoloc:gunzippedData failed:"));

  ASSERT_TRUE(delegate.writeData("geoloc_01.dtz",
                                 *encipherGeolocData(gzipData("K1ABC\t0\t1\t\xff\n"), kDefaultGeolocKeyText)));
  EXPECT_FALSE(controller.loadGeoloc());

  ASSERT_TRUE(controller.getGeoloc("K1ABC"));  // still the table of the good load
  EXPECT_EQ(controller.getGeolocBestMatch("K1ABZ")->base_call, "K1ABC");
}

TEST_F(Geoloc, LockTimeouts) {
  loadFixture();
  controller.setLockWait(std::chrono::milliseconds(20));
  const QString other = delegate.dataPath() + "/other.txt";
  ASSERT_TRUE(TestReferenceDelegate::write(other, "N0NEW\t-360\t39.0\t-94.0\n"));
  ASSERT_TRUE(makeGeolocFile(other, delegate.dataPath() + "/geoloc_01.dtz", QString::fromLatin1(kDefaultGeolocKeyText)));

  test::LogCapture log;
  controller.geolocLock().lock();
  EXPECT_FALSE(controller.loadGeoloc());
  EXPECT_FALSE(controller.getGeoloc("K1ABC"));
  EXPECT_FALSE(controller.getGeolocBestMatch("K1ABZ"));
  EXPECT_FALSE(controller.getGeolocBestMatch("K"));  // too short: answered without the lock
  controller.geolocLock().unlock();
  EXPECT_EQ(log.count("loadGeoloc:failed to lock"), 1);
  EXPECT_EQ(log.count("getGeoloc:failed to lock"), 1);
  EXPECT_EQ(log.count("getGeolocBestMatch:failed to lock"), 1);

  EXPECT_TRUE(controller.getGeoloc("K1ABC"));  // the previous table stayed
  EXPECT_FALSE(controller.getGeoloc("N0NEW"));
  ASSERT_TRUE(controller.loadGeoloc());
  EXPECT_TRUE(controller.getGeoloc("N0NEW"));
  EXPECT_FALSE(controller.getGeoloc("K1ABC"));
}

TEST_F(Geoloc, EmptyTableAnswersWithoutTheLock) {
  controller.setLockWait(std::chrono::milliseconds(20));
  test::LogCapture log;
  controller.geolocLock().lock();
  EXPECT_FALSE(controller.getGeoloc("K1ABC"));
  EXPECT_FALSE(controller.getGeolocBestMatch("K1ABC"));
  controller.geolocLock().unlock();
  EXPECT_TRUE(log.lines().empty());
}

TEST(GeolocVoters, Statistics) {
  TestReferenceDelegate delegate;
  BWGeolocController controller(&delegate);
  const auto voter = [](const char* call, double km) {
    auto v = std::make_shared<call_geoloc>();
    v->base_call = call;
    v->km_from_zero = km;
    return GeolocRef(v);
  };
  const std::vector<GeolocRef> voters{voter("A1", 100), voter("A2", 300), voter("A3", 300), voter("A4", 500)};
  EXPECT_EQ(controller.voteAppearsCount(voters, 300), 2);
  EXPECT_EQ(controller.voterStatisticalMode(voters)->base_call, "A2");
  EXPECT_DOUBLE_EQ(controller.voterMean(voters), 300.0);
  EXPECT_DOUBLE_EQ(controller.voterStandardDeviation(voters, 300.0), std::sqrt(20000.0));
  EXPECT_EQ(controller.leastDeviantVoter(voters, 300.0)->base_call, "A2");
  EXPECT_DOUBLE_EQ(controller.voterMean({}), 0.0);
  EXPECT_FALSE(controller.voterStatisticalMode({}));
  EXPECT_FALSE(controller.leastDeviantVoter({voter("F", 200001.0)}, 0.0));

  struct Match {
    const char* q;
    const char* c;
    unsigned count;
  };
  for (const Match& m : {Match{"W1AW", "K1AW", 0}, Match{"W1AW", "W2AW", 1}, Match{"W1AW", "W1AX", 3},
                         Match{"W1AW", "W1AW", 4}, Match{"W1AWX", "W1AW", 4}, Match{"W1", "W1AW", 2},
                         Match{"w1aw", "W1AW", 0}}) {
    EXPECT_EQ(BWGeolocController::matchCountFindPrefix(m.q, m.c), m.count) << m.q << " " << m.c;
  }
}

}  // namespace
}  // namespace zm
