// The tracking tick on the main queue: AOS at the horizon, pre-tuning and Doppler below it, LOS, the
// moon companion's pause of the rotor, and the hand-over to a new main satellite.

#include "shell/AppDefaults.h"
#include "shell/UdpReports.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/LogCapture.h"
#include "tests/support/UdpReceiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/bus.h"

using namespace zm;
using zm::test::satWithChannel;

namespace {

class TrackingTickTest : public test::ShellTest {
 protected:
  // With the limit at -5 degrees, pre-tuning starts above -5.5, half a degree lower, while the
  // Doppler shift is stored only from the limit upwards.
  void SetUp() override {
    sat = satWithChannel("AO-91");
    sat->mainSatellite = true;
    shell->state.setMainSatObj(sat);
    shell->state.getSiteRec().overHorizonDegrees = -5.0;
  }
  // Calls checkVisibility directly with the given position, so a test decides each tick and no
  // orbit is computed. The velocity stays on the satellite afterwards.
  void tickAt(double elevation, double velocity = 5.0) {
    sat->elevationDegs = elevation;
    sat->satVelocity = velocity;
    shell->tick.checkVisibility(sat);
  }
  SatellitePtr sat;
};

}  // namespace

TEST_F(TrackingTickTest, ElevationDecidesTuningAndDopplerAroundTheOverHorizonElevation) {
  // Downlink in MHz times velocity over the speed of light in km/s: 145.96 * 5 / 299792.458 is
  // about 0.002434 MHz, or 2.4 kHz.
  const double shift = 145.96 * 5 / 299792.458;
  struct Case {
    double elevation;
    bool preTuned;      // updateVFO:NO below the horizon
    double dopplerRX;   // stored for the next tick
  };
  // At -5.4 the radio is tuned but the shift is zero, at -4.9 both apply, and -5.5 lies exactly on
  // the edge and counts as outside.
  const Case cases[] = {{-5.4, true, 0.0}, {-4.9, true, shift}, {-5.5, false, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elevation);
    calls.clear();
    // A value no tick would produce, so a stored 0.0 proves that the tick wrote it.
    shell->state.mVFO().dopplerRX = 99.0;
    tickAt(c.elevation);
    EXPECT_EQ(calls.has("updateVFO:NO"), c.preTuned);
    EXPECT_FALSE(calls.has("updateVFO:YES"));
    EXPECT_TRUE(calls.has("radioPollingWork:YES"));
    EXPECT_TRUE(calls.has("minuteWarnings") && calls.has("scheduleWarning"));
    EXPECT_DOUBLE_EQ(shell->state.mVFO().dopplerRX, c.dopplerRX);
    EXPECT_DOUBLE_EQ(shell->state.mVFO().dopplerTX, c.dopplerRX == 0 ? 0.0 : 435.25 * 5 / 299792.458);
    EXPECT_FALSE(sat->aos);
  }
}

TEST_F(TrackingTickTest, ExactlyZeroIsAosWithAForcedTuneThatUsesThePreviousTicksShift) {
  tickAt(-4.9);  // stores the shift the AOS tune goes out with
  calls.clear();
  // The velocity drops from 5 to 4 so that the two shifts differ: about 0.002434 from the tick
  // before and 0.001947 from this one. The forced tune has to carry the first.
  tickAt(0.0, 4.0);
  EXPECT_TRUE(sat->aos);
  const auto c = calls.calls();
  // The order matters as well as the presence: the warning, the forced update and the tune must
  // follow each other directly. The assertions guard the two reads past the iterator.
  const auto visible = std::find(c.begin(), c.end(), "visibleWarning");
  ASSERT_NE(visible, c.end());
  ASSERT_TRUE(visible + 2 < c.end());
  EXPECT_EQ(*(visible + 1), "updateVFO:YES");
  EXPECT_EQ(*(visible + 2), "tunedWithRX:" + std::to_string(145.96 * 5 / 299792.458));
  EXPECT_TRUE(calls.has("overheadWarning"));
  // Stored after the tune: this tick's velocity.
  EXPECT_DOUBLE_EQ(shell->state.mVFO().dopplerRX, 145.96 * 4 / 299792.458);

  // In view: tuning of changes only, polling with read-back.
  calls.clear();
  tickAt(10.0);
  EXPECT_TRUE(calls.has("updateVFO:NO"));
  EXPECT_FALSE(calls.has("visibleWarning"));
  EXPECT_TRUE(calls.has("radioPollingWork:YES"));
}

TEST_F(TrackingTickTest, WithOverHorizonZeroTheAosTuneCarriesNoShift) {
  shell->state.getSiteRec().overHorizonDegrees = 0.0;
  // -0.4 is above the -0.5 edge, so the radio is tuned, but it is below the limit of 0, so the
  // stored shift is zero. The AOS tune below then goes out with that zero.
  tickAt(-0.4);
  EXPECT_TRUE(calls.has("updateVFO:NO"));  // pre-tuned above -0.5
  EXPECT_DOUBLE_EQ(shell->state.mVFO().dopplerRX, 0.0);
  calls.clear();
  tickAt(0.0);
  EXPECT_TRUE(calls.has("tunedWithRX:" + std::to_string(0.0)));
}

TEST_F(TrackingTickTest, LosEndsThePassAndTunesNothingInThatTick) {
  // LOS is a change from visible to not visible, so the satellite has to be brought into view
  // first.
  tickAt(10.0);
  ASSERT_TRUE(sat->aos);
  shell->state.setUseTrackList(true);
  calls.clear();
  // -0.1 is well inside the pre-tuning range, so the missing updateVFO:NO shows that the LOS tick
  // ends before the ordinary tuning.
  tickAt(-0.1);
  EXPECT_FALSE(sat->aos);
  EXPECT_TRUE(calls.has("noLongerVisibleWarning:AO-91"));
  EXPECT_TRUE(calls.has("radioUpdateStats:YES"));
  // The new pass cycle with the Track List on: velocity reset, frequencies recomputed, a forced tune.
  EXPECT_TRUE(calls.has("calculateFrequencies"));
  EXPECT_EQ(calls.count("updateVFO:YES"), 1);
  EXPECT_FALSE(calls.has("updateVFO:NO"));
  EXPECT_FALSE(calls.has("radioPollingWork:YES") || calls.has("radioPollingWork:NO"));
  EXPECT_DOUBLE_EQ(sat->satVelocity, 0.0);
}

TEST_F(TrackingTickTest, NothingHappensWithoutASatelliteOrAChannel) {
  shell->tick.checkVisibility(nullptr);
  auto bare = std::make_shared<SatelliteObject>("NO-MODES");
  bare->elevationDegs = 20;
  shell->tick.checkVisibility(bare);
  // One entry for each of the two calls: the radio error display is handled before the satellite
  // and its channels are looked at. Even at 20 degrees a satellite without channels gets no AOS.
  EXPECT_EQ(calls.calls(), (std::vector<std::string>{"showRadioErrors:0", "showRadioErrors:0"}));
  EXPECT_FALSE(bare->aos);
}

TEST_F(TrackingTickTest, RotorRestsForFiveSecondsAfterTheMoonCompanionsCommandWhileItsPanelShowsTheMoon) {
  shell->state.setLastSelenarCommand(clock.wallNow());
  // 4.0 seconds after the command the rotor still rests; the further 1.1 make it 5.1, just past
  // the five-second pause.
  clock.advance(4.0);
  tickAt(20.0);
  EXPECT_FALSE(calls.has("updateRotors"));
  EXPECT_FALSE(calls.has("updateRotorPanel"));
  EXPECT_TRUE(calls.has("updateMoonRotorPanel"));
  clock.advance(1.1);
  calls.clear();
  tickAt(20.0);
  EXPECT_TRUE(calls.has("updateRotors"));
  EXPECT_TRUE(calls.has("updateRotorPanel"));
  EXPECT_FALSE(calls.has("updateMoonRotorPanel"));
}

TEST_F(TrackingTickTest, NewSatelliteFillsTheChannelsAndStartsAFreshCycle) {
  auto second = std::make_shared<ChannelObject>("SSB");
  second->downlink = 145.9;
  // The list is copied, extended and handed back through setModes. The stored group 7 is then
  // beyond the two channels and becomes index 1.
  auto channels = *sat->modes();
  channels.push_back(second);
  sat->setModes(channels);
  sat->numberOfActiveChannels = 2;
  // Set beforehand so that the reset by handleNewSatellite can be seen.
  sat->aos = true;
  defaults->setNamedValue(kSelectedChannelGroup, "AO-91", 7);  // clamped to the last item
  shell->state.getSiteRec().listenForBeacon = true;            // neither channel has a beacon

  shell->tick.handleNewSatellite(sat);
  EXPECT_TRUE(calls.has("fillChannelPopup:FM|SSB@1"));
  EXPECT_EQ(sat->selectedModeIndex, 1);
  EXPECT_TRUE(calls.has("turnBeaconSwitchOff"));
  EXPECT_FALSE(shell->state.getSiteRec().listenForBeacon);
  EXPECT_TRUE(calls.has("satChanged:AO-91:SSB"));
  EXPECT_TRUE(calls.has("loadTweaksForSat:AO-91"));
  EXPECT_TRUE(calls.has("nextSatelliteAnnouncement"));
  EXPECT_FALSE(sat->aos);  // a fresh AOS at the next tick
  EXPECT_TRUE(shell->state.newSatellite());
  EXPECT_TRUE(shell->state.mVFO().squelched);

  auto none = std::make_shared<SatelliteObject>("EMPTY");
  calls.clear();
  shell->tick.handleNewSatellite(none);
  EXPECT_TRUE(calls.has("fillChannelPopup:No Modes@0"));
  EXPECT_TRUE(calls.has("satChanged:EMPTY:"));

  // Once the program is quitting, the hand-over returns before it touches the display, the speech
  // or the settings.
  shell->state.setProgramQuitting(true);
  calls.clear();
  shell->tick.handleNewSatellite(sat);
  EXPECT_TRUE(calls.calls().empty());
}

TEST_F(TrackingTickTest, NewSatelliteIsReportedOverUdpAndTheBus) {
  ZM_REQUIRE_SESSION_BUS();
  test::UdpReceiver receiver;  // a free port, named in the settings
  ASSERT_TRUE(receiver.ok());
  defaults->setValue(kReportPortKey, receiver.port());
  // The setting overrides the interface's broadcast address.
  defaults->setValue("broadcast_ip_address", "127.255.255.255");
  defaults->sync();
  reopenAppDefaults();
  // Closing the port restarts the numbering, which the 00000001 below relies on. The address is
  // emptied so that it can only come from the setting read by getNetInterface.
  closeUdpPort();
  setBroadcastIp({});
  QString address, mask, broadcast;
  getNetInterface(&address, &mask, &broadcast, false);
  EXPECT_EQ(broadcastIp(), "127.255.255.255");

  QVariantMap received;
  // Registered before the hand-over, or the post would be missed. The callback writes to a local
  // variable, so it is removed once the wait is over.
  const int token = bus::addObserver(kSatChangedNotification, [&](const QString&, const QString& object, const QVariantMap& info) {
    EXPECT_EQ(object, "string object");
    received = info;
  });
  shell->tick.postSatChanged = [](const QString& s, const QString& c) {
    bus::post(kSatChangedNotification, "string object", {{"sat", s}, {"channel", c}});
  };
  shell->tick.handleNewSatellite(sat);

  EXPECT_EQ(receiver.receive(),
            "00000001 " + computerName().toStdString() + " [New Satellite Status Report:SatName:AO-91 channelName:FM]");
  // Bus delivery needs the event loop, so events are processed until the report arrives or five
  // seconds have passed.
  QElapsedTimer t;
  t.start();
  while (received.isEmpty() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  bus::removeObserver(token);
  EXPECT_EQ(received.value("sat").toString(), "AO-91");
  EXPECT_EQ(received.value("channel").toString(), "FM");
  closeUdpPort();
}
