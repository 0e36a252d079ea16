#include "station/ui/VFOPanel.h"

#include "app/AppShell.h"
#include "orbit/model/ChannelObject.h"
#include "station/radio/FrequencyRules.h"
#include "station/radio/VFORecord.h"

#include <QGridLayout>

#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace zm {

namespace {
QString toneText(double hz) { return hz != 0.0 ? QString::asprintf("%0.1f", hz) : QString(); }
}  // namespace

VFOPanelTexts vfoPanelTexts(const ChannelObject& channel, const VFORecord& vfo, bool listenForBeacon,
                            const ChannelObject* betweenPasses) {
  VFOPanelTexts t;
  t.description = vfo.inverting ? "Inverting Transponder" : "Non-Inverting Transponder";
  if (betweenPasses) {
    t.downlinkField = betweenPasses->downlink;
    t.uplinkField = betweenPasses->uplink;
    listenForBeacon = false;  // the beacon is switched off between passes
  } else {
    t.downlinkField = vfo.down;
    t.uplinkField = vfo.up;
    t.beaconEnabled = channel.beacon != 0.0;
  }
  t.uplinkHidden = listenForBeacon;
  QString upMode, downMode;
  if (listenForBeacon) {
    downMode = "CW";
  } else {
    upDownModes(channel.cModeInt(), &upMode, &downMode);
  }
  if (listenForBeacon) {
    t.downlinkLabel = QString::fromUtf8("\u2B07\uFE0E %1 %2")
                          .arg(formatFrequencyAsString(vfo.uncorrected_beacon + channel.beOffset), downMode);
    t.uplinkLabel = " ";
    t.downTweak = channel.beOffset;
    t.upTweak = 0;
  } else {
    t.downlinkLabel = QString::fromUtf8("\u2B07\uFE0E %1 %2 %3")
                          .arg(formatFrequencyAsString(vfo.uncorrected_down + channel.rxOffset), downMode,
                               toneText(channel.cTone));
    t.uplinkLabel = QString::fromUtf8("\u2B06\uFE0E %1 %2 %3")
                        .arg(formatFrequencyAsString(vfo.uncorrected_up + channel.txOffset), upMode,
                             toneText(channel.tone));
    t.downTweak = channel.rxOffset;
    t.upTweak = channel.txOffset;
    t.modeField = channel.cMode.get();
  }
  return t;
}

VFOPanel::VFOPanel(QWidget* parent)
    : QWidget(parent),
      downlink_(new QLineEdit(this)),
      uplink_(new QLineEdit(this)),
      downTweak_(new QLineEdit(this)),
      upTweak_(new QLineEdit(this)),
      downLabel_(new QLabel(this)),
      upLabel_(new QLabel(this)),
      description_(new QLabel(this)),
      mode_(new QLabel(this)),
      sMeter_(new QProgressBar(this)),
      light_(new QLabel(this)),
      rate_(new QLabel("00.00", this)) {
  tweakFormatter_.setShowHz(true);
  sMeter_->setRange(0, 20);
  sMeter_->setTextVisible(false);
  light_->setFixedSize(12, 12);
  setLight(StationLight::grey);
  auto* grid = new QGridLayout(this);
  grid->addWidget(downlink_, 0, 0);
  grid->addWidget(downTweak_, 0, 1);
  grid->addWidget(downLabel_, 1, 0, 1, 2);
  grid->addWidget(uplink_, 2, 0);
  grid->addWidget(upTweak_, 2, 1);
  grid->addWidget(upLabel_, 3, 0, 1, 2);
  grid->addWidget(description_, 4, 0);
  grid->addWidget(mode_, 4, 1);
  grid->addWidget(sMeter_, 5, 0);
  grid->addWidget(light_, 5, 1);
  grid->addWidget(rate_, 6, 0);
}

void VFOPanel::showTexts(const VFOPanelTexts& t) {
  downlink_->setText(formatter_.stringForObjectValue(t.downlinkField));
  uplink_->setText(formatter_.stringForObjectValue(t.uplinkField));
  downTweak_->setText(tweakFormatter_.stringForObjectValue(t.downTweak));
  upTweak_->setText(tweakFormatter_.stringForObjectValue(t.upTweak));
  uplink_->setVisible(!t.uplinkHidden);
  upTweak_->setVisible(!t.uplinkHidden);
  downLabel_->setText(t.downlinkLabel);
  upLabel_->setText(t.uplinkLabel);
  description_->setText(t.description);
  mode_->setText(t.modeField);
}

void VFOPanel::setSMeter(int value) { sMeter_->setValue(std::clamp(value, 0, 20)); }

void VFOPanel::setLight(StationLight light) {
  const char* colour = "#9e9e9e";
  switch (light) {
    case StationLight::green: colour = "#2e7d32"; break;
    case StationLight::yellow: colour = "#f9a825"; break;
    case StationLight::blue: colour = "#1565c0"; break;
    case StationLight::grey: break;
  }
  light_->setStyleSheet(QString("background:%1;border-radius:6px;").arg(colour));
  light_->setProperty("light", static_cast<int>(light));
}

void VFOPanel::setRate(const QString& text) { rate_->setText(text); }

void attachVFOPanel(StationController& station, VFOPanel& panel) {
  station.views.radioLight = [&panel](StationLight l) { panel.setLight(l); };
  station.views.sMeter = [&panel](int v) { panel.setSMeter(v); };
  station.views.updateRate = [&panel](const QString& t) { panel.setRate(t); };
  station.views.vfoPanel = [&station, &panel](SatelliteObject& sat) {
    const ChannelPtr ch = sat.selectedChannel();
    if (!ch) return;
    AppShell& shell = station.shell();
    VFORecord& vfo = shell.state.mVFO();
    if (vfo.squelched) panel.setSMeter(0);
    const bool betweenPasses =
        !sat.aos && shell.hooks.callOr(false, "betweenPassesEnabled", shell.hooks.betweenPassesEnabled);
    const ChannelPtr bp = betweenPasses && station.betweenPassesChannel ? station.betweenPassesChannel() : nullptr;
    SiteRec& site = shell.state.getSiteRec();
    if (betweenPasses && site.listenForBeacon) {
      site.listenForBeacon = false;
      shell.hooks.call("turnBeaconSwitchOff", shell.hooks.turnBeaconSwitchOff);
    }
    panel.showTexts(vfoPanelTexts(*ch, vfo, site.listenForBeacon, bp.get()));
  };
}

}  // namespace zm
