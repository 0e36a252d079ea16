// Element sets that cannot be orbits are refused by field, the user's element file keeps the sets the
// loader refuses, the pseudo-satellites are bound on the main thread even when the sun task asks for
// them, and the Moon takes the elements of a new month.

#include "shell/AppShell.h"
#include "app/Composition.h"
#include "orbit/control/OrbitController.h"
#include "orbit/catalogue/ElementSets.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/LogCapture.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <string>

namespace zm {
namespace {

using test::catalogueSets;
using test::readFile;
using test::writeFile;

const std::string kLine1 = "1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990";
const std::string kLine2 = "2 25544  51.6413 182.6542 0005405 155.4563 353.8725 15.49902234327456";

std::string withColumns(std::string line, size_t firstColumn, const std::string& text) {
  line.replace(firstColumn - 1, text.size(), text);
  return line;
}

TEST(ElementRanges, FieldsOutsidePhysicalRangesAreRefusedByName) {
  struct Case {
    int lineNumber;
    size_t column;
    const char* text;
    const char* field;
  };
  const Case cases[] = {
      {2, 53, "91764428427", "mean motion"},  // 15.49902234 without its point
      {2, 53, " 0.00000000", "mean motion"},
      {2, 53, "21.00000000", "mean motion"},
      {1, 21, "167000000000", "epoch day"},   // 053.88147859 without its point
      {1, 21, "367.00000000", "epoch day"},
      {2, 27, "9900000", "eccentricity"},
      {2, 9, "180.0001", "inclination"},
      {2, 18, "360.0001", "right ascension of the node"},
      {2, 35, "400.0000", "argument of perigee"},
      {2, 44, "361.0000", "mean anomaly"},
      {1, 34, " 1.0000000", "mean motion derivative"},
      {1, 34, "-12.000000", "mean motion derivative"},
      {1, 45, " 12345+1", "second derivative of mean motion"},
      {1, 54, "-10000+1", "drag term"},
  };
  for (const Case& c : cases) {
    const std::string l1 = c.lineNumber == 1 ? withColumns(kLine1, c.column, c.text) : kLine1;
    const std::string l2 = c.lineNumber == 2 ? withColumns(kLine2, c.column, c.text) : kLine2;
    ASSERT_EQ(l1.size(), 69u);
    ASSERT_EQ(l2.size(), 69u);
    test::LogCapture log;
    KepObject k;
    EXPECT_FALSE(decodeTLE(l1, l2, k, "MY SAT")) << c.text;
    EXPECT_TRUE(log.contains(std::string("decodeTLE:refused element set MY SAT: ") + c.field + " "))
        << c.text;
    // A refused line sets nothing.
    if (c.lineNumber == 2) {
      EXPECT_EQ(k.epochMeanMotion, 0.0) << c.text;
    }
    if (c.lineNumber == 1) {
      EXPECT_EQ(k.epochDay, 0.0) << c.text;
    }
  }
  // The edges that are orbits stay accepted; without a name the catalogue number names the set.
  KepObject k;
  EXPECT_TRUE(decodeTLE(withColumns(kLine1, 54, "-99999-1"), withColumns(kLine2, 9, "180.0000"), k));
  EXPECT_NEAR(k.bstar, -0.099999, 1e-12);
  test::LogCapture log;
  EXPECT_FALSE(decodeTLE(kLine1, withColumns(kLine2, 53, "91764428427"), k));
  EXPECT_TRUE(log.contains("decodeTLE:refused element set 25544: mean motion 9.17644284e+10 is out of range"));
}

// The user's own element file after start-up's load: a set the loader refuses stays as written.
class UserElementFile : public test::ShellTest {
 protected:
  UserElementFile() {
    QDir().mkpath(QFileInfo(shell->app.paths().userKepsPath).path());
    mySat = "MY SAT\n" + QByteArray::fromStdString(kLine1) + "\n" +
            QByteArray::fromStdString(withColumns(kLine2, 53, "91764428427")) + "\n";
    // The refused set among the others, as the operator typed it: CRLF line ends and all.
    QByteArray mine = mySat;
    mine.replace("\n", "\r\n");
    writeFile(shell->app.paths().userKepsPath, catalogueSets(14) + mine + catalogueSets(15, 14));
  }
  QByteArray userFile() const { return readFile(shell->app.paths().userKepsPath); }
  QByteArray mySat;
};

TEST_F(UserElementFile, RefusedSetsAreKeptVerbatimAcrossReloads) {
  OrbitController& orbit = orbitController();
  test::LogCapture log;
  EXPECT_EQ(orbit.loadKeps(shell->app.paths().userKepsPath, true), 29);
  EXPECT_TRUE(log.contains("decodeTLE:refused element set MY SAT: mean motion"));
  QByteArray written = userFile();
  EXPECT_EQ(written.count('\n'), 90) << "no line of the operator's file is lost";
  QByteArray mine = mySat;
  mine.replace("\n", "\r\n");
  EXPECT_TRUE(written.contains(mine));
  EXPECT_FALSE(shell->state.findSatellite("MY SAT"));

  // Reading its own file again changes nothing.
  orbit.loadKeps(shell->app.paths().userKepsPath, true);
  EXPECT_EQ(userFile(), written);

  // A merge that brings a good "MY SAT" takes the place of the kept entry.
  const QString fix = home.file("fix.txt");
  writeFile(fix, "MY SAT\n" + QByteArray::fromStdString(kLine1) + "\n" + QByteArray::fromStdString(kLine2) + "\n");
  EXPECT_EQ(orbit.importKeps(fix, false), 1);
  EXPECT_TRUE(shell->state.findSatellite("MY SAT"));
  written = userFile();
  EXPECT_EQ(written.count('\n'), 90);
  EXPECT_FALSE(written.contains("91764428427"));

  // An overwrite import replaces the file's sets and what it kept.
  const QString other = home.file("other.txt");
  writeFile(other, catalogueSets(3) + "BROKEN\n1 short line\n");
  EXPECT_EQ(orbit.importKeps(other, true), 3);
  written = userFile();
  EXPECT_EQ(written.count('\n'), 11);
  EXPECT_TRUE(written.endsWith("BROKEN\n1 short line\n"));
}

TEST_F(UserElementFile, SunTaskLeavesBindingToTheMainThread) {
  OrbitController& orbit = orbitController();
  shell->app.satelliteModes().add(std::make_shared<ModeObject>("Moon"));
  orbit.loadKeps(shell->app.paths().userKepsPath, true);
  // An empty catalogue: the sun task finds both pseudo-satellites missing.
  shell->state.setCatalogue({});
  ASSERT_FALSE(shell->state.findSatellite("Moon"));
  fakeCatalogue.passSearch = [](SatelliteObject&, double, double, SiteRec&) {};
  shell->cycle.sunCalcTask(true);
  shell->drainQueues();
  EXPECT_FALSE(shell->state.findSatellite("Sun")) << "nothing was bound on the sun queue";
  EXPECT_FALSE(shell->state.findSatellite("Moon"));
  mainQueue().pump();
  const SatellitePtr moon = shell->state.findSatellite("Moon");
  ASSERT_TRUE(moon);
  EXPECT_TRUE(shell->state.findSatellite("Sun"));
  EXPECT_EQ(int(moon->numberOfActiveChannels), 1) << "bound to its mode list on the main thread";
  // The between-passes test that the radio's queue makes reads no catalogue.
  EXPECT_FALSE(orbit.betweenPassesEnabled());
}

TEST(MoonMonth, ProgramLoadsTheNewMonthAfterUtcMidnight) {
  test::TempHome home;
  // 2027 January 31, 23:59:00 UTC.
  VirtualScheduler clock(QDateTime(QDate(2027, 1, 31), QTime(23, 59), Qt::UTC).toSecsSinceEpoch());
  setScheduler(&clock);
  {
    Composition program;
    AppShell& shell = program.shell();
    QDir().mkpath(QFileInfo(shell.app.paths().userKepsPath).path());
    writeFile(shell.app.paths().userKepsPath, catalogueSets(5));
    program.orbit().loadKeps(shell.app.paths().userKepsPath, true);
    const SatellitePtr january = shell.state.findSatellite("Moon");
    ASSERT_TRUE(january);
    EXPECT_EQ(january->satKep.checksum, 1);  // the month of the elements
    january->tracked = true;
    shell.state.setMainSatObj(january);
    january->mainSatellite = true;

    clock.advance(30);
    mainQueue().pump();
    EXPECT_EQ(shell.state.findSatellite("Moon"), january) << "still January";
    test::LogCapture log;
    clock.advance(60);
    mainQueue().pump();
    const SatellitePtr february = shell.state.findSatellite("Moon");
    ASSERT_TRUE(february);
    EXPECT_NE(february, january);
    EXPECT_EQ(february->satKep.checksum, 2);
    EXPECT_GT(february->satKep.epochDay, january->satKep.epochDay + 25);
    EXPECT_TRUE(february->tracked);
    EXPECT_EQ(shell.state.mainSatObj(), february) << "the main satellite follows the new Moon";
    EXPECT_TRUE(log.contains("refreshMoonForMonth:Moon elements of 2027-02 loaded"));
    const auto all = shell.state.allSatellitesArray("test");
    ASSERT_TRUE(all);
    EXPECT_EQ(std::count(all->begin(), all->end(), february), 1);
    EXPECT_EQ(std::count(all->begin(), all->end(), january), 0);

    // The next midnight of the same month changes nothing; the check is armed again.
    clock.advance(86400);
    mainQueue().pump();
    EXPECT_EQ(shell.state.findSatellite("Moon"), february);
    program.shutDown();
    mainQueue().pump();
  }
  setScheduler(nullptr);
}

}  // namespace
}  // namespace zm
