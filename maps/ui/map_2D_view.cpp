#include "maps/ui/map_2D_view.h"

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

using Clock = std::chrono::steady_clock;

namespace {

QFont helvetica(double size) {
  QFont f(QStringLiteral("Helvetica"));
  f.setPointSizeF(size > 0 ? size : 9);
  f.setBold(false);
  return f;
}

const QColor kYellow(255, 255, 0), kGreen(0, 255, 0), kRed(255, 0, 0), kBlue(0, 0, 255);
const QColor kGrey = QColor::fromRgbF(0.5, 0.5, 0.5), kLightGrey = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
QColor rgb(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(r, g, b, a); }

bool tryLockFor(Lock& lock, double seconds) {
  return lock.try_lock_for(std::chrono::duration<double>(seconds));
}

}  // namespace

// One frame's drawing state: the painter turned to map coordinates, the colour and the shadow in
// force, and the part of the view that needs drawing.
class map_2D_view::Frame : public MapCanvas {
 public:
  using MapCanvas::MapCanvas;
};

map_2D_view::map_2D_view(MapDataSource* source, QWidget* parent) : QWidget(parent), appController(source) {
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
  _showSun = d.boolForKey(QStringLiteral("show_sun_2d"), true);
  if (showSunButton) showSunButton->setChecked(_showSun);
  _showCountryNames = d.boolForKey(QStringLiteral("show_country_names_2d"), false);
  if (showCountryNamesButton) showCountryNamesButton->setChecked(_showCountryNames);
  if (follow_sat_popup) {
    ui::safeSelectItemAtIndex(follow_sat_popup, static_cast<int>(d.integerForKey(QStringLiteral("follow_sat_2D"), 0)));
    _follow_sat_state = std::max(0, follow_sat_popup->currentIndex());
  } else {
    _follow_sat_state = 0;
  }
  _focusLongitude = 0;

  auto connectBox = [this](QCheckBox* box, void (map_2D_view::*action)()) {
    if (box) connect(box, &QCheckBox::clicked, this, [this, action] { (this->*action)(); });
  };
  connectBox(showCitiesButton, &map_2D_view::showCitiesButtonClicked);
  connectBox(showSunButton, &map_2D_view::showSunButtonClicked);
  connectBox(showCountryNamesButton, &map_2D_view::showCountryNamesButtonClicked);
  connectBox(showGridSquaresButton, &map_2D_view::showGridSquaresButtonClicked);
  connectBox(showHorizonGridsButton, &map_2D_view::showHorizonGridsButtonClicked);
  connectBox(showSiteSatButton, &map_2D_view::showSiteSatButtonClicked);
  connectBox(showGroundTrackArrowsButton, &map_2D_view::showGroundTrackArrowsButtonClicked);
  if (follow_sat_popup)
    connect(follow_sat_popup, QOverload<int>::of(&QComboBox::activated), this, &map_2D_view::followSatChanged);

  // User scrolling postpones the snap-back.
  if (mapScrollView) {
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
    scrollViewport_ = mapScrollView->viewport();
    mapScrollView->viewport()->installEventFilter(this);
  }
  updateScrollers();
}

bool map_2D_view::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel && watched == scrollViewport_)
    _lastSnapCheck = QDateTime::currentDateTimeUtc();
  return QWidget::eventFilter(watched, event);
}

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

void map_2D_view::loadMapImages(int width, int mapSet, const QString& type) {
  geometry_.frameWidth = width;
  geometry_.scale = width / 360.0;
  geometry_.offsetPixels = _focusLongitude * geometry_.scale;
  geometry_.screenBounds = {0, 0, double(this->width()), double(this->height())};

  static const int widths[4] = {1024, 2048, 4096, 8192};
  int widthIndex = -1;
  for (int i = 0; i < 4; ++i)
    if (widths[i] == width) widthIndex = i;
  QString name;
  switch (mapSet) {
    case 0:
      _backgroundMapColor = rgb(0.09, 0.29, 0.38);
      if (widthIndex >= 0) name = QStringLiteral("map_%1").arg(width);
      break;
    case 1:
      _backgroundMapColor = rgb(0.04, 0.08, 0.28);
      if (widthIndex >= 0) name = QStringLiteral("bm_%1").arg(width);
      break;
    case 2:
      _backgroundMapColor = rgb(0.14, 0.35, 0.54);
      if (widthIndex >= 0) name = QStringLiteral("2_no_clouds_%1k").arg(width / 1024);
      break;
    default:
      break;
  }
  if (!name.isEmpty()) {
    const QString folder = paths::resourcesFolder() + QStringLiteral("/maps/");
    QImage image(folder + name + type);
    // Only some widths are shipped: a wider map scales up the widest picture of the set there is.
    for (int i = widthIndex - 1; image.isNull() && i >= 0; --i) {
      const QString smaller = mapSet == 2 ? QStringLiteral("2_no_clouds_%1k").arg(widths[i] / 1024)
                                          : QStringLiteral("%1_%2").arg(mapSet == 0 ? "map" : "bm").arg(widths[i]);
      image.load(folder + smaller + type);
    }
    if (!image.isNull()) _mapImage = image.convertToFormat(QImage::Format_RGB32);
  }
  // The picture always matches the map's width, also when a width without images keeps the old one.
  if (!_mapImage.isNull() && (_mapImage.width() != width || _mapImage.height() != width / 2))
    _mapImage = _mapImage.scaled(width, width / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (!_mapImage.isNull()) {
    setFixedSize(width, width / 2);
    geometry_.screenBounds = {0, 0, double(width), width / 2.0};
    _grid_square_font = helvetica(width == 8192 ? 15 : 8);
    _greenGSFontAttrDictionary.font = _grid_square_font;
    std::weak_ptr<int> alive = alive_;
    mainQueue().postAfter(0.1, [this, alive] {
      if (alive.expired()) return;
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
  return zm::mapNeedsRebuilding(appController->getSiteRec().siteLongDegs, _focusLongitude, exists);
}

QImage map_2D_view::mapImageComposite() {
  if (!tryLockFor(_mapImageCompositeLock, 2.0)) return {};
  QImage copy = _mapImageComposite;
  _mapImageCompositeLock.unlock();
  return copy;
}

void map_2D_view::createCompositeMap() {
  geometry_.screenBounds = {0, 0, double(width()), double(height())};
  geometry_.offsetPixels = _focusLongitude * geometry_.scale;
  const double w = geometry_.frameWidth, offset = geometry_.offsetPixels;
  auto failed = [](const QString& message) {
    logLine(message);
    logLine("createCompositeMap:compositeMap failed");
  };
  if (_mapImage.isNull()) return failed(QStringLiteral("compositeMap:error: null mapImage"));
  if (offset < 0) return failed(QStringLiteral("compositeMap:error: offsetPixels < 0 : %1").arg(offset));
  if (offset > w)
    return failed(QStringLiteral("compositeMap:error: offsetPixels > destination width (%1) : %2").arg(w).arg(offset));
  QImage composite(int(w), int(w / 2), QImage::Format_RGB32);
  if (composite.isNull()) return failed(QStringLiteral("compositeMap:error creating NSImage"));
  {
    QPainter p(&composite);
    p.setCompositionMode(QPainter::CompositionMode_Source);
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

void map_2D_view::updateSunMarkerPath() {
  const SatellitePtr sun = appController->findSatellite(QStringLiteral("Sun"));
  if (!sun || sun->subSatPtLatitudeDegs == 0.0 || sun->subSatPtLongitudeDegs == 0.0) return;
  if (!tryLockFor(_sunMarkerPathLock, 0.5)) return;
  sunMarkerPath_ = drawSunPath(*sun);
  _sunMarkerPathWidth = geometry_.frameWidth;
  _sunMarkerPathLock.unlock();
}

void map_2D_view::calculateSublunarPoint() {
  const SiteRec& site = appController->getSiteRec();
  applySublunarPoint(zm::calculateSublunarPoint(QDateTime::currentDateTimeUtc(), site.siteLatDegs, site.siteLongDegs));
}

void map_2D_view::applySublunarPoint(const SublunarPoint& p) {
  if (p.code != 0) {
    logf("calculateSublunarPoint:SAMPA Error Code: %d", p.code);
    return;
  }
  _moon_latitude = p.latitude;
  _moon_longitude = p.longitude;
}

MapPath map_2D_view::drawSunPath(const SatelliteObject& sun) {
  MapPath path;
  if (sun.satAltitude > 0) constructCoverageCirclePathForSat(const_cast<SatelliteObject&>(sun), path);
  return path;
}

std::optional<MapPath> map_2D_view::sunMarkerPath() {
  std::lock_guard<Lock> lock(_sunMarkerPathLock);
  return sunMarkerPath_;
}

void map_2D_view::constructCoverageCirclePathForSat(SatelliteObject& sat, MapPath& path) {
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

void map_2D_view::drawSatPath(const SatellitePtr& sat) {
  if (_mainSat && sat.get() == _mainSat.get()) {
    if (sat->satAltitude > 0) constructCoverageCirclePathForSat(*sat, mainSatPath);
    constructMarkerPathForSat(*sat, mainMarkerPath);
    visible = sat->aos;
  } else {
    MapPath path;
    if (sat->satAltitude > 0) constructCoverageCirclePathForSat(*sat, path);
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
  const ZMLabel label = makeSatLabel(name, isMain, q, textSize(name, lightGrayFontAttrDictionary),
                                     sat.subSatPtLatitudeDegs, width(), geometry_.scale);
  sat_labels.push_back(label);
  if (isMain) _mainSatLabel = label;
}

void map_2D_view::calculateSecondarySats() {
  if (!appController->getSiteRec().displayTrackList) return;
  SatelliteListPtr tracked;
  {
    TimedLockGuard guard(appController->trackedSatsArrayLock(), QStringLiteral("calculateSecondarySats"),
                         QStringLiteral("trackedArray"));
    if (!guard) return;
    tracked = appController->trackedSatsArray();
  }
  if (!tracked) return;
  for (const SatellitePtr& sat : *tracked) {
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
    const MapPoint shadow{o.x + (o.x < half ? -1 : 1), o.y + (c.latitude < 0 ? 1 : -1)};
    frame.text(c.country, shadow, _countryDSFontAttrDictionary.font, _countryDSFontAttrDictionary.color);
    frame.text(c.country, o, _countryFontAttrDictionary.font, _countryFontAttrDictionary.color);
  }
}

void map_2D_view::drawGridSquareLabel(Frame& frame, const QString& text, const MapRect& rect, bool tagOnly) {
  const MapPoint at = gridSquareLabelPosition(rect, textSizeIn(text, _grid_square_font), geometry_.frameWidth);
  frame.text(tagOnly ? text.left(2) : text, at, _grid_square_font, _greenGSFontAttrDictionary.color);
}

void map_2D_view::drawGridSquareLabels(Frame& frame) {
  for (const FieldLabel& f : fieldLabelSquares(geometry_))
    if (frame.needsToDraw(f.rect)) drawGridSquareLabel(frame, f.locator, f.rect, true);
}

// --- the frame ------------------------------------------------------------------------------------

void map_2D_view::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect r = event->rect();
  const MapRect dirty{double(r.x()), double(height() - r.y() - r.height()), double(r.width()), double(r.height())};
  Frame frame(painter, height(), dirty);
  drawRect(frame);
}

void map_2D_view::drawRect(Frame& frame) {
  // 1. Background.
  frame.set(_backgroundMapColor);
  frame.fillRect(geometry_.frameWidth > 0 ? geometry_.totalMapRect() : MapRect{0, 0, double(width()), double(height())});
  if (_mapImage.isNull()) return;

  // 2. Refresh.
  geometry_.screenBounds = {0, 0, double(width()), double(height())};
  SiteRec& site = appController->getSiteRec();
  _mainSat = appController->mainSatObj();
  _trackedSatsArray = appController->trackedSatsArray();

  // 3. Composite.
  if (mapNeedsRebuilding()) createCompositeMap();
  {
    std::lock_guard<Lock> lock(_mapImageCompositeLock);
    if (_mapImageComposite.isNull()) {
      logLine("drawRect:no _mapImageComposite");
      return;
    }
  }

  // 4. Base image.
  if (tryLockFor(_mapImageCompositeLock, 2.0)) {
    frame.image(_mapImageComposite, geometry_.screenBounds);
    _mapImageCompositeLock.unlock();
  } else {
    logf("drawRect:failed to get _mapImageCompositeLock in %g seconds", 2.0);
  }

  // 5.
  appController->clearPreCalcText();

  // 6. Sun and moon.
  const SatellitePtr sun = appController->findSatellite(QStringLiteral("Sun"));
  if (_showSun && sun) {
    _sun_p1 = geometry_.latLonToPoint(sun->subSatPtLatitudeDegs, westToEastLongitude(sun->subSatPtLongitudeDegs));
    if (_sunMarkerPathWidth == geometry_.frameWidth && !_inhibitSunShadow && tryLockFor(_sunMarkerPathLock, 0.5)) {
      if (sunMarkerPath_) {
        frame.set(rgb(0, 0, 0, 0.5));
        frame.fill(*sunMarkerPath_);
      }
      _sunMarkerPathLock.unlock();
    }
    frame.set(kYellow);
    drawCircle(sunSubSatCrossPath, 4, _sun_p1);
    drawCross(sunSubSatCrossPath, 9, _sun_p1);
    frame.stroke(sunSubSatCrossPath);
    sunSubSatCrossPath.removeAllPoints();

    _moon_p1 = geometry_.latLonToPoint(_moon_latitude, _moon_longitude);
    frame.set(rgb(0.263, 0.416, 1.0));
    const double k = _selenarRunning ? 2 : 1;
    drawCircle(moonSubSatCrossPath, 4 * k, _moon_p1);
    drawCross(moonSubSatCrossPath, 9 * k, _moon_p1);
    frame.stroke(moonSubSatCrossPath);
    moonSubSatCrossPath.removeAllPoints();
  }

  // 7. Boundaries.
  if (site.show2DMapBoundaries && !timeSliding) {
    _countryBoundaryMarkerPath.lineWidth = 0.75;
    frame.set(rgb(0.8, 0.8, 0.8, 0.75));
    frame.stroke(_countryBoundaryMarkerPath);
  }
  // 8. Country names.
  if (_showCountryNames && !timeSliding) drawCountryLabels(frame);

  // 9. Graticule.
  if (showGridSquares) {
    frame.set(rgb(0, 1, 0));
    frame.stroke(world_grid);
  } else {
    frame.set(rgb(0.8, 0.8, 0.8));
    frame.stroke(world_latlon);
  }

  // 10. Grid squares to show.
  if (showGridSquares) {
    drawGridSquareLabels(frame);
    addGridSquareToDictionaryEnclosingLatitude(gridSquareDictionary_, site.siteLatDegs,
                                               westToEastLongitude(site.siteLongDegs), geometry_);
    if (_mainSat)
      addGridSquareToDictionaryEnclosingLatitude(gridSquareDictionary_, _mainSat->subSatPtLatitudeDegs,
                                                 westToEastLongitude(_mainSat->subSatPtLongitudeDegs), geometry_);
    for (GridSquare square : appController->mGridsquares()) {
      square.gridRect = geometry_.latLonToGridRect(square.latitude, square.longitude);
      gridSquareDictionary_[square.gridSquareName] = square;
    }
    if (appController->useSecondLocation())
      if (const auto second = appController->secondaryLocation())
        addGridSquareToDictionaryEnclosingLatitude(gridSquareDictionary_, second->latDegs, second->lonDegs, geometry_);
  }

  // 11. Grid-square outlines.
  if ((showHorizonGrids || showGridSquares) && !gridSquareDictionary_.empty()) {
    for (const auto& [name, square] : gridSquareDictionary_) {
      if (!frame.needsToDraw(square.gridRect)) continue;
      gridSquaresPath.appendRect(square.gridRect);
      if (geometry_.frameWidth >= 4096) drawGridSquareLabel(frame, name, square.gridRect, false);
    }
    gridSquareDictionary_.clear();
    frame.set(kGreen);
    gridSquaresPath.lineWidth = 0.75;
    frame.stroke(gridSquaresPath);
    gridSquaresPath.removeAllPoints();
  }

  // 12. Ground track.
  if (_mainSat && !_mainSat->satKep.geostationary) drawGroundTrack(*_mainSat, appController->getCurrentTime());
  // 13. Main satellite.
  if (_mainSat && _mainSat->subSatPtLatitudeDegs != 0.0 && _mainSat->subSatPtLongitudeDegs != 0.0)
    drawSatPath(_mainSat);
  // 14. Other tracked satellites.
  if (site.displayTrackList) {
    calculateSecondarySats();
    if (!secondary_sats.empty()) {
      frame.set(rgb(0.6, 0.6, 0.6));
      for (const MapPath& p : secondary_sats)
        if (p.elementCount() >= 2 && frame.needsToDraw(p.bounds())) frame.stroke(p);
      frame.set(rgb(0.6, 0.6, 0.6));
      frame.stroke(secondaryMarkerPath);
      secondary_sats.clear();
    }
  }
  // 15. Main footprint fill.
  if (_mainSat && _mainSat->coherent_2d_ground_path) {
    frame.set(visible ? rgb(1, 0, 0, 0.1) : rgb(0, 1, 1, 0.1));
    frame.fill(mainSatPath);
  }
  // 16. Main footprint outline.
  if (visible)
    frame.set(rgb(1.0, 0.3, 0.2));
  else if (_mainSat && _mainSat->elevationDegs > site.overHorizonDegrees)
    frame.set(kGreen);
  else
    frame.set(rgb(0.2, 0.3, 1.0));
  if (mainSatPath.elementCount() >= 2) frame.stroke(mainSatPath);

  // 17. Main marker.
  frame.set(kRed);
  mainMarkerPath.lineWidth = 2.0;
  frame.setShadow(MapShadow{_mainSatLabel ? _mainSatLabel->dropShadowOffsetSize : MapSize{}, 5.0, rgb(0, 0, 0, 1.0)});
  frame.stroke(mainMarkerPath);

  // 18. Ground track.
  mainSatGroundTrackPath.lineWidth = 2.0;
  mainSatGroundTrackArrowsPath.lineWidth = 2.0;
  mainSatGroundTrackArrowsPath.roundJoins = true;
  const MapShadow trackShadow = _mainSatLabel
                                    ? MapShadow{_mainSatLabel->dropShadowOffsetSize, _mainSatLabel->dropShadowRadius,
                                                rgb(0, 0, 0, 0.4)}
                                    : MapShadow{MapSize{10, -10}, 0.75 * geometry_.scale, rgb(0, 0, 0, 0.4)};
  frame.setShadow(trackShadow);
  frame.stroke(mainSatGroundTrackPath);
  if (showGroundTrackArrows) {
    frame.setShadow(trackShadow);
    frame.stroke(mainSatGroundTrackArrowsPath);
  }
  frame.set(rgb(0.2, 0.3, 1.0));
  frame.stroke(mainSatGroundTrackPath);
  if (showGroundTrackArrows) {
    frame.stroke(mainSatGroundTrackArrowsPath);
    frame.set(rgb(0.2, 0.3, 1.0, 0.2));
    frame.fill(mainSatGroundTrackArrowsPath);
  }

  // 19. Site.
  const bool deadSpotLine = constructSiteCross(siteMarkerPath, site.deadSpotState, site.siteLatRads,
                                               site.siteLongRads, geometry_);
  frame.set(site.deadSpotCrossed && deadSpotLine && site.deadSpotState != 0 ? rgb(1, 0, 0) : rgb(0, 0, 1));
  frame.stroke(siteMarkerPath);

  // 20. Second observer.
  if (appController->useSecondLocation()) {
    frame.set(rgb(1, 0, 0));
    frame.stroke(observerMarkerPath);
  }

  // 21. Great circle.
  if (showSiteSat && _mainSat) {
    GreatCircleEnds ends;
    ends.siteLatRads = site.siteLatRads;
    ends.siteLongRads = site.siteLongRads;
    ends.siteLatDegs = site.siteLatDegs;
    ends.siteLongDegs = site.siteLongDegs;
    ends.subLatRads = _mainSat->subSatPtLatitudeRads;
    ends.subLongRads = _mainSat->subSatPtLongitudeRads;
    ends.subLatDegs = _mainSat->subSatPtLatitudeDegs;
    ends.subLongDegs = _mainSat->subSatPtLongitudeDegs;
    _site2SatBearingSegments = greatCircleSegments(ends);
    if (!_site2SatBearingSegments.empty()) {
      _site2SatMarkerPath.lineWidth = 0.75;
      drawSegments(_site2SatBearingSegments, &_site2SatMarkerPath, geometry_, width());
      frame.set(kYellow);
      frame.stroke(_site2SatMarkerPath);
    }
    _site2SatMarkerPath.removeAllPoints();
    _site2SatBearingSegments.clear();
  }

  // 22. Locations.
  if (showCitiesButton && showCitiesButton->isChecked()) {
    frame.set(rgb(0, 1, 1));
    const double half = static_cast<int>(width() / 2);
    for (const MapLocation& loc : appController->mLocations()) {
      if (loc.name.isEmpty()) continue;
      const MapPoint q = geometry_.latLonToPoint(loc.latDegs, loc.lonDegs);
      drawCross(locationsMarkerPath, 3, q);
      const MapSize s = textSize(loc.name, yellowFontAttrDictionary);
      const MapPoint o = loc.latDegs < 0 ? MapPoint{q.x - s.width / 2, q.y + 0.3 * s.height}
                                         : MapPoint{q.x - s.width / 2, q.y - 1.25 * s.height};
      if (!frame.needsToDraw({o.x, o.y, s.width, s.height})) continue;
      frame.setShadow(MapShadow{{o.x < half ? -s.height / 8 : s.height / 8, loc.latDegs < 0 ? s.height / 8 : -s.height / 8},
                                0.75 * geometry_.scale, rgb(0, 0, 0, 1.0)});
      frame.text(loc.name, o, yellowDSFontAttrDictionary.font, yellowDSFontAttrDictionary.color);
      frame.text(loc.name, o, yellowFontAttrDictionary.font, yellowFontAttrDictionary.color);
    }
    frame.stroke(locationsMarkerPath);
    locationsMarkerPath.removeAllPoints();
  }

  // 23. Satellite labels.
  for (const ZMLabel& label : sat_labels) {
    const MapSize s = textSize(label.name, blackFontAttrDictionary);
    if (!frame.needsToDraw({label.point.x, label.point.y, s.width, s.height})) continue;
    frame.setShadow(MapShadow{label.dropShadowOffsetSize, label.dropShadowRadius, rgb(0, 0, 0, 1.0)});
    frame.text(label.name, label.point, blackFontAttrDictionary.font, blackFontAttrDictionary.color);
    const MapTextStyle* second = nullptr;
    switch (label.color) {
      case 0: second = &lightGrayFontAttrDictionary; break;
      case 1: second = &blackFontAttrDictionary; break;
      case 2: second = &blueFontAttrDictionary; break;
      case 3: second = &orangeFontAttrDictionary; break;
      default: break;
    }
    if (second) frame.text(label.name, label.point, second->font, second->color);
  }
  sat_labels.clear();

  // 24. Title.
  if (!timeSliding && (_snapping || appController->fullScreenWindowVisible())) {
    const MapRect v = visibleRect();
    const MapPoint o{v.x + 7, v.y + 5};
    std::optional<MapTitleGateway> gateway;
    if (site.gateway_screenshot_enabled && _mainSat) {
      gateway = MapTitleGateway{_mainSat->name(), _mainSat->maxElevation, _mainSat->aos,
                                appController->timeToAOSString(_mainSat->secondsToAOS, true)};
    }
    const QString title = mapTitleText(QDateTime::currentDateTime(), gateway ? &*gateway : nullptr);
    frame.text(title, {o.x + 2, o.y - 2}, _countryDSFontAttrDictionary.font, _countryDSFontAttrDictionary.color);
    const MapTextStyle& front = site.gateway_screenshot_enabled ? _gatewayFontAttrDictionary : _countryFontAttrDictionary;
    frame.text(title, o, front.font, front.color);
  }

  // 25. Per-frame paths.
  mainSatPath.removeAllPoints();
  mainMarkerPath.removeAllPoints();
  mainSatGroundTrackPath.removeAllPoints();
  mainSatGroundTrackArrowsPath.removeAllPoints();
  secondaryMarkerPath.removeAllPoints();

  // 26. Snap-back.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  if (_follow_sat_state >= 1 && _follow_sat_state <= 3 && _lastSnapCheck.msecsTo(now) > 3000) {
    _lastSnapCheck = now;
    snapBackCheck();
  }
  // 27.
  _lastUpdate = now;
}

// --- scrolling ------------------------------------------------------------------------------------

MapRect map_2D_view::visibleRect() const {
  QRect r = rect();
  if (mapScrollView && mapScrollView->widget() == this) {
    const QSize viewport = mapScrollView->viewport()->size();
    r = QRect(QPoint(mapScrollView->horizontalScrollBar()->value(), mapScrollView->verticalScrollBar()->value()),
              viewport)
            .intersected(rect());
  }
  return {double(r.x()), double(height() - r.y() - r.height()), double(r.width()), double(r.height())};
}

void map_2D_view::animateScrollTo(MapPoint origin, int milliseconds, bool setAnimating) {
  if (!mapScrollView) return;
  const MapRect v = visibleRect();
  // Map y (up) to the scroll bar's y (down).
  const int x = static_cast<int>(std::lround(origin.x));
  const int y = static_cast<int>(std::lround(height() - origin.y - v.height));
  if (animation_) animation_->stop();
  auto* group = new QParallelAnimationGroup(this);
  for (auto [bar, target] : {std::pair{mapScrollView->horizontalScrollBar(), x}, std::pair{mapScrollView->verticalScrollBar(), y}}) {
    auto* a = new QPropertyAnimation(bar, "value", group);
    a->setDuration(milliseconds);
    a->setEasingCurve(QEasingCurve::InOutQuad);
    a->setEndValue(std::clamp(target, bar->minimum(), bar->maximum()));
    group->addAnimation(a);
  }
  if (setAnimating) _animating = true;
  connect(group, &QAbstractAnimation::finished, this, [this] { _animating = false; });  // animationCompleted
  animation_ = group;
  group->start(QAbstractAnimation::DeleteWhenStopped);
}

void map_2D_view::scrollMapToCenter() {
  logLine("scrollMapToCenter");
  const MapRect v = visibleRect();
  animateScrollTo({width() / 2.0 - v.width / 2, height() / 2.0 - v.height / 2}, 500, false);
}

void map_2D_view::snapBackCheck() {
  std::optional<MapPoint> target;
  switch (_follow_sat_state) {
    case 1:
      if (!_mainSat) return;
      target = geometry_.latLonToPoint(_mainSat->subSatPtLatitudeDegs, westToEastLongitude(_mainSat->subSatPtLongitudeDegs));
      break;
    case 2: {
      const SiteRec& site = appController->getSiteRec();
      target = geometry_.latLonToPoint(site.siteLatDegs, westToEastLongitude(site.siteLongDegs));
      break;
    }
    case 3:
      target = geometry_.latLonToPoint(_moon_latitude, _moon_longitude);
      break;
    default:
      return;
  }
  if (_animating || _userScrolling) return;
  const MapRect v = visibleRect();
  if (v.insetBy(50, 50).contains(*target)) return;
  const MapPoint origin{target->x - v.width / 2, target->y - v.height / 2};
  std::weak_ptr<int> alive = alive_;
  mainQueue().post([this, alive, origin] {
    if (!alive.expired()) animateScrollTo(origin, 800, true);
  });
}

void map_2D_view::updateScrollers() {
  if (!mapScrollView) return;
  const Qt::ScrollBarPolicy policy = _follow_sat_state == 2 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  mapScrollView->setHorizontalScrollBarPolicy(policy);
  mapScrollView->setVerticalScrollBarPolicy(policy);
}

void map_2D_view::followSatChanged(int index) {
  appController->defaults().setValue(QStringLiteral("follow_sat_2D"), index);
  _follow_sat_state = index;
  updateScrollers();
  if (index != 1 && index != 2) {
    std::weak_ptr<int> alive = alive_;
    mainQueue().postAfter(3.0, [this, alive] {
      if (!alive.expired()) scrollMapToCenter();
    });
  }
}

// --- switches -------------------------------------------------------------------------------------

void map_2D_view::setSwitch(QCheckBox* box, bool* field, const char* key, bool on) {
  if (field) *field = on;
  appController->defaults().setValue(QString::fromLatin1(key), on);
  (void)box;
  update();
}

void map_2D_view::showCitiesButtonClicked() {
  setSwitch(showCitiesButton, nullptr, "show_locations_2d", showCitiesButton && showCitiesButton->isChecked());
}
void map_2D_view::showSunButtonClicked() {
  setSwitch(showSunButton, &_showSun, "show_sun_2d", showSunButton && showSunButton->isChecked());
}
void map_2D_view::showCountryNamesButtonClicked() {
  const bool on = showCountryNamesButton && showCountryNamesButton->isChecked();
  if (on) arrangeCountryLabels();
  setSwitch(showCountryNamesButton, &_showCountryNames, "show_country_names_2d", on);
}
void map_2D_view::showGridSquaresButtonClicked() {
  setSwitch(showGridSquaresButton, &showGridSquares, "show_grid_squares_2d",
            showGridSquaresButton && showGridSquaresButton->isChecked());
}
void map_2D_view::showHorizonGridsButtonClicked() {
  setSwitch(showHorizonGridsButton, &showHorizonGrids, "show_horizon_grids_2d",
            showHorizonGridsButton && showHorizonGridsButton->isChecked());
}
void map_2D_view::showSiteSatButtonClicked() {
  setSwitch(showSiteSatButton, &showSiteSat, "show_site_sat_2d", showSiteSatButton && showSiteSatButton->isChecked());
}
void map_2D_view::showGroundTrackArrowsButtonClicked() {
  setSwitch(showGroundTrackArrowsButton, &showGroundTrackArrows, "show_ground_track_arrows_2d",
            showGroundTrackArrowsButton && showGroundTrackArrowsButton->isChecked());
}

// --- events and snapshots -------------------------------------------------------------------------

void map_2D_view::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

void map_2D_view::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    logLine("cancelOperation:2D");
    return;
  }
  QWidget::keyPressEvent(event);
}

void map_2D_view::snapShot2d() {
  const QString path = QStringLiteral("%1/%2_2D.png").arg(appController->snapShotPath(), debugTimeStamp());
  _snapping = true;
  update();
  const QByteArray data = get2dPngData(this, 1.0);
  _snapping = false;
  if (data.isEmpty()) {
    appController->beep();
    logLine("snapShot2d:no image");
    return;
  }
  appController->playCameraShutter();
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
    logLine(QStringLiteral("snapShot2d:could not write %1").arg(path));
  file.close();
  if (!(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier)) appController->openSnapshot(path);
}

}  // namespace zm
