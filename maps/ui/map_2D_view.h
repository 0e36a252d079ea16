#pragma once
// The main window's 2D world map: an equirectangular world image of a chosen width and image set,
// shifted so that the site's meridian runs through the middle, with the sun and moon, boundaries,
// country names, grids, grid squares, satellite footprints, tracks, labels, the site and the great
// circle drawn over it. Main thread only; the moon's sub-point and the companion check of a sun
// notice run on the sun queue and come back to the main queue.

#include "foundation/TimedLock.h"
#include "maps/Footprint.h"
#include "maps/MapComposite.h"
#include "maps/MapDataSource.h"
#include "maps/MapGeometry.h"
#include "maps/MapPath.h"
#include "maps/MapRecords.h"
#include "maps/ui/MapPainting.h"

#include <QAbstractAnimation>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QScrollArea>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>


namespace zm {

class map_2D_view : public QWidget {
  Q_OBJECT

 public:
  // The interface-file outlets; any may be missing.
  struct Controls {
    QScrollArea* mapScrollView = nullptr;
    QCheckBox* showCitiesButton = nullptr;
    QCheckBox* showGridSquaresButton = nullptr;
    QCheckBox* showHorizonGridsButton = nullptr;
    QCheckBox* showSunButton = nullptr;
    QCheckBox* showSiteSatButton = nullptr;
    QCheckBox* showGroundTrackArrowsButton = nullptr;
    QComboBox* follow_sat_popup = nullptr;
    QCheckBox* showCountryNamesButton = nullptr;
  };

  // Set-up (fonts, paths, locks, scroll tracking); the settings are applied by attachControls.
  explicit map_2D_view(MapDataSource* appController, QWidget* parent = nullptr);
  ~map_2D_view() override;

  // Connects the outlets and reads their settings.
  void attachControls(const Controls& controls);

  void start2DMap(int width, int mapSet);
  void setMapWidth(int width, int mapSet);
  void loadMapImages(int width, int mapSet, const QString& imageType);
  void setSatLabelFonts();
  void display2D();
  void timeSlidingStarted() { timeSliding = true; }
  void timeSlidingDone() { timeSliding = false; }
  void setInhibitSunShadow(bool inhibit) { _inhibitSunShadow = inhibit; }
  void setSnapping(bool snapping) { _snapping = snapping; }

  // Composite, grids, boundaries, country labels and second observer.
  bool mapNeedsRebuilding();
  void createCompositeMap();
  void arrangeCountryLabels();

  // "ZMFC_SUN_CALCULATED": the sub-lunar point and whether the companion runs on the sun queue, then
  // those and the night shade on the main queue.
  void sunCalculated();
  // The sub-lunar point at once (no bus call).
  void calculateSublunarPoint();
  // The night polygon of the Sun satellite (empty when its altitude is not above 0).
  MapPath drawSunPath(const SatelliteObject& sun);

  void scrollMapToCenter();
  void snapBackCheck();
  void followSatChanged(int index);

  // Display switch actions.
  void showCitiesButtonClicked();
  void showSunButtonClicked();
  void showCountryNamesButtonClicked();
  void showGridSquaresButtonClicked();
  void showHorizonGridsButtonClicked();
  void showSiteSatButtonClicked();
  void showGroundTrackArrowsButtonClicked();

  // The snapshot menu action: PNG of the visible map with its title into the snapshots folder.
  void snapShot2d();

  // Accessors.
  const MapGeometry& geometry() const { return geometry_; }
  double focusLongitude() const { return _focusLongitude; }
  double offset_pixels() const { return geometry_.offsetPixels; }
  int frameWidth() const { return geometry_.frameWidth; }
  double scale() const { return geometry_.scale; }
  MapRect total_map_rect() const { return geometry_.totalMapRect(); }
  const QImage& mapImage() const { return _mapImage; }
  QImage mapImageComposite();
  Lock& mapImageCompositeLock() { return _mapImageCompositeLock; }
  Lock& sunMarkerPathLock() { return _sunMarkerPathLock; }
  const MapPath& countryBoundaryMarkerPath() const { return _countryBoundaryMarkerPath; }
  const MapPath& worldGrid() const { return world_grid; }
  const MapPath& worldLatLon() const { return world_latlon; }
  std::optional<MapPath> sunMarkerPath();
  long long sunMarkerPathWidth() const { return _sunMarkerPathWidth; }
  QColor backgroundMapColor() const { return _backgroundMapColor; }
  bool animating() const { return _animating; }
  bool userScrolling() const { return _userScrolling; }
  bool snapping() const { return _snapping; }
  bool inhibitSunShadow() const { return _inhibitSunShadow; }
  int follow_sat_state() const { return _follow_sat_state; }
  QDateTime lastUpdate() const { return _lastUpdate; }
  bool showCountryNames() const { return _showCountryNames; }
  bool showSun() const { return _showSun; }
  bool isShowingGridSquares() const { return showGridSquares; }
  bool isShowingHorizonGrids() const { return showHorizonGrids; }
  bool isShowingSiteSat() const { return showSiteSat; }
  bool isShowingGroundTrackArrows() const { return showGroundTrackArrows; }
  bool isTimeSliding() const { return timeSliding; }
  double moonLatitude() const { return _moon_latitude; }
  double moonLongitude() const { return _moon_longitude; }
  bool selenarRunning() const { return _selenarRunning; }
  bool isVisibleSat() const { return visible; }
  const std::optional<ZMLabel>& mainSatLabel() const { return _mainSatLabel; }
  const GridSquareDictionary& gridSquareDictionary() const { return gridSquareDictionary_; }
  const CountryList& arrangedCountries() const { return countries_; }
  MapPoint sunPoint() const { return _sun_p1; }
  MapPoint moonPoint() const { return _moon_p1; }
  const MapTextStyle& style(const char* name) const;
  // The visible part of the map in map coordinates (y up).
  MapRect visibleRect() const;
  QScrollArea* scrollView() const { return mapScrollView; }

  // The map point of a latitude and East longitude under the current geometry.
  MapPoint latLonToPoint(double latitude, double longitude) const { return geometry_.latLonToPoint(latitude, longitude); }

  bool isOpaque() const { return true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void applySublunarPoint(const SublunarPoint& p);
  void updateSunMarkerPath();

 private:
  class Frame;
  void drawRect(Frame& frame);
  void drawGroundTrack(const SatelliteObject& sat, double t0);
  void drawSatPath(const SatellitePtr& sat);
  void constructCoverageCirclePathForSat(SatelliteObject& sat, MapPath& path);
  void constructMarkerPathForSat(const SatelliteObject& sat, MapPath& path);
  void constructLabelsForSat(const SatelliteObject& sat);
  void calculateSecondarySats();
  void drawCountryLabels(Frame& frame);
  void drawGridSquareLabel(Frame& frame, const QString& text, const MapRect& rect, bool tagOnly);
  void drawGridSquareLabels(Frame& frame);
  void constructGridsOnPaths();
  void animateScrollTo(MapPoint origin, int milliseconds, bool setAnimating);
  void setSwitch(QCheckBox* box, bool* field, const char* key, bool on);
  void updateScrollers();
  void userScrolled();
  MapSize textSize(const QString& text, const MapTextStyle& style) const;

  MapDataSource* appController;

  // Outlets.
  QPointer<QScrollArea> mapScrollView;
  // The scroll area's viewport as it was when the wheel filter went on: the filter compares with it
  // and never reaches into the scroll area, which may be half torn down when its children go.
  const QObject* scrollViewport_ = nullptr;
  QPointer<QCheckBox> showCitiesButton, showGridSquaresButton, showHorizonGridsButton, showSunButton,
      showSiteSatButton, showGroundTrackArrowsButton, showCountryNamesButton;
  QPointer<QComboBox> follow_sat_popup;

  // Layers.
  MapPath mainSatPath, mainMarkerPath, gridSquaresPath, siteMarkerPath, observerMarkerPath, secondaryMarkerPath,
      mainSatGroundTrackPath, mainSatGroundTrackArrowsPath, sunSubSatCrossPath, moonSubSatCrossPath, world_grid,
      world_latlon, locationsMarkerPath, _countryBoundaryMarkerPath;
  std::optional<MapPath> sunMarkerPath_;
  std::vector<greatCircleSegment> _site2SatBearingSegments;
  MapPath _site2SatMarkerPath;

  int _follow_sat_state = 0;
  MapGeometry geometry_;
  SatellitePtr _mainSat;
  SatelliteListPtr _trackedSatsArray;
  QDateTime _lastUpdate, _lastSnapCheck;
  QImage _mapImage;
  QImage _mapImageComposite;
  Lock _mapImageCompositeLock;   // "com.brambleworks.zm_image_composite_lock"
  Lock _sunMarkerPathLock;       // "com.brambleworks.zm_sun_marker_path_lock"
  long long _sunMarkerPathWidth = 0;
  bool visible = false;
  bool showGridSquares = false, showHorizonGrids = false, showSiteSat = false, showGroundTrackArrows = false,
       _showSun = true, _showCountryNames = false;
  bool timeSliding = false;
  std::optional<ZMLabel> _mainSatLabel;
  std::vector<ZMLabel> sat_labels;
  std::vector<MapPath> secondary_sats;
  GridSquareDictionary gridSquareDictionary_;
  CountryList countries_;  // the map's own placed copy of the reference data's labels

  MapTextStyle blackFontAttrDictionary, orangeFontAttrDictionary, lightGrayFontAttrDictionary,
      blueFontAttrDictionary, yellowFontAttrDictionary, yellowDSFontAttrDictionary, _greenGSFontAttrDictionary,
      _countryFontAttrDictionary, _gatewayFontAttrDictionary, _countryDSFontAttrDictionary;
  QFont _grid_square_font;
  QColor _backgroundMapColor = Qt::white;
  MapPoint _sun_p1, _moon_p1;
  double _focusLongitude = 0;
  std::atomic<double> _moon_longitude{0}, _moon_latitude{0};
  bool _animating = false, _userScrolling = false, _snapping = false, _inhibitSunShadow = false;
  std::atomic<bool> _selenarRunning{false};
  QPointer<QAbstractAnimation> animation_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace zm
