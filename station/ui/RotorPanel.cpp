/*
 * Computes, shows and wires the rotor tab. Two free functions turn the site record and the
 * satellite into plain values without touching a widget, and the panel's methods copy those values
 * into labels, boxes and dials. The other direction runs from the operator's controls through
 * slots that write the site record or call the station controller. The site record is the shared
 * state: a once-a-second task sets the boxes from it again, so a change has to reach the record to
 * last. attachRotorPanel must run before the slots have an effect, because without a station they
 * return at once.
 */
#include "station/ui/RotorPanel.h"

#include "shell/AppShell.h"
#include "shell/StatusLine.h"
#include "orbit/model/SiteRec.h"
#include "foundation/ui/CircularDial.h"
#include "foundation/ui/DoubleSlider.h"
#include "foundation/ui/QuietCheck.h"
#include "platform/log.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>

namespace zm {

// Works from the record alone: rotor_az and rotor_el are the targets, the _read pair is what came
// back from the rotor. The texts keep two decimals, while marker and dials take whole degrees.
RotorPanelState rotorPanelState(const QString& satName, const SiteRec& site, bool flipped, bool readBackActive) {
  RotorPanelState s;
  const double az = site.rotor_az, el = site.rotor_el, azRead = site.rotor_az_read, elRead = site.rotor_el_read;
  s.azimuthCalculated = QString::asprintf("%0.2f", az);
  s.elevationCalculated = QString::asprintf("%0.2f", el);
  s.azimuthReported = QString::asprintf("%0.2f", azRead);
  s.elevationReported = QString::asprintf("%0.2f", elRead);
  s.compassTitle = flipped ? satName + QString::fromUtf8(" \u21CB") : satName;
  if (readBackActive) {
    int markerAz = wholeDegrees(azRead);
    int markerEl = wholeDegrees(elRead);
    // Over the top the controller's frame is turned by 180 degrees against the satellite's.
    if (site.deadSpotState != 0 && site.deadSpotCrossed) {
      // Elevation is mirrored about the zenith and azimuth turned half a circle, which names the
      // same direction in the other frame: a read-back of azimuth 200, elevation 150 becomes
      // azimuth 20, elevation 30. The modulo keeps the azimuth below 360.
      markerEl = 180 - markerEl;
      markerAz = (markerAz + 180) % 360;
    }
    s.markerAzimuth = markerAz;
    s.markerElevation = markerEl;
  } else {
    // INT_MAX lies outside any compass angle, so it can stand for "no marker"; the elevation is
    // still filled in and means nothing without a valid azimuth.
    s.markerAzimuth = INT_MAX;
    s.markerElevation = wholeDegrees(elRead);
  }
  // In manual mode the dials belong to the operator, and following the target would pull them away
  // from the chosen position.
  s.moveSliders = !site.rotor_manual;
  s.azimuthSlider = wholeDegrees(az);
  // The elevation dial has its horizon at 270 and its zenith at 0, so unlike the azimuth the
  // elevation can't be used as a dial value directly.
  s.elevationSlider = sliderForRotorElevation(el);
  s.parkEnabled = site.rotor_enabled;
  return s;
}

// A null satellite is allowed: the error count is filled in and hasSatellite stays false, which
// tells showTaskTexts to leave the satellite labels alone.
RotorTaskTexts rotorTaskTexts(const SatelliteObject* sat, const SiteRec& site, bool flipped, int rotorErrors) {
  RotorTaskTexts t;
  t.errors = QString::number(rotorErrors);
  if (!sat) return t;
  t.hasSatellite = true;
  const bool km = site.displayKM;
  t.altitude = QString("Altitude: %1").arg(distanceString(sat->satAltitude, km));
  // The stored velocity is in km/s and is scaled only for the mile display: 7.5 km/s gives 7.5 *
  // 0.6214, shown as 4.66 mi/sec.
  t.velocity = km ? QString::asprintf("Velocity: %0.2f km/sec", static_cast<double>(sat->satVelocity))
                  : QString::asprintf("Velocity: %0.2f mi/sec", sat->satVelocity * 0.6214);
  t.maxElevation = QString::asprintf("Max Elevation: %0.2f", static_cast<double>(sat->maxElevation));
  t.range = QString("Range: %1").arg(distanceString(sat->satRange, km));
  // Manual mode wins over the flip state, so a flipped rotor under manual control reads "Manual".
  t.flipped = site.rotor_manual ? QStringLiteral("Manual") : flipped ? QStringLiteral("Flipped") : QStringLiteral("Not Flipped");
  return t;
}

// Every widget, the timer and both actions get the panel as parent, so Qt deletes them with it and
// there is no destructor work. Nothing is connected here; the controls stay inert until
// attachRotorPanel.
RotorPanel::RotorPanel(QWidget* parent)
    : QWidget(parent),
      azCalc_(new QLabel(this)),
      elCalc_(new QLabel(this)),
      azRead_(new QLabel(this)),
      elRead_(new QLabel(this)),
      azDial_(new ui::DoubleSlider(this)),
      elDial_(new ui::DoubleSlider(this)),
      parkNow_(new QPushButton("Park Now", this)),
      connect_(new QCheckBox("Rotor", this)),
      light_(new QLabel(this)),
      manual_(new QCheckBox(tr("Manual"), this)),
      park_(new QCheckBox(tr("Park at the end of a pass"), this)),
      stop_(new QPushButton(tr("Stop"), this)),
      flip_(new QPushButton(tr("Flip"), this)),
      maxElevation_(new QLabel(this)),
      altitude_(new QLabel(this)),
      velocity_(new QLabel(this)),
      range_(new QLabel(this)),
      flippedText_(new QLabel(this)),
      errorTotal_(new QLabel(QStringLiteral("0"), this)),
      satName_(new QLabel(QStringLiteral("Sat?"), this)),
      taskTimer_(new QTimer(this)),
      rotorMenuItem_(new QAction(tr("Rotor"), this)),
      parkMenuItem_(new QAction(tr("Park Rotor"), this)) {
  rotorMenuItem_->setObjectName("rotor_menuItem");
  rotorMenuItem_->setCheckable(true);
  parkMenuItem_->setObjectName("parkMI");
  // The three park controls start disabled and are switched together by showState once the rotor
  // is enabled.
  parkMenuItem_->setEnabled(false);
  manual_->setObjectName("rotor_manual");
  park_->setObjectName("park");
  park_->setEnabled(false);
  stop_->setObjectName("stopNow");
  flip_->setObjectName("flipped_button");
  flip_->setCheckable(true);
  parkNow_->setObjectName("parkNowButton");
  parkNow_->setEnabled(false);
  connect_->setObjectName("rotor_enabled");
  maxElevation_->setObjectName("max_elevation");
  altitude_->setObjectName("sat_altitude");
  velocity_->setObjectName("sat_velocity");
  range_->setObjectName("sat_range");
  flippedText_->setObjectName("flipped_text");
  errorTotal_->setObjectName("rotorErrorTotal");
  satName_->setObjectName("rotor_panel_sat_name");
  // Only the interval is set; attachRotorPanel starts the timer after the station is known.
  taskTimer_->setInterval(1000);
  for (ui::DoubleSlider* dial : {azDial_, elDial_}) {
    dial->setCircular(true);
    // Both ends of the range are the top of the circle, so 0 and 360 are the same direction;
    // dialDegrees folds them into 0.
    dial->setRange(0, 360);
  }
  // Mark positions are fractions of a turn clockwise from the top: 0.25 is 90 degrees, east.
  azDial_->dial()->setMarks({{0.0, "N"}, {0.25, "E"}, {0.5, "S"}, {0.75, "W"}});
  // Elevation marks in degrees above the horizon: 270 is the horizon, 0 the zenith, 90 over the top.
  elDial_->dial()->setMarks({{0.75, "0"}, {0.0, "90"}, {0.25, "180"}});
  elDial_->setValue(270);
  light_->setFixedSize(12, 12);
  setLight(StationLight::grey);
  // Every number says what it is: a caption beside it and a tool tip on it.
  azCalc_->setObjectName("sat_azimuth_calculated");
  elCalc_->setObjectName("sat_elevation_calculated");
  azRead_->setObjectName("sat_azimuth_reported");
  elRead_->setObjectName("sat_elevation_reported");
  azDial_->setObjectName("sat_circular_azimuth");
  elDial_->setObjectName("sat_circular_elevation");
  light_->setObjectName("readBackRotorButton");
  azCalc_->setToolTip(tr("Target azimuth sent to the rotor (degrees)"));
  elCalc_->setToolTip(tr("Target elevation sent to the rotor (degrees)"));
  azRead_->setToolTip(tr("Azimuth read back from the rotor (degrees)"));
  elRead_->setToolTip(tr("Elevation read back from the rotor (degrees)"));
  azDial_->setToolTip(tr("Manual azimuth: N 0\u00B0, E 90\u00B0, S 180\u00B0, W 270\u00B0"));
  elDial_->setToolTip(tr("Manual elevation: horizon 0\u00B0 (left), zenith 90\u00B0 (top), opposite horizon 180\u00B0 (right)"));
  errorTotal_->setToolTip(tr("Consecutive rotor errors"));
  light_->setToolTip(tr("Rotor activity: green move sent, blue position read, yellow error"));
  satName_->setToolTip(tr("Satellite the rotor follows"));
  maxElevation_->setToolTip(tr("Highest elevation of the pass"));
  altitude_->setToolTip(tr("Satellite altitude"));
  velocity_->setToolTip(tr("Satellite velocity"));
  range_->setToolTip(tr("Distance to the satellite"));
  flippedText_->setToolTip(tr("Rotor pointing mode"));
  // Captions are owned by the panel as well; the optional buddy ties a caption to the widget it
  // describes.
  auto caption = [this](const QString& text, QWidget* buddy = nullptr) {
    auto* label = new QLabel(text, this);
    if (buddy) label->setBuddy(buddy);
    return label;
  };
  auto* grid = new QGridLayout(this);
  grid->addWidget(satName_, 0, 0);
  grid->addWidget(caption(tr("Errors:"), errorTotal_), 0, 1, Qt::AlignRight);
  grid->addWidget(errorTotal_, 0, 2);
  grid->addWidget(caption(tr("Azimuth")), 1, 1);
  grid->addWidget(caption(tr("Elevation")), 1, 2);
  grid->addWidget(caption(tr("Target:"), azCalc_), 2, 0);
  grid->addWidget(azCalc_, 2, 1);
  grid->addWidget(elCalc_, 2, 2);
  grid->addWidget(caption(tr("Read back:"), azRead_), 3, 0);
  grid->addWidget(azRead_, 3, 1);
  grid->addWidget(elRead_, 3, 2);
  grid->addWidget(caption(tr("Manual:"), azDial_), 4, 0);
  grid->addWidget(azDial_, 4, 1);
  grid->addWidget(elDial_, 4, 2);
  // The dials' compass marks, as an antenna rotor's dial carries them.
  auto* azMarks = caption(tr("N 0 \u00B7 E 90 \u00B7 S 180 \u00B7 W 270"));
  azMarks->setObjectName("sat_circular_azimuth_marks");
  auto* elMarks = caption(tr("Horizon 0 \u00B7 Zenith 90 \u00B7 Over 180"));
  elMarks->setObjectName("sat_circular_elevation_marks");
  grid->addWidget(azMarks, 5, 1, Qt::AlignHCenter);
  grid->addWidget(elMarks, 5, 2, Qt::AlignHCenter);
  grid->addWidget(parkNow_, 6, 0);
  grid->addWidget(connect_, 7, 0);
  grid->addWidget(caption(tr("Activity:"), light_), 7, 1, Qt::AlignRight);
  grid->addWidget(light_, 7, 2);
  grid->addWidget(manual_, 8, 0);
  grid->addWidget(flip_, 8, 1);
  grid->addWidget(stop_, 9, 0);
  grid->addWidget(park_, 9, 1);
  grid->addWidget(altitude_, 10, 0);
  grid->addWidget(velocity_, 10, 1);
  grid->addWidget(range_, 11, 0);
  grid->addWidget(maxElevation_, 11, 1);
  grid->addWidget(flippedText_, 12, 0);
}

// The compass title and the marker fields of the state are not used here; only the labels, the
// park controls and the dials are.
void RotorPanel::showState(const RotorPanelState& s) {
  azCalc_->setText(s.azimuthCalculated);
  elCalc_->setText(s.elevationCalculated);
  azRead_->setText(s.azimuthReported);
  elRead_->setText(s.elevationReported);
  parkNow_->setEnabled(s.parkEnabled);
  park_->setEnabled(s.parkEnabled);
  parkMenuItem_->setEnabled(s.parkEnabled);
  if (s.moveSliders) {
    // Following the target is no operator move: a value set sends no action.
    azDial_->setValue(s.azimuthSlider);
    elDial_->setValue(s.elevationSlider);
  }
}

// Grey is the starting colour, so a value outside the cases also shows grey. The "light" property
// carries the same state as a number, readable without parsing the style sheet.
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

// Reports a state the controller already has. The blocker keeps the box from emitting toggled,
// which would call openCloseRotor again in answer to its own result.
void RotorPanel::setConnected(bool on, const QString& toolTip) {
  const QSignalBlocker b(connect_);
  connect_->setChecked(on);
  connect_->setToolTip(toolTip);
  ui::setCheckedQuietly(rotorMenuItem_, on);
}

void RotorPanel::showTaskTexts(const RotorTaskTexts& t) {
  errorTotal_->setText(t.errors);
  // Without a satellite the remaining labels keep the text they had.
  if (!t.hasSatellite) return;
  altitude_->setText(t.altitude);
  velocity_->setText(t.velocity);
  maxElevation_->setText(t.maxElevation);
  range_->setText(t.range);
  flippedText_->setText(t.flipped);
}

// The name is red while the satellite's aos flag is set; an empty style sheet restores the normal
// colour.
void RotorPanel::displaySatName(SatelliteObject* sat) {
  satName_->setText(sat ? sat->name() : QStringLiteral("Sat?"));
  satName_->setStyleSheet(sat && sat->aos ? QStringLiteral("color:#d32f2f;") : QString());
}

// Runs on each timer tick and directly after a manual flip. While the program quits or reloads it
// leaves the station's state untouched.
void RotorPanel::rotorTask() {
  if (!station_) return;
  ShellCore& shell = station_->shell();
  if (shell.state.programQuitting() || shell.state.programReloading()) return;
  const SatellitePtr sat = shell.state.mainSatObj();
  const SiteRec& site = shell.state.getSiteRec();
  showTaskTexts(rotorTaskTexts(sat.get(), site, station_->rotorsFlipped(), station_->rotorErrors()));
  // The dead-spot choice owns the manual flip: it is usable only without automatic handling.
  const QSignalBlocker b(flip_), m(manual_), p(park_);
  flip_->setEnabled(site.deadSpotState == 0);
  // The boxes follow the record, not the other way round. With signals live, each change here
  // would run its slot as if the operator had clicked: a new flip, a rotor move or a write to the
  // defaults.
  flip_->setChecked(site.flip_manual);
  manual_->setChecked(site.rotor_manual);
  park_->setChecked(site.park);
}

namespace {
// The whole degree a dial points at, 0 to 359 (the top is 0, not 360).
int dialDegrees(const ui::DoubleSlider& dial) { return static_cast<int>(std::lround(dial.value())) % 360; }
}  // namespace

// Shared by the manual box and both dials, so it reads all three controls afresh instead of taking
// the changed value as an argument.
void RotorPanel::az_el_Moved() {
  if (!station_) return;
  const bool manual = manual_->isChecked();
  const int elevation = dialDegrees(*elDial_);
  // The controller is told even when manual is off, so it also learns that manual mode ended. Both
  // angles are dial degrees from 0 to 359: a dial at 359.6 rounds to 360 and is passed as 0. The
  // elevation is still on the dial's scale, with the horizon at 270.
  station_->az_el_Moved(manual, dialDegrees(*azDial_), elevation);
  if (!manual) return;
  // A value in the dead range snaps back to the horizon.
  if (!rotorElevationForSlider(elevation)) elDial_->setValue(270);
}

void RotorPanel::manualFlipChanged() {
  if (!station_) return;
  ShellCore& shell = station_->shell();
  // The record has to be written first: rotorTask below sets the button from flip_manual, and an
  // old value would flip it straight back.
  shell.state.getSiteRec().flip_manual = flip_->isChecked();
  // Before the pass the rotor is pointed again for the chosen side.
  const SatellitePtr sat = shell.state.mainSatObj();
  // During a pass the choice is only recorded; this slot does not repoint the rotor then.
  if (sat && !sat->aos) station_->prepRotorTask();
  // Refreshes the texts now instead of at the next tick.
  rotorTask();
}

// The record serves the running program, the defaults the next start, when setUIStateFromPrefs
// reads the same "park" key.
void RotorPanel::parkChanged() {
  if (!station_) return;
  ShellCore& shell = station_->shell();
  shell.state.getSiteRec().park = park_->isChecked();
  shell.app.defaults().setValue("park", park_->isChecked());
}

void RotorPanel::setUIStateFromPrefs() {
  if (!station_) return;
  const Defaults& d = station_->shell().app.defaults();
  SiteRec& site = station_->shell().state.getSiteRec();
  // A missing key leaves the record's own manual setting in place, whereas a missing "park" key
  // turns parking off.
  if (d.contains("rotor_manual")) site.rotor_manual = d.boolForKey("rotor_manual");
  site.park = d.boolForKey("park", false);
  // Loading stored values is no operator action: unblocked, the boxes would move the rotor or
  // write the setting back when this runs after the wiring.
  const QSignalBlocker m(manual_), p(park_);
  manual_->setChecked(site.rotor_manual);
  park_->setChecked(site.park);
}

// The station is captured by reference and kept as a pointer, so it must outlive the panel's use
// of it. The panel is the context of the connections and they end with it. Call this once per
// panel, since a second call would connect each control twice.
void attachRotorPanel(StationController& station, RotorPanel& panel) {
  panel.station_ = &station;
  // Needs station_ set above, and comes before the connections so that loading triggers no slot.
  panel.setUIStateFromPrefs();
  QObject::connect(panel.connectBox(), &QCheckBox::toggled, &panel, [&station](bool on) { station.openCloseRotor(on); });
  QObject::connect(panel.parkNowButton(), &QPushButton::clicked, &panel, [&station] {
    logLine("parkNow");
    station.parkRotorTask(false);
  });
  // The menu command sets the switch, so the two behave the same.
  QObject::connect(panel.rotorMenuItem(), &QAction::toggled, &panel, [&panel](bool on) { panel.connectBox()->setChecked(on); });
  // Goes through the button, so the menu command shares its handler, and click does nothing while
  // the button is disabled.
  QObject::connect(panel.parkMenuItem(), &QAction::triggered, panel.parkNowButton(), &QPushButton::click);
  QObject::connect(panel.stopButton(), &QPushButton::clicked, &panel, [&station] { station.stopNow(); });
  QObject::connect(panel.manualBox(), &QCheckBox::toggled, &panel, [&panel] { panel.az_el_Moved(); });
  // The dials report operator moves through action; positions set by showState don't come back
  // here as manual moves.
  QObject::connect(panel.azimuthSlider(), &ui::DoubleSlider::action, &panel, [&panel] { panel.az_el_Moved(); });
  QObject::connect(panel.elevationSlider(), &ui::DoubleSlider::action, &panel, [&panel] { panel.az_el_Moved(); });
  QObject::connect(panel.flipButton(), &QPushButton::toggled, &panel, [&panel] { panel.manualFlipChanged(); });
  QObject::connect(panel.parkBox(), &QCheckBox::toggled, &panel, [&panel] { panel.parkChanged(); });
  QObject::connect(panel.taskTimer(), &QTimer::timeout, &panel, [&panel] { panel.rotorTask(); });
  // The first tick comes one interval later, so the task texts appear about a second after
  // attaching.
  panel.taskTimer()->start();
}

}  // namespace zm
