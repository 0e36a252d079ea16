// The per-satellite fine-tune offsets: text form, restoring, zeroing and the settings round trip.

#include "orbit/model/ChannelObject.h"
#include "orbit/model/SatelliteObject.h"
#include "platform/defaults.h"
#include "station/radio/FrequencyTweaks.h"

#include "../support/TempHome.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

ChannelPtr channelWith(double be, double rx, double tx) {
  auto c = std::make_shared<ChannelObject>("c");
  c->beOffset = be;
  c->rxOffset = rx;
  c->txOffset = tx;
  return c;
}

TEST(FrequencyTweaks, TextOfTwoChannels) {
  const ChannelList channels = {channelWith(0, 0.0012, -0.0008), channelWith(0, 0, 0)};
  EXPECT_EQ(tweaksText(channels), "0.000000 0.001200 -0.000800\t0.000000 0.000000 0.000000\t");
}

TEST(FrequencyTweaks, Restoring) {
  const QString stored = "0.000000 0.001200 -0.000800\t0.000300 0.000000 0.000100\t";
  // One channel: only the first group is used.
  ChannelList one = {channelWith(9, 9, 9)};
  applyTweaksText(stored, one);
  EXPECT_DOUBLE_EQ(one[0]->rxOffset, 0.0012);
  EXPECT_DOUBLE_EQ(one[0]->txOffset, -0.0008);
  EXPECT_DOUBLE_EQ(one[0]->beOffset, 0.0);

  // A group of two numbers is skipped and takes no channel; junk reads as 0, never as NaN.
  ChannelList two = {channelWith(9, 9, 9), channelWith(9, 9, 9)};
  applyTweaksText("0.1 0.2\tnan 0.000500 abc\t0.3 0.4 inf\t", two);
  EXPECT_DOUBLE_EQ(two[0]->beOffset, 0.0);
  EXPECT_DOUBLE_EQ(two[0]->rxOffset, 0.0005);
  EXPECT_DOUBLE_EQ(two[0]->txOffset, 0.0);
  EXPECT_DOUBLE_EQ(two[1]->beOffset, 0.3);
  EXPECT_DOUBLE_EQ(two[1]->txOffset, 0.0);
}

TEST(FrequencyTweaks, SettingsRoundTripUnderTheSatelliteName) {
  test::TempHome home;
  Defaults defaults("com.brambleworks.Zelmora");
  // A name with spaces and characters that mean something to the settings file.
  SatelliteObject sat("AO-91 FOX/1B [x]=y");
  sat.setModes({channelWith(0.0001, 0.0012, -0.0008), channelWith(0, 0, 0.002)});
  saveTweaksForSat(sat, defaults);
  defaults.setValue("vfo_enabled", true);

  SatelliteObject copy("AO-91 FOX/1B [x]=y");
  copy.setModes({channelWith(5, 5, 5), channelWith(5, 5, 5)});
  loadTweaksForSat(copy, defaults);
  EXPECT_DOUBLE_EQ(copy.modes()->at(0)->rxOffset, 0.0012);
  EXPECT_DOUBLE_EQ(copy.modes()->at(1)->txOffset, 0.002);
  EXPECT_TRUE(defaults.boolForKey("vfo_enabled"));

  // Nothing stored: the offsets stay; no channels: nothing stored.
  SatelliteObject other("OTHER");
  other.setModes({channelWith(5, 5, 5)});
  loadTweaksForSat(other, defaults);
  EXPECT_DOUBLE_EQ(other.modes()->at(0)->rxOffset, 5.0);
  SatelliteObject empty("EMPTY");
  saveTweaksForSat(empty, defaults);
  EXPECT_FALSE(defaults.containsNamed(kTweaksGroup, "EMPTY"));
}

TEST(FrequencyTweaks, ZeroingAll) {
  test::TempHome home;
  Defaults defaults("com.brambleworks.Zelmora");
  auto a = std::make_shared<SatelliteObject>("A");
  a->setModes({channelWith(1, 2, 3), channelWith(4, 5, 6)});
  a->numberOfActiveChannels = 1;
  auto none = std::make_shared<SatelliteObject>("NONE");
  zeroAndSaveTweaks({a, none}, defaults);
  EXPECT_EQ(short(a->numberOfActiveChannels), 2);
  for (const ChannelPtr& c : *a->modes()) {
    EXPECT_EQ(double(c->beOffset), 0.0);
    EXPECT_EQ(double(c->rxOffset), 0.0);
    EXPECT_EQ(double(c->txOffset), 0.0);
  }
  EXPECT_EQ(defaults.namedValue(kTweaksGroup, "A").toString(),
            "0.000000 0.000000 0.000000\t0.000000 0.000000 0.000000\t");
  EXPECT_FALSE(defaults.containsNamed(kTweaksGroup, "NONE"));
}

}  // namespace
}  // namespace zm
