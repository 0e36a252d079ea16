// Doppler frequency rules, mode names and tone indices.

#include "orbit/model/ChannelObject.h"
#include "orbit/model/SatelliteObject.h"
#include "orbit/model/SiteRec.h"
#include "station/radio/FrequencyRules.h"

#include "../support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zm {
namespace {

// These tests feed hand-built channels and Doppler shifts to the frequency rules and compare the
// frequencies, rule name and inverting flag that come back, then check mode names and tone
// indices. The channel built here and the shifts from setShifts are the inputs of the rule table,
// whose expected values repeat the same numbers as literals, so a change to one needs a change to
// the other. Log captures show which tone and mode lookups report a problem and which stay silent.
ChannelPtr channel(int kind) {
  auto c = std::make_shared<ChannelObject>("test");
  c->setCModeWithInt(kind);
  c->uplink = 145.9;
  c->downlink = 435.8;
  c->beacon = 435.79;
  c->txOffset = 0.0011;
  c->rxOffset = -0.0021;
  c->beOffset = 0.0003;
  c->txVrtrUp = 0.5;    // transverter terms are subtracted on each side
  c->txVrtrDn = 0.25;
  return c;
}

// Signs matter: the TX shift is subtracted, while the RX and beacon shifts are added and so lower
// the frequency here.
void setShifts(VFORecord& vfo) {
  vfo.dopplerTX = 0.0031;
  vfo.dopplerRX = -0.0092;
  vfo.dopplerBE = -0.0091;
}

TEST(VfoRules, EachRuleTakesItsShifts) {
  // These are the unshifted results, 145.4011 up and 435.5479 down. Full tuning gives 145.398 and
  // 435.5387; the JA rule puts both shifts on the downlink, 435.5356; mode B puts both on the
  // uplink, 145.3888.
  const double upBase = 145.9 + 0.0011 - 0.5, downBase = 435.8 - 0.0021 - 0.25;
  struct Case {
    int kind;
    bool full, beacon;
    double up, down;
    const char* rule;
    bool inverting;
  } cases[] = {
      {6, false, false, upBase - 0.0031, downBase - 0.0092, kRuleFull, false},          // SIMP_FM: full
      {5, false, false, upBase - 0.0031, downBase - 0.0092, kRuleFull, false},          // A_SSB: full
      {3, false, false, upBase, downBase - 0.0031 - 0.0092, kRuleModeJA, true},         // JA_SSB
      {26, false, false, upBase, downBase - 0.0031 - 0.0092, kRuleModeJA, true},        // JA_D
      {9, false, false, upBase - 0.0031 - 0.0092, downBase, kRuleModeB, true},          // B_CW
      {27, false, false, upBase - 0.0031 - 0.0092, downBase, kRuleModeB, true},         // B_D
      {9, true, false, upBase - 0.0031, downBase - 0.0092, kRuleFull, true},            // full wins over mode B
      {9, true, true, 0.0, 435.79 + 0.0003 - 0.25 - 0.0091, kRuleBeacon, true},         // beacon wins over all
      {-1, false, true, 0.0, 435.79 + 0.0003 - 0.25 - 0.0091, kRuleBeacon, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " full " << c.full << " beacon " << c.beacon);
    VFORecord vfo;
    setShifts(vfo);
    // Values no rule should write, set beforehand so that an overwrite shows up below.
    vfo.last_up = 1.5;
    vfo.signalStrength = 17;
    const char* rule = calculateFrequencies(*channel(c.kind), c.full, c.beacon, vfo);
    EXPECT_STREQ(rule, c.rule);
    EXPECT_DOUBLE_EQ(vfo.up, c.up);
    EXPECT_DOUBLE_EQ(vfo.down, c.down);
    // The flag follows the channel's kind and not the rule applied: kind 9 stays inverting under
    // full tuning and under the beacon rule.
    EXPECT_EQ(bool(vfo.inverting), c.inverting);
    // The uncorrected values are the channel's own, without offset, transverter or shift, even
    // where the beacon rule sets the uplink to 0.
    EXPECT_DOUBLE_EQ(vfo.uncorrected_up, 145.9);
    EXPECT_DOUBLE_EQ(vfo.uncorrected_down, 435.8);
    EXPECT_DOUBLE_EQ(vfo.uncorrected_beacon, 435.79);
    // Untouched fields.
    EXPECT_DOUBLE_EQ(vfo.last_up, 1.5);
    EXPECT_EQ(int(vfo.signalStrength), 17);
    EXPECT_DOUBLE_EQ(vfo.dopplerTX, 0.0031);
  }
}

TEST(VfoRules, ModeBKeepsTheDownlinkExactly) {
  VFORecord vfo;
  setShifts(vfo);
  const ChannelPtr c = channel(9);
  calculateFrequencies(*c, false, false, vfo);
  // Exact equality, unlike the tolerant comparisons elsewhere: adding a shift and taking it away
  // again could leave a rounding error that this would catch.
  EXPECT_EQ(double(vfo.down), 435.8 + -0.0021 - 0.25);
}

TEST(VfoRules, WithoutShiftsEveryRuleGivesTheChannelFrequencyPlusOffsetMinusTransverter) {
  for (int kind : {3, 4, 5, 6, 9, 12}) {
    // Relies on a new VFORecord starting with zero shifts.
    VFORecord vfo;
    calculateFrequencies(*channel(kind), false, false, vfo);
    EXPECT_DOUBLE_EQ(vfo.up, 145.9 + 0.0011 - 0.5) << kind;
    EXPECT_DOUBLE_EQ(vfo.down, 435.8 - 0.0021 - 0.25) << kind;
  }
}

TEST(VfoRules, ShiftsThatAreNotNumbersNeverReachTheFrequencies) {
  VFORecord vfo;
  vfo.dopplerTX = std::numeric_limits<double>::quiet_NaN();
  vfo.dopplerRX = std::numeric_limits<double>::infinity();
  calculateFrequencies(*channel(6), true, false, vfo);
  EXPECT_TRUE(std::isfinite(vfo.up));
  EXPECT_TRUE(std::isfinite(vfo.down));
  // The infinite RX shift counts as zero, leaving the plain 435.5479.
  EXPECT_DOUBLE_EQ(vfo.down, 435.8 - 0.0021 - 0.25);
}

TEST(VfoRules, SatelliteWithoutChannelChangesNothing) {
  SiteRec site;
  site.fullDopplerTuning = true;
  SatelliteObject sat("NOCHAN");
  VFORecord vfo;
  vfo.up = 1.0;
  vfo.down = 2.0;
  // A non-empty start value shows that the failed call leaves the rule name alone too.
  QString rule = "previous";
  EXPECT_FALSE(calculateFrequencies(sat, site, vfo, &rule));
  EXPECT_EQ(rule, "previous");
  EXPECT_DOUBLE_EQ(vfo.up, 1.0);
  EXPECT_DOUBLE_EQ(vfo.down, 2.0);

  sat.setModes({channel(4)});
  // Full tuning is still on, so this also shows the beacon taking precedence through the satellite
  // overload.
  site.listenForBeacon = true;
  EXPECT_TRUE(calculateFrequencies(sat, site, vfo, &rule));
  EXPECT_EQ(rule, kRuleBeacon);
  EXPECT_EQ(double(vfo.up), 0.0);
}

TEST(VfoRules, InvertingSetIsExactlyTheSixInvertingKinds) {
  // The range runs past both ends of the inverting kinds, so an unintended match outside them
  // fails as well.
  for (int kind = -2; kind <= 29; ++kind) {
    const bool expected = kind == 3 || kind == 4 || kind == 8 || kind == 9 || kind == 26 || kind == 27;
    EXPECT_EQ(modeKindInverts(kind), expected) << kind;
  }
}

TEST(VfoRules, UpDownModes) {
  struct Case {
    int kind;
    const char* up;
    const char* down;
  } cases[] = {{-1, "", "CW"},      {0, "???", "???"},  {3, "LSB", "USB"},   {7, "DFM", "DFM"},
               {12, "FM", "USB"},   {18, "DIGU", "DIGU"}, {19, "USB", "FM"}, {23, "NFM", "NFM"},
               {27, "LSB-D", "USB-D"}, {28, "???", "???"}, {-2, "???", "???"}};
  for (const Case& c : cases) {
    QString up = "x", down = "x";
    EXPECT_TRUE(upDownModes(c.kind, &up, &down));
    EXPECT_EQ(up, c.up) << c.kind;
    EXPECT_EQ(down, c.down) << c.kind;
  }
  test::LogCapture log;
  QString up = "kept";
  // Kind 3 would give "LSB", so "kept" proves that nothing is written before the pointers are
  // checked.
  EXPECT_FALSE(upDownModes(3, &up, nullptr));
  EXPECT_EQ(up, "kept");
  EXPECT_TRUE(log.contains("upDownModes:param error"));
}

TEST(VfoRules, ToneToIndex) {
  test::LogCapture log;
  // Indices count from 1, with 0 meaning not found. The driver number selects the table, so 88.5
  // is 9 here but 8 for driver 20.
  EXPECT_EQ(ToneToIndex(5, "FT-991", false, 88.5), 9);
  EXPECT_EQ(ToneToIndex(20, "TS-2000", false, 88.5), 8);
  EXPECT_EQ(log.lines().size(), 0u);  // found without debug: silent

  // Driver 3 has no table, and a miss is logged even with debug off.
  EXPECT_EQ(ToneToIndex(3, "FT-100D", false, 88.5), 0);
  EXPECT_TRUE(log.contains("ToneToIndex:radioDriver:[FT-100D] table:[] toneString:[88.5] foundInTable:[NO] toneIndex:[0]"));

  log.clear();
  // A tone of 0.0 gives index 0 without a log line, even with debug on.
  for (int driver = 0; driver < 24; ++driver) EXPECT_EQ(ToneToIndex(driver, "x", true, 0.0), 0);
  EXPECT_EQ(log.lines().size(), 0u);

  EXPECT_EQ(ToneToIndex(20, "TS-2000", false, 69.3), 0);
  EXPECT_TRUE(log.contains("table:[TS2000] toneString:[69.3] foundInTable:[NO]"));

  // Table ends, a debug line for a found tone, and a tone that is not a number.
  EXPECT_EQ(ToneToIndex(2, "FT-817", false, 67.0), 1);
  EXPECT_EQ(ToneToIndex(15, "IC-9700", false, 254.1), 50);
  EXPECT_EQ(ToneToIndex(19, "TS-790", false, 250.3), 38);
  EXPECT_EQ(ToneToIndex(0, "FT-736", false, 1750.0), 39);
  log.clear();
  EXPECT_EQ(ToneToIndex(1, "FT-847", true, 67.0), 1);
  EXPECT_TRUE(log.contains("table:[TS2000] toneString:[67.0] foundInTable:[YES] toneIndex:[1]"));
  EXPECT_EQ(ToneToIndex(5, "FT-991", false, std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(VfoRules, ToneTextIsLocaleFree) {
  const char* old = setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = old ? old : "C";
  if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale";
  // With a decimal comma, 88.5 formatted by locale would read "88,5" and miss the table. EXPECT
  // rather than ASSERT lets a failure still reach the restore below, which matters because the
  // locale is process-wide.
  EXPECT_EQ(ToneToIndex(5, "FT-991", false, 88.5), 9);
  setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace zm
