#pragma once
// Saved locations: the location list ("user_locations.dat", else the data folder's or the resources'
// "cities.dat"), the operator's grid squares ("user_grids.dat"), the globe markers of both, and the
// site-preference actions that choose, add, edit, remove and restore locations.
//
// Threads: everything runs on the main thread. Readers on other queues (the globe, the predictions
// window) take snapshot(), an immutable set that a reload replaces whole.

#include "maps/MapRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm {

class Defaults;
struct SiteRec;

struct Location {
  QString key;
  QString name;
  QString city;
  QString state;
  QString country;
  std::optional<double> elevation;  // metres
  double latDegs = 0;               // North positive
  double lonDegs = 0;               // East positive
  double latRads = 0;               // from the degrees in single precision
  double lonRads = 0;

  void setPosition(double latitudeDegs, double longitudeDegsEast);
};

struct GlobeMarker {
  float point[3];   // on the globe, radius 1.01
  float label[3];   // label anchor, radius 1.1
};

inline constexpr int kMaxLocationMarkers = 2048;

// The key rule: "city, state, country" leaving out the empty parts (the city is never left out).
QString locationKey(const QString& city, const QString& state, const QString& country);
// "city state country", or "city country" when the state is empty or "?".
QString locationLongName(const Location& location);
// Orders by city without regard to case; a location without a city sorts last.
bool compareLocation(const Location& a, const Location& b);
// The marker for a position in radians (longitude East positive).
GlobeMarker globeMarker(float latRads, float lonRads);

// Parses a location file. Skips comments, short lines, empty cities and keys seen before (any case).
// *remembered is the index of the last location whose city equals locationCity exactly, else -1.
std::vector<Location> parseLocations(const QByteArray& data, const QString& locationCity, int* remembered);
// One line of the location file.
QByteArray printLocationLine(const Location& location);
// Parses "user_grids.dat": valid four-character squares with their description.
std::vector<GridSquare> parseUserGrids(const QByteArray& data);

struct LocationsSnapshot {
  std::vector<Location> locations;
  std::vector<GridSquare> gridSquares;
  std::vector<GlobeMarker> markers;   // named locations first, then grid squares
  QStringList locationMarkerNames;    // in marker order
};

// What the location editor holds.
struct LocationForm {
  QString name, city, state, country;
  double latitude = 0, longitude = 0, elevation = 0;  // longitude East positive
};

class Locations {
 public:
  // dataPath: the data folder; resourcesPath: the program's resources.
  Locations(QString dataPath, QString resourcesPath, Defaults& defaults, SiteRec& site);

  // Reloads the list, the markers and the grid squares. False when no location file was found.
  bool loadLocations();
  void loadUserGrids();
  // Writes the list in city order to "user_locations.dat". False when the list is empty or the file
  // could not be written.
  bool rewriteLocations();

  std::shared_ptr<const LocationsSnapshot> snapshot() const { return snapshot_; }
  const std::vector<Location>& mLocations() const { return snapshot_->locations; }
  // The first location whose key equals the text without regard to case; nothing for an empty text.
  std::optional<Location> findLocationByKey(const QString& key) const;

  // The pop-up's selection (the index into mLocations, -1 for none).
  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int index) { selected_ = index; }
  QString selectedKey() const;

  // Site-preference actions. Each returns false (and beeps) when it could not act.
  bool locationChosen();
  // The editor's fields for "Edit Location" and for "Add Location" (add keeps the fields given for
  // the texts the selected location does not have).
  std::optional<LocationForm> editLocation() const;
  LocationForm addLocation(const LocationForm& current) const;
  bool locationOK(const LocationForm& form);
  bool removeLocation();
  bool locationsDefaults();

  QString userLocationsPath() const { return dataPath_ + "/user_locations.dat"; }

  // Outside work that the actions trigger.
  std::function<void()> beep;
  std::function<void()> siteCalculations;
  std::function<void()> savePrefs;
  std::function<void()> changed;  // the list or the selection changed (views refill)

 private:
  void doBeep();
  void makeSite(const Location& location);
  // The pop-up's selection after the list was reloaded: the same index where it still exists.
  void safeSelectItemAtIndex(int index);

  QString dataPath_;
  QString resourcesPath_;
  Defaults& defaults_;
  SiteRec& site_;
  std::shared_ptr<const LocationsSnapshot> snapshot_;
  std::vector<Location> working_;  // the list as the actions change it before a reload
  int selected_ = -1;
};

}  // namespace zm
