// Track List rows: the formatted fields, the order of the list and the saved names.

#include "orbit/ui/SatelliteSlot.h"
#include "platform/defaults.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zm {
namespace {

TEST(TrackListRows, FormattedFields) {
  SatelliteObject sat("AO-7");
  sat.subSatPtLongitudeDegs = 350.0;
  // The last argument of loadWithSatObject picks the unit: with true 7.5 stays "7.50000", with
  // false it becomes 7.5 * 0.6214 = "4.66050".
  sat.satVelocity = 7.5;
  sat.meanAnomaly = M_PI;
  sat.secondsToAOS = kNoPassSeconds;
  sat.elevationRising = true;
  sat.eclipsed = true;
  sat.enabled = 5;
  sat.priority = 2;
  SatelliteSlot row("AO-7", 7530);
  ASSERT_TRUE(row.loadWithSatObject(&sat, true, true));
  EXPECT_EQ(row.catalogNumber, "07530");
  // Longitude is shown west positive: 350 degrees becomes 360 - 350 = 10.00, and 10 degrees
  // becomes -10.00 in the second load below.
  EXPECT_EQ(row.longitude, "10.00");
  EXPECT_EQ(row.velocity, "7.50000");
  // Phase counts 256 steps to an orbit, so a mean anomaly of pi radians is half of that, 128.
  EXPECT_EQ(row.phase, "128.00");
  EXPECT_EQ(row.pass, "48:00:00");
  EXPECT_EQ(row.deltae, "+");
  EXPECT_EQ(row.eclipse, "Drk");
  // The satellite's enabled value of 5 is reduced to a plain 1 for the checkbox.
  EXPECT_EQ(row.checkbox, 1);
  EXPECT_EQ(row.pri, 2);
  sat.subSatPtLongitudeDegs = 10.0;
  ASSERT_TRUE(row.loadWithSatObject(&sat, true, false));
  EXPECT_EQ(row.longitude, "-10.00");
  EXPECT_EQ(row.velocity, "4.66050");
  // A missing or unnamed satellite leaves the row as it was.
  SatelliteObject unnamed("");
  EXPECT_FALSE(row.loadWithSatObject(&unnamed, true, true));
  EXPECT_FALSE(row.loadWithSatObject(nullptr, true, true));
  EXPECT_EQ(row.longitude, "-10.00");
}

TEST(TrackListRows, OrderBySoonestPassThenPriority) {
  std::vector<SatelliteSlot> rows(4);
  // Row 3 comes first at 60 seconds in spite of its priority 9. Rows 1 and 2 tie at 300, and only
  // then does the lower priority number decide, so 2 precedes 1. The row without a pass goes last.
  const double seconds[] = {kNoPassSeconds, 300, 300, 60};
  const int pri[] = {1, 3, 1, 9};
  for (int i = 0; i < 4; ++i) {
    rows[i].satelliteName = QString::number(i);
    rows[i].nextPassSeconds = seconds[i];
    rows[i].pri = pri[i];
  }
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.comparePassSeconds(b); });
  QStringList order;
  for (const auto& r : rows) order << r.satelliteName;
  EXPECT_EQ(order, QStringList({"3", "2", "1", "0"}));
}

TEST(TrackListRows, SavedNames) {
  test::TempHome home;
  Defaults defaults("com.brambleworks.Zelmora");
  EXPECT_TRUE(loadSavedTrackList(defaults).isEmpty());
  defaults.setValue("trackList_string_new_03", "AO-7|FO-29");
  EXPECT_EQ(loadSavedTrackList(defaults), QStringList({"AO-7", "FO-29"}));
  // An empty array wins over the text key.
  defaults.setValue("trackList_array_01", QStringList());
  EXPECT_TRUE(loadSavedTrackList(defaults).isEmpty());
  // The empty name is dropped on saving. The save must also deal with the empty array stored
  // above, because that array would otherwise win and the list would load as empty.
  saveTrackList(defaults, {"ISS", "", "SO-50"});
  EXPECT_EQ(defaults.stringForKey("trackList_string_new_03"), "ISS|SO-50");
  EXPECT_EQ(loadSavedTrackList(defaults), QStringList({"ISS", "SO-50"}));
}

}  // namespace
}  // namespace zm
