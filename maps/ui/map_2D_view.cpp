/*
 * Builds the pictures, paths and labels of a flat world map and connects the controls that choose
 * what it shows. loadMapImages sets the geometry and the background picture, and a delayed task
 * then calls createCompositeMap, which shifts the picture to the focus longitude and lays out
 * grids, boundaries and country labels, and sunCalculated, which refreshes moon and sun. Satellite
 * footprints, markers and names are added to member paths through drawSatPath. All of these
 * positions come from geometry_, so they go stale when the width or focus longitude changes. The
 * composite picture and the sun path have a lock each.
 */
#include "maps/ui/map_2D_view.h"

#include "maps/MapImageSets.h"

#include "maps/ui/map_2D_view_internal.h"

#include "foundation/DateAdditions.h"
#include "foundation/ui/PopUpButtonAdditions.h"
#include "maps/Footprint.h"
#include "maps/GroundTrack.h"
#include "maps/MapTitle.h"
#include "maps/ui/MapPainting.h"
#include "maps/ui/ViewImages.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>

#include <chrono>
#include <cmath>

namespace zm {

map_2D_view::map_2D_view(MapDataSource* source, QWidget* parent) : QWidget(parent), appController(source) {
  // Tells Qt that painting covers every pixel of the widget, so Qt doesn't erase the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  _lastUpdate = _lastSnapCheck = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);  // the distant past
  setSatLabelFonts();
  const QFont plain = helvetica(14);
  _greenGSFontAttrDictionary = {plain, kGreen, false};
  _countryFontAttrDictionary = {plain, kLightGrey, true};
  _gatewayFontAttrDictionary = {plain, Qt::white, true};
  _countryDSFontAttrDictionary = {plain, Qt::black, true};
  _grid_square_font = helvetica(8);
  _focusLongitude = 0;
}

map_2D_view::~map_2D_view() = default;

// Saved settings are put into the boxes and fields first and the signals are connected last. The
// other way round, each setChecked that changes a box would run its click handler during the
// restore. Every control may be null.
void map_2D_view::attachControls(const Controls& c) {
  mapScrollView = c.mapScrollView;
  showCitiesButton = c.showCitiesButton;
  showGridSquaresButton = c.showGridSquaresButton;
  showHorizonGridsButton = c.showHorizonGridsButton;
  showSunButton = c.showSunButton;
  showSiteSatButton = c.showSiteSatButton;
  showGroundTrackArrowsButton = c.showGroundTrackArrowsButton;
  follow_sat_popup = c.follow_sat_popup;
  showCountryNamesButton = c.showCountryNamesButton;

  Defaults& d = appController->defaults();
  const QString citiesKey = QStringLiteral("show_locations_2d");
  // This box has no field restored beside it, unlike the ones below; a missing key leaves it as it
  // is.
  if (showCitiesButton && d.contains(citiesKey)) showCitiesButton->setChecked(d.boolForKey(citiesKey));
  auto restore = [&](QCheckBox* box, bool* field, const char* key) {
    const QString k = QString::fromLatin1(key);
    if (!d.contains(k)) return;  // the box keeps its own state, the field stays off
    *field = d.boolForKey(k);
    if (box) box->setChecked(*field);
  };
  restore(showGridSquaresButton, &showGridSquares, "show_grid_squares_2d");
  restore(showHorizonGridsButton, &showHorizonGrids, "show_horizon_grids_2d");
  restore(showSiteSatButton, &showSiteSat, "show_site_sat_2d");
  restore(showGroundTrackArrowsButton, &showGroundTrackArrows, "show_ground_track_arrows_2d");
  // Without a saved value the sun is shown and country names are not. These two also set their box
  // when the key is missing, unlike those that go through restore.
  _showSun = d.boolForKey(QStringLiteral("show_sun_2d"), true);
  if (showSunButton) showSunButton->setChecked(_showSun);
  _showCountryNames = d.boolForKey(QStringLiteral("show_country_names_2d"), false);
  if (showCountryNamesButton) showCountryNamesButton->setChecked(_showCountryNames);
  if (follow_sat_popup) {
    ui::safeSelectItemAtIndex(follow_sat_popup, static_cast<int>(d.integerForKey(QStringLiteral("follow_sat_2D"), 0)));
    // A popup without a current item reports index -1, which becomes 0, the state in which
    // loadMapImages later scrolls the map to its center.
    _follow_sat_state = std::max(0, follow_sat_popup->currentIndex());
  } else {
    _follow_sat_state = 0;
  }
  _focusLongitude = 0;

  auto connectBox = [this](QCheckBox* box, void (map_2D_view::*action)()) {
    if (box) connect(box, &QCheckBox::toggled, this, [this, action] { (this->*action)(); });
  };
  connectBox(showCitiesButton, &map_2D_view::showCitiesButtonClicked);
  connectBox(showSunButton, &map_2D_view::showSunButtonClicked);
  connectBox(showCountryNamesButton, &map_2D_view::showCountryNamesButtonClicked);
  connectBox(showGridSquaresButton, &map_2D_view::showGridSquaresButtonClicked);
  connectBox(showHorizonGridsButton, &map_2D_view::showHorizonGridsButtonClicked);
  connectBox(showSiteSatButton, &map_2D_view::showSiteSatButtonClicked);
  connectBox(showGroundTrackArrowsButton, &map_2D_view::showGroundTrackArrowsButtonClicked);
  // QComboBox emits activated only for a choice made by the user, so selecting an item from code
  // doesn't reach followSatChanged.
  if (follow_sat_popup)
    connect(follow_sat_popup, QOverload<int>::of(&QComboBox::activated), this, &map_2D_view::followSatChanged);

  // User scrolling postpones the snap-back.
  if (mapScrollView) {
    // sliderMoved comes only while the user drags the slider, so scrolling done by the program
    // doesn't count as user scrolling. Press and release bracket the drag through _userScrolling,
    // and every step renews the time from which the snap-back is measured.
    for (QScrollBar* bar : {mapScrollView->horizontalScrollBar(), mapScrollView->verticalScrollBar()}) {
      connect(bar, &QScrollBar::sliderPressed, this, [this] {
        _userScrolling = true;
        _lastSnapCheck = QDateTime::currentDateTimeUtc();
      });
      connect(bar, &QScrollBar::sliderMoved, this, [this] { _lastSnapCheck = QDateTime::currentDateTimeUtc(); });
      connect(bar, &QScrollBar::sliderReleased, this, [this] {
        _userScrolling = false;
        _lastSnapCheck = QDateTime::currentDateTimeUtc();
      });
    }
    // Wheel turns over the map don't press or drag a slider, so they are caught at the viewport.
    // The pointer is kept for eventFilter to compare with.
    scrollViewport_ = mapScrollView->viewport();
    mapScrollView->viewport()->installEventFilter(this);
  }
  updateScrollers();
}

// Only notes the time of a wheel event and passes it on, so the scroll area still scrolls.
bool map_2D_view::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel && watched == scrollViewport_)
    _lastSnapCheck = QDateTime::currentDateTimeUtc();
  return QWidget::eventFilter(watched, event);
}

// The yellow styles use nine tenths of the label size: 12 gives 10.8. A size of zero or less is
// replaced by 9 for them, giving 8.1, while the other styles receive the site's value unchanged.
void map_2D_view::setSatLabelFonts() {
  const double s = appController->getSiteRec().label2DFontSize;
  const QFont f = helvetica(s), small = helvetica(0.9 * (s > 0 ? s : 9));
  blackFontAttrDictionary = {f, Qt::black, false};
  orangeFontAttrDictionary = {f, kRed, false};
  lightGrayFontAttrDictionary = {f, kGrey, false};
  blueFontAttrDictionary = {f, kBlue, false};
  yellowFontAttrDictionary = {small, kYellow, false};
  yellowDSFontAttrDictionary = {small, kYellow, false};
}

// An unknown name gets the black style, so a misspelt one shows up as black text and not as an
// error.
const MapTextStyle& map_2D_view::style(const char* name) const {
  const QString n = QString::fromLatin1(name);
  if (n == "orange") return orangeFontAttrDictionary;
  if (n == "lightGray") return lightGrayFontAttrDictionary;
  if (n == "blue") return blueFontAttrDictionary;
  if (n == "yellow") return yellowFontAttrDictionary;
  if (n == "greenGS") return _greenGSFontAttrDictionary;
  if (n == "country") return _countryFontAttrDictionary;
  if (n == "gateway") return _gatewayFontAttrDictionary;
  if (n == "countryDS") return _countryDSFontAttrDictionary;
  return blackFontAttrDictionary;
}

MapSize map_2D_view::textSize(const QString& text, const MapTextStyle& s) const { return textSizeIn(text, s.font); }

// --- images ---------------------------------------------------------------------------------------

void map_2D_view::start2DMap(int width, int mapSet) {
  sinCosTable();
  logLine("start2DMap:SinCosTable inited");
  setSatLabelFonts();
  // The HEIC images are never read: the ".jpg" form always.
  loadMapImages(width, mapSet, QStringLiteral(".jpg"));
}

void map_2D_view::setMapWidth(int width, int mapSet) { loadMapImages(width, mapSet, QStringLiteral(".jpg")); }

// Sets the geometry for the new width, finds a picture for it and, once there is one, resizes the
// widget and schedules the rest. With no picture at all the widget keeps its size and nothing is
// scheduled.
void map_2D_view::loadMapImages(int width, int mapSet, const QString& type) {
  geometry_.frameWidth = width;
  // Pixels per degree of longitude: a map 2048 wide has about 5.69. The offset is the focus
  // longitude in the same pixels.
  geometry_.scale = width / 360.0;
  geometry_.offsetPixels = _focusLongitude * geometry_.scale;
  geometry_.screenBounds = {0, 0, double(this->width()), double(this->height())};

  static const int widths[4] = {1024, 2048, 4096, 8192};
  int widthIndex = -1;
  for (int i = 0; i < 4; ++i)
    if (widths[i] == width) widthIndex = i;
  switch (mapSet) {
    case 0: _backgroundMapColor = rgb(0.09, 0.29, 0.38); break;
    case 1: _backgroundMapColor = rgb(0.04, 0.08, 0.28); break;
    case 2: _backgroundMapColor = rgb(0.14, 0.35, 0.54); break;
    default: break;
  }
  // A width outside the table has no name to load, so the picture already in memory is kept and
  // scaled below. For 8192 with only a 2048 picture present, the loop tries 4096, then 2048, and
  // the result is enlarged to 8192x4096.
  const QString name = widthIndex >= 0 ? mapImageName(mapSet, width) : QString();
  if (!name.isEmpty()) {
    const QString folder = paths::resourcesFolder() + QStringLiteral("/maps/");
    QImage image(folder + name + type);
    // Only some widths are shipped: a wider map scales up the widest picture of the set there is.
    for (int i = widthIndex - 1; image.isNull() && i >= 0; --i) image.load(folder + mapImageName(mapSet, widths[i]) + type);
    if (!image.isNull()) _mapImage = image.convertToFormat(QImage::Format_RGB32);
  }
  // The picture always matches the map's width, also when a width without images keeps the old one.
  if (!_mapImage.isNull() && (_mapImage.width() != width || _mapImage.height() != width / 2))
    _mapImage = _mapImage.scaled(width, width / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (!_mapImage.isNull()) {
    // The map is always twice as wide as high, 360 degrees by 180. screenBounds was taken from the
    // old widget size above and has to be set again after the resize.
    setFixedSize(width, width / 2);
    geometry_.screenBounds = {0, 0, double(width), width / 2.0};
    _grid_square_font = helvetica(width == 8192 ? 15 : 8);
    _greenGSFontAttrDictionary.font = _grid_square_font;
    // Both delayed tasks test this reference for themselves, because the view can be destroyed
    // during the 0.1 seconds before the first or the 4 seconds before the second.
    std::weak_ptr<int> alive = alive_;
    mainQueue().postAfter(0.1, [this, alive] {
      if (alive.expired()) return;
      // The composite comes first because it brings screenBounds and offsetPixels up to date, and
      // the sun path is built from the same geometry.
      createCompositeMap();
      sunCalculated();
      if (_follow_sat_state == 0) {
        mainQueue().postAfter(4.0, [this, alive] {
          if (!alive.expired()) scrollMapToCenter();
        });
      }
    });
  } else {
    logLine("mapImage failed");
  }
}

void map_2D_view::display2D() { update(); }

// --- composite ------------------------------------------------------------------------------------

bool map_2D_view::mapNeedsRebuilding() {
  bool exists;
  {
    std::lock_guard<Lock> lock(_mapImageCompositeLock);
    exists = !_mapImageComposite.isNull();
  }
  // The qualifier is needed: inside the class the plain name means this method, which takes no
  // arguments.
  return zm::mapNeedsRebuilding(appController->getSiteRec().siteLongDegs, _focusLongitude, exists);
}

// QImage shares its pixels until one side writes, so the copy is cheap and the lock is held only
// for a moment. After two seconds of waiting the caller gets a null image and must allow for it.
QImage map_2D_view::mapImageComposite() {
  if (!tryLockFor(_mapImageCompositeLock, 2.0)) return {};
  QImage copy = _mapImageComposite;
  _mapImageCompositeLock.unlock();
  return copy;
}

// The new picture is drawn into a local image and the lock is taken only to swap it in, so readers
// don't wait for the drawing. On failure or a lock timeout it returns before the paths and labels
// are rebuilt, leaving the earlier ones in place.
void map_2D_view::createCompositeMap() {
  geometry_.screenBounds = {0, 0, double(width()), double(height())};
  geometry_.offsetPixels = _focusLongitude * geometry_.scale;
  const double w = geometry_.frameWidth, offset = geometry_.offsetPixels;
  auto failed = [](const QString& message) {
    logLine(message);
    logLine("createCompositeMap:compositeMap failed");
  };
  if (_mapImage.isNull()) return failed(QStringLiteral("compositeMap:error: null mapImage"));
  // Two copies of the picture fill the map only for offsets from 0 to its width, so others are
  // refused. A negative focus longitude fails here and has to be given as its equivalent from 0 to
  // 360.
  if (offset < 0) return failed(QStringLiteral("compositeMap:error: offsetPixels < 0 : %1").arg(offset));
  if (offset > w)
    return failed(QStringLiteral("compositeMap:error: offsetPixels > destination width (%1) : %2").arg(w).arg(offset));
  QImage composite(int(w), int(w / 2), QImage::Format_RGB32);
  if (composite.isNull()) return failed(QStringLiteral("compositeMap:error creating NSImage"));
  {
    QPainter p(&composite);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The picture is shifted right and a second copy fills the gap on the left. With width 2048
    // and focus longitude 90 the offset is 512: the first copy covers 512 to 2047, the second
    // starts at -1536 and covers 0 to 511.
    p.drawImage(QPointF(offset, 0), _mapImage);
    if (offset != 0) p.drawImage(QPointF(offset - w, 0), _mapImage);
  }
  if (!tryLockFor(_mapImageCompositeLock, 2.0)) {
    logLine("createCompositeMap:lock timed out");
    return;
  }
  _mapImageComposite = composite;
  _mapImageCompositeLock.unlock();

  constructGridsOnPaths();
  const CountryBoundariesPtr boundaries = appController->countryBoundaries();
  if (boundaries)
    constructCountryBoundaries(_countryBoundaryMarkerPath, *boundaries, geometry_, width());
  else
    _countryBoundaryMarkerPath.removeAllPoints();
  // The font must be set before arrangeCountryLabels, which measures each name with it. The shadow
  // and gateway styles get the same font, so a shadow has exactly the shape of its text.
  const QFont labelFont = helvetica(countryLabelSize(geometry_.frameWidth));
  _countryFontAttrDictionary.font = _gatewayFontAttrDictionary.font = _countryDSFontAttrDictionary.font = labelFont;
  arrangeCountryLabels();
  if (const auto second = appController->secondaryLocation())
    constructSecondObserver(observerMarkerPath, second->latRads(), second->lonRads(), geometry_);
}

void map_2D_view::constructGridsOnPaths() { zm::constructGridsOnPaths(world_grid, world_latlon, geometry_, width()); }

void map_2D_view::arrangeCountryLabels() {
  const CountryListPtr list = appController->getCountries();
  if (!list) return;  // still loading: nothing placed, earlier rectangles stay
  // The map places its own copy; the reference data's list is shared and never edited here.
  countries_ = *list;
  zm::arrangeCountryLabels(countries_, geometry_,
                           [this](const QString& text) { return textSize(text, _countryFontAttrDictionary); });
}

// --- sun and moon ---------------------------------------------------------------------------------

void map_2D_view::sunCalculated() {
  // The moon's sub-point and the companion check (a bus call that can wait) run on the sun queue;
  // the results come back to the main queue, where the view may be gone by then.
  const SiteRec& site = appController->getSiteRec();
  // Copied here by value so that the sun queue doesn't read the site record. The check for running
  // programs is likewise obtained here and only called over there.
  const double lat = site.siteLatDegs, lon = site.siteLongDegs;
  std::weak_ptr<int> alive = alive_;
  appController->postToSunQueue([this, alive, lat, lon, isRunning = appController->appRunningCheck()] {
    const bool selenar = isRunning(QStringLiteral("Selenar"));
    const SublunarPoint p = zm::calculateSublunarPoint(QDateTime::currentDateTimeUtc(), lat, lon);
    mainQueue().post([this, alive, selenar, p] {
      if (alive.expired()) return;
      _selenarRunning = selenar;
      applySublunarPoint(p);
      updateSunMarkerPath();
    });
  });
}

// Replaces the stored sun path, or leaves the old one when there is no Sun, when either coordinate
// is exactly 0.0, or when the lock isn't free within half a second.
void map_2D_view::updateSunMarkerPath() {
  const SatellitePtr sun = appController->findSatellite(QStringLiteral("Sun"));
  if (!sun || sun->subSatPtLatitudeDegs == 0.0 || sun->subSatPtLongitudeDegs == 0.0) return;
  if (!tryLockFor(_sunMarkerPathLock, 0.5)) return;
  sunMarkerPath_ = drawSunPath(*sun);
  // Stored under the same lock as the path, so the two always match and show which map width the
  // path was built for.
  _sunMarkerPathWidth = geometry_.frameWidth;
  _sunMarkerPathLock.unlock();
}

// Does the moon calculation at once on the calling thread, whereas sunCalculated sends it to the
// sun queue. Both store the result through applySublunarPoint.
void map_2D_view::calculateSublunarPoint() {
  const SiteRec& site = appController->getSiteRec();
  applySublunarPoint(zm::calculateSublunarPoint(QDateTime::currentDateTimeUtc(), site.siteLatDegs, site.siteLongDegs));
}

void map_2D_view::applySublunarPoint(const SublunarPoint& p) {
  // On an error code the last good moon position stays.
  if (p.code != 0) {
    logf("calculateSublunarPoint:SAMPA Error Code: %d", p.code);
    return;
  }
  _moon_latitude = p.latitude;
  _moon_longitude = p.longitude;
}

MapPath map_2D_view::drawSunPath(const SatelliteObject& sun) {
  MapPath path;
  // The cast is sound only for the satellite named Sun: constructCoverageCirclePathForSat returns
  // from its Sun branch before it writes to the object. updateSunMarkerPath looks the object up by
  // that name.
  if (sun.satAltitude > 0) constructCoverageCirclePathForSat(const_cast<SatelliteObject&>(sun), path);
  return path;
}

// Hands out a copy, so the caller can draw without holding the lock. Unlike the builder it waits
// for as long as the lock is taken.
std::optional<MapPath> map_2D_view::sunMarkerPath() {
  std::lock_guard<Lock> lock(_sunMarkerPathLock);
  return sunMarkerPath_;
}

void map_2D_view::constructCoverageCirclePathForSat(SatelliteObject& sat, MapPath& path) {
  // Written as a negation so that a NaN altitude is refused too; a plain test for zero or less
  // would let it pass.
  if (!(sat.satAltitude > 0)) return;
  const SiteRec& site = appController->getSiteRec();
  const CoverageCircle points =
      coverageCirclePoints(site.siteAltitude_kM, sat.satAltitude, sat.subSatPtLatitudeRads, sat.subSatPtLongitudeRads);
  const double limit = 0.9 * width();
  if (sat.name() == QLatin1String("Sun")) {
    path.lineWidth = 1.0;
    // The sub-solar point of this sun and this geometry (not of an earlier frame or width).
    const MapPoint subSolar =
        geometry_.latLonToPoint(sat.subSatPtLatitudeDegs, westToEastLongitude(sat.subSatPtLongitudeDegs));
    buildSunShadowOnPath(path, points, sat.subSatPtLatitudeRads, limit, geometry_, subSolar, width(), height());
    return;
  }
  const bool isMain = _mainSat && _mainSat.get() == &sat;
  path.lineWidth = isMain ? 2.0 : 1.0;
  // Stays empty except for the main satellite with horizon grids switched on, so other footprints
  // add nothing to gridSquareDictionary_.
  std::function<void(double, double)> collect;
  if (showHorizonGrids && isMain)
    collect = [this](double lat, double lon) {
      addGridSquareToDictionaryEnclosingLatitude(gridSquareDictionary_, lat, lon, geometry_);
    };
  sat.coherent_2d_ground_path = buildSatelliteShadowOnPath(path, points, geometry_, limit, collect);
}

// --- satellites -----------------------------------------------------------------------------------

void map_2D_view::drawGroundTrack(const SatelliteObject& sat, double t0) {
  GroundTrackOptions options;
  options.numOrbitsToTrack = appController->getSiteRec().numOrbitsToTrack;
  options.showArrows = showGroundTrackArrows;
  zm::drawGroundTrack(mainSatGroundTrackPath, mainSatGroundTrackArrowsPath, sat, t0, options, geometry_);
}

// The main satellite has paths of its own. Each other one gets a separate footprint path, while
// their crosses share a single marker path. drawSatPath only adds, so the paths and label list
// must be emptied before a new round.
void map_2D_view::drawSatPath(const SatellitePtr& sat) {
  if (_mainSat && sat.get() == _mainSat.get()) {
    if (sat->satAltitude > 0) constructCoverageCirclePathForSat(*sat, mainSatPath);
    constructMarkerPathForSat(*sat, mainMarkerPath);
    visible = sat->aos;
  } else {
    MapPath path;
    if (sat->satAltitude > 0) constructCoverageCirclePathForSat(*sat, path);
    // Added even when the altitude isn't above zero; the entry is then an empty path.
    secondary_sats.push_back(path);
    constructMarkerPathForSat(*sat, secondaryMarkerPath);
  }
  constructLabelsForSat(*sat);
}

void map_2D_view::constructMarkerPathForSat(const SatelliteObject& sat, MapPath& path) {
  drawCross(path, 5, geometry_.latLonToPoint(sat.subSatPtLatitudeDegs, westToEastLongitude(sat.subSatPtLongitudeDegs)));
}

void map_2D_view::constructLabelsForSat(const SatelliteObject& sat) {
  const bool isMain = _mainSat && _mainSat.get() == &sat;
  const MapPoint q = geometry_.latLonToPoint(sat.subSatPtLatitudeDegs, westToEastLongitude(sat.subSatPtLongitudeDegs));
  const QString name = sat.name();
  // The name is measured in the light gray style whatever colour it gets later. That works because
  // setSatLabelFonts gives the black, orange, light gray and blue styles the same font.
  const ZMLabel label = makeSatLabel(name, isMain, q, textSize(name, lightGrayFontAttrDictionary),
                                     sat.subSatPtLatitudeDegs, width(), geometry_.scale);
  sat_labels.push_back(label);
  if (isMain) _mainSatLabel = label;
}

void map_2D_view::calculateSecondarySats() {
  if (!appController->getSiteRec().displayTrackList) return;
  // The lock covers only fetching the list pointer, so building the paths doesn't hold up others
  // who want the list. If the lock isn't obtained, no secondary satellites are added this time.
  SatelliteListPtr tracked;
  {
    TimedLockGuard guard(appController->trackedSatsArrayLock(), QStringLiteral("calculateSecondarySats"),
                         QStringLiteral("trackedArray"));
    if (!guard) return;
    tracked = appController->trackedSatsArray();
  }
  if (!tracked) return;
  for (const SatellitePtr& sat : *tracked) {
    // The main satellite is left out because it belongs in its own paths, not among the secondary
    // ones.
    if (!sat || !sat->enabled || sat->mainSatellite) continue;
    if (sat->subSatPtLatitudeDegs == 0.0 || sat->subSatPtLongitudeDegs == 0.0) continue;
    drawSatPath(sat);
  }
}

// --- labels ---------------------------------------------------------------------------------------

void map_2D_view::drawCountryLabels(Frame& frame) {
  const double half = static_cast<int>(width() / 2);
  for (const country& c : countries_) {
    if (c.country.isEmpty() || !frame.needsToDraw(c.labelRect)) continue;
    const MapPoint o{c.labelRect.x, c.labelRect.y};
    // The shadow lies one pixel further from the vertical middle line, and its y offset depends on
    // the hemisphere. On a map 2048 wide, a label at x 300 with latitude 50 has its shadow at x
    // 299 and y - 1. It is drawn first so that the name covers it.
    const MapPoint shadow{o.x + (o.x < half ? -1 : 1), o.y + (c.latitude < 0 ? 1 : -1)};
    frame.text(c.country, shadow, _countryDSFontAttrDictionary.font, _countryDSFontAttrDictionary.color);
    frame.text(c.country, o, _countryFontAttrDictionary.font, _countryFontAttrDictionary.color);
  }
}

void map_2D_view::drawGridSquareLabel(Frame& frame, const QString& text, const MapRect& rect, bool tagOnly) {
  // The position comes from the size of the full text even when only its first two characters are
  // drawn: "FN31" is measured, "FN" appears.
  const MapPoint at = gridSquareLabelPosition(rect, textSizeIn(text, _grid_square_font), geometry_.frameWidth);
  frame.text(tagOnly ? text.left(2) : text, at, _grid_square_font, _greenGSFontAttrDictionary.color);
}

void map_2D_view::drawGridSquareLabels(Frame& frame) {
  for (const FieldLabel& f : fieldLabelSquares(geometry_))
    if (frame.needsToDraw(f.rect)) drawGridSquareLabel(frame, f.locator, f.rect, true);
}

}  // namespace zm
