/*
 * Moves the settings between the user defaults, the preference controls and the running values in
 * the site record and context. At loading, setUIStateFromPrefs fills the controls and
 * setVarsFromUI carries them on to the running copy; savePrefs runs setVarsFromUI again before it
 * writes the store. The smaller actions handle one setting or group each, and differ in whether
 * they store at once or leave that to savePrefs. Longitude changes sign on the way: East positive
 * in the controls, West positive in the store and the site record.
 */
#include "shell/Settings.h"

#include "shell/SettingsLimits.h"
#include "shell/SiteRec.h"
#include "foundation/Maidenhead.h"
#include "foundation/TimedLock.h"
#include "platform/defaults.h"
#include "platform/log.h"

#include <algorithm>
#include <cmath>

namespace zm {

namespace {
// Seven significant digits of the float value drop the noise of the binary fraction: 145.2 is held
// as about 145.199997 and still written as "145.2".
QString floatText(double value) { return QString::number(static_cast<double>(static_cast<float>(value)), 'g', 7); }
// An empty title, text that is no number, and infinity or NaN all give the fallback.
double titleNumber(const QString& title, double fallback) {
  bool ok = false;
  const double v = title.trimmed().toDouble(&ok);
  return ok && std::isfinite(v) ? v : fallback;
}
}  // namespace

bool MenuChoice::selectTitle(const QString& title) {
  const int i = titles.indexOf(title);
  if (i < 0) return false;
  selected = i;
  return true;
}

// The index is clamped as a long long before it is narrowed to int, so a huge stored value can't
// wrap. In a menu of six items 99 selects index 5 and -3 selects index 0. An empty menu has no
// valid range to clamp to, hence the return.
void MenuChoice::selectIndexClamped(long long index) {
  if (titles.isEmpty()) return;
  selected = static_cast<int>(std::clamp<long long>(index, 0, titles.size() - 1));
}

// The starting choices are "10" frames per second, "-5" degrees and "Light". The over-horizon
// titles run from "5" down to "-10" and must exist before selectTitle can find "-5".
PrefsControls::PrefsControls() {
  drawRate.titles = {"5", "10", "15", "20", "25", "30"};
  drawRate.selected = 1;
  for (int d = 5; d >= -10; --d) overHorizon.titles << QString::number(d);
  overHorizon.selectTitle("-5");
  appearance.titles = {"Light", "Dark", "System"};
  appearance.selected = 0;
}

Settings::Settings(ShellContext& context, Defaults& defaults, PreferencesPort& preferences)
    : context_(context), defaults_(defaults), preferences_(preferences) {}

// setUIStateFromPrefs reads the debug switches again later with the same keys and defaults, so a
// changed default must be changed in both places.
void Settings::readEarlySettings() {
  context_.setUseTrackList(defaults_.boolForKey("trackListEnabled", false));
  controls_.debug = defaults_.boolForKey("debug", false);
  context_.setRadioDebug(controls_.debug);
  controls_.debugRotor = defaults_.boolForKey("debug_rotor", false);
  context_.setRotorDebug(controls_.debugRotor);
  controls_.debugGateway = defaults_.boolForKey("debug_gateway", false);
  context_.setGatewayDebug(controls_.debugGateway);
  showHz_ = defaults_.boolForKey("show_hertz", false);
}

// The key with three choices wins over the yes/no key, which is read only when the first is
// absent. With neither the choice is "Light".
void Settings::chooseAppearance() {
  if (defaults_.contains("zmfc_dark_windows_options")) {
    controls_.appearance.selectTitle(titleSetting(defaults_, "zmfc_dark_windows_options", controls_.appearance.titles));
  } else if (defaults_.contains("zmfc_dark_windows")) {
    controls_.appearance.selectTitle(defaults_.boolForKey("zmfc_dark_windows") ? "Dark" : "Light");
  } else {
    controls_.appearance.selectTitle("Light");
  }
  // Applied, not stored: the store keeps what the operator chose until the operator chooses again.
  applyAppearanceChoice();
}

// Call this after latitude and longitude are set, since the grid square is computed from the
// controls. The offset is timeDiff cut to whole hours, so 7200 shows 2.
void Settings::refreshDerivedControls() {
  controls_.gridSquare = LatLon2Grid(true, controls_.latitude, controls_.longitudeEast);
  controls_.gmtOffsetLabel =
      QStringLiteral("GMT Offset:   %1 hours").arg(static_cast<int>(context_.getSiteRec().timeDiff / 3600));
}

// Fills the controls only, apart from the three debug switches, which also go straight to the
// context. The site record gets the rest from setVarsFromUI. A missing tab, location name or draw
// rate keeps the control's present value or falls back to a default.
void Settings::setUIStateFromPrefs() {
  PrefsControls& c = controls_;
  if (const auto tab = storedIndex(defaults_, "prefs_tab")) c.prefsTab = *tab;
  if (const auto tab = storedIndex(defaults_, "map2D_3D_tab")) c.mapTab = *tab;
  if (const auto tab = storedIndex(defaults_, "track_Horizon_tab")) c.trackHorizonTab = *tab;
  if (const auto tab = storedIndex(defaults_, "radio_rotor_tab")) c.radioRotorTab = *tab;

  // The warning lead time: a stored 0 means the default minute.
  const double minutes = numberSetting(defaults_, "site_rotor_warning_minutes");
  c.warningMinutes = minutes == 0.0 ? 1.0 : minutes;

  // Station.
  c.callSign = textSetting(defaults_, "userCallSign", QStringLiteral("N0CALL"));
  if (const auto name = storedText(defaults_, "location_name")) c.locationName = *name;
  c.latitude = numberSetting(defaults_, "site_latitude");
  const double west = numberSetting(defaults_, "site_longitude");
  // Turns the stored West-positive value into the East-positive one shown: 122.5 becomes -122.5.
  // Zero is handled apart because negating it would give -0.
  c.longitudeEast = west == 0.0 ? 0.0 : -west;
  if (const auto fps = storedNumber(defaults_, "drawRateFPS")) {
    // The menu is matched by text, so the number is first rounded to a whole one: 14.6 becomes
    // "15" and is found. A stored 12 matches nothing, and the current selection stays.
    const QString title = QString::asprintf("%0.0f", *fps);
    if (!c.drawRate.selectTitle(title))
      logLine(QStringLiteral("settings:[drawRateFPS] stored value [%1] is no item of the menu, using \"%2\"")
                  .arg(title, c.drawRate.title()));
  } else {
    c.drawRate.selectIndexClamped(1);
  }
  // A key that is present but holds an empty string counts as missing and gives "-5".
  const QString overHorizon = defaults_.contains("over_horizon_degrees_2") &&
                                      !defaults_.stringForKey("over_horizon_degrees_2").isEmpty()
                                  ? titleSetting(defaults_, "over_horizon_degrees_2", c.overHorizon.titles)
                                  : QStringLiteral("-5");
  c.overHorizon.selectTitle(overHorizon);
  c.altitude = numberSetting(defaults_, "siteAltitude");
  c.minElevation = numberSetting(defaults_, "siteMinimumElevation");

  // Switches.
  c.speech = defaults_.boolForKey("speech", false);
  c.sounds = defaults_.boolForKey("sounds", false);
  c.checkForUpdates = defaults_.boolForKey("check_for_updates", true);
  c.floatingPrefs = defaults_.boolForKey("floating_prefs", true);
  c.debug = defaults_.boolForKey("debug", false);
  context_.setRadioDebug(c.debug);
  c.debugRotor = defaults_.boolForKey("debug_rotor", false);
  context_.setRotorDebug(c.debugRotor);
  // These two are stored as 0 or 1 rather than as booleans, and a nonzero number reads as true.
  c.kilometers = defaults_.integerForKey("kilometers", 0) != 0;
  c.utc = defaults_.integerForKey("utc", 0) != 0;

  // Gateway.
  c.gatewayEnabled = defaults_.boolForKey("gateway_enabled", false);
  c.debugGateway = defaults_.boolForKey("debug_gateway", false);
  context_.setGatewayDebug(c.debugGateway);

  refreshDerivedControls();
  preferences_.controlsChanged();
}

// Copies the controls to the running values without storing anything. Values are overwritten
// whether or not they changed, so the controls must be filled first; otherwise their defaults
// would replace the site's data.
void Settings::setVarsFromUI() {
  threadCheckWarning();
  const PrefsControls& c = controls_;
  SiteRec& site = context_.getSiteRec();

  // Passing through float gives the running value the same precision as the one floatText stores.
  site.warningMinutes = static_cast<double>(static_cast<float>(c.warningMinutes));
  site.gateway_enabled = c.gatewayEnabled;

  // The callsign runs upper case; the field keeps what was typed.
  const QString call = c.callSign.trimmed().toUpper();
  context_.setStationCallSign(call);
  // The site copy is cut to 511 bytes of UTF-8, not characters, while the context gets the whole
  // callsign.
  site.call_sign = QString::fromUtf8(call.toUtf8().left(511));
  site.ns_location_name = c.locationName;

  site.wants_speech = c.speech;
  // The menu item mirrors the running copy, whichever control changed it.
  preferences_.showSpeechItem(c.speech);
  site.wants_sounds = c.sounds;
  site.check_for_updates = c.checkForUpdates;
  site.displayKM = c.kilometers;
  site.displayUTC = c.utc;

  context_.setRadioDebug(c.debug);
  context_.setRotorDebug(c.debugRotor);
  context_.setGatewayDebug(c.debugGateway);

  // With no usable selection the present frame rate is kept, whereas the over-horizon angle goes
  // to -5.
  site.drawRateFPS = titleNumber(c.drawRate.title(), site.drawRateFPS);
  site.overHorizonDegrees = titleNumber(c.overHorizon.title(), -5.0);

  // Every derived site value changes together with the position.
  site.setPosition(c.latitude, -c.longitudeEast, c.altitude);
  site.setMinimumElevation(c.minElevation);
  controls_.gridSquare = LatLon2Grid(true, c.latitude, c.longitudeEast);
}

// The transmit check goes straight into the site record: it has no control here, and savePrefs
// doesn't write it back.
void Settings::loadPrefs() {
  controls_.autoUpdateKeps = defaults_.boolForKey("auto_update_keps", false);
  context_.getSiteRec().checkTX = defaults_.boolForKey("check_radio_in_transmit", true);
}

// setVarsFromUI must come first, because position, altitude, minimum elevation and draw rate are
// stored from the site record and would otherwise be the values from before the edit. The other
// values come from the controls, among them the callsign as typed. The appearance and the tabs
// aren't written here; darkWindowsChanged and tabsChanged do that.
void Settings::savePrefs() {
  setVarsFromUI();
  const PrefsControls& c = controls_;
  const SiteRec& site = context_.getSiteRec();
  const SatellitePtr main = context_.mainSatObj();
  // Without a named main satellite the name stored earlier is kept.
  if (main && !main->name().isEmpty()) defaults_.setValue("main_sat_name", main->name());
  preferences_.saveOtherPrefs();
  defaults_.setValue("site_rotor_warning_minutes", floatText(c.warningMinutes));
  defaults_.setValue("userCallSign", c.callSign);
  defaults_.setValue("speech", c.speech);
  defaults_.setValue("sounds", c.sounds);
  defaults_.setValue("check_for_updates", c.checkForUpdates);
  defaults_.setValue("floating_prefs", c.floatingPrefs);
  defaults_.setValue("debug", c.debug);
  defaults_.setValue("debug_rotor", c.debugRotor);
  defaults_.setValue("debug_gateway", c.debugGateway);
  defaults_.setValue("kilometers", c.kilometers ? 1 : 0);
  defaults_.setValue("utc", c.utc ? 1 : 0);
  defaults_.setValue("location_name", c.locationName);
  defaults_.setValue("site_latitude", static_cast<double>(site.siteLatDegs));
  defaults_.setValue("site_longitude", static_cast<double>(site.siteLongDegs));
  defaults_.setValue("siteAltitude", floatText(site.siteAltitude_M));
  defaults_.setValue("siteMinimumElevation", floatText(site.siteMinElevDegs));
  defaults_.setValue("drawRateFPS", static_cast<double>(site.drawRateFPS));
  defaults_.setValue("over_horizon_degrees_2", c.overHorizon.title());
  defaults_.setValue("auto_update_keps", c.autoUpdateKeps);
  defaults_.setValue("gateway_enabled", c.gatewayEnabled);
  preferences_.modeFileChanged();
  // The sync comes last so that it covers all the values set above.
  defaults_.sync();
}

void Settings::tabsChanged() {
  const PrefsControls& c = controls_;
  // A tab still at -1 was neither stored nor shown, and skipping it leaves the store untouched.
  // The preferences tab starts at 0, so it needs no such test.
  if (c.mapTab >= 0) defaults_.setValue("map2D_3D_tab", c.mapTab);
  if (c.trackHorizonTab >= 0) defaults_.setValue("track_Horizon_tab", c.trackHorizonTab);
  if (c.radioRotorTab >= 0) defaults_.setValue("radio_rotor_tab", c.radioRotorTab);
  defaults_.setValue("prefs_tab", c.prefsTab);
}

// Stores the switches and puts them into effect at once, without setVarsFromUI, so other edits in
// the controls aren't applied along with them.
void Settings::debugPrefsChanged() {
  defaults_.setValue("debug", controls_.debug);
  defaults_.setValue("debug_rotor", controls_.debugRotor);
  defaults_.setValue("debug_gateway", controls_.debugGateway);
  context_.setRadioDebug(controls_.debug);
  context_.setRotorDebug(controls_.debugRotor);
  context_.setGatewayDebug(controls_.debugGateway);
}

void Settings::floatingPrefsChanged() {
  defaults_.setValue("floating_prefs", controls_.floatingPrefs);
  preferences_.applyFloating(controls_.floatingPrefs);
}

// Unlike chooseAppearance this writes the choice to the store, under the key that chooseAppearance
// looks at first.
void Settings::darkWindowsChanged() {
  defaults_.setValue("zmfc_dark_windows_options", controls_.appearance.title());
  applyAppearanceChoice();
}

void Settings::applyAppearanceChoice() {
  const QString title = controls_.appearance.title();
  darkWindowsChoice_ = title;
  // "System" is dark only if the last interfaceModeChanged said so; until one arrives
  // systemIsDark_ is false and "System" shows light.
  darkWindows_ = title.compare("Dark", Qt::CaseInsensitive) == 0 ||
                 (title.compare("System", Qt::CaseInsensitive) == 0 && systemIsDark_);
  preferences_.applyAppearance(darkWindows_);
}

void Settings::interfaceModeChanged(bool systemIsDark) {
  // The system's state is remembered even when the choice is "Light" or "Dark", so that a later
  // change to "System" starts from the right one. Only with "System" chosen are the windows
  // updated now.
  systemIsDark_ = systemIsDark;
  if (darkWindowsChoice_.isEmpty() || darkWindowsChoice_.compare("System", Qt::CaseInsensitive) != 0) return;
  logLine(QStringLiteral("interfaceModeChanged:systemAppearnce:Dark:[%1]").arg(systemIsDark ? "YES" : "NO"));
  darkWindowsChanged();
}

// A title that isn't in the menu changes nothing. Otherwise the new rate takes effect at once,
// "25" giving 25 frames per second, and the callback is told if one is set. The store gets it at
// the next savePrefs.
void Settings::drawRateChosen(const QString& title) {
  if (!controls_.drawRate.selectTitle(title)) return;
  const double fps = titleNumber(title, context_.getSiteRec().drawRateFPS);
  context_.getSiteRec().drawRateFPS = fps;
  if (drawRateChanged) drawRateChanged(fps);
}

// Like the draw rate, this changes the control and the running value but not the store. The next
// parkDelaySeconds outside the Track List uses the new angle.
void Settings::overHorizonChosen(const QString& title) {
  if (!controls_.overHorizon.selectTitle(title)) return;
  context_.getSiteRec().overHorizonDegrees = titleNumber(title, -5.0);
}

}  // namespace zm
