#pragma once
// The main window's 3D tab: hosts the globe's scene view (draw context, view, camera and four default
// lights), keeps the camera's aspect ratio in step with the widget, turns mouse drags into a drag
// vector and modifier flags for the globe camera, and on each draw asks its delegate to render one
// frame. The frame is drawn straight into a native OpenGL surface inside the view; a picture is drawn
// off screen and read back only for snapshots and for painting the view elsewhere (grabs). Main
// thread only.

#include "maps/MapDataSource.h"
#include "maps/globe/GlobeScene.h"

#include <QDateTime>
#include <QPointF>
#include <QWidget>

namespace zm {

class GlobeSurface;

class Quesa3DView : public QWidget, public GlobeViewHost {
  Q_OBJECT

 public:
  explicit Quesa3DView(QWidget* parent = nullptr);
  ~Quesa3DView() override;

  // Sets up the scene library once; false (logged) when no OpenGL 3.3 context can be made.
  static bool assureQD3DInit();

  // Takes the application's delegate and services (the interface file's wake-up).
  void awakeFromNib(Quesa3DViewDelegate* applicationDelegate, MapDataSource* app);
  void start3DMapController();
  // Moved, or a widget holding it moved, into another window: the native surface is made anew there.
  void movedToAnotherWindow();
  void display3D() override;
  void drawQD3D();

  Quesa3DViewDelegate* qd3dDelegate() const { return qd3dDelegate_; }
  void setQD3DDelegate(Quesa3DViewDelegate* delegate) { qd3dDelegate_ = delegate; }
  TQ3DrawContextObject qd3dDrawContext() const { return qd3dDrawContext_.get(); }
  TQ3ViewObject qd3dView() const override { return qd3dView_.get(); }
  TQ3CameraObject qd3dCamera() const { return qd3dCamera_.get(); }
  _documentRecord* qd3dDocRecPtr() const { return qd3dDocRecPtr_; }

  void createLight(TQ3ObjectType lightType, const void* lightData);

  QPointF qd3dMouseLastDragged() const override { return mouseDelta; }
  bool qd3dCommandDown() const override { return commandDown; }
  bool qd3dControlDown() const override { return controlDown; }
  bool qd3dMouseDown() const { return mouseIsDown; }

  // PNG of the globe as last rendered (a frame drawn for it when the last one went straight to the
  // screen), upright, in backing pixels; empty (logged) when none.
  QByteArray get3dPngData(double compressionFactor);
  // A frame drawn now, read back as an upright picture (null when it could not be drawn).
  QImage picture();
  void snapShot3d();

  bool snapping() const { return _snapping; }
  void setSnapping(bool s) { _snapping = s; }
  bool quesaAvailable() const override { return _quesaAvailable; }
  void setQuesaAvailable(bool a) { _quesaAvailable = a; }
  bool viewReady() const { return _viewReady; }
  QDateTime lastUpdate() const { return _lastUpdate; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setupQD3D();
  void initQ3DrawContext();
  void initQ3View();
  void createDefaultLights();
  void createDefaultCamera();
  void frameChanged();
  TQ3Area paneOfBounds() const;
  void ensureSurface();
  void renewSurface();
  bool surfaceShowing() const;

  Quesa3DViewDelegate* qd3dDelegate_ = nullptr;
  // The view goes first: it holds references to the other two.
  Q3Ref qd3dDrawContext_;
  Q3Ref qd3dCamera_;
  Q3Ref qd3dView_;
  _documentRecord* qd3dDocRecPtr_ = nullptr;
  MapDataSource* app_ = nullptr;
  QPointF mouseLocation;
  QPointF mouseDelta;
  bool controlDown = false;
  bool commandDown = false;
  bool mouseIsDown = false;
  bool _snapping = false;
  bool _quesaAvailable = false;
  bool _viewReady = false;
  bool observingFrame_ = false;
  bool frameFresh_ = false;  // drawn since the last paint: the paint shows it without drawing again
  QDateTime _lastUpdate;
  GlobeSurface* surface_ = nullptr;  // owned by surfaceHost_
  QWidget* surfaceHost_ = nullptr;   // child widget holding the surface
};

}  // namespace zm
