// The 2D map view's frame: the layers in their order, colours and conditions.

#include "maps/ui/map_2D_view.h"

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

// --- the frame ------------------------------------------------------------------------------------

void map_2D_view::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect r = event->rect();
  // The dirty rectangle is turned to y up because the layers test it against map coordinates. In a
  // widget 1000 high, a strip 50 high at the top becomes y = 950.
  const MapRect dirty{double(r.x()), double(height() - r.y() - r.height()), double(r.width()), double(r.height())};
  Frame frame(painter, height(), dirty);
  drawRect(frame);
}

// Later steps paint over earlier ones, so their order is the stacking order. Several steps append
// to member paths, stroke them and empty them again; a path left filled would show its old
// position in the next frame.
void map_2D_view::drawRect(Frame& frame) {
  // 1. Background.
  frame.set(_backgroundMapColor);
  // Before the geometry has a width there is no map rectangle, so the whole widget is filled
  // instead.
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
    // The scope ends the lock before the timed attempt below takes it again. A composite that is
    // still null after the rebuild step ends the frame with the background alone.
    std::lock_guard<Lock> lock(_mapImageCompositeLock);
    if (_mapImageComposite.isNull()) {
      logLine("drawRect:no _mapImageComposite");
      return;
    }
  }

  // 4. Base image.
  if (tryLockFor(_mapImageCompositeLock, 2.0)) {
    // The lock is held through the drawing so that the image cannot be swapped by another holder
    // meanwhile. After two seconds without it the frame goes on without a base image rather than
    // blocking the main thread.
    frame.image(_mapImageComposite, geometry_.screenBounds);
    _mapImageCompositeLock.unlock();
  } else {
    logf("drawRect:failed to get _mapImageCompositeLock in %g seconds", 2.0);
  }

  // 5.
  appController->clearPreCalcText();

  // 6. Sun and moon.
  const SatellitePtr sun = appController->findSatellite(QStringLiteral("Sun"));
  // The moon belongs to this branch too: with the sun switched off, or no Sun satellite found,
  // neither is drawn.
  if (_showSun && sun) {
    _sun_p1 = geometry_.latLonToPoint(sun->subSatPtLatitudeDegs, westToEastLongitude(sun->subSatPtLongitudeDegs));
    // The night shade is built for one map width. If it was made at 2048 and the map is now 4096,
    // it is left out until the widths agree. The lock comes last in the condition, so it is taken
    // only when the shade is wanted, and a timeout just skips the shade for this frame.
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
    // The moon's marker doubles while the companion runs: circle size 8 instead of 4, cross size
    // 18 instead of 9.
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
    // The dictionary is keyed by square name, so a site and a satellite in the same square give
    // one outline. It is filled anew for the frame, since the next step empties it after drawing.
    addGridSquareToDictionaryEnclosingLatitude(gridSquareDictionary_, site.siteLatDegs,
                                               westToEastLongitude(site.siteLongDegs), geometry_);
    if (_mainSat)
      addGridSquareToDictionaryEnclosingLatitude(gridSquareDictionary_, _mainSat->subSatPtLatitudeDegs,
                                                 westToEastLongitude(_mainSat->subSatPtLongitudeDegs), geometry_);
    // The loop works on a copy, so the rectangle computed for the current geometry does not go
    // back into the source's record. An entry of the same name already in the dictionary is
    // replaced.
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
      // Squares outside the dirty area are skipped, yet they are dropped with the rest when the
      // dictionary is cleared below.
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
    // This runs before the emptiness test because it supplies the paths for this frame. The list
    // is cleared after drawing, and the shared marker path in step 25.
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
    // Without the coherent flag the footprint gets no fill, only the outline of the next step. The
    // opacity of 0.1 lets the map show through.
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
  // The colour chosen above puts visibility first: a visible satellite is red even when it is also
  // above the horizon limit. One that is not visible is green above the limit and blue otherwise.
  // A path of fewer than two elements has no line to stroke.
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
  // Without a main label to copy from, the shadow's blur follows the map scale: at scale 2 the
  // radius is 1.5.
  const MapShadow trackShadow = _mainSatLabel
                                    ? MapShadow{_mainSatLabel->dropShadowOffsetSize, _mainSatLabel->dropShadowRadius,
                                                rgb(0, 0, 0, 0.4)}
                                    : MapShadow{MapSize{10, -10}, 0.75 * geometry_.scale, rgb(0, 0, 0, 0.4)};
  frame.setShadow(trackShadow);
  // The track is stroked twice on the same path, first to lay down the shadow and then in blue on
  // top. This first pass still has the marker's red, so the blue pass must come after it.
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
  // The cross has to be constructed first, because its result says whether there is a dead-spot
  // line. Red needs that line, a non-zero state and a crossing together; otherwise the site is
  // blue.
  frame.set(site.deadSpotCrossed && deadSpotLine && site.deadSpotState != 0 ? rgb(1, 0, 0) : rgb(0, 0, 1));
  frame.stroke(siteMarkerPath);

  // 20. Second observer.
  if (appController->useSecondLocation()) {
    frame.set(rgb(1, 0, 0));
    // This path is not among those emptied in step 25, so it stays from one frame to the next.
    frame.stroke(observerMarkerPath);
  }

  // 21. Great circle.
  if (showSiteSat && _mainSat) {
    GreatCircleEnds ends;
    // Both ends are passed with their longitudes as stored, without the East conversion used for
    // map points. They must keep the same sign convention, or the circle would join the wrong
    // places.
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
      // The cross is added before the label is tested against the dirty area, because a cross can
      // need drawing when its label does not.
      drawCross(locationsMarkerPath, 3, q);
      const MapSize s = textSize(loc.name, yellowFontAttrDictionary);
      // Southern names sit above their cross and northern ones below. For text 20 high, a southern
      // label starts 6 above the point, and a northern one starts 25 below it and so ends 5 below.
      const MapPoint o = loc.latDegs < 0 ? MapPoint{q.x - s.width / 2, q.y + 0.3 * s.height}
                                         : MapPoint{q.x - s.width / 2, q.y - 1.25 * s.height};
      if (!frame.needsToDraw({o.x, o.y, s.width, s.height})) continue;
      // The shadow falls away from the middle of the map, by an eighth of the text height: 2.5 for
      // text 20 high. The name is then drawn twice at one place, the front style last so that it
      // covers the shadowed copy.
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
    const MapTextStyle* second = labelStyle(
        label.color, {&lightGrayFontAttrDictionary, &blackFontAttrDictionary, &blueFontAttrDictionary,
                      &orangeFontAttrDictionary});
    // The black text goes down first with the shadow. A label whose colour matches none of the
    // four styles keeps just that black text.
    if (second) frame.text(label.name, label.point, second->font, second->color);
  }
  sat_labels.clear();

  // 24. Title.
  if (!timeSliding && (_snapping || appController->fullScreenWindowVisible())) {
    // The title is placed from the visible part, not the whole map, so it stays in the lower left
    // corner of the view however far the map is scrolled.
    const MapRect v = visibleRect();
    const MapPoint o{v.x + 7, v.y + 5};
    std::optional<MapTitleGateway> gateway;
    if (site.gateway_screenshot_enabled && _mainSat) {
      gateway = MapTitleGateway{_mainSat->name(), _mainSat->maxElevation, _mainSat->aos,
                                appController->timeToAOSString(_mainSat->secondsToAOS, true)};
    }
    const QString title = mapTitleText(QDateTime::currentDateTime(), gateway ? &*gateway : nullptr);
    // This copy lies 2 right and 2 down of the title, since map y counts upwards. It must precede
    // the front text, which covers it except for the shifted edge.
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
  // The check depends on frames being painted and has no timer of its own. The time is stored
  // before the call, so a check that finds nothing to do also waits three seconds for the next
  // one.
  if (_follow_sat_state >= 1 && _follow_sat_state <= 3 && _lastSnapCheck.msecsTo(now) > 3000) {
    _lastSnapCheck = now;
    snapBackCheck();
  }
  // 27.
  _lastUpdate = now;
}

}  // namespace zm
