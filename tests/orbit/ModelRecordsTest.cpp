/*
 * Checks the in-memory records for satellites, mode lists and channels: their defaults, fallbacks,
 * sort orders and name conversions. Each test builds its own records, sets fields directly or
 * through setters, and reads the results back, so no record passes from one test to another. Where
 * a bad value is reported through the log, the capture is created before the call under test.
 */
#include "orbit/model/ModeObject.h"
#include "orbit/model/SatelliteObject.h"
#include "orbit/propagation/Propagation.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zm {
namespace {

TEST(SatelliteObject, FreshSatellite) {
  SatelliteObject sat(QStringLiteral("AO-7"));
  EXPECT_DOUBLE_EQ(sat.secondsToAOS, 172800);
  EXPECT_DOUBLE_EQ(sat.maxElevation, 0);
  EXPECT_TRUE(sat.modes()->empty());
  EXPECT_EQ(sat.selectedChannel(), nullptr);
  EXPECT_TRUE(sat.passElevs()->empty());
}

// Reading the selection can also write it: with two channels, index 5 is out of range, so the call
// returns channel A and puts selectedModeIndex back to 0.
TEST(SatelliteObject, SelectedChannelFallsBackToTheFirst) {
  SatelliteObject sat;
  auto a = std::make_shared<ChannelObject>(QStringLiteral("A"));
  auto b = std::make_shared<ChannelObject>(QStringLiteral("B"));
  sat.setModes({a, b});
  sat.selectedModeIndex = 1;
  EXPECT_EQ(sat.selectedChannel(), b);
  sat.selectedModeIndex = 5;
  EXPECT_EQ(sat.selectedChannel(), a);
  EXPECT_EQ(sat.selectedModeIndex, 0);
}

// The flags are 24 characters, one for each hour from 0, so 23 zeros and a 1 leave only hour 23
// active. The length is checked as well as the hour: with 23 ones, hour 3 is refused although its
// own flag is 1.
TEST(SatelliteObject, ActiveHour) {
  test::LogCapture log;
  SatelliteObject sat;
  sat.setTrackHours(QString(23, QLatin1Char('0')) + QLatin1Char('1'));
  EXPECT_TRUE(sat.activeHour(23));
  EXPECT_FALSE(sat.activeHour(22));
  EXPECT_FALSE(sat.activeHour(24));
  EXPECT_TRUE(log.contains("activeHour:illegal hour:24"));
  sat.setTrackHours(QString(23, QLatin1Char('1')));
  EXPECT_FALSE(sat.activeHour(3));
  EXPECT_TRUE(log.contains("activeHour:illegal flags length:23"));
}

TEST(SatelliteObject, SortOrderPutsReservedNamesLast) {
  std::vector<SatellitePtr> sats;
  for (const char* n : {"Moon", "AO-7", "Sun", "ZZ-1"}) sats.push_back(std::make_shared<SatelliteObject>(QString::fromLatin1(n)));
  std::sort(sats.begin(), sats.end(), [](const SatellitePtr& a, const SatellitePtr& b) { return a->sortBySatelliteName(*b); });
  QStringList names;
  for (const auto& s : sats) names << s->name();
  EXPECT_EQ(names, QStringList({"AO-7", "Sun", "Moon", "ZZ-1"}));

  // Mode lists sort differently from satellites: here ZZ-1 comes before Sun and Moon, while the
  // satellites above have it after them.
  std::vector<ModeObject> modes;
  for (const char* n : {"Moon", "ZZ-1", "Sun", "AO-7"}) modes.emplace_back(QString::fromLatin1(n));
  std::sort(modes.begin(), modes.end(), [](const ModeObject& a, const ModeObject& b) { return a.sortBySatelliteName(b); });
  names.clear();
  for (const auto& m : modes) names << m.satellite_name;
  EXPECT_EQ(names, QStringList({"AO-7", "ZZ-1", "Sun", "Moon"}));
}

TEST(SatelliteObject, CopyIsIndependentButSharesChannels) {
  SatelliteObject sat(QStringLiteral("X"));
  sat.satKep.epochMeanMotion = 15;
  sat.satKep.semiMajorAxis = 7000;
  auto ch = std::make_shared<ChannelObject>(QStringLiteral("FM"));
  sat.setModes({ch});
  sat.setPassElevs({1, 2, 3});
  auto c = sat.copy();
  c->satKep.semiMajorAxis = 1;
  c->setName(QStringLiteral("Y"));
  EXPECT_DOUBLE_EQ(sat.satKep.semiMajorAxis, 7000);
  EXPECT_EQ(sat.name(), "X");
  // The pointers are compared, so an edit to a channel through the copy shows in the original too.
  EXPECT_EQ(c->modes()->front(), ch);
  EXPECT_EQ(*c->passElevs(), (ElevationProfile{1, 2, 3}));
  EXPECT_DOUBLE_EQ(c->secondsToAOS, 172800);
}

TEST(ModeKinds, NamesAndNumbers) {
  ChannelObject ch;
  ch.setCModeWithInt(28);
  EXPECT_EQ(ch.cMode.get(), "UNKNOWN");
  ch.setCModeWithInt(-2);
  EXPECT_EQ(ch.cMode.get(), "UNKNOWN");
  EXPECT_EQ(ch.cModeInt(), 2);
  struct Case {
    const char* name;
    int kind;
  };
  // Lookup ignores case, and an empty or unknown name falls back to 2, the number UNKNOWN gave
  // above.
  for (const Case& c : {Case{"b_fm", 11}, Case{"Beacon", -1}, Case{"", 2}, Case{"REPEATER", 1}, Case{"RPT_DVM", 24},
                        Case{"B_D", 27}, Case{"nonsense", 2}}) {
    ch.cMode = QString::fromLatin1(c.name);
    EXPECT_EQ(ch.cModeInt(), c.kind) << c.name;
  }
  for (int k = -1; k <= 27; ++k) {
    if (k == 0) continue;
    EXPECT_EQ(modeKindFromName(modeKindName(k)), k);
  }
  EXPECT_EQ(modeKindTitle(6), "SIMPLEX FM");
}

TEST(ModeObject, NewListAndTrackHours) {
  ModeObject m(QStringLiteral("AO-91"));
  ASSERT_EQ(m.channels.size(), 1u);
  EXPECT_EQ(m.channels[0]->channelName.get(), "New");
  EXPECT_DOUBLE_EQ(m.channels[0]->uplink, 145.95);
  EXPECT_DOUBLE_EQ(m.channels[0]->downlink, 435.852);
  EXPECT_EQ(m.channels[0]->cMode.get(), "B_FM");
  EXPECT_EQ(m.priority, 5);
  EXPECT_TRUE(m.enabled);

  struct Case {
    QString in, out;
  };
  const QString all = QString(24, QLatin1Char('1'));
  // A long string is cut to 24 and a short one filled with 1s, so 1010 keeps hours 1 and 3 off.
  // One bad character discards the whole string: 23 zeros and an x become 24 ones.
  for (const Case& c : {Case{QString(30, QLatin1Char('0')), QString(24, QLatin1Char('0'))},
                        Case{"1010", "1010" + QString(20, QLatin1Char('1'))}, Case{"", all},
                        Case{QString(23, QLatin1Char('0')) + "x", all}}) {
    m.trackHours = c.in;
    m.fixTrackHours();
    EXPECT_EQ(m.trackHours, c.out) << c.in.toStdString();
  }
}

}  // namespace
}  // namespace zm
