// The globe drawn off screen through the 3D view and checked by its pixels: the disc and the
// texture's orientation, the sunlit side, a city marker and its label at their projected place, the
// PNG snapshot. Skipped where no OpenGL 3.3 context can be made.

#include "maps/globe/GlobeMath.h"
#include "maps/ui/FullScreenMap.h"
#include "tests/maps/test_globe_fakes.h"
#include "tests/support/LogCapture.h"
#include "platform/dispatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>
#include <QThread>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <QDir>
#include <QMouseEvent>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zm {
namespace {

using test::FakeGlobeSource;
using test::FakeMapSource;

class GlobeRender : public ::testing::Test {
 protected:
  QTemporaryDir images;
  FakeMapSource app;
  FakeGlobeSource globe;
  std::unique_ptr<GlobeScene> scene;
  std::unique_ptr<Quesa3DView> view;

  void SetUp() override {
    if (!Quesa3DView::assureQD3DInit()) GTEST_SKIP() << "no OpenGL 3.3 context: " << q3InitializeError().toStdString();
    ASSERT_TRUE(images.isValid());
    test::writeQuadrantEarth(images.filePath("map_1024.jpg"), 1024);
    globe.folder = images.path();
    globe.controls.povIndex = 1;
    globe.controls.cameraDistance = 3.0;
    globe.controls.groundCoverage = false;
    globe.controls.labels = false;
    globe.controls.groundTrack = false;
    globe.controls.boundaries = false;
    app.site.setPosition(0, 0, 0);
    app.sun = test::standingSatellite("Sun", 0, 0, 149598000);
    app.sun->satOrbitRadius = 149598000;
    app.mainSat = test::standingSatellite("TESTSAT", 50, 100, 800);
    app.mainSat->satOrbitRadius = kGlobeEarthRadiusKm + 800;
    scene = std::make_unique<GlobeScene>(&app, &globe);
    view = std::make_unique<Quesa3DView>();
    view->resize(400, 400);
    view->awakeFromNib(scene.get(), &app);
    view->start3DMapController();
    ASSERT_TRUE(view->viewReady());
    scene->mapTask3DStep(view.get());  // initialises the scene
    ASSERT_TRUE(scene->record().inited);
    // The images are read on the texture loader's thread; the frames below show them.
    ASSERT_TRUE(mainQueue().pumpUntil([&] { return scene->textures().pending() == 0; }, 20.0));
  }

  // Two frames: the sun's brightness of one update reaches the lights at the next.
  QImage render() {
    view->drawQD3D();
    view->drawQD3D();
    return q3ViewLastFrame(view->qd3dView());
  }

  static int brightness(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }
};

TEST_F(GlobeRender, DiscShowsTheQuadrantsUprightWithEastOnTheRight) {
  const QImage frame = render();
  ASSERT_EQ(frame.size(), QSize(400, 400));
  const QRgb nw = frame.pixel(140, 140), ne = frame.pixel(260, 140), sw = frame.pixel(140, 260),
             se = frame.pixel(260, 260);
  EXPECT_GT(qRed(nw), 2 * std::max(qGreen(nw), qBlue(nw)) + 20) << std::hex << nw;
  EXPECT_GT(qGreen(ne), 2 * std::max(qRed(ne), qBlue(ne)) + 20) << std::hex << ne;
  EXPECT_GT(qBlue(sw), 2 * std::max(qRed(sw), qGreen(sw)) + 20) << std::hex << sw;
  EXPECT_GT(std::min({qRed(se), qGreen(se), qBlue(se)}), 100) << std::hex << se;
  // Outside the disc (radius about 152 pixels): the black background.
  EXPECT_LT(brightness(frame.pixel(5, 5)), 10);
  EXPECT_LT(brightness(frame.pixel(200, 40)), 10);
  EXPECT_GT(brightness(frame.pixel(200, 60)), 30);
  // The widget paints the frame it draws.
  QImage painted(view->size(), QImage::Format_RGB32);
  view->render(&painted);
  EXPECT_EQ(painted.pixel(140, 140), frame.pixel(140, 140));
  EXPECT_EQ(painted.pixel(260, 260), frame.pixel(260, 260));
}

// The view shown and its surface exposed; null when it never was.
QWindow* showAndExpose(Quesa3DView& view) {
  view.show();
  for (int i = 0; i < 200; ++i) {
    QCoreApplication::processEvents();
    for (QWindow* w : QGuiApplication::allWindows())
      if (w->surfaceType() == QSurface::OpenGLSurface && w->isExposed() && w->width() == view.width()) return w;
    if (i > 20) QThread::msleep(5);
  }
  return nullptr;
}

TEST_F(GlobeRender, ShownViewDrawsStraightIntoItsSurfaceAndMakesAPictureOnlyWhenAsked) {
  ASSERT_NE(showAndExpose(*view), nullptr) << "the globe's surface was never exposed";
  view->drawQD3D();  // the sun's brightness reaches the lights
  const QDateTime before = view->lastUpdate();
  view->display3D();  // drawn now, not at a later paint
  EXPECT_GT(view->lastUpdate(), before);
  // Straight into the window: no picture of it is kept.
  EXPECT_TRUE(q3ViewLastFrame(view->qd3dView()).isNull());

  // A picture asked for is drawn off screen and read back.
  const QImage frame = view->picture();
  ASSERT_EQ(frame.size(), QSize(400, 400));
  EXPECT_GT(qRed(frame.pixel(140, 140)), 2 * std::max(qGreen(frame.pixel(140, 140)), qBlue(frame.pixel(140, 140))) + 20);
  EXPECT_LT(brightness(frame.pixel(5, 5)), 10);
  const QImage png = QImage::fromData(view->get3dPngData(1.0), "PNG");
  EXPECT_EQ(png.pixel(140, 140), frame.pixel(140, 140));
  // A grab of the view paints the same picture.
  const QImage grabbed = view->grab().toImage();
  EXPECT_EQ(grabbed.pixel(260, 140), frame.pixel(260, 140));
  // The next frame goes straight to the window again.
  view->display3D();
  EXPECT_TRUE(q3ViewLastFrame(view->qd3dView()).isNull());
}

TEST_F(GlobeRender, ContextLeavesTheSurfaceOfAViewThatGoes) {
  QWindow* surface = showAndExpose(*view);
  ASSERT_NE(surface, nullptr) << "the globe's surface was never exposed";
  view->display3D();
  ASSERT_EQ(QOpenGLContext::currentContext()->surface(), surface);  // kept between frames
  // The native window goes while the window object stays.
  auto leftSurface = [&] {
    const QOpenGLContext* current = QOpenGLContext::currentContext();
    return !current || current->surface() != surface;
  };
  surface->destroy();
  EXPECT_TRUE(leftSurface());
  EXPECT_EQ(view->picture().size(), QSize(400, 400));
  view.reset();
  EXPECT_TRUE(leftSurface());
  // A new view draws as before.
  view = std::make_unique<Quesa3DView>();
  view->resize(400, 400);
  view->awakeFromNib(scene.get(), &app);
  view->start3DMapController();
  ASSERT_TRUE(view->viewReady());
  scene->mapTask3DStep(view.get());
  const QImage frame = render();
  ASSERT_EQ(frame.size(), QSize(400, 400));
  EXPECT_GT(qRed(frame.pixel(140, 140)), 2 * std::max(qGreen(frame.pixel(140, 140)), qBlue(frame.pixel(140, 140))) + 20);
}

// On the X platform (its own CTest entry): what the screen shows is the frame.
class GlobeOnScreen : public GlobeRender {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs the X platform";
    GlobeRender::SetUp();
  }
};

TEST_F(GlobeOnScreen, EachFrameReachesTheScreenAsItsPictureShowsIt) {
  QWindow* surface = showAndExpose(*view);
  ASSERT_NE(surface, nullptr) << "the globe's surface was never exposed";
  const QPoint at = surface->mapToGlobal(QPoint(0, 0));
  auto shown = [&] { return surface->screen()->grabWindow(0, at.x(), at.y(), 400, 400).toImage(); };
  auto rgb = [](const QImage& image, QPoint p) { return image.pixel(p) & 0xffffff; };
  const QPoint sunlit(260, 260), corner(5, 5);

  // Sunlight off: a picture drawn off screen is shown as well.
  globe.sunOn = false;
  view->drawQD3D();
  const QImage dark = view->picture();
  ASSERT_EQ(dark.size(), QSize(400, 400));
  ASSERT_EQ(shown().size(), QSize(400, 400));
  EXPECT_EQ(rgb(shown(), sunlit), rgb(dark, sunlit));

  // Sunlight on: frames drawn straight into the window replace it on the screen.
  globe.sunOn = true;
  view->display3D();
  view->display3D();
  ASSERT_TRUE(q3ViewLastFrame(view->qd3dView()).isNull());
  const QImage direct = shown();
  const QImage lit = view->picture();
  EXPECT_GT(brightness(lit.pixel(sunlit)), brightness(dark.pixel(sunlit)) + 100);
  for (QPoint p : {QPoint(140, 140), QPoint(260, 140), QPoint(140, 260), sunlit, corner})
    EXPECT_EQ(rgb(direct, p), rgb(lit, p)) << p.x() << "," << p.y();
}

TEST_F(GlobeRender, SunlitSideIsBrighterThanTheNightSide) {
  const int lit = brightness(render().pixel(260, 260));
  app.sun->subSatPtLongitudeRads = M_PI;  // the sun over the far side
  const int dark = brightness(render().pixel(260, 260));
  EXPECT_GT(lit, dark + 200) << lit << " " << dark;
  // Sunlight switched off: only the ambient and the moon light remain.
  app.sun->subSatPtLongitudeRads = 0;
  globe.sunOn = false;
  EXPECT_LT(brightness(render().pixel(260, 260)), lit - 200);
}

TEST_F(GlobeRender, CityMarkerAndItsLabelAppearAtTheirProjectedPlace) {
  auto& rec = scene->record();
  rec.numLocationMarkers = 2;
  rec.fCityPoint[0].point = globe::placePoint(0, 0, 1.01);
  rec.fCityLabelsPoint[0] = globe::placePoint(0, 0, 1.1);
  // The second marker stands on the far side at 30 N, where it would show above the first one, but
  // the Earth hides it and its label.
  rec.fCityPoint[1].point = globe::placePoint(M_PI / 6, M_PI, 1.01);
  rec.fCityLabelsPoint[1] = globe::placePoint(M_PI / 6, M_PI, 1.1);
  globe.names = {"Alpha", "Omega"};
  globe.controls.cityLights = true;
  globe.controls.label3DFontIndex = 5;
  const QImage frame = render();
  if (qEnvironmentVariableIsSet("ZM_GLOBE_SAVE")) frame.save(qEnvironmentVariable("ZM_GLOBE_SAVE"));
  auto yellowish = [](QRgb c) { return qRed(c) > 150 && qGreen(c) > 110 && qBlue(c) < 110 && qRed(c) > qGreen(c); };
  int pointHits = 0;
  for (int y = 199; y <= 201; ++y)
    for (int x = 199; x <= 201; ++x) pointHits += yellowish(frame.pixel(x, y));
  EXPECT_GE(pointHits, 4);
  // The label's top-left corner lies at the anchor plus (-3n - 1, 5) pixels.
  // City labels are drawn in plain yellow.
  auto yellow = [](QRgb c) { return qRed(c) > 180 && qGreen(c) > 180 && qBlue(c) < 120; };
  int labelHits = 0;
  for (int y = 205; y < 230; ++y)
    for (int x = 184; x < 240; ++x) labelHits += yellow(frame.pixel(x, y));
  EXPECT_GT(labelHits, 10);
  int aboveHits = 0;
  for (int y = 150; y < 195; ++y)
    for (int x = 150; x < 250; ++x) aboveHits += yellow(frame.pixel(x, y));
  EXPECT_EQ(aboveHits, 0);
  EXPECT_TRUE(rec.fCityMarkerObject[0]);
}

TEST_F(GlobeRender, SnapshotIsThePngOfTheLastFrame) {
  const QImage frame = render();
  const QByteArray png = view->get3dPngData(1.0);
  ASSERT_FALSE(png.isEmpty());
  const QImage decoded = QImage::fromData(png, "PNG");
  ASSERT_EQ(decoded.size(), frame.size());
  EXPECT_EQ(decoded.pixel(140, 140), frame.pixel(140, 140));
  EXPECT_EQ(decoded.pixel(260, 260), frame.pixel(260, 260));

  QTemporaryDir snaps;
  app.snapPath = snaps.path();
  view->snapShot3d();
  ASSERT_EQ(app.opened.size(), 1);
  EXPECT_TRUE(app.opened[0].endsWith("_3D.png"));
  EXPECT_TRUE(QFile::exists(app.opened[0]));
  EXPECT_EQ(app.shutters, 1);
}

TEST_F(GlobeRender, DragTurnsTheGlobeUntilReleasedWithoutShift) {
  auto send = [&](QEvent::Type type, QPointF at, Qt::KeyboardModifiers mods) {
    QMouseEvent e(type, at, view->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
    QCoreApplication::sendEvent(view.get(), &e);
  };
  send(QEvent::MouseButtonPress, {100, 100}, Qt::NoModifier);
  EXPECT_TRUE(view->qd3dMouseDown());
  send(QEvent::MouseMove, {130, 80}, Qt::NoModifier);
  // Down minus current: right and up.
  EXPECT_EQ(view->qd3dMouseLastDragged(), QPointF(-30, 20));
  EXPECT_FLOAT_EQ(scene->mouseMoveX, 30);
  EXPECT_FLOAT_EQ(scene->mouseMoveY, 20);
  send(QEvent::MouseButtonRelease, {130, 80}, Qt::ShiftModifier);
  EXPECT_EQ(view->qd3dMouseLastDragged(), QPointF(-30, 20));  // Shift keeps the globe turned
  EXPECT_FALSE(view->qd3dMouseDown());

  send(QEvent::MouseButtonPress, {100, 100}, Qt::NoModifier);
  send(QEvent::MouseMove, {100, 90}, Qt::ControlModifier);  // Command-drag of 10 points upward
  EXPECT_TRUE(view->qd3dCommandDown());
  EXPECT_DOUBLE_EQ(scene->record().cameraDistance, 3.0 + 10.0 / 64);
  send(QEvent::MouseButtonRelease, {100, 90}, Qt::NoModifier);
  EXPECT_EQ(view->qd3dMouseLastDragged(), QPointF(0, 0));
  EXPECT_DOUBLE_EQ(scene->record().cameraDistance, 3.0);  // back to the slider's value
}

TEST_F(GlobeRender, EarthMeshFollowsTheImageWidth) {
  auto& rec = scene->record();
  // An empty moon, whose world-space mesh would follow the width too.
  rec.fMoonModel.reset(Q3DisplayGroup_New());
  const TQ3GroupObject moon = rec.fMoonModel.get();
  render();
  const long small = q3ViewTrianglesDrawn(view->qd3dView());
  scene->resolutionChanged(2, false);  // "map_4096": not shipped here, an untextured Earth of that width
  EXPECT_EQ(rec.maxResolution, 4096);
  EXPECT_EQ(rec.fMoonModel.get(), moon);  // the moon stays
  render();
  EXPECT_EQ(q3ViewTrianglesDrawn(view->qd3dView()) - small, 2 * (80 * 360 - 20 * 180));
}

TEST_F(GlobeRender, NoFrameBeforeStartUpCompletes) {
  test::LogCapture log;
  globe.started = false;
  view->drawQD3D();
  EXPECT_TRUE(log.contains("qd3dViewRenderFrame:bad init"));
  EXPECT_TRUE(q3ViewLastFrame(view->qd3dView()).isNull());
}

TEST(GlobeViewFallback, ViewWithoutTheLibraryDrawsTheFallbackFill) {
  test::LogCapture log;
  Quesa3DView view;
  view.resize(50, 40);
  view.setQuesaAvailable(false);
  view.start3DMapController();
  EXPECT_TRUE(log.contains("Quesa3DView:start3DMapController:quesaAvailable:NO"));
  EXPECT_FALSE(view.viewReady());
  QImage image(view.size(), QImage::Format_RGB32);
  view.render(&image);
  EXPECT_EQ(image.pixel(10, 10), QColor::fromRgbF(0.0f, 0.14f, 0.21f).rgb());
  view.drawQD3D();
  EXPECT_TRUE(log.contains("drawQD3D:!_viewReady"));
  // The map task's 3D step then only says so, at every tick.
  FakeMapSource app;
  FakeGlobeSource globe;
  GlobeScene scene(&app, &globe);
  scene.mapTask3DStep(&view);
  EXPECT_EQ(globe.preCalc, "3D Not Available");
  EXPECT_FALSE(scene.record().inited);
}

TEST_F(GlobeOnScreen, TheFullScreenMapShowsTheGlobeAndGivesItBack) {
  // The main window's 3D tab holding the view, as the program has it.
  QWidget main;
  main.resize(400, 430);
  auto* tabs = new QTabWidget(&main);
  tabs->resize(400, 430);
  auto* page2D = new QWidget;
  auto* page3D = new QWidget;
  auto* box = new QVBoxLayout(page3D);
  box->setContentsMargins(0, 0, 0, 0);
  view->setParent(page3D);
  box->addWidget(view.get());
  tabs->addTab(page2D, "2D Map");
  tabs->addTab(page3D, "3D Map");
  tabs->setCurrentIndex(1);
  main.show();
  ASSERT_NE(showAndExpose(*view), nullptr) << "the globe's surface was never exposed";
  view->display3D();

  FullScreenMap fullScreen(&main, tabs, {page2D, page2D}, {page3D, view.get()});
  fullScreen.mapTab = [] { return 1L; };
  fullScreen.wantsFullScreen();
  ASSERT_TRUE(fullScreen.fullScreenWindowVisible());
  QWindow* surface = showAndExpose(*view);
  ASSERT_NE(surface, nullptr) << "no surface exposed in the full-screen window";
  view->display3D();
  view->display3D();
  const QPoint at = surface->mapToGlobal(QPoint(0, 0));
  const QImage shown = surface->screen()->grabWindow(0, at.x(), at.y(), 200, 200).toImage();
  const QImage frame = view->picture();
  ASSERT_GE(frame.width(), 200);
  int same = 0;
  for (int y = 0; y < 200; y += 10)
    for (int x = 0; x < 200; x += 10) same += (shown.pixel(x, y) & 0xffffff) == (frame.pixel(x, y) & 0xffffff);
  EXPECT_EQ(same, 400) << "the screen does not show the full-screen globe";

  fullScreen.wantsNormalScreen();
  EXPECT_EQ(view->parentWidget(), page3D);
  EXPECT_NE(showAndExpose(*view), nullptr) << "no surface exposed back in the tab";
  view->setParent(nullptr);  // the fixture owns it
}

}  // namespace
}  // namespace zm
