#include "station/ui/RotorPanel.h"

#include "app/AppShell.h"
#include "orbit/model/SiteRec.h"
#include "platform/log.h"

#include <QCheckBox>
#include <QDial>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>

namespace zm {

RotorPanelState rotorPanelState(const QString& satName, const SiteRec& site, bool flipped, bool readBackActive) {
  RotorPanelState s;
  const double az = site.rotor_az, el = site.rotor_el, azRead = site.rotor_az_read, elRead = site.rotor_el_read;
  s.azimuthCalculated = QString::asprintf("%0.2f", az);
  s.elevationCalculated = QString::asprintf("%0.2f", el);
  s.azimuthReported = QString::asprintf("%0.2f", azRead);
  s.elevationReported = QString::asprintf("%0.2f", elRead);
  s.compassTitle = flipped ? satName + QString::fromUtf8(" \u21CB") : satName;
  if (readBackActive) {
    int markerAz = static_cast<int>(azRead);
    int markerEl = static_cast<int>(elRead);
    // Over the top the controller's frame is turned by 180 degrees against the satellite's.
    if (site.deadSpotState != 0 && site.deadSpotCrossed) {
      markerEl = 180 - markerEl;
      markerAz = (markerAz + 180) % 360;
    }
    s.markerAzimuth = markerAz;
    s.markerElevation = markerEl;
  } else {
    s.markerAzimuth = INT_MAX;
    s.markerElevation = static_cast<int>(elRead);
  }
  s.moveSliders = !site.rotor_manual;
  s.azimuthSlider = static_cast<int>(az);
  s.elevationSlider = sliderForRotorElevation(el);
  s.parkEnabled = site.rotor_enabled;
  return s;
}

RotorPanel::RotorPanel(QWidget* parent)
    : QWidget(parent),
      azCalc_(new QLabel(this)),
      elCalc_(new QLabel(this)),
      azRead_(new QLabel(this)),
      elRead_(new QLabel(this)),
      azDial_(new QDial(this)),
      elDial_(new QDial(this)),
      parkNow_(new QPushButton("Park Now", this)),
      connect_(new QCheckBox("Rotor", this)),
      light_(new QLabel(this)) {
  azDial_->setRange(0, 359);
  azDial_->setWrapping(true);
  elDial_->setRange(0, 359);
  elDial_->setWrapping(true);
  elDial_->setValue(270);
  light_->setFixedSize(12, 12);
  setLight(StationLight::grey);
  auto* grid = new QGridLayout(this);
  grid->addWidget(connect_, 0, 0);
  grid->addWidget(light_, 0, 1);
  grid->addWidget(azCalc_, 1, 0);
  grid->addWidget(elCalc_, 1, 1);
  grid->addWidget(azRead_, 2, 0);
  grid->addWidget(elRead_, 2, 1);
  grid->addWidget(azDial_, 3, 0);
  grid->addWidget(elDial_, 3, 1);
  grid->addWidget(parkNow_, 4, 0);
}

void RotorPanel::showState(const RotorPanelState& s) {
  azCalc_->setText(s.azimuthCalculated);
  elCalc_->setText(s.elevationCalculated);
  azRead_->setText(s.azimuthReported);
  elRead_->setText(s.elevationReported);
  parkNow_->setEnabled(s.parkEnabled);
  if (s.moveSliders) {
    // Following the target is no operator move.
    const QSignalBlocker a(azDial_), e(elDial_);
    azDial_->setValue(s.azimuthSlider);
    elDial_->setValue(s.elevationSlider);
  }
}

void RotorPanel::setLight(StationLight light) {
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

void RotorPanel::setConnected(bool on, const QString& toolTip) {
  const QSignalBlocker b(connect_);
  connect_->setChecked(on);
  connect_->setToolTip(toolTip);
}

void attachRotorPanel(StationController& station, RotorPanel& panel) {
  station.views.rotorLight = [&panel](StationLight l) { panel.setLight(l); };
  station.views.rotorSwitch = [&panel](bool on, const QString& tip) { panel.setConnected(on, tip); };
  station.views.rotorPanel = [&station, &panel](SatelliteObject& sat) {
    AppShell& shell = station.shell();
    panel.showState(rotorPanelState(sat.name(), shell.state.getSiteRec(), station.rotorsFlipped(),
                                    station.shouldDoReadBack()));
  };
  QObject::connect(panel.connectBox(), &QCheckBox::toggled, &panel, [&station](bool on) { station.openCloseRotor(on); });
  QObject::connect(panel.parkNowButton(), &QPushButton::clicked, &panel, [&station] {
    logLine("parkNow");
    station.parkRotorTask(false);
  });
  const auto moved = [&station, &panel] {
    // The sliders point the rotor only in manual mode; otherwise the satellite keeps it.
    const bool manual = station.shell().state.getSiteRec().rotor_manual;
    station.az_el_Moved(manual, panel.azimuthSlider()->value(), panel.elevationSlider()->value());
    if (!manual) return;
    // A value in the dead range snaps back to the horizon.
    if (!rotorElevationForSlider(panel.elevationSlider()->value())) {
      const QSignalBlocker b(panel.elevationSlider());
      panel.elevationSlider()->setValue(270);
    }
  };
  QObject::connect(panel.azimuthSlider(), &QDial::valueChanged, &panel, moved);
  QObject::connect(panel.elevationSlider(), &QDial::valueChanged, &panel, moved);
}

}  // namespace zm
