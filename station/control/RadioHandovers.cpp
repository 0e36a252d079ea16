// The hand-overs that are not serial radios: the SDR program's notification and the UDP radio
// report, and what the SDR program sends back (fine tuning, S-meter).

#include "station/control/StationInternals.h"

namespace zm {

using namespace station_detail;

// Hands the tuning to the SDR program only when the up or down frequency, in whole hertz, differs
// from the last one handed over. The mode names, tones and satellite name go along with it.
void StationController::bwsdrVFO(double up, double down, int mode, double tone, double ctone, bool changed) {
  // NaN or infinity cannot become a whole number of hertz, and leaving here keeps the remembered
  // pair unchanged.
  if (!std::isfinite(up) || !std::isfinite(down)) return;
  const long long upHz = wholeHz(up), downHz = wholeHz(down);
  if (upHz == oldBwsdrUp_ && downHz == oldBwsdrDown_) return;
  oldBwsdrUp_ = upHz;
  oldBwsdrDown_ = downHz;
  QString upMode, downMode;
  upDownModes(mode, &upMode, &downMode);
  const SatellitePtr sat = shell_.state.mainSatObj();
  QVariantMap info{{"up", up},
                   {"uplinkMode", upMode},
                   {"down", down},
                   {"downlinkMode", downMode},
                   {"name", sat ? sat->name() : QString()},
                   {"tone", tone1(tone)},
                   {"ctone", tone1(ctone)},
                   {"changed", changed}};
  if (shell_.state.radioDebug()) {
    QStringList parts;
    for (auto it = info.cbegin(); it != info.cend(); ++it) parts << it.key() + "=" + it.value().toString();
    logLine("bwsdrVFOUp:dictionary:[" + parts.join(", ") + "]");
  }
  bus::post("com.brambleworks.tune_flex_satellite", "string object", info);
}

// Works like bwsdrVFO but keeps its own last pair, so a frequency already sent to the SDR program
// still goes out once over UDP.
void StationController::broadcastVFO(double up, double down, int mode, double tone, double ctone) {
  if (!std::isfinite(up) || !std::isfinite(down)) return;
  const long long upHz = wholeHz(up), downHz = wholeHz(down);
  if (upHz == oldUdpUp_ && downHz == oldUdpDown_) return;
  oldUdpUp_ = upHz;
  oldUdpDown_ = downHz;
  QString upMode, downMode;
  upDownModes(mode, &upMode, &downMode);
  const SatellitePtr sat = shell_.state.mainSatObj();
  const QString report = satRadioReport(down, downMode, up, upMode, sat ? sat->name() : QString(), tone1(tone),
                                        tone1(ctone), shell_.app.defaults().value("show_hertz").toBool());
  sendBroadcastPacket(report, shell_.state.radioDebug());
}

void StationController::flexFineTunedActiveVFO(bool /*active*/, double stepMHz) {
  SiteRec& site = shell_.state.getSiteRec();
  if (radioDriver_ != kRadioDriverSdr || !site.dial_tracking_enabled) return;
  const SatellitePtr sat = shell_.state.mainSatObj();
  if (!sat) return;
  const ChannelPtr ch = sat->selectedChannel();
  if (!ch || !std::isfinite(stepMHz)) return;
  // Steps are in MHz: under 10 Hz or from 1 MHz up they are ignored, so 0.000005 is dropped and
  // 0.0025 (2.5 kHz) is applied.
  if (std::fabs(stepMHz) < 1e-5 || std::fabs(stepMHz) >= 1.0) return;
  if (!sat->aos && betweenPassesEnabled()) return;
  if (site.listenForBeacon) {
    ch->beOffset = ch->beOffset + stepMHz;
  } else {
    ch->rxOffset = ch->rxOffset + stepMHz;
    // With the VFOs locked the uplink follows. When inverting it moves the other way: a step of
    // 0.002 adds 0.002 to rxOffset and takes 0.002 from txOffset.
    if (site.vfo_locked) ch->txOffset = ch->txOffset + (shell_.state.mVFO().inverting ? -stepMHz : stepMHz);
  }
  show([this, sat] {
    updateVFO(*sat, false);
    updateVFOPanel(*sat);
  });
}

void StationController::flexSMeter(double value) {
  if (radioDriver_ != kRadioDriverSdr || !shell_.state.getSiteRec().s_meter_enabled) return;
  // Tested before the scaling, because clamp does not stop NaN and its conversion to int is
  // undefined. A value of 10 shows as 10 (10.67 cut), 19 as 20, and a negative one as 0.
  if (!std::isfinite(value)) return;
  const double scaled = std::clamp(value * 1.06666, 0.0, 20.0);
  displaySMeterOnMainQueue(static_cast<int>(scaled), shell_.state.radioDebug());
}

}  // namespace zm
