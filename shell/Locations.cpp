/*
 * Keeps a list of places read from a tab-separated file, builds their globe markers, and applies
 * the operator's choice to the site. Edits are made in working_, written to the user's file and
 * read back, so the snapshot that readers hold comes from disk and is replaced by a new object
 * rather than changed in place. The selection is an index into that snapshot, and a reload sets it
 * again from the stored location_city. Longitudes are East positive here and change sign on their
 * way to the site and its settings.
 */
#include "shell/Locations.h"

#include "foundation/FileHelpers.h"
#include "shell/SettingsLimits.h"
#include "foundation/Maidenhead.h"
#include "foundation/ui/Alerts.h"
#include "orbit/model/SiteRec.h"
#include "platform/defaults.h"
#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace zm {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Text that does not parse gives NaN instead of 0, so a bad coordinate cannot pass for a place on
// the equator. The trim also lets the last field of a line end in a carriage return.
double number(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  return ok ? v : kNaN;
}

double elapsedMs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

QString fileText(const QString& s) { return s == QLatin1String("(null)") ? QString() : s; }

}  // namespace

void Location::setPosition(double latitudeDegs, double longitudeDegsEast) {
  latDegs = latitudeDegs;
  lonDegs = longitudeDegsEast;
  constexpr float kRad = static_cast<float>(M_PI / 180.0);
  // The degrees are narrowed to float before the multiplication, so the radians carry single
  // precision although their fields are double.
  latRads = static_cast<float>(latitudeDegs) * kRad;
  lonRads = static_cast<float>(longitudeDegsEast) * kRad;
}

QString locationKey(const QString& city, const QString& state, const QString& country) {
  QString key = city;
  if (!state.isEmpty()) key += ", " + state;
  if (!country.isEmpty()) key += ", " + country;
  return key;
}

QString locationLongName(const Location& l) {
  if (!l.state.isEmpty() && l.state != QLatin1String("?")) return l.city + " " + l.state + " " + l.country;
  return l.city + " " + l.country;
}

// Two locations without a city compare as equal, because the first test returns false either way
// round. std::stable_sort needs that consistency.
bool compareLocation(const Location& a, const Location& b) {
  if (a.city.isEmpty()) return false;
  if (b.city.isEmpty()) return true;
  return a.city.compare(b.city, Qt::CaseInsensitive) < 0;
}

// Latitude 0, longitude 0 lands at about (0, 0, -r), longitude 90 East at about (-r, 0, 0), and
// the north pole at about (0, r, 0).
GlobeMarker globeMarker(float latRads, float lonRads) {
  // Rotating (0, 0, r) about x by -lat, then about y by lon + pi.
  const float y = lonRads + static_cast<float>(M_PI);
  auto at = [&](float r, float* out) {
    out[0] = r * std::cos(latRads) * std::sin(y);
    out[1] = r * std::sin(latRads);
    out[2] = r * std::cos(latRads) * std::cos(y);
  };
  GlobeMarker m{};
  at(1.01f, m.point);
  at(1.1f, m.label);
  return m;
}

// Of several lines with the same key the first one wins, so keys are unique in the result whatever
// their case. The remembered index works the other way: it follows the last kept line with the
// wanted city.
std::vector<Location> parseLocations(const QByteArray& data, const QString& locationCity, int* remembered) {
  std::vector<Location> out;
  QSet<QString> seen;
  int chosen = -1;
  for (const QString& line : QString::fromUtf8(data).split('\n')) {
    if (line.isEmpty() || line.startsWith("//")) continue;
    const QStringList f = line.split('\t');
    // City, state, country, latitude and longitude are required; name and elevation may be
    // missing.
    if (f.size() < 5 || f[0].isEmpty()) continue;
    Location l;
    l.city = f[0];
    l.state = f[1];
    l.country = f[2];
    l.key = locationKey(l.city, l.state, l.country);
    const QString upper = l.key.toUpper();
    if (seen.contains(upper)) continue;
    seen.insert(upper);
    // An unreadable coordinate leaves the location in the list with NaN, and locationChosen later
    // refuses it.
    l.setPosition(number(f[3]), number(f[4]));
    if (f.size() >= 6) l.name = f[5];
    // An elevation field that is present but unreadable becomes NaN, not absent, so value_or(0.0)
    // does not replace it.
    if (f.size() >= 7) l.elevation = number(f[6]);
    // The size before the push is the index this location is about to get.
    if (!locationCity.isEmpty() && locationCity == l.city) chosen = static_cast<int>(out.size());
    out.push_back(std::move(l));
  }
  if (remembered) *remembered = chosen;
  return out;
}

// Fields go out in the order parseLocations reads them. A missing elevation is written as 0 and
// therefore comes back as a real 0, and %g keeps six significant digits, so 1234.567 becomes
// 1234.57.
QByteArray printLocationLine(const Location& l) {
  const float elevation = static_cast<float>(l.elevation.value_or(0.0));
  const QString line = QString::asprintf("%s\t%s\t%s\t%0.7f\t%0.7f\t%s\t%g\n", fileText(l.city).toUtf8().constData(),
                                         fileText(l.state).toUtf8().constData(),
                                         fileText(l.country).toUtf8().constData(), l.latDegs, l.lonDegs,
                                         fileText(l.name).toUtf8().constData(), static_cast<double>(elevation));
  return line.toUtf8();
}

// Squares are upper-cased before the check, so "jo22" is stored as "JO22". Repeated squares are
// all kept.
std::vector<GridSquare> parseUserGrids(const QByteArray& data) {
  std::vector<GridSquare> out;
  for (const QString& line : QString::fromUtf8(data).split('\n')) {
    if (line.isEmpty() || line.startsWith("//")) continue;
    const QStringList f = line.split('\t');
    if (f.size() < 2) continue;
    const QString square = f[0].toUpper();
    if (!validateShortGrid(square)) continue;
    GridSquare g;
    if (Grid2LatLon(square, &g.longitude, &g.latitude, 0) != 1) continue;
    g.gridSquareName = square;
    g.description = f[1];
    out.push_back(std::move(g));
  }
  return out;
}

// The snapshot starts as an empty object, so readers never get a null pointer before the first
// load.
Locations::Locations(QString dataPath, QString resourcesPath, Defaults& defaults, SiteRec& site)
    : dataPath_(std::move(dataPath)),
      resourcesPath_(std::move(resourcesPath)),
      defaults_(defaults),
      site_(site),
      snapshot_(std::make_shared<LocationsSnapshot>()) {}

void Locations::doBeep() {
  if (beep) beep();
}

// The first readable file of the three is used alone; the lists are not merged. A file that turns
// out empty still counts as found: an empty list is published and the result is true.
bool Locations::loadLocations() {
  const auto start = std::chrono::steady_clock::now();
  const QString locationCity = textSetting(defaults_, "location_city");
  auto next = std::make_shared<LocationsSnapshot>();
  working_.clear();
  selected_ = -1;

  QString path;
  for (const QString& candidate :
       {userLocationsPath(), dataPath_ + "/cities.dat", resourcesPath_ + "/cities.dat"}) {
    if (QFileInfo(candidate).isReadable()) {
      path = candidate;
      break;
    }
  }
  if (path.isEmpty()) {
    logLine("loadLocations: No Locations file found");
    snapshot_ = next;
    if (changed) changed();
    return false;
  }
  QFile file(path);
  QByteArray data;
  if (file.open(QIODevice::ReadOnly)) data = file.readAll();
  if (data.isEmpty()) {
    logf("loadLocations array:length:[%d]", static_cast<int>(data.size()));
  } else {
    int remembered = -1;
    next->locations = parseLocations(data, locationCity, &remembered);
    for (const Location& l : next->locations) {
      // Only named locations get a marker. Past the marker limit a location stays in the list but
      // is not drawn.
      if (l.name.isEmpty() || next->markers.size() >= static_cast<size_t>(kMaxLocationMarkers)) continue;
      next->markers.push_back(globeMarker(static_cast<float>(l.latRads), static_cast<float>(l.lonRads)));
      next->locationMarkerNames << l.name;
    }
    selected_ = remembered >= 0 ? remembered : (next->locations.empty() ? -1 : 0);
    logf("loadLocations: %d locations loaded, %0.1f ms. elapsed", static_cast<int>(next->locations.size()),
         elapsedMs(start));
  }
  working_ = next->locations;
  // This has to come before loadUserGrids, which copies the current snapshot and adds the grid
  // squares to the copy.
  snapshot_ = next;
  loadUserGrids();
  if (changed) changed();
  return true;
}

// Works on a copy of the snapshot, so it can be run again without reloading the locations, and a
// reader still holding the old set sees no change.
void Locations::loadUserGrids() {
  const auto start = std::chrono::steady_clock::now();
  auto next = std::make_shared<LocationsSnapshot>(*snapshot_);
  next->gridSquares.clear();
  // Drop the grid markers of an earlier load; the named locations' markers come first.
  const size_t locationMarkers = static_cast<size_t>(std::min<qsizetype>(next->locationMarkerNames.size(), next->markers.size()));
  int named = 0;
  for (const Location& l : next->locations) named += !l.name.isEmpty();
  // With 5 named locations and 3 grid squares from an earlier load there are 8 markers, and the
  // first 5 are kept. Markers and names are cut to the same length because they are matched by
  // position.
  const size_t keep = std::min(locationMarkers, static_cast<size_t>(std::min(named, kMaxLocationMarkers)));
  next->markers.resize(keep);
  next->locationMarkerNames = next->locationMarkerNames.mid(0, static_cast<qsizetype>(keep));

  QFile file(dataPath_ + "/user_grids.dat");
  if (!file.exists()) {
    logLine("loadUserGrids: No user grid file found");
    // Published even without a file, so squares from an earlier load disappear.
    snapshot_ = next;
    return;
  }
  QByteArray data;
  if (file.open(QIODevice::ReadOnly)) data = file.readAll();
  int loaded = 0;
  for (GridSquare& g : parseUserGrids(data)) {
    // Grid squares share the marker limit with the locations; one that finds no room is left out
    // of gridSquares too.
    if (next->markers.size() >= static_cast<size_t>(kMaxLocationMarkers)) continue;
    constexpr float kRad = static_cast<float>(M_PI / 180.0);
    next->markers.push_back(globeMarker(static_cast<float>(g.latitude) * kRad, static_cast<float>(g.longitude) * kRad));
    next->locationMarkerNames << g.gridSquareName;
    next->gridSquares.push_back(std::move(g));
    ++loaded;
  }
  logf("loadUserGrids: %d grid squares loaded, %0.1f ms. elapsed", loaded, elapsedMs(start));
  snapshot_ = next;
}

// An empty list is refused before the file is touched. Sorting moves entries of working_, so
// indexes into the snapshot no longer match it until the next loadLocations.
bool Locations::rewriteLocations() {
  if (working_.empty()) return false;
  const auto start = std::chrono::steady_clock::now();
  std::stable_sort(working_.begin(), working_.end(), compareLocation);
  QByteArray text;
  for (const Location& l : working_) text += printLocationLine(l);
  if (!saveOperatorFile(userLocationsPath(), text, QStringLiteral("rewriteLocations"))) return false;
  logf("rewriteLocations: %d locations written, %0.1f ms. elapsed", static_cast<int>(working_.size()),
       elapsedMs(start));
  return true;
}

std::optional<Location> Locations::findLocationByKey(const QString& key) const {
  if (key.isEmpty()) return std::nullopt;
  for (const Location& l : snapshot_->locations)
    if (l.key.compare(key, Qt::CaseInsensitive) == 0) return l;
  return std::nullopt;
}

QString Locations::selectedKey() const {
  const auto& list = snapshot_->locations;
  // setSelectedIndex accepts any number, so the range is checked here; an index outside the list
  // gives an empty key, which findLocationByKey answers with nothing.
  if (selected_ < 0 || selected_ >= static_cast<int>(list.size())) return {};
  return list[static_cast<size_t>(selected_)].key;
}

void Locations::makeSite(const Location& l) {
  site_.ns_location_name.set(locationLongName(l));
  // The site counts longitude West positive: 2.35 East is passed as -2.35.
  site_.setPosition(l.latDegs, -l.lonDegs, l.elevation.value_or(0.0));
}

// The position is checked before anything is stored, so a refused choice leaves the site and the
// settings as they were. The site is set before siteCalculations runs.
bool Locations::locationChosen() {
  const auto l = findLocationByKey(selectedKey());
  if (!l) {
    doBeep();
    return false;
  }
  // A position that did not read as a number never reaches the site.
  if (!std::isfinite(l->latDegs) || !std::isfinite(l->lonDegs) || !std::isfinite(l->elevation.value_or(0.0))) {
    logf("locationChosen: %s has no valid position", l->key.toUtf8().constData());
    doBeep();
    return false;
  }
  makeSite(*l);
  defaults_.setValue("location_city", l->city);
  if (siteCalculations) siteCalculations();
  if (savePrefs) savePrefs();
  if (changed) changed();
  return true;
}

std::optional<LocationForm> Locations::editLocation() const {
  const auto l = findLocationByKey(selectedKey());
  if (!l) return std::nullopt;
  logf("editLocation: Existing:[%s %s]", l->city.toUtf8().constData(), l->name.toUtf8().constData());
  return LocationForm{l->name, l->city, l->state, l->country, l->latDegs, l->lonDegs, l->elevation.value_or(0.0)};
}

// The position always comes from the selected location, while its empty texts leave those of the
// given form. Without a selection the form comes back blank.
LocationForm Locations::addLocation(const LocationForm& current) const {
  const auto l = findLocationByKey(selectedKey());
  if (!l) return LocationForm{};
  LocationForm f = current;
  if (!l->city.isEmpty()) f.city = l->city;
  if (!l->state.isEmpty()) f.state = l->state;
  if (!l->country.isEmpty()) f.country = l->country;
  if (!l->name.isEmpty()) f.name = l->name;
  f.latitude = l->latDegs;
  f.longitude = l->lonDegs;
  f.elevation = l->elevation.value_or(0.0);
  return f;
}

bool Locations::locationOK(const LocationForm& form) {
  if (form.city.isEmpty()) {
    doBeep();
    return false;
  }
  // Longitude may run to 360 either way, so 350 is accepted as well as -10.
  if (!std::isfinite(form.latitude) || !std::isfinite(form.longitude) || !std::isfinite(form.elevation) ||
      std::fabs(form.latitude) > 90.0 || std::fabs(form.longitude) > 360.0) {
    doBeep();
    return false;
  }
  // The match is on the form's own key: the same city, state and country replace the old entry,
  // while a change to one of them adds a new entry beside it.
  const QString key = locationKey(form.city, form.state, form.country);
  for (auto it = working_.begin(); it != working_.end(); ++it) {
    if (it->key.compare(key, Qt::CaseInsensitive) == 0) {
      logf("locationOK: Removing Existing:[%s %s]", it->city.toUtf8().constData(), it->name.toUtf8().constData());
      working_.erase(it);
      break;
    }
  }
  Location l;
  l.name = form.name;
  l.city = form.city;
  l.state = form.state;
  l.country = form.country;
  l.key = key;
  l.setPosition(form.latitude, form.longitude);
  l.elevation = form.elevation;
  makeSite(l);
  // Stored before the reload below, which reads location_city to select the new entry.
  defaults_.setValue("location_city", l.city);
  defaults_.setValue("site_latitude", l.latDegs);
  defaults_.setValue("site_longitude", -l.lonDegs);
  defaults_.setValue("siteAltitude", form.elevation);
  logf("locationOK: Adding Location:[%s %s]", l.city.toUtf8().constData(), l.name.toUtf8().constData());
  working_.push_back(std::move(l));
  rewriteLocations();
  loadLocations();
  if (siteCalculations) siteCalculations();
  return true;
}

bool Locations::removeLocation() {
  // Taken now because loadLocations resets the selection.
  const int index = selected_;
  const QString key = selectedKey();
  const auto l = findLocationByKey(key);
  if (!l) {
    doBeep();
    return false;
  }
  const int answer = ui::runAlert(QString("Are you sure you want to delete %1 ?").arg(l->city),
                                  "This action cannot be undone without returning to Defaults and discarding all "
                                  "your locations edits",
                                  {"Delete", "Cancel"});
  if (answer != 0) return false;
  logf("removeLocation:%d %s", index, key.toUtf8().constData());
  for (auto it = working_.begin(); it != working_.end(); ++it) {
    if (it->key.compare(key, Qt::CaseInsensitive) == 0) {
      working_.erase(it);
      break;
    }
  }
  // The file must be written first, since loadLocations refills working_ from disk.
  rewriteLocations();
  loadLocations();
  // In a list already in city order, deleting index 2 of A, B, C, D selects D, which has moved
  // into its place. If the last entry was deleted, the index is out of range and the reload's own
  // selection stands. locationChosen then moves the site to whatever is selected.
  safeSelectItemAtIndex(index);
  locationChosen();
  return true;
}

void Locations::safeSelectItemAtIndex(int index) {
  if (index >= 0 && index < static_cast<int>(snapshot_->locations.size())) {
    selected_ = index;
  } else {
    logf("safeSelectItemAtIndex: index %d out of range", index);
  }
}

// Removing the user's file is what restores the defaults, because loadLocations then falls through
// to cities.dat. With no readable user file there is nothing to undo and the result is false.
bool Locations::locationsDefaults() {
  const int index = selected_;
  const int answer = ui::runAlert("Are you sure you want to restore the default locations ?",
                                  "This action cannot be undone without discarding all your locations edits",
                                  {"Defaults", "Cancel"});
  if (answer != 0) return false;
  QFile user(userLocationsPath());
  if (!QFileInfo(user).isReadable()) return false;
  if (!user.remove()) {
    logf("locationsDefaults:%s", user.errorString().toUtf8().constData());
    return false;
  }
  loadLocations();
  safeSelectItemAtIndex(index);
  locationChosen();
  return true;
}

}  // namespace zm
