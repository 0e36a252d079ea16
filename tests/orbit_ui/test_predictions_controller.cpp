// The pass-predictions run on a shell in virtual time: the file it writes slice by slice on the
// predictions queue, the tuning of its lines, the second station from the saved locations, and how
// a run ends.

#include "shell/Locations.h"
#include "orbit/control/PredictionsController.h"
#include "orbit/catalogue/ElementSets.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/FakeSecondObserver.h"
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace zm::test {
namespace {

// Pi / 180. The controller takes its element angles in radians, while the decoded text gives them
// in degrees.
constexpr double kRadsPerDegree = 0.017453292519943295;
// The elements' epoch, day 53.88 of 2022, is 22 February at about 21:09 UTC, so each run starts
// less than three hours after it.
const QDateTime kStart(QDate(2022, 2, 23), QTime(0, 0, 0), Qt::UTC);

// ISS elements of February 2022, as the catalogue loader stores them (angles in radians).
SatellitePtr issWithChannel(bool withChannel = true) {
  // Without a channel the satellite is bare: it has elements to propagate but no frequencies to
  // tune.
  auto sat = withChannel ? satWithChannel("ISS", 145.800, 437.800) : std::make_shared<SatelliteObject>("ISS");
  KepObject& k = sat->satKep;
  EXPECT_TRUE(decodeTLE("1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990",
                        "2 25544  51.6413 182.6542 0005405 155.4563 353.8725 15.49902234327456", k));
  // Only the four angles are converted; for example the inclination 51.6413 becomes about 0.9013.
  // Eccentricity and mean motion stay as decoded.
  k.inclination *= kRadsPerDegree;
  k.epochRAAN *= kRadsPerDegree;
  k.epochArgPerigee *= kRadsPerDegree;
  k.epochMeanAnomaly *= kRadsPerDegree;
  return sat;
}

// A file that cannot be opened reads as an empty text, the same as a file with nothing in it.
QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One pass row of the predictions file: the tag without its padding, the elevation, and the tuned
// downlink and uplink in MHz.
struct Event {
  QString tag;
  double el, down, up;
};

std::vector<Event> events(const QString& text) {
  std::vector<Event> out;
  // After the tag come the date, the time and one column that is matched but not kept, then the
  // elevation, downlink and uplink. The anchors make a row with more or fewer columns fail to
  // match, so header lines and "Sec:" rows are passed over.
  static const QRegularExpression re(
      QStringLiteral("^(Rise:|Max: |Set: ) \\S+ \\S+\\s+\\S+\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)$"));
  for (const QString& line : text.split('\n')) {
    const auto m = re.match(line);
    if (m.hasMatch())
      out.push_back({m.captured(1).trimmed(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
  }
  return out;
}

// The window's date picker recorded by the test itself.
class PredictionsControllerTest : public ShellTest, public PredictionsClock {
 protected:
  PredictionsControllerTest() {
    SiteRec& site = shell->app.getSiteRec();
    // This longitude counts west as positive: 75.0 here is printed in the file as -75.000000°. The
    // locations file further down counts east as positive.
    site.setPosition(40.0, 75.0, 120.0);
    site.ns_location_name.set("Home QTH");
    site.displayUTC = true;
    site.displayKM = true;
    defaults->setValue("site_keps_date", "Amsat 2022/02/22 10:00 UTC");
    // The fixture passes itself as the clock, so the run's progress arrives in clockShown.
    predictions = std::make_unique<PredictionsController>(*shell, *this, secondObserver);
    // Records the path in place of opening the file, which lets a test count how often a finished
    // run asks for it.
    predictions->openFile = [this](const QString& path) { opened << path; };
    path = home.file("Zelmora ISS Predictions.txt");
  }
  // The controller holds references into this fixture, and opened and shownDates are declared
  // after it, so by default they would be destroyed first. Resetting it here means a run still
  // going ends while they exist.
  ~PredictionsControllerTest() override { predictions.reset(); }

  void clockShown(const QDateTime& loopDate) override { shownDates.push_back(loopDate); }

  // A main satellite whose copy the window predicts.
  void chooseMain(const SatellitePtr& sat) {
    // The catalogue is filled before the main satellite is set, and activate() then makes the copy
    // that a run needs. A failed ASSERT leaves only this helper, not the calling test.
    shell->state.setCatalogue({sat});
    shell->app.setMainSatObj(sat);
    ASSERT_EQ(predictions->activate(), sat->name());
  }

  FakeSecondObserverListener secondObserver;
  std::unique_ptr<PredictionsController> predictions;
  QString path;
  QStringList opened;
  std::vector<QDateTime> shownDates;
};

TEST_F(PredictionsControllerTest, SlicesOfAThousandSecondsUntilStopped) {
  const SatellitePtr live = issWithChannel();
  chooseMain(live);
  const SatellitePtr copy = predictions->predictionsSatObj();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, live) << "the run works on a copy of the catalogue satellite";
  EXPECT_TRUE(predictions->canCalculate());
  EXPECT_EQ(predictions->proposedFileName(), "Zelmora ISS Predictions.txt");

  ASSERT_TRUE(predictions->start(path, kStart, false));
  EXPECT_TRUE(predictions->isRunning());
  EXPECT_FALSE(predictions->start(path, kStart, false)) << "one run at a time";
  clock.runDue();  // the first slice comes at once
  // One slice ran at once and 86 more follow at 0.1 s each: 87 slices of 1000 s cover 87000 s, a
  // little over a day of predicted time.
  clock.advance(0.1 * 86);
  // Runs what the slices left on the main queue before the reported dates are checked.
  mainQueue().pump();
  EXPECT_EQ(predictions->loopDate(), kStart.addSecs(87 * 1000));
  ASSERT_FALSE(shownDates.empty());
  EXPECT_EQ(shownDates.back(), kStart.addSecs(87 * 1000)) << "the date picker follows the run";

  EXPECT_EQ(predictions->stop(true), path);
  EXPECT_FALSE(predictions->isRunning());
  EXPECT_EQ(opened, QStringList{path});
  EXPECT_FALSE(shell->app.predictionsSatObj());
  // Propagation writes look angles into the satellite it works on, so an azimuth still at its
  // initial 0 shows that only the copy was moved.
  const double liveAz = live->azimuthDegs;
  EXPECT_EQ(liveAz, 0.0) << "the live satellite is never touched";

  const QString text = readAll(path);
  EXPECT_TRUE(text.startsWith("Zelmora Predictions:\tISS (25544)\nTimes:\t\t\tUTC\nLocation:\t\tHome QTH\n"
                              "Latitude:\t\t40.000000°\nLongitude:\t\t-75.000000°\nElevation:\t\t120.0 m\n"
                              "Run on:\t\t\t2022/02/23 00:00:00 UTC\nTLE:\t\t\tAmsat 2022/02/22 10:00 UTC\n\n"))
      << text.left(400).toStdString();
  EXPECT_FALSE(text.contains("Sec:"));
  const auto ev = events(text);
  // Nine rows are three complete passes, enough for the checks below not to run on an empty list.
  ASSERT_GE(ev.size(), 9u) << text.toStdString();
  // Steps through whole passes only. With 10 rows, i takes 0, 3 and 6, and the tenth row, a pass
  // cut off by the stop, is left out.
  for (size_t i = 0; i + 2 < ev.size(); i += 3) {
    ASSERT_EQ(ev[i].tag, "Rise:");
    ASSERT_EQ(ev[i + 1].tag, "Max:");
    ASSERT_EQ(ev[i + 2].tag, "Set:");
    EXPECT_EQ(ev[i + 2].el, 0.0);
    // The channel's own frequencies, shifted by one range rate: approaching at rise (downlink up,
    // uplink down), by the same fraction on both.
    EXPECT_GT(ev[i].down, 145.800);
    // The station moves at under 8 km/s, which bounds the Doppler shift: 145.8 * 8 / 299792.458 is
    // about 0.0039 MHz.
    EXPECT_LT(ev[i].down, 145.800 * (1 + 8.0 / 299792.458));
    EXPECT_LT(ev[i].up, 437.800);
    // The tolerance of 2e-7 is about 29 Hz at 145.8 MHz, which leaves room for the rounding of the
    // printed figures.
    EXPECT_NEAR((ev[i].down - 145.800) / 145.800, (437.800 - ev[i].up) / 437.800, 2e-7);
    // Receding at set.
    EXPECT_LT(ev[i + 2].down, 145.800);
    EXPECT_GT(ev[i + 2].up, 437.800);
  }
  // Nothing more is written after the stop.
  clock.advance(1.0);
  // Ten more slices would have fallen due in that second.
  EXPECT_EQ(readAll(path), text);
}

TEST_F(PredictionsControllerTest, StopBeforeAnyPassLeavesTheHeaderAndFeet) {
  shell->app.getSiteRec().displayKM = false;
  chooseMain(issWithChannel());
  ASSERT_TRUE(predictions->start(path, kStart, false));
  // The clock has not been run since start(), so no slice has happened; what the file holds was
  // written by start() and stop() themselves.
  EXPECT_EQ(predictions->stop(true), path);
  EXPECT_EQ(opened, QStringList{path});
  const QString text = readAll(path);
  // The site's 120 m divided by 0.3048 gives 393.7 ft. The setting changes the unit in the file,
  // not the stored elevation.
  EXPECT_TRUE(text.contains("Elevation:\t\t393.7 ft\n")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("      ----------------------------------------------------------------------\n\n"))
      << text.toStdString();
  // Stopping again, or the window's activation while idle, opens nothing more.
  EXPECT_EQ(predictions->stop(true), QString());
  EXPECT_EQ(opened.size(), 1);
}

TEST_F(PredictionsControllerTest, NoChannelWritesNothingAndLogsEachSlice) {
  chooseMain(issWithChannel(false));
  LogCapture log;
  ASSERT_TRUE(predictions->start(path, kStart, false));
  clock.runDue();
  // Slices fall due at once and then every 0.1 s, so at least three run by 0.3 s. A missing
  // channel therefore does not end the run at its first slice.
  clock.advance(0.3);
  predictions->stop(false);
  EXPECT_GE(log.count("predictionsTask:no predictionSelectedChannel"), 3);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(events(readAll(path)).size(), 0u);
}

TEST_F(PredictionsControllerTest, RefusedStarts) {
  // Without a predictions satellite there is nothing to calculate.
  EXPECT_FALSE(predictions->canCalculate());
  // The path itself is usable, so the refusal comes from the missing satellite alone.
  EXPECT_FALSE(predictions->start(path, kStart, false));
  // A file that cannot be created leaves the controller idle.
  chooseMain(issWithChannel());
  LogCapture log;
  // The folders in this path do not exist and start() does not create them.
  EXPECT_FALSE(predictions->start(home.file("no/such/folder/p.txt"), kStart, false));
  EXPECT_FALSE(predictions->isRunning());
  EXPECT_TRUE(log.contains("predictWin_calculate:cannot create"));
}

TEST_F(PredictionsControllerTest, ActivateEndsARunWithoutOpeningItsFile) {
  chooseMain(issWithChannel());
  ASSERT_TRUE(predictions->start(path, kStart, false));
  // Lets the first slice run, so activate() meets a run that is already under way.
  clock.runDue();
  EXPECT_EQ(predictions->activate(), "ISS");
  EXPECT_FALSE(predictions->isRunning());
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(predictions->predictionsSatObj()) << "a fresh copy of the main satellite";
  // Another catalogue satellite chosen in the pop-up; an unknown one leaves none; an empty title
  // changes nothing.
  predictions->satellitePopupChanged("Nowhere");
  // An unknown title drops the copy made earlier instead of keeping the last good choice.
  EXPECT_FALSE(predictions->predictionsSatObj());
  predictions->satellitePopupChanged("ISS");
  EXPECT_TRUE(predictions->predictionsSatObj());
  predictions->satellitePopupChanged("");
  EXPECT_TRUE(predictions->predictionsSatObj());
}

class SecondStationTest : public PredictionsControllerTest {
 protected:
  SecondStationTest() {
    data = home.file("data");
    QDir().mkpath(data);
    QFile f(data + "/user_locations.dat");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // Tab-separated fields: city, state, country, latitude, longitude, an empty one, elevation.
    // "Far" ends after the longitude and lies exactly opposite the site (40 N, 75 W becomes 40 S,
    // 105 E), so a low satellite can't be above both horizons at once.
    f.write("Near\tPA\tUSA\t40.5\t-75.5\t\t50\n"
            "Far\t\tChile\t-40.0\t105.0\n");
    f.close();
    locations = std::make_unique<Locations>(data, home.file("none"), *defaults, shell->app.getSiteRec());
    EXPECT_TRUE(locations->loadLocations());
    // Locations was given the site record too, so the fixture's position is set again after
    // loading; the passes depend on it.
    shell->app.getSiteRec().setPosition(40.0, 75.0, 120.0);
    predictions->setLocations(locations.get());
  }
  QString data;
  std::unique_ptr<Locations> locations;
  std::vector<std::pair<bool, int>>& marker = secondObserver.marker;
};

TEST_F(SecondStationTest, ObserverFromTheSavedChoice) {
  // The choice is saved and the globe's marker follows it.
  predictions->prefsChanged("far, chile", true);
  // The text is saved just as given, while the lookup ignores case: "far, chile" finds "Far".
  EXPECT_EQ(defaults->stringForKey("secondary_location"), "far, chile");
  EXPECT_TRUE(defaults->boolForKey("use_secondary_location"));
  ASSERT_TRUE(predictions->secondaryLocation());
  EXPECT_EQ(predictions->secondaryLocation()->city, "Far");
  EXPECT_TRUE(predictions->showCityOtherObserver());
  EXPECT_EQ(predictions->otherObserverIndex(), 1) << "its place in the list";
  predictions->prefsChanged("Near, PA, USA", false);
  EXPECT_FALSE(predictions->showCityOtherObserver());
  EXPECT_FALSE(predictions->useSecondLocation());
  // Start-up reads the saved settings.
  defaults->setValue("use_secondary_location", true);
  // Called without arguments it takes both values from the settings: the box set just above and
  // "Near, PA, USA" saved by the second prefsChanged.
  predictions->setUpSecondaryObserver();
  EXPECT_TRUE(predictions->showCityOtherObserver());
  EXPECT_EQ(predictions->otherObserverIndex(), 0);
  EXPECT_EQ(predictions->secondaryLocation()->city, "Near");
  // One report for each of the two prefsChanged calls and one for the set-up.
  ASSERT_EQ(marker.size(), 3u);
  EXPECT_EQ(marker.back(), std::make_pair(true, 0));
  // A choice that is not in the list shows no marker.
  predictions->prefsChanged("Far, Chile", true);
  predictions->setUpSecondaryObserver("Atlantis", true);
  EXPECT_FALSE(predictions->showCityOtherObserver());
  // Index 0 is also the place of "Near", so the index alone can't tell a failed lookup;
  // showCityOtherObserver() has to be asked first.
  EXPECT_EQ(predictions->otherObserverIndex(), 0);
}

TEST_F(SecondStationTest, NearStationSeesPassesFarOneNever) {
  chooseMain(issWithChannel());
  predictions->prefsChanged("Near, PA, USA", true);
  ASSERT_TRUE(predictions->start(path, kStart, true));
  clock.runDue();
  // About 31 slices, or 31000 s: more than five orbits of some 93 minutes.
  clock.advance(3.0);
  predictions->stop(false);
  const QString nearText = readAll(path);
  EXPECT_TRUE(nearText.contains("\nSecond Station:\tNear PA USA\nLatitude:\t\t40.5000°\nLongitude:\t\t-75.5000°\n"
                                "Elevation:\t\t50.0 m\n\nRun on:"))
      << nearText.left(500).toStdString();
  // The second station's row leaves the columns after the tag blank and gives one figure with a
  // single decimal.
  EXPECT_TRUE(nearText.contains(QRegularExpression("\nSec: {39}\\s+\\d+\\.\\d\n")));

  chooseMain(issWithChannel());
  predictions->prefsChanged("Far, Chile", true);
  // The same path is used again and the file starts afresh; otherwise the "Sec:" rows of the run
  // before would still be found below.
  ASSERT_TRUE(predictions->start(path, kStart, true));
  clock.runDue();
  clock.advance(3.0);
  predictions->stop(false);
  const QString farText = readAll(path);
  EXPECT_TRUE(farText.contains("Second Station:\tFar Chile\n"));
  // Shows that the run did find passes, so the missing "Sec:" rows come from the station's place
  // and not from an empty run.
  EXPECT_TRUE(farText.contains("Rise:"));
  EXPECT_FALSE(farText.contains("Sec:"));

  // With the box off no second station is in use.
  chooseMain(issWithChannel());
  // The saved choice is still "Far" with its box on; the false given to start() decides for this
  // run.
  ASSERT_TRUE(predictions->start(path, kStart, false));
  predictions->stop(false);
  EXPECT_FALSE(readAll(path).contains("Second Station"));
}

}  // namespace
}  // namespace zm::test
