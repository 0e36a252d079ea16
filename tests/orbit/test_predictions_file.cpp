// The predictions file: its header, and the rise, culmination and set lines of a stepped run
// against an independent look-angle check.

#include "orbit/catalogue/ElementSets.h"
#include "orbit/propagation/Predictions.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace zm {
namespace {

// ISS elements of February 2022 (epoch 22053.88).
SatellitePtr iss() {
  auto sat = std::make_shared<SatelliteObject>("ISS");
  EXPECT_TRUE(decodeTLE("1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990",
                        "2 25544  51.6413 182.6542 0005405 155.4563 353.8725 15.49902234327456", sat->satKep));
  return sat;
}

SiteGeometry siteAt(double latDegs, double longWestDegs, double altM) {
  SiteRec site;
  site.setPosition(latDegs, longWestDegs, altM);
  return *site.geometry();
}

const QDateTime kStart(QDate(2022, 2, 23), QTime(0, 0, 0), Qt::UTC);

struct Event {
  QString tag;
  QDateTime time;
  double az, el, down, up;
};

std::vector<Event> events(const QString& text) {
  std::vector<Event> out;
  static const QRegularExpression re(
      QStringLiteral("^(Rise:|Max: |Set: ) (\\S+ \\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)$"));
  for (const QString& line : text.split('\n')) {
    const auto m = re.match(line);
    if (!m.hasMatch()) continue;
    QDateTime t = QDateTime::fromString(m.captured(2), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    t.setTimeSpec(Qt::UTC);
    out.push_back({m.captured(1).trimmed(), t, m.captured(3).toDouble(), m.captured(4).toDouble(),
                   m.captured(5).toDouble(), m.captured(6).toDouble()});
  }
  return out;
}

TEST(Predictions, HeaderInMetresAndFeetWithSecondStation) {
  PredictionsHeaderInput in;
  in.satName = "AO-7";
  in.catalogNumber = 7530;
  in.locationName = "Home";
  in.siteLatDegs = 52.5;
  in.siteLongDegs = 1.25;  // West positive: shown as -1.25
  in.siteAltitudeM = 100;
  in.start = kStart;
  in.kepsDate = "Amsat 2022/02/22 10:00 UTC";
  const QString metres = predictionsHeader(in);
  EXPECT_TRUE(metres.startsWith("Zelmora Predictions:\tAO-7 (07530)\nTimes:\t\t\tUTC\nLocation:\t\tHome\n"
                                "Latitude:\t\t52.500000°\nLongitude:\t\t-1.250000°\nElevation:\t\t100.0 m\n"
                                "Run on:\t\t\t2022/02/23 00:00:00 UTC\nTLE:\t\t\tAmsat 2022/02/22 10:00 UTC\n\n"
                                "      Date       Time"))
      << metres.toStdString();
  in.displayKM = false;
  in.second = SecondStation{"Far, Away", 10.0, 20.0, 50.0};
  const QString feet = predictionsHeader(in);
  EXPECT_TRUE(feet.contains("Elevation:\t\t328.1 ft\n\nSecond Station:\tFar, Away\nLatitude:\t\t10.0000°\n"
                            "Longitude:\t\t20.0000°\nElevation:\t\t164.0 ft\n\nRun on:"))
      << feet.toStdString();
}

TEST(Predictions, RiseMaxSetOfADay) {
  // 40 N, 75 W: a day of ISS passes.
  PredictionsRun run(iss(), siteAt(40.0, 75.0, 0.0), std::nullopt, kStart, true,
                     [](double v, double& down, double& up) {
                       down = 145.8 * (1 + v / 299792.458);
                       up = 437.8 * (1 - v / 299792.458);
                     });
  QString text;
  for (int i = 0; i < 87; ++i) text += run.step(1000);
  EXPECT_EQ(run.loopDate(), kStart.addSecs(87000));
  const auto ev = events(text);
  ASSERT_GE(ev.size(), 9u);
  int passes = 0;
  for (size_t i = 0; i + 2 < ev.size(); i += 3) {
    ASSERT_EQ(ev[i].tag, "Rise:");
    ASSERT_EQ(ev[i + 1].tag, "Max:");
    ASSERT_EQ(ev[i + 2].tag, "Set:");
    EXPECT_GE(ev[i].el, 0.0);  // the first second above the horizon
    EXPECT_LT(ev[i].el, 0.5);
    EXPECT_GE(ev[i + 1].el, ev[i].el);
    EXPECT_EQ(ev[i + 2].el, 0.0);
    const qint64 length = ev[i].time.secsTo(ev[i + 2].time);
    EXPECT_GT(length, 0);
    EXPECT_LT(length, 15 * 60);
    EXPECT_LT(ev[i].time, ev[i + 1].time);
    // Approaching at rise: the downlink is above its nominal value, the uplink below.
    EXPECT_GT(ev[i].down, 145.8);
    EXPECT_LT(ev[i].up, 437.8);
    ++passes;
  }
  EXPECT_GE(passes, 3);
  EXPECT_TRUE(text.contains("\n\n")) << "a set line is followed by an empty line";

  // The rise second is the first second above the horizon: stepping again from one second before
  // gives no rise line until then.
  const QDateTime rise = ev[0].time;
  PredictionsRun again(iss(), siteAt(40.0, 75.0, 0.0), std::nullopt, rise.addSecs(-1), true, {});
  const QString first = again.step(2);
  const auto ev2 = events(first);
  ASSERT_EQ(ev2.size(), 1u);
  EXPECT_EQ(ev2[0].time, rise);

  // A run started inside that pass begins with a rise line at the start date.
  const QDateTime inside = rise.addSecs(120);
  PredictionsRun mid(iss(), siteAt(40.0, 75.0, 0.0), std::nullopt, inside, true, {});
  const auto ev3 = events(mid.step(1));
  ASSERT_EQ(ev3.size(), 1u);
  EXPECT_EQ(ev3[0].tag, "Rise:");
  EXPECT_EQ(ev3[0].time, inside);
}

TEST(Predictions, SecondStationLines) {
  // Near the site: it sees the satellite on most event lines. At the antipode: never.
  PredictionsRun near(iss(), siteAt(40.0, 75.0, 0.0), SecondStation{"Near", 40.5, -75.5, 0.0}, kStart, true, {});
  PredictionsRun far(iss(), siteAt(40.0, 75.0, 0.0), SecondStation{"Far", -40.0, 105.0, 0.0}, kStart, true, {});
  QString nearText, farText;
  for (int i = 0; i < 30; ++i) {
    nearText += near.step(1000);
    farText += far.step(1000);
  }
  EXPECT_TRUE(nearText.contains(QRegularExpression("\nSec: {39}\\s+\\d+\\.\\d\n")));
  EXPECT_FALSE(farText.contains("Sec:"));
  EXPECT_TRUE(farText.contains("Rise:"));
}

}  // namespace
}  // namespace zm
