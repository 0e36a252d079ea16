/*
 * Checks that two-line element sets are decoded, written and validated consistently, using fixture
 * catalogues and hand-made lines. decodeTLE fills a KepObject with angles in degrees, while
 * tleLine1 and tleLine2 take radians, so a decoded object goes through degreesToRadians once
 * before it is written. Decoded fields are compared with a reference table, and written lines with
 * the text they came from. The file-level tests then run validKeps and writeKepsFile on whole
 * texts and read the log for their reports. One test changes the process-wide numeric locale and
 * puts it back before its final checks.
 */
#include "orbit/catalogue/ElementSets.h"
#include "orbit/propagation/Propagation.h"
#include "ReferenceData.h"
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>

namespace zm {
namespace {

constexpr double kDeg = 0.017453292519943295;

struct RawSet {
  std::string line1, line2;
};

// The verification sets as element lines: columns past 69 of line 2 hold the run's start and stop times.
std::vector<RawSet> verificationSets() {
  std::vector<RawSet> sets;
  QFile file(test::fixtureFile("sgp4-ver.tle"));
  // An ASSERT can't be used in a function that returns a value. If the file doesn't open, the list
  // stays empty and the caller's size checks stop the test.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].startsWith("1 ") && lines[i + 1].startsWith("2 "))
      sets.push_back({lines[i].toStdString(), lines[i + 1].left(69).toStdString()});
  }
  return sets;
}

TEST(ElementSets, VerificationSetsDecodeAsTheReferenceReadsThem) {
  const std::vector<RawSet> sets = verificationSets();
  const std::vector<test::CsvRow> expected = test::readCsv(test::toolsFile("sgp4_ver_fields.csv"));
  // Sets and table rows are matched by position, so the counts must agree before anything is
  // indexed.
  ASSERT_EQ(sets.size(), expected.size());
  ASSERT_GE(sets.size(), 30u);
  test::LogCapture log;
  int refused = 0;
  for (size_t i = 0; i < sets.size(); ++i) {
    const test::CsvRow& e = expected[i];
    KepObject k;
    const bool ok = decodeTLE(sets[i].line1, sets[i].line2, k);  // CRLF line ends and all
    // Such an orbit must be refused, so its fields aren't compared.
    if (e.number("ecco") >= 0.99) {
      EXPECT_FALSE(ok) << sets[i].line2;
      ++refused;
      continue;
    }
    ASSERT_TRUE(ok) << sets[i].line1;
    SCOPED_TRACE(sets[i].line1);
    EXPECT_EQ(k.catalogNumber, e.integer("satnum"));
    EXPECT_EQ(k.epochYear, e.integer("epochyr"));
    EXPECT_DOUBLE_EQ(k.kepsEpochDay, e.number("epochdays"));
    EXPECT_NEAR(k.orbitalDecay, e.number("ndot2"), 1e-15);
    EXPECT_NEAR(k.nddot6, e.number("nddot6"), 1e-15);
    EXPECT_NEAR(k.bstar, e.number("bstar"), 1e-15);
    EXPECT_EQ(k.elementSet, e.integer("elnum"));
    EXPECT_NEAR(k.inclination, e.number("inclo"), 1e-9);
    EXPECT_NEAR(k.epochRAAN, e.number("nodeo"), 1e-9);
    EXPECT_NEAR(k.eccentricity, e.number("ecco"), 1e-12);
    EXPECT_NEAR(k.epochArgPerigee, e.number("argpo"), 1e-9);
    EXPECT_NEAR(k.epochMeanAnomaly, e.number("mo"), 1e-9);
    EXPECT_NEAR(k.epochMeanMotion, e.number("meanmotion"), 1e-8);
    EXPECT_EQ(k.orbitNum, e.integer("revnum"));
    // epochDay is derived: the day of the year is counted from month 1 of the epoch year.
    EXPECT_DOUBLE_EQ(k.epochDay, getEpochDay(k.epochYear, 1, k.kepsEpochDay));
  }
  EXPECT_EQ(refused, 1);  // the set with eccentricity 0.995
  EXPECT_TRUE(log.contains("decodeTLE:refused element set 33333"));
}

TEST(ElementSets, LinesRefused) {
  const std::string l1 = "1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990";
  const std::string l2 = "2 25544  51.6413 182.6542 0005405 155.4563 353.8725 15.49902234327456";
  KepObject k;
  ASSERT_TRUE(decodeTLE(l1, l2, k));
  // Both lines exceed 69 characters until the trailing blanks, tabs and line ends are removed, so
  // the length is tested after stripping.
  EXPECT_TRUE(decodeTLE(l1 + "   \r\n", l2 + "\t\r", k));  // stripping comes first
  struct Case {
    std::string line1, line2;
  };
  // The first four cases are one character short or long, the next three have a wrong leading line
  // number. The last three keep the length at 69 and replace one field in place, so only its value
  // can cause the refusal.
  const Case refused[] = {
      {l1.substr(0, 68), l2}, {l1 + "7", l2},        {l1, l2.substr(0, 68)}, {l1, l2 + "7"},
      {l2, l2},               {l1, l1},              {std::string(1, '3').append(l1, 1), l2},
      {l1, l2.substr(0, 26) + "9950000" + l2.substr(33)},                 // eccentricity 0.995
      {l1, l2.substr(0, 52) + " 0.00000000" + l2.substr(63)},             // mean motion 0
      {l1, l2.substr(0, 8) + "181.0000" + l2.substr(16)},                 // inclination
  };
  for (const Case& c : refused) {
    KepObject r;
    EXPECT_FALSE(decodeTLE(c.line1, c.line2, r)) << c.line1 << " / " << c.line2;
  }
  // Wrong checksums are not checked; line 2's catalogue number wins.
  KepObject w;
  EXPECT_TRUE(decodeTLE(l1.substr(0, 68) + "3", "2 25545" + l2.substr(7, 61) + "1", w));
  EXPECT_EQ(w.catalogNumber, 25545);
  EXPECT_EQ(w.checksum, 1);
}

TEST(ElementSets, ExponentFields) {
  // The decimal point is implied before the five digits: 12345-3 means 0.12345 times ten to the
  // minus 3.
  EXPECT_DOUBLE_EQ(readNoradExponent(" 12345-3"), 0.00012345);
  EXPECT_DOUBLE_EQ(readNoradExponent("-11606-4"), -0.000011606);
  EXPECT_DOUBLE_EQ(readNoradExponent(" 00000-0"), 0);
  EXPECT_DOUBLE_EQ(readNoradExponent(" 00000+0"), 0);
  EXPECT_EQ(noradEvalue(0.00012345), " 12345-3");
  EXPECT_EQ(noradEvalue(-0.000011606), "-11606-4");
  EXPECT_EQ(noradEvalue(0), " 00000-0");
  // An exponent of zero is written with a minus sign, although the reader accepts either sign.
  EXPECT_EQ(noradEvalue(0.5), " 50000-0");
}

// Works on a copy, so the caller's object stays in degrees and can be changed and converted again.
// Converting a result twice would scale the angles twice.
KepObject degreesToRadians(KepObject k) {
  k.inclination *= kDeg;
  k.epochRAAN *= kDeg;
  k.epochArgPerigee *= kDeg;
  k.epochMeanAnomaly *= kDeg;
  return k;
}

TEST(ElementSets, WriterFieldForms) {
  KepObject k;
  k.catalogNumber = 7530;
  k.designator = QStringLiteral("74089B");
  k.epochYear = 22;
  k.kepsEpochDay = 5.5;
  k.orbitalDecay = -0.00002182;
  k.nddot6 = 0;
  k.bstar = -0.000011606;
  k.elementSet = 999;
  k.inclination = 101.8921;
  k.epochRAAN = 33.1613;
  // One digit more than the field holds: the writer cuts it to 1234567, where rounding would give
  // 1234568.
  k.eccentricity = 0.12345678;
  k.epochArgPerigee = 262.27;
  k.epochMeanAnomaly = 25.02884;
  k.epochMeanMotion = 1.0027;
  k.orbitNum = 16307;
  const std::string l1 = tleLine1(degreesToRadians(k));
  const std::string l2 = tleLine2(degreesToRadians(k));
  // Compares 68 columns and leaves the checksum to the checks below. The catalogue number is
  // padded with zeros, and the decay is written without a zero before its point.
  EXPECT_EQ(l1.substr(0, 68), "1 07530U 74089B   22005.50000000 -.00002182  00000-0 -11606-4 0  999");
  EXPECT_EQ(l2.substr(0, 68), "2 07530 101.8921 033.1613 1234567 262.2700  25.0288  1.0027000016307");
  // Lines carry their real checksum.
  EXPECT_EQ(l1[68] - '0', tleChecksum(l1));
  EXPECT_EQ(l2[68] - '0', tleChecksum(l2));
  // Digits count as their value, a minus sign as 1 and everything else as 0. Here the digits add
  // up to 188 and the two minus signs make 190, whose last digit is 0.
  EXPECT_EQ(tleChecksum("1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  999"), 0);

  k.orbitalDecay = 0.00012345;
  k.eccentricity = 0.0006703;
  k.epochMeanAnomaly = 325.02884;
  k.epochMeanMotion = 15.721253470;
  // A positive decay has a blank where the minus sign would stand, so the columns don't shift.
  EXPECT_EQ(tleLine1(degreesToRadians(k)).substr(33, 10), " .00012345");
  const std::string m = tleLine2(degreesToRadians(k));
  EXPECT_EQ(m.substr(26, 7), "0006703");
  EXPECT_EQ(m.substr(43, 8), "325.0288");
  EXPECT_EQ(m.substr(52, 11), "15.72125347");
}

TEST(ElementSets, ReadWriteRoundTripOfRealSets) {
  // Lines already in the written forms come back the same apart from classification, ephemeris
  // type and checksums (which are written computed).
  QFile file(test::fixtureFile("leo-catalogue-2022.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  int compared = 0;
  for (qsizetype i = 0; i + 2 < lines.size() && compared < 400; i += 3) {
    KepObject k;
    // The writer pads catalogue numbers and the node with zeros; sets padded with blanks there are
    // not in its form.
    if (lines[i + 1].size() < 3 || lines[i + 1][2] == ' ' || lines[i + 2].size() < 18 || lines[i + 2][17] == ' ') continue;
    if (!decodeTLE(lines[i + 1].toStdString(), lines[i + 2].toStdString(), k)) continue;
    const std::string a = lines[i + 1].toStdString(), b = lines[i + 2].toStdString();
    const std::string w1 = tleLine1(degreesToRadians(k)), w2 = tleLine2(degreesToRadians(k));
    // The pieces skip column 7, the classification, and column 62, the ephemeris type, counted
    // from 0, and stop before the checksum.
    EXPECT_EQ(w1.substr(0, 7) + w1.substr(8, 54) + w1.substr(63, 5), a.substr(0, 7) + a.substr(8, 54) + a.substr(63, 5));
    EXPECT_EQ(w2.substr(0, 68), b.substr(0, 68));
    EXPECT_EQ(w1[68] - '0', tleChecksum(a));
    EXPECT_EQ(w2[68], b[68]);  // published checksums match the computed ones
    ++compared;
  }
  // Requires the full 400, so the skips above can't let the test pass on a handful of sets.
  EXPECT_EQ(compared, 400);
}

TEST(ElementSets, WriterIgnoresTheUserLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that the pointer refers to.
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
  KepObject k;
  // Decoding and writing both run under a locale with a decimal comma. Code that followed it could
  // stop reading 15.49902234 at the point, or write 51,6413.
  ASSERT_TRUE(decodeTLE("1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990",
                        "2 25544  51.6413 182.6542 0005405 155.4563 353.8725 15.49902234327456", k));
  const std::string l2 = tleLine2(degreesToRadians(k));
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_DOUBLE_EQ(k.epochMeanMotion, 15.49902234);
  EXPECT_EQ(l2, "2 25544  51.6413 182.6542 0005405 155.4563 353.8725 15.49902234327456");
}

TEST(ElementSets, ValidKeps) {
  test::LogCapture log;
  const QString set = QStringLiteral(
      "ISS (ZARYA)\n"
      "1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990\n"
      "2 25544  51.6413 182.6542 0005405 155.4563 353.8725 15.49902234327456\n");
  EXPECT_TRUE(validKeps(set + set));
  // Two sets make six lines, and the empty piece after the final line feed is the seventh.
  EXPECT_TRUE(log.contains("validKeps:found 2 valid TLEs in 7 lines"));
  QString noFinalBreak = set;
  noFinalBreak.chop(1);
  EXPECT_FALSE(validKeps(noFinalBreak));  // fewer than four lines
  QString crOnly = set + set;
  crOnly.replace(QLatin1Char('\n'), QLatin1Char('\r'));
  EXPECT_TRUE(validKeps(crOnly));
  // The added line feed keeps the text above the four-line minimum, so the name must cause the
  // refusal. Names of 2 and 25 characters and one with a full stop are refused, while the 11
  // characters of ISS (ZARYA) pass.
  EXPECT_FALSE(validKeps(QString(set).replace("ISS (ZARYA)", "IS") + "\n"));
  EXPECT_FALSE(validKeps(QString(set).replace("ISS (ZARYA)", QString(25, QLatin1Char('A'))) + "\n"));
  EXPECT_FALSE(validKeps(QString(set).replace("ISS (ZARYA)", "ISS.ZARYA") + "\n"));
  EXPECT_FALSE(validKeps(QStringLiteral("hello\nworld\n\n\n")));
}

TEST(ElementSets, CatalogueWithTruncatedLastSet) {
  QFile file(test::fixtureFile("leo-catalogue-2022.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  int decoded = 0, refused = 0;
  for (qsizetype i = 0; i + 2 < lines.size(); i += 3) {
    KepObject k;
    if (decodeTLE(lines[i + 1].toStdString(), lines[i + 2].toStdString(), k)) ++decoded;
    else ++refused;
  }
  EXPECT_EQ(decoded, 3343);
  EXPECT_EQ(refused, 1);
}

TEST(ElementSets, WriteKepsFileLeavesOutSunAndMoonAndWritesAtomically) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Kepler.dat");
  std::vector<SatellitePtr> sats;
  for (const char* n : {"Sun", "Moon"}) sats.push_back(std::make_shared<SatelliteObject>(QString::fromLatin1(n)));
  test::LogCapture log;
  // With nothing to write, the call still succeeds and leaves an empty file.
  ASSERT_TRUE(writeKepsFile(path, sats));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().isEmpty());
  // Closed before the file is written again, so the next open reads the new content from its
  // start.
  f.close();
  auto sat = std::make_shared<SatelliteObject>(QStringLiteral("ARISS"));
  ASSERT_TRUE(decodeTLE("1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990",
                        "2 25544  51.6413 182.6542 0005405 155.4563 353.8725 15.49902234327456", sat->satKep));
  // decodeTLE left the angles in degrees, and the writer expects radians.
  sat->satKep = degreesToRadians(sat->satKep);
  sats.push_back(sat);
  ASSERT_TRUE(writeKepsFile(path, sats));
  EXPECT_TRUE(log.contains("writeKepsFile: 1 TLEs written to " + path.toStdString()));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.startsWith("ARISS\n1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  999"));
  EXPECT_EQ(text.count('\n'), 3);
  EXPECT_TRUE(validKeps(QString::fromUtf8(text)));
  // A missing folder isn't created: the call returns false and logs the error.
  EXPECT_FALSE(writeKepsFile(dir.filePath("missing/folder/Kepler.dat"), sats));
  EXPECT_TRUE(log.contains("writeKepsFile: Error Openning:"));
}

}  // namespace
}  // namespace zm
