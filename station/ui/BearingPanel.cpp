/*
 * Builds the bearing window and keeps two settings for it: whether it is open and whether it
 * floats. hiddenInBackground_ records that the window was hidden by applicationActive and not by
 * the user, and only then does it come back by itself. attachBearingPanel connects the compass to
 * the station, so that a click sets the park azimuth first and then starts the parking.
 */
#include "station/ui/BearingPanel.h"

#include "shell/AppShell.h"
#include "shell/StatusLine.h"
#include "maps/ui/BWCompassView.h"
#include "platform/defaults.h"
#include "platform/log.h"
#include "station/control/StationController.h"
#include "station/ui/RotorPanel.h"
#include "station/ui/RotorPreferences.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zm {

BearingPanel::BearingPanel(Defaults& defaults, QWidget* parent)
    : QWidget(parent, Qt::Tool), defaults_(defaults) {
  setObjectName("bearingPanel");
  setWindowTitle("Bearing");
  resize(260, 300);
  auto* column = new QVBoxLayout(this);
  auto* rose = new QWidget(this);
  auto* grid = new QGridLayout(rose);
  grid->setContentsMargins(0, 0, 0, 0);
  compass_ = new BWCompassView(rose);
  compass_->setObjectName("BWCompassView");
  compass_->setMinimumSize(160, 160);
  auto* north = new QLabel("N", rose);
  auto* west = new QLabel("W", rose);
  auto* east = new QLabel("E", rose);
  grid->addWidget(north, 0, 1, Qt::AlignHCenter);
  grid->addWidget(west, 1, 0, Qt::AlignVCenter);
  grid->addWidget(compass_, 1, 1);
  grid->addWidget(east, 1, 2, Qt::AlignVCenter);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);
  compassText_ = new QLabel(this);
  compassText_->setObjectName("compassText");
  compassText_->setAlignment(Qt::AlignHCenter);
  compass_->setOutlets({compassText_, west, east, north});
  floating_ = new QCheckBox(tr("Float"), this);
  floating_->setObjectName("floatingBearingCheckBox");
  // The stored state is set before toggled is connected, so building the window does not write the
  // setting back.
  floating_->setChecked(defaults_.boolForKey("float_bearing_display", false));
  column->addWidget(rose, 1);
  column->addWidget(compassText_);
  column->addWidget(floating_);
  connect(floating_, &QCheckBox::toggled, this, &BearingPanel::floatingBearingDisplayChanged);
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(gui, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { applicationActive(state == Qt::ApplicationActive); });
}

void BearingPanel::openBearingHUD() {
  hiddenInBackground_ = false;
  show();
  raise();
  activateWindow();
  defaults_.setValue("bearing_panel_visible", true);
}

void BearingPanel::floatingBearingDisplayChanged(bool floating) {
  defaults_.setValue("float_bearing_display", floating);
  // Ticking the box while the window is hidden in the background brings it back at once, without
  // waiting for the program to become active.
  if (floating && hiddenInBackground_) {
    hiddenInBackground_ = false;
    show();
  }
}

void BearingPanel::applicationActive(bool active) {
  if (active) {
    if (hiddenInBackground_) show();
    hiddenInBackground_ = false;
    return;
  }
  // hide() sends no close event, so "bearing_panel_visible" stays true while the window is only
  // hidden in the background.
  if (isVisible() && !floating_->isChecked()) {
    hiddenInBackground_ = true;
    hide();
  }
}

void BearingPanel::closeEvent(QCloseEvent* event) {
  // setQuitting(true) has to come before the window closes at program end; otherwise the stored
  // flag would turn false and the open window would be forgotten.
  if (!quitting_) defaults_.setValue("bearing_panel_visible", false);
  hiddenInBackground_ = false;
  QWidget::closeEvent(event);
}

void attachBearingPanel(StationController& station, BearingPanel& panel, RotorPreferences* rotorPage) {
  QPointer<BWCompassView> compass(panel.compass());
  // The callbacks hold station by reference, so it must outlive the compass or at least its last
  // callback.
  compass->setDistanceString([&station](double km) {
    return distanceString(km, station.shell().state.getSiteRec().displayKM);
  });
  // compassBeam: the clicked bearing becomes the park azimuth, and the rotor parks there now.
  QPointer<RotorPreferences> page(rotorPage);
  compass->setCompassBeam([&station, page](double bearing) {
    // With the page present, its field is changed and copied by setVarsFromUI, so field and site
    // record agree. The QPointer turns null if the page is destroyed, and the record is then
    // written directly.
    if (page) {
      page->siteParkAz()->setValue(bearing);
      page->setVarsFromUI();
    } else {
      station.shell().state.getSiteRec().siteParkAz = bearing;
    }
    logLine("parkNow");
    station.parkRotorTask(false);
  });
}

}  // namespace zm
