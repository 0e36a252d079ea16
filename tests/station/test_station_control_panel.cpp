// The radio tab's tuning display, driven by the station controller.

#include "station/ui/VFOPanel.h"

#include "orbit/model/ChannelObject.h"
#include "station/ui/StationPanelViews.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/FakeStationViews.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace zm::test {
namespace {

// Checks the tuning display first as plain texts computed from a channel and a tuning record, then
// on a real panel attached to a station controller. In the second case the frequencies are
// calculated into the shared tuning record and a panel refresh copies them to the fields, so the
// calculation has to come first. Meter and rate values are looked at after the main queue has been
// pumped.
TEST(VFOPanelTexts, NominalLabelsFollowTheOffsetsAndTheBeacon) {
  ChannelObject ch("SSB");
  ch.cMode = "JA_SSB";
  ch.downlink = 435.15;
  ch.uplink = 145.9;
  ch.beacon = 435.1;
  ch.tone = 67.0;
  ch.rxOffset = 0.0005;
  ch.txOffset = -0.0005;
  ch.beOffset = 0.0002;
  VFORecord vfo;
  vfo.uncorrected_down = 435.15;
  vfo.uncorrected_up = 145.9;
  vfo.uncorrected_beacon = 435.1;
  vfo.down = 435.151234;
  vfo.up = 145.899;
  vfo.inverting = true;

  const VFOPanelTexts t = vfoPanelTexts(ch, vfo, false, nullptr);
  EXPECT_EQ(t.description, "Inverting Transponder");
  // The label adds the offset to the nominal frequency, 435.15 + 0.0005 = 435.150.50. It ignores
  // vfo.down, which appears in the field instead.
  EXPECT_TRUE(t.downlinkLabel.startsWith(QString::fromUtf8("\u2B07\uFE0E 435.150.50 "))) << t.downlinkLabel.toStdString();
  // The same sum with a negative offset: 145.9 - 0.0005 = 145.899.50, although vfo.up is 145.899.
  EXPECT_TRUE(t.uplinkLabel.startsWith(QString::fromUtf8("\u2B06\uFE0E 145.899.50 "))) << t.uplinkLabel.toStdString();
  EXPECT_TRUE(t.uplinkLabel.endsWith(" 67.0"));
  EXPECT_DOUBLE_EQ(t.downlinkField, 435.151234);
  EXPECT_FALSE(t.uplinkHidden);
  EXPECT_TRUE(t.beaconEnabled);

  const VFOPanelTexts b = vfoPanelTexts(ch, vfo, true, nullptr);
  // The beacon replaces the downlink here: 435.1 + beOffset 0.0002 gives 435.100.20, and the mode
  // reads CW whatever the channel's own mode is.
  EXPECT_EQ(b.downlinkLabel, QString::fromUtf8("\u2B07\uFE0E 435.100.20 CW"));
  EXPECT_EQ(b.uplinkLabel, " ");
  EXPECT_TRUE(b.uplinkHidden);
  EXPECT_DOUBLE_EQ(b.downTweak, 0.0002);
  EXPECT_EQ(b.modeField, "");

  // Between passes the fields show the parking channel and the beacon is off.
  ChannelObject park("Park");
  park.downlink = 145.8;
  park.uplink = 0;
  // The beacon is still requested in this call, but the parking channel takes precedence: the
  // uplink stays visible even at 0 and the beacon box is disabled.
  const VFOPanelTexts p = vfoPanelTexts(ch, vfo, true, &park);
  EXPECT_DOUBLE_EQ(p.downlinkField, 145.8);
  EXPECT_FALSE(p.uplinkHidden);
  EXPECT_FALSE(p.beaconEnabled);
}

class VFOPanelTest : public ShellTest {};

TEST_F(VFOPanelTest, PanelShowsTheTuningAndTheRadioViews) {
  RecordingStationViews views;
  RecordingStationAnnouncer announcer;
  StationController station(*core, orbitController(), views, announcer);
  StationPanelViews windows(station);
  views.wrap(&windows);
  station.observeNotifications();
  VFOPanel panel;
  attachVFOPanel(station, panel);
  windows.placePanels(&panel, nullptr);
  SatellitePtr sat = satWithChannel("AO-7", 145.96, 435.25);
  sat->aos = true;
  shell->state.setMainSatObj(sat);
  station.radioPort().calculateFrequencies(*sat, shell->state.mVFO());
  station.radioPort().updateVFOPanel(*sat);
  EXPECT_EQ(panel.downlinkField()->text(), "145.960.00");
  EXPECT_EQ(panel.uplinkField()->text(), "435.250.00");
  EXPECT_EQ(panel.description()->text(), "Non-Inverting Transponder");

  station.displaySMeterOnMainQueue(12, false);
  station.radioUpdateStats(true);
  mainQueue().pump();
  EXPECT_EQ(panel.sMeter()->value(), 12);
  EXPECT_EQ(panel.rate()->text(), "00.00");

  // A closed squelch shows 0 at the next refresh.
  shell->state.mVFO().squelched = true;
  station.radioPort().updateVFOPanel(*sat);
  EXPECT_EQ(panel.sMeter()->value(), 0);
}

}  // namespace
}  // namespace zm::test
