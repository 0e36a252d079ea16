/*
 * Shows and changes the tuning of the main satellite's selected channel. Free functions work out
 * the texts and apply steps to the channel's offsets, which are in MHz. The stepper and slider
 * handlers get the channel through mainChannel, change its offsets and leave recalculating,
 * redrawing and saving to afterOffsetChange. The switch handlers write the site record and the
 * defaults, and updateVFOPanel brings the boxes back in line with that record under signal
 * blockers, so a redraw does not count as a click. attachVFOPanel must supply the station first;
 * until then the handlers that need it do nothing.
 */
#include "station/ui/VFOPanel.h"

#include "shell/AppShell.h"
#include "orbit/model/ChannelObject.h"
#include "station/radio/FrequencyRules.h"
#include "station/radio/VFORecord.h"

#include "foundation/ui/QuietCheck.h"
#include "foundation/ui/Stepper.h"
#include "foundation/ui/WheelRule.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "station/radio/FrequencyTweaks.h"
#include "station/radio/RadioModels.h"
#include "station/ui/KeyboardState.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace zm {

namespace {
// The highlight colour of a satellite in view.
constexpr const char* kHighlightRed = "color:#d32f2f;";

// A tone of 0 means none and gives an empty text, so the label shows no "0.0"; 67 gives "67.0".
QString toneText(double hz) { return hz != 0.0 ? QString::asprintf("%0.1f", hz) : QString(); }
}  // namespace

// Works only on its arguments and touches no widget. A channel passed as betweenPasses supplies
// the two frequency fields alone; labels, tweaks and mode still come from the selected channel.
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
    // A beacon frequency of 0 means that the channel has no beacon, so the switch has nothing to
    // offer.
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
    // In beacon mode the label and the tweak use the beacon's own offset, so the downlink's tweak
    // is neither shown nor changed.
    t.downlinkLabel = QString::fromUtf8("\u2B07\uFE0E %1 %2")
                          .arg(formatFrequencyAsString(vfo.uncorrected_beacon + channel.beOffset), downMode);
    t.uplinkLabel = " ";
    t.downTweak = channel.beOffset;
    t.upTweak = 0;
  } else {
    // The label gives the nominal frequency with its tweak but without Doppler: 145.900 with an
    // rxOffset of 0.002 is shown as 145.902. The corrected value stands in the field above it.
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


// While the beacon is heard, only its own offset moves and the lock is ignored. Otherwise the
// downlink moves, and a locked uplink follows it.
void applyDownlinkStep(ChannelObject& ch, double delta, bool beacon, bool locked, bool inverting) {
  if (beacon) {
    ch.beOffset = ch.beOffset + delta;
    return;
  }
  ch.rxOffset = ch.rxOffset + delta;
  // An inverting transponder maps a higher uplink to a lower downlink, so the partner moves the
  // other way: a step of +0.001 gives rx +0.001 and tx -0.001, and the sum of the two stays the
  // same.
  if (locked) ch.txOffset = ch.txOffset + (inverting ? -delta : delta);
}

// The mirror of the downlink step. It takes no beacon flag, because uplinkClicked turns the click
// away before it gets here.
void applyUplinkStep(ChannelObject& ch, double delta, bool locked, bool inverting) {
  ch.txOffset = ch.txOffset + delta;
  if (locked) ch.rxOffset = ch.rxOffset + (inverting ? -delta : delta);
}

// Unlocked, the slider moves only the uplink, so the operator can place the own signal while the
// reception stays put. Locked, it moves the downlink by delta and the uplink along with it or
// against it.
void applySliderDelta(ChannelObject& ch, double delta, bool beacon, bool locked, bool inverting) {
  if (beacon) {
    ch.beOffset = ch.beOffset + delta;
  } else if (!locked) {
    ch.txOffset = ch.txOffset + delta;
  } else {
    ch.rxOffset = ch.rxOffset + delta;
    ch.txOffset = ch.txOffset + (inverting ? -delta : delta);
  }
}

namespace {
// A click moves one step of the keys held, and so does a wheel line: 1/100 of the range. The value
// goes back to 0 after each move, so a click only ever uses one step of the range and nothing typed may
// stand in it.
ui::Stepper* makeStepper(QWidget* parent, const char* name) {
  auto* s = new ui::Stepper(parent);
  s->setObjectName(name);
  s->setDecimals(0);
  s->setSingleStep(1);
  s->setRange(-50, 50);
  s->setValue(0);
  s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  if (auto* text = s->findChild<QLineEdit*>()) text->setReadOnly(true);
  s->setFixedWidth(40);
  return s;
}
QCheckBox* makeBox(QWidget* parent, const QString& title, const char* name) {
  auto* b = new QCheckBox(title, parent);
  b->setObjectName(name);
  return b;
}
}  // namespace

// Defined here, where Sound is a complete type, because destroying the owned click sound needs its
// definition.
VFOPanel::~VFOPanel() = default;

// Builds a panel that can be shown without a station. The signals are connected last, after the
// start values are set, so the set-up triggers no handler. The radio switch and its menu item are
// connected in attachVFOPanel, since they need the controller.
VFOPanel::VFOPanel(QWidget* parent)
    : QWidget(parent),
      downlink_(new QLineEdit(this)),
      uplink_(new QLineEdit(this)),
      downStepper_(makeStepper(this, "downlink_stepper")),
      upStepper_(makeStepper(this, "uplink_stepper")),
      downTweak_(new QLineEdit(this)),
      upTweak_(new QLineEdit(this)),
      slider_(new QSlider(Qt::Horizontal, this)),
      clearTweaks_(new QPushButton(tr("zero tweaks"), this)),
      beacon_(makeBox(this, tr("Beacon"), "beacon_enabled")),
      vfoLocked_(makeBox(this, tr("VFO Lock"), "vfo_locked")),
      vfoLockedMenuItem_(new QAction(tr("VFO Lock"), this)),
      radioSwitch_(makeBox(this, tr("Radio"), "vfo_enabled")),
      radioMenuItem_(new QAction(tr("Radio"), this)),
      focusUplink_(new QAction(tr("Uplink Stepper"), this)),
      focusDownlink_(new QAction(tr("Downlink Stepper"), this)),
      fullDoppler_(makeBox(this, tr("Full Doppler"), "full_doppler_tuning")),
      showHzCB_(makeBox(this, tr("Show Hz"), "showHzCB")),
      downLabel_(new QLabel(this)),
      upLabel_(new QLabel(this)),
      description_(new QLabel(this)),
      mode_(new QLabel(this)),
      satName_(new QLabel(QStringLiteral("Sat?"), this)),
      modeName_(new QLabel(this)),
      errors_(new QLabel(QStringLiteral("0"), this)),
      sMeter_(new QProgressBar(this)),
      light_(new QLabel(this)),
      rate_(new QLabel("00.00", this)) {
  downlink_->setObjectName("downlink_frequency");
  uplink_->setObjectName("uplink_frequency");
  downTweak_->setObjectName("downlink_tweak");
  upTweak_->setObjectName("uplink_tweak");
  slider_->setObjectName("vfo_slider");
  clearTweaks_->setObjectName("clear_tweaks");
  satName_->setObjectName("radio_panel_sat_name");
  modeName_->setObjectName("radio_panel_mode_name");
  errors_->setObjectName("radioErrorTotal");
  vfoLockedMenuItem_->setObjectName("vfo_locked_menu_item");
  vfoLockedMenuItem_->setCheckable(true);
  radioMenuItem_->setObjectName("radio_menuItem");
  radioMenuItem_->setCheckable(true);
  radioSwitch_->setToolTip(tr("Radio on or off"));
  // The frequencies follow the offsets; the steppers, the slider and the tweaks change them.
  for (QLineEdit* f : {downlink_, uplink_, downTweak_, upTweak_}) f->setReadOnly(true);
  tweakFormatter_.setShowHz(true);
  // A slider holds whole numbers only; sliderValue divides them by the scale and so gives -1 to 1.
  slider_->setRange(-kSliderScale, kSliderScale);
  slider_->setValue(0);
  ui::followWheelRule(slider_);
  sMeter_->setRange(0, 20);
  sMeter_->setTextVisible(false);
  light_->setFixedSize(12, 12);
  setLight(StationLight::grey);
  // Asked at each click, so the keys held at that moment decide the step. The function can be
  // replaced; while it is empty, the click handlers use the plain step.
  stepHz = [] { return getFrequencyKeyModifier(QGuiApplication::keyboardModifiers(), capsLockOn()); };

  // Every field says what it is: a caption beside it and a tool tip on it.
  sMeter_->setObjectName("s_meter");
  light_->setObjectName("pollButton");
  rate_->setObjectName("updates_per_second_text_field");
  downLabel_->setObjectName("uncorrected_downlink");
  upLabel_->setObjectName("uncorrected_uplink");
  description_->setObjectName("transponder_description");
  downlink_->setToolTip(tr("Downlink frequency sent to the radio (MHz), Doppler corrected"));
  uplink_->setToolTip(tr("Uplink frequency sent to the radio (MHz), Doppler corrected"));
  downStepper_->setToolTip(frequencyStepToolTip(tr("Step the downlink")));
  upStepper_->setToolTip(frequencyStepToolTip(tr("Step the uplink")));
  downTweak_->setToolTip(tr("Downlink tweak: offset added to the channel (MHz)"));
  upTweak_->setToolTip(tr("Uplink tweak: offset added to the channel (MHz)"));
  slider_->setToolTip(tr("Quick tweak: drag to move the offsets, springs back"));
  clearTweaks_->setToolTip(tr("Set the channel's tweaks back to zero"));
  downLabel_->setToolTip(tr("Nominal downlink with its tweak, mode and tone"));
  upLabel_->setToolTip(tr("Nominal uplink with its tweak, mode and tone"));
  description_->setToolTip(tr("Transponder type of the channel"));
  mode_->setToolTip(tr("Channel mode"));
  satName_->setToolTip(tr("Satellite the radio follows"));
  modeName_->setToolTip(tr("Selected channel"));
  errors_->setToolTip(tr("Consecutive radio errors"));
  sMeter_->setToolTip(tr("S-meter (0 to 20)"));
  light_->setToolTip(tr("Radio activity: green tuned, yellow error"));
  rate_->setToolTip(tr("Radio updates per second"));
  auto caption = [this](const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, this);
    label->setBuddy(buddy);
    return label;
  };

  auto* grid = new QGridLayout(this);
  grid->addWidget(satName_, 0, 1);
  grid->addWidget(modeName_, 0, 2);
  grid->addWidget(caption(tr("Downlink:"), downlink_), 1, 0);
  grid->addWidget(downlink_, 1, 1);
  grid->addWidget(downStepper_, 1, 2);
  grid->addWidget(downTweak_, 1, 3);
  grid->addWidget(downLabel_, 2, 1, 1, 3);
  grid->addWidget(caption(tr("Uplink:"), uplink_), 3, 0);
  grid->addWidget(uplink_, 3, 1);
  grid->addWidget(upStepper_, 3, 2);
  grid->addWidget(upTweak_, 3, 3);
  grid->addWidget(upLabel_, 4, 1, 1, 3);
  grid->addWidget(caption(tr("Tweak:"), slider_), 5, 0);
  grid->addWidget(slider_, 5, 1, 1, 2);
  grid->addWidget(clearTweaks_, 5, 3);
  grid->addWidget(radioSwitch_, 6, 0);
  grid->addWidget(beacon_, 6, 1);
  grid->addWidget(vfoLocked_, 6, 2);
  grid->addWidget(fullDoppler_, 6, 3);
  grid->addWidget(description_, 7, 1);
  grid->addWidget(mode_, 7, 2);
  grid->addWidget(showHzCB_, 7, 3);
  grid->addWidget(caption(tr("S-meter:"), sMeter_), 8, 0);
  grid->addWidget(sMeter_, 8, 1);
  grid->addWidget(light_, 8, 2);
  grid->addWidget(caption(tr("Errors:"), errors_), 8, 3);
  grid->addWidget(errors_, 8, 4);
  grid->addWidget(caption(tr("Updates/s:"), rate_), 9, 0);
  grid->addWidget(rate_, 9, 1);
  // The tweak columns carry their own heading.
  grid->addWidget(caption(tr("Tweak"), downTweak_), 0, 3);

  // 0 is the stepper's resting value and stands for no click.
  connect(downStepper_, &ui::Stepper::action, this, [this](double v) {
    if (v != 0) downlinkClicked(v);
  });
  connect(upStepper_, &ui::Stepper::action, this, [this](double v) {
    if (v != 0) uplinkClicked(v);
  });
  // valueChanged is also emitted when code moves the slider, so resetVFOSlider has to block it.
  connect(slider_, &QSlider::valueChanged, this, [this] { vfoSliderMoved(); });
  connect(clearTweaks_, &QPushButton::clicked, this, [this] { tweaksClicked(); });
  // toggled comes from setChecked in code as well as from clicks. Code that only shows a state
  // must block it or use setCheckedQuietly, or the handler would store that state as the
  // operator's choice.
  connect(beacon_, &QCheckBox::toggled, this, [this] { beaconChanged(); });
  connect(vfoLocked_, &QCheckBox::toggled, this, [this] { vfoLockChanged(false); });
  connect(vfoLockedMenuItem_, &QAction::toggled, this, [this] { vfoLockChanged(true); });
  // These two actions let the keyboard reach a stepper, whose arrow keys then tune.
  connect(focusUplink_, &QAction::triggered, this, [this] { upStepper_->setFocus(); });
  connect(focusDownlink_, &QAction::triggered, this, [this] { downStepper_->setFocus(); });
  connect(fullDoppler_, &QCheckBox::toggled, this, [this] { fullDopplerTuningChanged(); });
  connect(showHzCB_, &QCheckBox::toggled, this, [this] { showHzCBChanged(); });
}

// In beacon mode the uplink's field, stepper and tweak disappear together.
void VFOPanel::showTexts(const VFOPanelTexts& t) {
  downlink_->setText(formatter_.stringForObjectValue(t.downlinkField));
  uplink_->setText(formatter_.stringForObjectValue(t.uplinkField));
  downTweak_->setText(tweakFormatter_.stringForObjectValue(t.downTweak));
  upTweak_->setText(tweakFormatter_.stringForObjectValue(t.upTweak));
  uplink_->setVisible(!t.uplinkHidden);
  upStepper_->setVisible(!t.uplinkHidden);
  // A blinking tweak field comes back when its blink ends.
  if (!flashing_) upTweak_->setVisible(!t.uplinkHidden);
  downLabel_->setText(t.downlinkLabel);
  upLabel_->setText(t.uplinkLabel);
  description_->setText(t.description);
  mode_->setText(t.modeField);
}

// A progress bar ignores a value outside its range and would keep the old reading; clamped, 25
// shows as 20.
void VFOPanel::setSMeter(int value) { sMeter_->setValue(std::clamp(value, 0, 20)); }

// Grey is the start colour and also covers a value without a case. The property keeps the state
// readable without parsing the style sheet.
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

double VFOPanel::sliderValue() const { return static_cast<double>(slider_->value()) / kSliderScale; }

// Goes through the station's views when there is one, so that the panel beeps the same way as the
// controller does.
void VFOPanel::beep() {
  if (station_) station_->views().beep();
  else QApplication::beep();
}

// Redraws the panel from the channel and the running records. Apart from switching the beacon off
// between passes it only shows state. Without a selected channel the former contents stay.
void VFOPanel::updateVFOPanel(SatelliteObject& sat) {
  if (!station_) return;
  const ChannelPtr ch = sat.selectedChannel();
  if (!ch) return;
  ShellCore& shell = station_->shell();
  VFORecord& vfo = shell.state.mVFO();
  SiteRec& site = shell.state.getSiteRec();
  // A closed squelch means no signal, so an old reading must not stay on the meter.
  if (vfo.squelched) setSMeter(0);
  {
    const QSignalBlocker b(fullDoppler_);
    // The choice exists only for an inverting transponder. For the others the box is shown checked
    // and locked, but site.fullDopplerTuning is left as it is, so the operator's choice comes back
    // with the next inverting channel.
    if (vfo.inverting) {
      fullDoppler_->setChecked(site.fullDopplerTuning);
      fullDoppler_->setEnabled(true);
    } else {
      fullDoppler_->setChecked(true);
      fullDoppler_->setEnabled(false);
    }
  }
  // Between passes means that the satellite is out of view and the feature is on. There may still
  // be no channel for it; bp is then null and the normal frequencies are shown.
  const bool betweenPasses = !sat.aos && station_->betweenPassesEnabled();
  const ChannelPtr bp = betweenPasses ? station_->betweenPassesChannel() : nullptr;
  // The box is tested as well as the record, because the two can differ until this redraw. The
  // record is cleared before the texts are made, since they depend on it.
  if (betweenPasses && (site.listenForBeacon || beacon_->isChecked())) {
    site.listenForBeacon = false;
    station_->radioPort().turnBeaconSwitchOff();
  }
  const VFOPanelTexts texts = vfoPanelTexts(*ch, vfo, site.listenForBeacon, bp.get());
  showTexts(texts);
  {
    // Without the blockers the setChecked calls would run beaconChanged and vfoLockChanged, which
    // store the setting.
    const QSignalBlocker b(beacon_), l(vfoLocked_);
    beacon_->setEnabled(!betweenPasses && texts.beaconEnabled);
    beacon_->setChecked(site.listenForBeacon);
    vfoLocked_->setChecked(site.vfo_locked);
    ui::setCheckedQuietly(vfoLockedMenuItem_, site.vfo_locked);
  }
  // Green while the radio's dial is read back for this channel.
  const bool dialTracking = !betweenPasses && site.dial_tracking_enabled &&
                            dialReadAllowedForKind(static_cast<int>(ch->cModeInt())) &&
                            radioCanReadTuningDial(station_->radioDriver());
  clearTweaks_->setStyleSheet(dialTracking ? QStringLiteral("background:#2e7d32;") : QString());
  clearTweaks_->setProperty("dialTracking", dialTracking);
  // The calculation gets a copy of the record to work in. Only its text is wanted here, and asking
  // for a tool tip must not change the running frequencies.
  VFORecord scratch = vfo;
  fullDoppler_->setToolTip(QString::fromUtf8(calculateFrequencies(*ch, site.fullDopplerTuning,
                                                                  site.listenForBeacon, scratch)));
  modeName_->setText(ch->channelName.get());
}

// Null brings back the start text. The name is red only while the satellite is in view.
void VFOPanel::displaySatName(SatelliteObject* sat) {
  satName_->setText(sat ? sat->name() : QStringLiteral("Sat?"));
  satName_->setStyleSheet(sat && sat->aos ? QString::fromLatin1(kHighlightRed) : QString());
}

// Refreshes just the two frequency fields from the running record, without the labels and
// switches.
void VFOPanel::showFrequencies() {
  if (!station_) return;
  const VFORecord& vfo = station_->shell().state.mVFO();
  downlink_->setText(formatter_.stringForObjectValue(vfo.down));
  uplink_->setText(formatter_.stringForObjectValue(vfo.up));
}

// True only when both the satellite and its channel were found; callers must not use either
// pointer otherwise. Without a station the arguments are left untouched.
bool VFOPanel::mainChannel(SatellitePtr* sat, ChannelPtr* ch) const {
  if (!station_) return false;
  *sat = station_->shell().state.mainSatObj();
  *ch = *sat ? (*sat)->selectedChannel() : nullptr;
  return *sat && *ch;
}

// The order matters: updateVFO first works the new offsets into the record, then the panel and the
// fields read it, and the tweaks are saved last. Callers need a station, which a successful
// mainChannel guarantees.
void VFOPanel::afterOffsetChange(SatelliteObject& sat) {
  station_->updateVFO(sat, false);
  station_->updateVFOPanel(sat);
  showFrequencies();
  station_->radioPort().saveTweaksForSat(sat);
}

void VFOPanel::flashTweaksText() {
  if (!station_) return;
  const SiteRec& site = station_->shell().state.getSiteRec();
  const bool beacon = site.listenForBeacon;
  if (site.wants_sounds) {
    // The click plays only where the resources hold one.
    const QString path = station_->shell().app.paths().resourcesPath + "/sounds/click.wav";
    // Loaded at the first use and kept, so later clicks do not open the file again.
    if (!clickSound_ && QFileInfo::exists(path)) clickSound_ = std::make_unique<Sound>(path);
    if (clickSound_) clickSound_->play();
  }
  downTweak_->setVisible(false);
  // In beacon mode the uplink's tweak is hidden already.
  if (!beacon) upTweak_->setVisible(false);
  // Keeps a redraw during the blink from showing the uplink's tweak too early.
  flashing_ = true;
  QPointer<VFOPanel> self(this);
  mainQueue().postAfter(0.2, [self] {
    if (!self) return;
    self->flashing_ = false;
    self->downTweak_->setVisible(true);
    // The state is read from the uplink field at the end of the blink, so a beacon switched on
    // meanwhile keeps the tweak hidden. isHidden is used because isVisible would also be false
    // when only the panel around it is not on screen.
    self->upTweak_->setVisible(!self->uplink_->isHidden());
  });
}

// The blink comes first and confirms the click even when there is nothing to clear; a beep and a
// log line then tell that no satellite or channel was found.
void VFOPanel::tweaksClicked() {
  if (!station_) return;
  flashTweaksText();
  ShellCore& shell = station_->shell();
  const SatellitePtr sat = shell.state.mainSatObj();
  if (!sat) {
    beep();
    logLine("tweaksClicked:Error:no satellite selected");
    return;
  }
  const ChannelPtr ch = sat->selectedChannel();
  if (!ch) {
    beep();
    logLine(QString("tweaksClicked:zero tweaks for:%1 Error:no selected channel").arg(sat->name()));
    return;
  }
  logLine(QString("tweaksClicked:zero tweaks for:%1").arg(sat->name()));
  zeroTweaks(*ch);
  station_->radioPort().saveTweaksForSat(*sat);
  station_->updateVFO(*sat, true);
  station_->updateVFOPanel(*sat);
}

// Applies the way moved since the last call, not the position itself, so a drag that sends many
// small changes adds up to the same offset as one jump.
void VFOPanel::vfoSliderMoved() {
  SatellitePtr sat;
  ChannelPtr ch;
  if (!mainChannel(&sat, &ch)) return;
  const SiteRec& site = station_->shell().state.getSiteRec();
  const double value = sliderValue();
  // A full drag from 0 to 1 moves 0.01 MHz, or 10 kHz. Going on from 0.5 to 0.7 adds 0.2 / 100 =
  // 0.002 MHz.
  const double delta = (value - lastPosition_) / 100.0;
  applySliderDelta(*ch, delta, site.listenForBeacon, site.vfo_locked, modeKindInverts(ch->cModeInt()));
  afterOffsetChange(*sat);
  lastPosition_ = value;
}

// Springing back must keep the offsets. Unblocked, the return from 0.5 would apply -0.005 MHz and
// undo the drag; with lastPosition_ left at 0.5, the next drag would start with that same error.
void VFOPanel::resetVFOSlider() {
  const QSignalBlocker b(slider_);
  slider_->setValue(0);
  lastPosition_ = 0;
}

void VFOPanel::downlinkClicked(double stepperValue) {
  SatellitePtr sat;
  ChannelPtr ch;
  const bool ok = mainChannel(&sat, &ch);
  // Takes the focus so that the arrow keys carry on from the click, even when no channel is
  // selected.
  downStepper_->setFocus();
  if (!ok) {
    const QSignalBlocker b(downStepper_);
    downStepper_->setValue(0);
    return;
  }
  const SiteRec& site = station_->shell().state.getSiteRec();
  // From steps of Hz to the MHz of the offsets: one click up with a step of 100 Hz gives 1 * 100 /
  // 1e6 = 0.0001.
  const double delta = stepperValue * static_cast<double>(stepHz ? stepHz() : kPlainFrequencyStepHz) / 1e6;
  applyDownlinkStep(*ch, delta, site.listenForBeacon, site.vfo_locked, modeKindInverts(ch->cModeInt()));
  {
    // The value must go back to 0 after each click; otherwise a second click would report 2 and
    // move two steps. The blockers keep this from counting as a click.
    const QSignalBlocker a(downStepper_), b(upStepper_);
    downStepper_->setValue(0);
    upStepper_->setValue(0);
  }
  afterOffsetChange(*sat);
}

void VFOPanel::uplinkClicked(double stepperValue) {
  SatellitePtr sat;
  ChannelPtr ch;
  const bool ok = mainChannel(&sat, &ch);
  upStepper_->setFocus();
  // Shared by all ways out of this handler, so the steppers are at rest whether the click was used
  // or refused.
  const auto back = [this] {
    const QSignalBlocker a(downStepper_), b(upStepper_);
    downStepper_->setValue(0);
    upStepper_->setValue(0);
  };
  if (!ok) {
    back();
    return;
  }
  const SiteRec& site = station_->shell().state.getSiteRec();
  // The shortcut keys can still lead here while the uplink's stepper is hidden, so the mode is
  // checked again.
  if (site.listenForBeacon) {
    // No uplink while listening to the beacon.
    beep();
    back();
    return;
  }
  const double delta = stepperValue * static_cast<double>(stepHz ? stepHz() : kPlainFrequencyStepHz) / 1e6;
  applyUplinkStep(*ch, delta, site.vfo_locked, modeKindInverts(ch->cModeInt()));
  // The steppers return to 0 before the redraw and the saving begin.
  back();
  afterOffsetChange(*sat);
}

void VFOPanel::beaconChanged() {
  if (!station_) return;
  ShellCore& shell = station_->shell();
  SiteRec& site = shell.state.getSiteRec();
  const bool on = beacon_->isChecked();
  // Set before the recalculation below, which has to work with the new mode.
  site.listenForBeacon = on;
  logf("beaconChanged:%d", on ? 1 : 0);
  const SatellitePtr sat = shell.state.mainSatObj();
  const ChannelPtr ch = sat ? sat->selectedChannel() : nullptr;
  // Switching off always goes on; switching on needs a channel with a beacon. The early return
  // comes before the default is written, so such a request is not stored.
  if (on && (!ch || ch->beacon == 0.0)) {
    logLine("beaconChanged:beacon requested with no beacon frequency");
    return;
  }
  if (sat) {
    station_->updateVFO(*sat, true);
    station_->updateVFOPanel(*sat);
  }
  // Stored as 0 or 1, which setUIStateFromPrefs reads back as an integer.
  shell.app.defaults().setValue("beacon_enabled", on ? 1 : 0);
}

// The box and the menu item stand for one setting. The flag tells which of them the operator used;
// the other is set quietly, or its own toggled signal would bring the change back here.
void VFOPanel::vfoLockChanged(bool fromMenuItem) {
  if (!station_) return;
  SiteRec& site = station_->shell().state.getSiteRec();
  if (fromMenuItem) {
    site.vfo_locked = vfoLockedMenuItem_->isChecked();
    ui::setCheckedQuietly(vfoLocked_, site.vfo_locked);
    logf("vfoLockChanged:menuitem:%d", site.vfo_locked ? 1 : 0);
  } else {
    site.vfo_locked = vfoLocked_->isChecked();
    logf("vfoLockChanged:checkbox:%d", site.vfo_locked ? 1 : 0);
  }
  ui::setCheckedQuietly(vfoLockedMenuItem_, site.vfo_locked);
  station_->shell().app.defaults().setValue("vfo_locked", site.vfo_locked ? 1 : 0);
}

// Reached from the box only for an inverting transponder, since updateVFOPanel disables it for the
// others. The frequencies depend on this choice, so they are worked out again before the panel is
// redrawn.
void VFOPanel::fullDopplerTuningChanged() {
  if (!station_) return;
  ShellCore& shell = station_->shell();
  SiteRec& site = shell.state.getSiteRec();
  site.fullDopplerTuning = fullDoppler_->isChecked();
  logf("fullDopplerTuningChanged:%d", site.fullDopplerTuning ? 1 : 0);
  if (const SatellitePtr sat = shell.state.mainSatObj()) {
    station_->updateVFO(*sat, false);
    station_->updateVFOPanel(*sat);
  }
  shell.app.defaults().setValue("full_doppler_tuning", site.fullDopplerTuning ? 1 : 0);
}

// Only the format changes, not a frequency, so the two fields are rewritten without a
// recalculation.
void VFOPanel::showHzCBChanged() {
  if (!station_) return;
  const bool on = showHzCB_->isChecked();
  station_->shell().app.defaults().setValue("show_hertz", on);
  setShowHz(on);  // setVFOFormatter
  showFrequencies();
}

void VFOPanel::turnBeaconSwitchOff() {
  {
    // Blocked, so beaconChanged does not run and nothing is recalculated from here. Its other
    // effects, the record and the stored value, are set below.
    const QSignalBlocker b(beacon_);
    beacon_->setChecked(false);
  }
  if (!station_) return;
  station_->shell().state.getSiteRec().listenForBeacon = false;
  station_->shell().app.defaults().setValue("beacon_enabled", 0);
}

void VFOPanel::showRadioErrors(int errors) { errors_->setText(QString::number(errors)); }

// A missing key leaves the record's running value, and the boxes are then set from the record. The
// Hz display has no place in the record and is off unless stored.
void VFOPanel::setUIStateFromPrefs() {
  if (!station_) return;
  const Defaults& d = station_->shell().app.defaults();
  SiteRec& site = station_->shell().state.getSiteRec();
  if (d.contains("vfo_locked")) site.vfo_locked = d.integerForKey("vfo_locked") != 0;
  if (d.contains("beacon_enabled")) site.listenForBeacon = d.integerForKey("beacon_enabled") != 0;
  if (d.contains("full_doppler_tuning")) site.fullDopplerTuning = d.integerForKey("full_doppler_tuning") != 0;
  const bool showHz = d.boolForKey("show_hertz", false);
  // Without these, showing the loaded settings would run the handlers, which recalculate and write
  // the defaults again.
  const QSignalBlocker a(beacon_), b(vfoLocked_), c(fullDoppler_), e(showHzCB_);
  beacon_->setChecked(site.listenForBeacon);
  vfoLocked_->setChecked(site.vfo_locked);
  ui::setCheckedQuietly(vfoLockedMenuItem_, site.vfo_locked);
  fullDoppler_->setChecked(site.fullDopplerTuning);
  showHzCB_->setChecked(showHz);
  setShowHz(showHz);  // setVFOFormatter
}

// Shows a connection state that has already changed. Unblocked, the switch would call
// openCloseRadio once more.
void VFOPanel::setConnected(bool on, const QString& toolTip) {
  const QSignalBlocker b(radioSwitch_);
  radioSwitch_->setChecked(on);
  radioSwitch_->setToolTip(toolTip);
  ui::setCheckedQuietly(radioMenuItem_, on);
}

// The station must be set before the settings are loaded, because setUIStateFromPrefs returns
// without one. Call this once per panel: a second call would connect the switch again and each
// click would act twice. The station must outlive the panel, since the lambda holds a reference to
// it.
void attachVFOPanel(StationController& station, VFOPanel& panel) {
  panel.station_ = &station;
  panel.setUIStateFromPrefs();
  QPointer<VFOPanel> p(&panel);
  QObject::connect(panel.radioSwitch(), &QCheckBox::toggled, &panel, [&station](bool on) { station.openCloseRadio(on); });
  // The menu command sets the switch, so the two behave the same.
  QObject::connect(panel.radioMenuItem(), &QAction::toggled, &panel, [p](bool on) {
    // A real change emits the switch's own toggled signal, which opens or closes the radio. If the
    // switch already has that state nothing is emitted, so the radio is not opened twice.
    if (p) p->radioSwitch()->setChecked(on);
  });
}

}  // namespace zm
