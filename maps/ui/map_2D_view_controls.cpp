// The 2D map view's scrolling and follow mode, display switches, events and snapshots.

#include "maps/ui/map_2D_view.h"
#include "foundation/FileHelpers.h"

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
#include <QScrollArea>
#include <QScrollBar>

#include <chrono>
#include <cmath>

namespace zm {

// --- scrolling ------------------------------------------------------------------------------------

MapRect map_2D_view::visibleRect() const {
  // Outside its scroll area the whole widget counts as visible. Inside it, the bar values give the
  // top left corner, and the intersection keeps the result within the map when the viewport is the
  // larger of the two.
  QRect r = rect();
  if (mapScrollView && mapScrollView->widget() == this) {
    const QSize viewport = mapScrollView->viewport()->size();
    r = QRect(QPoint(mapScrollView->horizontalScrollBar()->value(), mapScrollView->verticalScrollBar()->value()),
              viewport)
            .intersected(rect());
  }
  // Qt counts y down from the top and the map counts it up from the bottom. In a widget 1000 high,
  // a viewport 400 high scrolled down by 100 gives y = 1000 - 100 - 400 = 500.
  return {double(r.x()), double(height() - r.y() - r.height()), double(r.width()), double(r.height())};
}

// The origin is the lower left corner, in map coordinates, that the visible part should end up
// with. With setAnimating the move is marked in _animating, which holds off snapBackCheck until it
// finishes.
void map_2D_view::animateScrollTo(MapPoint origin, int milliseconds, bool setAnimating) {
  if (!mapScrollView) return;
  const MapRect v = visibleRect();
  // Map y (up) to the scroll bar's y (down).
  const int x = static_cast<int>(std::lround(origin.x));
  const int y = static_cast<int>(std::lround(height() - origin.y - v.height));
  // Two groups must not drive the same bars at once. A group stopped early emits no finished
  // signal, so _animating keeps its value until the new group ends.
  if (animation_) animation_->stop();
  auto* group = new QParallelAnimationGroup(this);
  for (auto [bar, target] : {std::pair{mapScrollView->horizontalScrollBar(), x}, std::pair{mapScrollView->verticalScrollBar(), y}}) {
    auto* a = new QPropertyAnimation(bar, "value", group);
    a->setDuration(milliseconds);
    a->setEasingCurve(QEasingCurve::InOutQuad);
    // No start value is given, so the bar moves from where it stands. The clamp makes a target too
    // near the map's edge end at the edge.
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

// Follow state 1 keeps the main satellite in view, 2 the site and 3 the moon; other states do
// nothing. The moon's longitude is used as it is, while the other two are first turned into East
// longitudes.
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
  // The target may wander to within 50 pixels of the edge. With 1000 pixels visible from x = 2000,
  // a target at 2940 leaves the map alone and one at 2960 brings it back to the middle.
  if (v.insetBy(50, 50).contains(*target)) return;
  const MapPoint origin{target->x - v.width / 2, target->y - v.height / 2};
  std::weak_ptr<int> alive = alive_;
  // drawRect calls this in the middle of a paint, so the scroll is posted to run afterwards. The
  // weak pointer expires with the view, which turns a late call into a no-op.
  mainQueue().post([this, alive, origin] {
    if (!alive.expired()) animateScrollTo(origin, 800, true);
  });
}

void map_2D_view::updateScrollers() {
  if (!mapScrollView) return;
  // Hidden bars still hold a range and a value, so animateScrollTo works in the other states too.
  const Qt::ScrollBarPolicy policy = _follow_sat_state == 2 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  mapScrollView->setHorizontalScrollBarPolicy(policy);
  mapScrollView->setVerticalScrollBarPolicy(policy);
}

void map_2D_view::followSatChanged(int index) {
  appController->defaults().setValue(QStringLiteral("follow_sat_2D"), index);
  _follow_sat_state = index;
  updateScrollers();
  // States 1 and 2 rely on the snap-back check to bring their target into view. The others, moon
  // follow included, go to the middle of the map after three seconds.
  if (index != 1 && index != 2) {
    std::weak_ptr<int> alive = alive_;
    mainQueue().postAfter(3.0, [this, alive] {
      if (!alive.expired()) scrollMapToCenter();
    });
  }
}

// --- switches -------------------------------------------------------------------------------------

void map_2D_view::setSwitch(QCheckBox* box, bool* field, const char* key, bool on) {
  // The cities switch passes null because drawRect reads that check box directly.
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
  // The labels are placed before the switch goes on, so the next frame has positions to draw.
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
  // Escape ends here: the base class is not called, so the key does not travel on to the parent
  // widget.
  if (event->key() == Qt::Key_Escape) {
    logLine("cancelOperation:2D");
    return;
  }
  QWidget::keyPressEvent(event);
}

void map_2D_view::snapShot2d() {
  const QString path = QStringLiteral("%1/%2_2D.png").arg(appController->snapShotPath(), debugTimeStamp());
  // While this is set, drawRect adds the title even without the full screen window. It is reset
  // before the first return, so a failed capture does not leave the title on later frames.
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
  // A picture cut short by a full disk is not left behind nor opened.
  if (!saveOperatorFile(path, data, QStringLiteral("snapShot2d"))) return;
  // The modifiers are read from the keyboard at this moment, after the save. Holding Alt keeps the
  // file but does not open it.
  if (!(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier)) appController->openSnapshot(path);
}

}  // namespace zm
