/*
 * Draws a 3D globe through Quesa into a native surface laid over the widget, and hands out the
 * same picture for widget grabs, PNG data and snapshots. awakeFromNib supplies the delegate and
 * its document, then start3DMapController builds the draw context, view, camera and lights; until
 * that is done drawQD3D returns without drawing. Frames go through drawQD3D, which leaves the
 * scene itself to the delegate. The flag frameFresh_ links drawing and painting: a draw sets it
 * and the next paint uses it up, so one change is not rendered twice.
 */
#include "maps/ui/Quesa3DView.h"
#include "foundation/FileHelpers.h"

#include "maps/ui/GlobeSurface.h"

#include "foundation/DateAdditions.h"
#include "platform/log.h"

#include <QBackingStore>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zm {

// A failed Quesa start is only logged here; awakeFromNib asks again, and without Quesa the widget
// paints a flat colour.
Quesa3DView::Quesa3DView(QWidget* parent) : QWidget(parent) {
  if (!assureQD3DInit()) logLine("Quesa3DView:assureQD3DInit failed");
  setFocusPolicy(Qt::StrongFocus);  // accepts first responder
  // Qt does not erase the background before a paint, so paintEvent must fill the whole widget
  // itself unless the surface covers it.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

Quesa3DView::~Quesa3DView() = default;

bool Quesa3DView::assureQD3DInit() {
  logLine("Quesa3DViewDelegate:assureQD3DInit");
  if (!Q3IsInitialized()) {
    const TQ3Status status = Q3Initialize();
    if (status == kQ3Success) return Q3IsInitialized();
    logLine(QStringLiteral("Quesa3DView:Error %1 in Q3Initialize").arg(status));
    if (!q3InitializeError().isEmpty()) logLine(QStringLiteral("Quesa3DView:%1").arg(q3InitializeError()));
    return Q3IsInitialized();
  }
  logLine(QStringLiteral("Quesa3DView:Error %1 in Q3Initialize").arg(0));
  return Q3IsInitialized();
}

// Must run before start3DMapController, which relies on _quesaAvailable. It also puts _viewReady
// back to false, and once qd3dView_ exists start3DMapController will not set it again, so a later
// call stops the drawing. The document pointer is fetched once and must stay valid while this view
// draws.
void Quesa3DView::awakeFromNib(Quesa3DViewDelegate* applicationDelegate, MapDataSource* app) {
  qd3dDelegate_ = applicationDelegate;
  app_ = app;
  qd3dDocRecPtr_ = applicationDelegate ? applicationDelegate->g3DDocRecPtr() : nullptr;
  _viewReady = false;
  _lastUpdate = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  _quesaAvailable = Q3IsInitialized();
}

// The pane is in device pixels and never empty: 400 x 300 at scale 2 gives 800 x 600, and a zero
// width counts as 1 before scaling. frameChanged divides by the height relying on this.
TQ3Area Quesa3DView::paneOfBounds() const {
  const double scale = devicePixelRatioF();
  TQ3Area pane;
  pane.min = {0, 0};
  pane.max = {float(std::max(1, width()) * scale), float(std::max(1, height()) * scale)};
  return pane;
}

void Quesa3DView::setupQD3D() {
  logLine("setupQD3D");
  initQ3DrawContext();
  initQ3View();
}

void Quesa3DView::initQ3DrawContext() {
  logLine("initQ3DrawContext");
  TQ3CocoaDrawContextData data;
  TQ3DrawContextObject existing = nullptr;
  // A view that already has a draw context passes its settings on to the new one; otherwise the
  // defaults below apply. Either way the pane is taken afresh from the current size.
  if (qd3dView_ && Q3View_GetDrawContext(qd3dView_.get(), &existing) == kQ3Success) {
    // Quesa's Get calls hand the caller a reference of its own, which this holder takes over.
    const Q3Ref held(existing);
    Q3DrawContext_GetData(held.get(), &data.drawContextData);
  } else {
    data.drawContextData.clearImageMethod = 1;
    data.drawContextData.clearImageColor = {1.0f, 0, 0, 0.2f};
    data.drawContextData.paneState = kQ3False;
    data.drawContextData.maskState = kQ3False;
    data.drawContextData.doubleBufferState = kQ3True;
  }
  data.drawContextData.pane = paneOfBounds();
  data.nsView = this;
  qd3dDrawContext_.reset(Q3CocoaDrawContext_New(&data));
  if (!qd3dDrawContext_) {
    logLine("initQ3DrawContext:Unable to create draw context in initQ3DrawContext");
    return;
  }
  logLine("initQ3DrawContext:draw context created");
  const uint32_t on = 1;
  Q3Object_SetProperty(qd3dDrawContext_.get(), q3Code("glsr"), 4, &on);
  ensureSurface();
  if (surface_) q3DrawContextSetSurface(qd3dDrawContext_.get(), surface_);
}

// Does nothing when a surface exists. surface_ and surfaceHost_ are made and dropped together, so
// testing surface_ is enough for both.
void Quesa3DView::ensureSurface() {
  if (surface_ || !Q3IsInitialized()) return;
  surface_ = new GlobeSurface(this, [this] {
    // Newly shown or uncovered: the surface holds nothing until a frame is copied onto it.
    if (_viewReady) drawQD3D();
  });
  surfaceHost_ = QWidget::createWindowContainer(surface_, this);
  surfaceHost_->setGeometry(rect());
  // The keyboard focus stays with this view, whose key handlers are the ones in use.
  surfaceHost_->setFocusPolicy(Qt::NoFocus);
  // A child made after its parent is shown stays hidden until shown itself (a view made when the
  // globe is first shown).
  if (isVisible()) surfaceHost_->show();
}

// The draw context must let go of the old surface before that is deleted, or it would keep a
// dangling pointer; it gets the new one at the end.
void Quesa3DView::renewSurface() {
  if (qd3dDrawContext_) q3DrawContextSetSurface(qd3dDrawContext_.get(), nullptr);
  delete surfaceHost_;  // and the surface it holds; a context current on it is released with it
  surface_ = nullptr;
  surfaceHost_ = nullptr;
  ensureSurface();
  if (!surface_) return;
  if (qd3dDrawContext_) q3DrawContextSetSurface(qd3dDrawContext_.get(), surface_);
  surfaceHost_->show();
}

bool Quesa3DView::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // Moved into another window (full screen and back): a native surface does not follow its
  // container into a new top-level, so the view takes a fresh one there.
  if (event->type() == QEvent::ParentChange) movedToAnotherWindow();
  return handled;
}

void Quesa3DView::movedToAnotherWindow() {
  if (surface_) renewSurface();
}

// Visible is not enough: a native window can be shown as a widget and still not be exposed by the
// window system, and then frames cannot appear on it.
bool Quesa3DView::surfaceShowing() const { return surface_ && surfaceHost_->isVisible() && surface_->isExposed(); }

// Needs the draw context from initQ3DrawContext. _viewReady is set last, so a redraw asked for
// while the delegate handles qd3dViewDidInit returns early instead of rendering a half-built view.
void Quesa3DView::initQ3View() {
  if (!qd3dDrawContext_) {
    logLine("initQ3View:qd3dDrawContext is NULL");
    return;
  }
  qd3dView_.reset(Q3View_New());
  if (!qd3dView_) {
    logLine("initQ3View:qd3dView is NULL");
    return;
  }
  Q3View_SetDrawContext(qd3dView_.get(), qd3dDrawContext_.get());
  Q3View_SetRendererByType(qd3dView_.get(), kQ3RendererTypeInteractive);
  createDefaultCamera();
  createDefaultLights();
  // Colours are in alpha, red, green, blue order: this is opaque black, in place of the dark blue
  // the context starts with by default.
  const TQ3ColorARGB black{1, 0, 0, 0};
  Q3DrawContext_SetClearImageColor(qd3dDrawContext_.get(), &black);
  logLine("initQ3View:done");
  if (qd3dDelegate_) qd3dDelegate_->qd3dViewDidInit(this);
  _viewReady = true;
}

void Quesa3DView::createDefaultLights() {
  logLine("Quesa3DView:createDefaultLights");
  TQ3LightData ambient{kQ3True, 0.1f, {1, 1, 1}};
  createLight(kQ3LightTypeAmbient, &ambient);
  TQ3PointLightData point;
  point.lightData = {kQ3True, 1.0f, {1, 1, 1}};
  point.castsShadows = kQ3True;
  point.attenuation = kQ3AttenuationTypeNone;
  point.location = {0, 0, 23600};
  createLight(kQ3LightTypePoint, &point);
  TQ3DirectionalLightData directional;
  directional.lightData = {kQ3True, 0.2f, {0.2f, 0.2f, 0.5f}};
  directional.castsShadows = kQ3False;
  directional.direction = {59, 0, 59};
  createLight(kQ3LightTypeDirectional, &directional);
  // Sits at z 1.5 and points back at the origin. The angles are radians: about 45 degrees for the
  // hot angle and 90 for the outer one, with a cosine fall-off between them.
  TQ3SpotLightData spot;
  spot.lightData = {kQ3True, 1.0f, {1.0f, 0.2f, 0.5f}};
  spot.castsShadows = kQ3False;
  spot.attenuation = kQ3AttenuationTypeNone;
  spot.location = {0, 0, 1.5f};
  spot.direction = {0, 0, -1.5f};
  spot.hotAngle = 0.7853982f;
  spot.outerAngle = 1.5707964f;
  spot.fallOff = kQ3FallOffTypeCosine;
  createLight(kQ3LightTypeSpot, &spot);
}

// The camera stands at z 5 and looks at the origin with a field of view of about 50 degrees
// (0.8727 radians). The range 0.1 to 10 is measured from the camera, so only what lies between z
// 4.9 and z -5 is drawn.
void Quesa3DView::createDefaultCamera() {
  logLine("Quesa3DView:createDefaultCamera");
  if (!qd3dView_) return;
  TQ3Area pane = paneOfBounds();
  TQ3DrawContextObject dc = nullptr;
  if (Q3View_GetDrawContext(qd3dView_.get(), &dc) == kQ3Success) {
    const Q3Ref held(dc);
    Q3DrawContext_GetPane(held.get(), &pane);
  }
  TQ3ViewAngleAspectCameraData d;
  d.cameraData.placement.cameraLocation = {0, 0, 5};
  d.cameraData.placement.pointOfInterest = {0, 0, 0};
  d.cameraData.placement.upVector = {0, 1, 0};
  d.cameraData.range = {0.1f, 10.0f};
  d.cameraData.viewPort.origin = {-1, 1};
  d.cameraData.viewPort.width = 2;
  d.cameraData.viewPort.height = 2;
  d.fov = 0.87266463f;
  const float h = pane.max.y - pane.min.y;
  // An 800 x 600 pane gives 1.33; a pane without height falls back to 1 rather than dividing by
  // zero.
  d.aspectRatioXToY = h > 0 ? (pane.max.x - pane.min.x) / h : 1.0f;
  qd3dCamera_.reset(Q3ViewAngleAspectCamera_New(&d));
  if (qd3dCamera_) Q3View_SetCamera(qd3dView_.get(), qd3dCamera_.get());
}

// lightData must point to the structure that belongs to lightType, as it is cast unchecked. The
// first light creates the view's group if there is none and later ones join it; an unknown type
// adds no light.
void Quesa3DView::createLight(TQ3ObjectType lightType, const void* lightData) {
  TQ3GroupObject existing = nullptr;
  if (Q3View_GetLightGroup(qd3dView_.get(), &existing) != kQ3Success) return;
  Q3Ref group(existing);
  if (!group) {
    group.reset(Q3LightGroup_New());
    if (!group || Q3View_SetLightGroup(qd3dView_.get(), group.get()) != kQ3Success) return;
  }
  Q3Ref light;
  switch (lightType) {
    case kQ3LightTypeAmbient: light.reset(Q3AmbientLight_New(static_cast<const TQ3LightData*>(lightData))); break;
    case kQ3LightTypeDirectional:
      light.reset(Q3DirectionalLight_New(static_cast<const TQ3DirectionalLightData*>(lightData)));
      break;
    case kQ3LightTypePoint: light.reset(Q3PointLight_New(static_cast<const TQ3PointLightData*>(lightData))); break;
    case kQ3LightTypeSpot: light.reset(Q3SpotLight_New(static_cast<const TQ3SpotLightData*>(lightData))); break;
    default: break;
  }
  if (light) Q3Group_AddObject(group.get(), light.get());
}

// Keeps the camera's aspect ratio in step with the pane, without which the globe would be
// stretched after a resize. It does not draw.
void Quesa3DView::frameChanged() {
  if (!qd3dDrawContext_) return;
  const TQ3Area pane = paneOfBounds();
  Q3DrawContext_SetPane(qd3dDrawContext_.get(), &pane);
  if (qd3dCamera_) Q3ViewAngleAspectCamera_SetAspectRatio(qd3dCamera_.get(), (pane.max.x - pane.min.x) / (pane.max.y - pane.min.y));
}

// Can be called again: the set-up runs only while there is no view. Resizes reach Quesa only from
// here on; earlier ones need no handling, since the context takes the size current at set-up.
void Quesa3DView::start3DMapController() {
  logLine(QStringLiteral("Quesa3DView:start3DMapController:quesaAvailable:%1").arg(_quesaAvailable ? "YES" : "NO"));
  if (_quesaAvailable && !qd3dView_) setupQD3D();
  observingFrame_ = true;
}

void Quesa3DView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The container is in no layout, so it has to be sized by hand.
  if (surfaceHost_) surfaceHost_->setGeometry(rect());
  if (observingFrame_) frameChanged();
}

void Quesa3DView::display3D() {
  // On screen the frame is drawn and shown at once; otherwise at the next paint.
  if (surfaceShowing())
    drawQD3D();
  else
    update();
}

void Quesa3DView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!_quesaAvailable) {
    p.fillRect(rect(), QColor::fromRgbF(0.0f, 0.14f, 0.21f, 1.0f));
    return;
  }
  // The surface shows the frame itself; only a paint onto another device (a grab) needs the picture.
  QBackingStore* store = backingStore();
  // A normal paint goes to the window's backing store, while a grab paints onto some other device;
  // comparing the two devices tells them apart.
  const bool toScreen = store && p.paintEngine() && p.paintEngine()->paintDevice() == store->paintDevice();
  if (toScreen && surfaceShowing()) {
    // A frame just drawn by display3D or a mouse handler is already on the surface; a paint that
    // comes without one, such as after update() alone, draws it here.
    if (!frameFresh_) drawQD3D();
    frameFresh_ = false;
    return;
  }
  QImage frame = frameFresh_ ? q3ViewLastFrame(qd3dView_.get()) : QImage();
  if (frame.isNull()) frame = picture();
  frameFresh_ = false;
  // No picture at all, for instance because the view is not set up or the earth model is not there
  // yet.
  if (frame.isNull()) {
    p.fillRect(rect(), Qt::black);
    return;
  }
  p.drawImage(rect(), frame);
}

QImage Quesa3DView::picture() {
  // Frames on a shown surface go straight to the window; the picture needs one drawn off screen.
  if (surfaceShowing()) q3ViewCaptureNextFrame(qd3dView_.get());
  drawQD3D();
  return q3ViewLastFrame(qd3dView_.get());
}

// Every early return leaves frameFresh_ and _lastUpdate as they were, so callers cannot take a
// skipped draw for a new frame. The delegate's three calls run in fixed order, will render,
// render, did render, and each gets this view.
void Quesa3DView::drawQD3D() {
  if (!_viewReady) {
    logLine("drawQD3D:!_viewReady");
    return;
  }
  if (!qd3dDelegate_) {
    logLine("drawQD3D:!qd3dDelegate");
    return;
  }
  if (!qd3dDocRecPtr_ || !qd3dDocRecPtr_->fEarthModel) return;
  if (!qd3dView_) logLine("drawQD3D:drawQD3D:qd3dView is still NULL");
  qd3dDelegate_->qd3dViewWillRender(this);
  qd3dDelegate_->qd3dViewRenderFrame(this, qd3dDocRecPtr_);
  qd3dDelegate_->qd3dViewDidRender(this);
  _lastUpdate = QDateTime::currentDateTimeUtc();
  frameFresh_ = true;
}

void Quesa3DView::keyReleaseEvent(QKeyEvent* event) {
  // The delegate takes no key events: they are dropped, as the view has nothing to do with them.
  event->ignore();
}

void Quesa3DView::keyPressEvent(QKeyEvent* event) {
  // Key events arrive accepted, so returning here ends Escape at this view; other keys go to
  // QWidget, which ignores them and so lets the parent have them.
  if (event->key() == Qt::Key_Escape) {
    logLine("cancelOperation:3D");
    return;
  }
  QWidget::keyPressEvent(event);
}

void Quesa3DView::mouseMoveEvent(QMouseEvent* event) {
  // Command maps to Ctrl here, Control to Meta.
  commandDown = event->modifiers() & Qt::ControlModifier;
  controlDown = event->modifiers() & Qt::MetaModifier;
  // Down minus current: an upward drag gives a positive vertical component.
  mouseDelta = mouseLocation - event->position();
  drawQD3D();
  update();
}

void Quesa3DView::mouseReleaseEvent(QMouseEvent* event) {
  mouseIsDown = false;
  unsetCursor();
  // The surface is a native window with its own cursor, so the cursor is set and unset on both.
  if (surface_) surface_->unsetCursor();
  mouseLocation = event->position();
  // With Shift held the last drag's delta survives the release; otherwise it goes back to zero
  // before the frame is drawn.
  if (!(event->modifiers() & Qt::ShiftModifier)) mouseDelta = QPointF(0, 0);
  drawQD3D();
  update();
}

void Quesa3DView::mousePressEvent(QMouseEvent* event) {
  setCursor(Qt::CrossCursor);
  if (surface_) surface_->setCursor(Qt::CrossCursor);
  mouseIsDown = true;
  mouseLocation = event->position();
  drawQD3D();
  update();
}

// Uses the last frame if there is one and draws a new picture only if not. Returns an empty array
// on failure, which callers must check.
QByteArray Quesa3DView::get3dPngData(double compressionFactor) {
  QImage frame = q3ViewLastFrame(qd3dView_.get());
  if (frame.isNull()) frame = picture();
  if (frame.isNull()) {
    logLine("get3dPngData:no imageRep 1");
    return {};
  }
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // The factor runs opposite to Qt's quality: 0.25 gives 75, and 1.0 gives 0, the strongest
  // compression. PNG is lossless, so only size and time change. NaN is replaced first because
  // clamp would let it through.
  const double f = std::clamp(std::isfinite(compressionFactor) ? compressionFactor : 0.0, 0.0, 1.0);
  writer.setQuality(int(std::lround((1.0 - f) * 100)));
  if (!writer.write(frame.convertToFormat(QImage::Format_RGB888)) || data.isEmpty()) {
    logLine("get3dPngData:no imageRep 2");
    return {};
  }
  return data;
}

// A folder can only come from app_, so past the first check app_ is known to be set and is used
// without a test.
void Quesa3DView::snapShot3d() {
  const QString folder = app_ ? app_->snapShotPath() : QString();
  if (folder.isEmpty()) {
    if (app_) app_->beep();
    logLine("snapShot3d:no snapShotPath");
    return;
  }
  const QString path = QStringLiteral("%1/%2_3D.png").arg(folder, debugTimeStamp());
  const QByteArray data = get3dPngData(1.0);
  if (data.isEmpty()) {
    app_->beep();
    logLine("snapShot3d:no image");
    return;
  }
  app_->playCameraShutter();
  // A picture cut short by a full disk is not left behind nor opened.
  if (!saveOperatorFile(path, data, QStringLiteral("snapShot3d"))) return;
  // Holding Alt saves the picture without opening it. The modifiers are queried from the system at
  // this moment, not taken from the last event.
  if (!(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier)) app_->openSnapshot(path);
}

}  // namespace zm
