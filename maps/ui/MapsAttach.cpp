/*
 * Builds the map part of the main window and ties it to one MapController. The stored preferences
 * are loaded first, because the controls take their starting values from the controller; then come
 * the two map tabs, the pass chart, the menu and the preferences page, and controls are connected
 * only after their values are set. From then on a change goes from a widget to the controller,
 * while zoom limits, progress and status text come back through the MapViews methods. Globe work
 * and picture requests may finish on a later turn of the main queue, guarded by a shared flag that
 * the destructor clears.
 */
#include "maps/ui/MapsAttach.h"

#include "shell/AppShell.h"
#include "foundation/ui/WheelRule.h"
#include "foundation/ui/WindowHost.h"
#include "maps/globe/GlobeModels.h"
#include "maps/ui/Quesa3DView.h"
#include "maps/ui/ViewImages.h"
#include "maps/ui/horizon_view.h"
#include "maps/ui/map_2D_view.h"
#include "platform/dispatch.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zm {

namespace {

// A resize of the main window redraws the map at once.
class ResizeWatcher : public QObject {
 public:
  ResizeWatcher(QObject* parent, std::function<void()> resized) : QObject(parent), resized_(std::move(resized)) {}
  // The callback runs before the watched object handles the event itself; the base filter then
  // returns false, so the event goes on as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && resized_) resized_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> resized_;
};

// Calls back on one type of event of the watched object.
class EventWatcher : public QObject {
 public:
  EventWatcher(QObject* parent, QEvent::Type type, std::function<void()> seen)
      : QObject(parent), type_(type), seen_(std::move(seen)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == type_ && seen_) seen_();
    return QObject::eventFilter(watched, event);
  }

 private:
  QEvent::Type type_;
  std::function<void()> seen_;
};

QCheckBox* checkBox(QWidget* parent, const QString& title, const char* name, bool on) {
  auto* box = new QCheckBox(title, parent);
  box->setObjectName(name);
  box->setChecked(on);
  return box;
}

QComboBox* popup(QWidget* parent, const QStringList& titles, const char* name, int selected) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->addItems(titles);
  // An index outside the list leaves the pop-up on its first entry. With no titles nothing is
  // selected until the caller adds entries.
  if (selected >= 0 && selected < box->count()) box->setCurrentIndex(selected);
  return box;
}

// Both orbit pop-ups are filled from this one list, because the handler in connectControls copies
// the plain index from one to the other and passes it on to the controller.
QStringList orbitTitles() {
  return {QObject::tr("½ Orbit"), QObject::tr("1 Orbit"), QObject::tr("2 Orbits"), QObject::tr("3 Orbits"),
          QObject::tr("5 Orbits"), QObject::tr("10 Orbits"), QObject::tr("1 Day")};
}

// Index 0 stands for 9 and index 11 for 20, so a size is its index plus 9; the pop-ups' handlers
// pass on the index, not the size.
QStringList labelSizeTitles() {
  QStringList titles;
  for (int size = 9; size <= 20; ++size) titles << QString::number(size);
  return titles;
}

// Up to ten significant digits without trailing zeros: 1500.0 becomes 1500 and 0.25 stays 0.25.
// From ten thousand million on the text switches to exponent form.
QString numberText(double v) { return QString::number(v, 'g', 10); }

}  // namespace

MapsSubsystem::MapsSubsystem(AppShell& s, ui::WindowHost& window)
    : shell(s),
      controller(std::make_unique<MapController>(s, static_cast<MapViews&>(*this))),
      hostWindow_(window.hostWindow()) {
  MapController& ctl = *controller;
  ctl.loadMapPrefs();

  // Later steps use what earlier ones made: placeInWindow puts both pages into the tab widget,
  // buildMapMenu gives the scroll view and the globe's holder to the full-screen map, and
  // connectControls uses the buttons, pop-ups and menu actions without testing them for null.
  build2DTab(ctl);
  build3DTab(ctl);
  placeInWindow(window, ctl);
  buildMapMenu(window);
  buildFollowPrefs(window, ctl);
  connectControls(window, ctl);
  ctl.checkZoomLimits();
  fillStartUpSlots(window);
}

// The 2D tab: the map in its scroll view, the options below.
void MapsSubsystem::build2DTab(MapController& ctl) {
  SiteRec& site = ctl.getSiteRec();
  page2D = new QWidget;
  page2D->setObjectName("m2d_view");
  auto* column2D = new QVBoxLayout(page2D);
  column2D->setContentsMargins(0, 0, 0, 0);
  mapScrollView = new QScrollArea(page2D);
  mapScrollView->setObjectName("mapScrollView");
  mapScrollView->setWidgetResizable(false);
  map2D = new map_2D_view(&ctl);
  map2D->setObjectName("map2Dview");
  mapScrollView->setWidget(map2D);
  column2D->addWidget(mapScrollView, 1);

  auto* strip2D = new QWidget(page2D);
  strip2D->setObjectName("mapOptions2D");
  auto* rows2D = new QVBoxLayout(strip2D);
  rows2D->setContentsMargins(4, 2, 4, 2);
  auto* row1 = new QHBoxLayout;
  numOrbitsPopUp = popup(strip2D, orbitTitles(), "numOrbitsPopUp", site.orbitsIndex);
  display2DTrackList = checkBox(strip2D, QObject::tr("Track List"), "display2DTrackList", site.displayTrackList);
  // Not the Track List switch above the maps: this one only draws the list's satellites.
  display2DTrackList->setAccessibleName(QObject::tr("Show the Track List satellites on the map"));
  display2DTrackList->setToolTip(QObject::tr("Draw the Track List satellites on the 2D map"));
  label2DFontPopup = popup(strip2D, labelSizeTitles(), "label2DFontPopup", ctl.labelSizeIndex());
  map2DBoundaries = checkBox(strip2D, QObject::tr("Boundaries"), "map2DBoundaries", site.show2DMapBoundaries);
  // Only the sets that differ, each carrying its set index, as the globe's pop-up does.
  mapSetPopup = popup(strip2D, {}, "mapSetPopup", 0);
  for (const MapSetChoice& c : ctl.offeredMapSets()) mapSetPopup->addItem(c.title, c.mapSet);
  // The stored set index has to be looked up, as it is not a position: if the offered sets carry 0
  // and 2, a stored 2 is found at position 1. A set that is not offered gives -1, which max turns
  // into the first entry.
  mapSetPopup->setCurrentIndex(std::max(0, mapSetPopup->findData(ctl.mapSetIndex())));
  zoomOutButton = new QPushButton(QStringLiteral("−"), strip2D);
  zoomOutButton->setObjectName("zoomOutButton");
  zoomInButton = new QPushButton(QStringLiteral("+"), strip2D);
  zoomInButton->setObjectName("zoomInButton");
  for (QPushButton* b : {zoomOutButton.data(), zoomInButton.data()}) b->setMaximumWidth(32);
  map2D_progress = new QProgressBar(strip2D);
  map2D_progress->setObjectName("map2D_progress");
  map2D_progress->setRange(0, 1);
  map2D_progress->setMaximumWidth(80);
  map2D_progress->setTextVisible(false);
  map2D_progress->hide();
  row1->addWidget(numOrbitsPopUp);
  row1->addWidget(display2DTrackList);
  row1->addWidget(new QLabel(QObject::tr("Labels"), strip2D));
  row1->addWidget(label2DFontPopup);
  row1->addWidget(map2DBoundaries);
  row1->addWidget(mapSetPopup);
  row1->addWidget(zoomOutButton);
  row1->addWidget(zoomInButton);
  row1->addWidget(map2D_progress);
  row1->addStretch(1);
  auto* row2 = new QHBoxLayout;
  // The switches of the second row are handed to the map view through this struct; connectControls
  // leaves them alone. They are built with fixed starting states, Sun being the one that is on,
  // not with values from the site record.
  map_2D_view::Controls switches;
  switches.mapScrollView = mapScrollView;
  switches.showCitiesButton = checkBox(strip2D, QObject::tr("Locations"), "showCitiesButton", false);
  switches.showGridSquaresButton = checkBox(strip2D, QObject::tr("Grid Squares"), "showGridSquaresButton", false);
  switches.showHorizonGridsButton = checkBox(strip2D, QObject::tr("Horizon Grids"), "showHorizonGridsButton", false);
  switches.showSunButton = checkBox(strip2D, QObject::tr("Sun"), "showSunButton", true);
  switches.showSiteSatButton = checkBox(strip2D, QObject::tr("Site–Sat"), "showSiteSatButton", false);
  switches.showGroundTrackArrowsButton = checkBox(strip2D, QObject::tr("Arrows"), "showGroundTrackArrowsButton", false);
  switches.showCountryNamesButton = checkBox(strip2D, QObject::tr("Country Names"), "showCountryNamesButton", false);
  follow_sat_popup = popup(strip2D, {QObject::tr("Follow None"), QObject::tr("Follow Satellite"), QObject::tr("Follow Site"), QObject::tr("Follow Moon")},
                           "follow_sat_popup", 0);
  switches.follow_sat_popup = follow_sat_popup;
  for (QWidget* w : std::initializer_list<QWidget*>{switches.showCitiesButton, switches.showGridSquaresButton,
                                                    switches.showHorizonGridsButton, switches.showSunButton,
                                                    switches.showSiteSatButton, switches.showGroundTrackArrowsButton,
                                                    switches.showCountryNamesButton, follow_sat_popup.data()})
    row2->addWidget(w);
  row2->addStretch(1);
  rows2D->addLayout(row1);
  rows2D->addLayout(row2);
  column2D->addWidget(strip2D);
  map2D->attachControls(switches);
}

// The 3D tab: the globe, its options below.
void MapsSubsystem::build3DTab(MapController& ctl) {
  SiteRec& site = ctl.getSiteRec();
  page3D = new QWidget;
  page3D->setObjectName("m3d_view");
  auto* column3D = new QVBoxLayout(page3D);
  column3D->setContentsMargins(0, 0, 0, 0);
  // The globe's view comes into its holder when the globe is first shown or its picture first asked
  // for (the controller's maker); a globe nobody looks at costs no OpenGL context.
  globeHolder = new QWidget(page3D);
  globeHolder->setObjectName("quesaViewHolder");
  globeHolder->setMinimumSize(200, 200);
  auto* holderLayout = new QVBoxLayout(globeHolder);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  column3D->addWidget(globeHolder, 1);
  // The new view is a child of the holder, so it moves with it to full screen and is deleted with
  // the 3D page. It gets its scene and controller before it enters the layout and can be shown. A
  // child added to a parent that is already visible stays hidden until told otherwise, hence the
  // explicit show; in a hidden holder it appears together with the holder. Null is returned once
  // the holder is gone.
  ctl.setGlobeMaker([this, c = &ctl]() -> Quesa3DView* {
    if (!globeHolder) return nullptr;
    globe = new Quesa3DView(globeHolder);
    globe->setObjectName("quesaView");
    globe->awakeFromNib(&c->globeScene(), c);
    globeHolder->layout()->addWidget(globe);
    if (globeHolder->isVisible()) globe->show();
    return globe;
  });
  // Shown: the view is made on the next turn, so that the step which showed the window is not held up
  // by the OpenGL driver's loading.
  globeHolder->installEventFilter(new EventWatcher(globeHolder, QEvent::Show, [alive = alive_, c = &ctl] {
    // The closure holds its own copy of the shared flag, so the flag can still be read after the
    // subsystem has gone; the destructor has set it to false by then, and the controller pointer
    // is not touched.
    mainQueue().post([alive, c] {
      if (*alive) c->assureQuesaView();
    });
  }));
  // The full-screen map moves the holder: the view in it takes a surface in the new window.
  globeHolder->installEventFilter(new EventWatcher(globeHolder, QEvent::ParentChange, [this] {
    // No globe has been made until the maker runs; a move before that needs no action, since the
    // view will be created in whichever window the holder is in.
    if (globe) globe->movedToAnotherWindow();
  }));

  auto* strip3D = new QWidget(page3D);
  strip3D->setObjectName("mapOptions3D");
  auto* rows3D = new QVBoxLayout(strip3D);
  rows3D->setContentsMargins(4, 2, 4, 2);
  GlobeControls& gc = ctl.controls();
  auto* row3 = new QHBoxLayout;
  povPopUp = popup(strip3D, {QObject::tr("Over Satellite"), QObject::tr("Over Site"), QObject::tr("Chase Satellite")}, "povPopUp", gc.povIndex);
  numOrbitsPopUp3D = popup(strip3D, orbitTitles(), "numOrbitsPopUp3D", site.orbitsIndex);
  auto* distance = new QSlider(Qt::Horizontal, strip3D);
  distance->setObjectName("cameraZslider");
  distance->setRange(12, 100);  // tenths of an Earth radius
  // The slider counts whole tenths, so a distance of 3.25 is shown at 32, and moving to 45 stores
  // 4.5. Merely showing the rounded value does not change the stored one, because the slider is
  // connected later. A value outside 12 to 100 is shown at the nearer end.
  distance->setValue(static_cast<int>(gc.cameraDistance * 10));
  distance->setMaximumWidth(120);
  cameraZslider = distance;
  ui::followWheelRule(distance);
  auto* ambient = new QSlider(Qt::Horizontal, strip3D);
  ambient->setObjectName("cameraAmbientSlider");
  ambient->setRange(0, 100);
  ambient->setValue(static_cast<int>(gc.ambient * 100));
  ambient->setMaximumWidth(100);
  cameraAmbientSlider = ambient;
  ui::followWheelRule(ambient);
  label3DFontPopup = popup(strip3D, labelSizeTitles(), "label3DFontPopup", gc.label3DFontIndex);
  // Only the images that ship, each carrying its table index: a title never asks for a missing file.
  resolutionPopUp = popup(strip3D, {}, "resolutionPopUp", 0);
  for (const EarthImageChoice& c : shippedEarthImages(ctl.globeImagesFolder())) resolutionPopUp->addItem(c.title, c.index);
  // A stored picture that does not ship gives way to the first that does.
  const int shown = resolutionPopUp->findData(ctl.resolutionIndex());
  // The item data is the table index the controller works with, not the position: if images 2 and
  // 5 ship and 3 was stored, the controller is given 2 and position 0 is selected. With no image
  // at all its choice is left as it was.
  if (shown < 0 && resolutionPopUp->count() > 0) ctl.setResolutionIndex(resolutionPopUp->itemData(0).toInt());
  resolutionPopUp->setCurrentIndex(std::max(0, shown));
  fontScaling = popup(strip3D, {"Default", "1.0", "1.5", "2.0", "2.5", "3.0"}, "fontScaling", 0);
  // A stored scale missing from the list, say 1.75, is added at the end. Otherwise the pop-up
  // would show another value, and the next click on Sun, which sends this pop-up's text along,
  // would overwrite the stored scale. The titles stay untranslated because they are compared with
  // the stored text.
  if (fontScaling->findText(ctl.fontScalingSelection()) < 0) fontScaling->addItem(ctl.fontScalingSelection());
  fontScaling->setCurrentIndex(std::max(0, fontScaling->findText(ctl.fontScalingSelection())));
  row3->addWidget(povPopUp);
  row3->addWidget(numOrbitsPopUp3D);
  row3->addWidget(new QLabel(QObject::tr("Distance"), strip3D));
  row3->addWidget(distance);
  row3->addWidget(new QLabel(QObject::tr("Ambient"), strip3D));
  row3->addWidget(ambient);
  row3->addWidget(new QLabel(QObject::tr("Labels"), strip3D));
  row3->addWidget(label3DFontPopup);
  row3->addWidget(new QLabel(QObject::tr("Scale"), strip3D));
  row3->addWidget(fontScaling);
  row3->addWidget(resolutionPopUp);
  row3->addStretch(1);
  auto* row4 = new QHBoxLayout;
  // The pointer to member names a field of GlobeControls, so one loop can both read the starting
  // state of a box and write its later changes. A new switch needs only a row in the table.
  struct Box {
    const char* name;
    const char* title;
    bool GlobeControls::*field;
  };
  const Box boxes[] = {{"display3DTrackList", "Track List", &GlobeControls::display3DTrackList},
                       {"groundCoverage_enabled", "Footprints", &GlobeControls::groundCoverage},
                       {"labels_enabled", "Labels", &GlobeControls::labels},
                       {"grid_enabled", "Grid", &GlobeControls::grid},
                       {"skyTrack_enabled", "Sky Track", &GlobeControls::skyTrack},
                       {"groundTrack_enabled", "Ground Track", &GlobeControls::groundTrack},
                       {"orbitalPlane_enabled", "Orbital Plane", &GlobeControls::orbitalPlane},
                       {"cityLights_enabled", "Locations", &GlobeControls::cityLights},
                       {"boundaries_enabled", "Boundaries", &GlobeControls::boundaries}};
  for (const Box& b : boxes) {
    QCheckBox* box = checkBox(strip3D, QObject::tr(b.title), b.name, gc.*(b.field));
    if (b.field == &GlobeControls::display3DTrackList) {
      box->setAccessibleName(QObject::tr("Show the Track List satellites on the globe"));
      box->setToolTip(QObject::tr("Draw the Track List satellites on the globe"));
    }
    // The change is just written into the controls; unlike Sun and Mip-maps, these boxes call no
    // action of the controller.
    QObject::connect(box, &QCheckBox::toggled, box, [c = controller.get(), f = b.field](bool on) { c->controls().*f = on; });
    row4->addWidget(box);
  }
  sun_3D_enabled = checkBox(strip3D, QObject::tr("Sun"), "sun_3D_enabled", ctl.showSun());
  mipmaps_enabled = checkBox(strip3D, QObject::tr("Mip-maps"), "mipmaps_enabled", ctl.wantMipMapsValue());
  row4->addWidget(sun_3D_enabled);
  row4->addWidget(mipmaps_enabled);
  auto* preCalc = new QLabel(ctl.preCalcText(), strip3D);
  preCalc->setObjectName("pre_calc_text");
  preCalcLabel = preCalc;
  row4->addWidget(preCalc);
  row4->addStretch(1);
  rows3D->addLayout(row3);
  rows3D->addLayout(row4);
  column3D->addWidget(strip3D);
}

// Into the window. Tab 0 of the lower tabs is the Track List's, whenever it comes.
void MapsSubsystem::placeInWindow(ui::WindowHost& window, MapController& ctl) {
  QTabWidget* mapTabs = window.mapTabs();
  // The positions matter: FullScreenMap selects tab 0 for the flat map and tab 1 for the globe
  // when a view returns.
  mapTabs->insertTab(0, page2D, QObject::tr("2D Map"));
  mapTabs->insertTab(1, page3D, QObject::tr("3D Map"));
  passChart = new horizon_view(&ctl);
  passChart->setObjectName("horizonView");
  passChart->setMinimumHeight(120);
  QTabWidget* lower = window.trackListHorizonTabs();
  // In an empty tab widget the chart takes position 0 for now, and a tab later inserted at 0
  // pushes it to 1. If tabs are there already, it goes straight to 1.
  if (lower->count() == 0) lower->addTab(passChart, QObject::tr("Pass Chart"));
  else lower->insertTab(1, passChart, QObject::tr("Pass Chart"));
  // The globe is normally still null here, as its view is made on demand; the controller gets it
  // later as the result of the maker.
  ctl.setViews(map2D, globe, passChart);
}

// The Map menu.
void MapsSubsystem::buildMapMenu(ui::WindowHost& window) {
  QTabWidget* mapTabs = window.mapTabs();
  mapMenu = window.topMenu(QObject::tr("&Map"));
  QMenu* menu = mapMenu;
  fullScreenAction = menu->addAction(QObject::tr("Full Screen Map"));
  fullScreenAction->setObjectName("mapFullScreen_menuItem");
  fullScreenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
  normalScreenAction = menu->addAction(QObject::tr("Normal Screen Map"));
  normalScreenAction->setObjectName("mapNormalScreen_menuItem");
  menu->addSeparator();
  snapshot2DAction = menu->addAction(QObject::tr("2D Map Snapshot"));
  snapshot2DAction->setObjectName("snapShot2d_menuItem");
  snapshot3DAction = menu->addAction(QObject::tr("3D Map Snapshot"));
  snapshot3DAction->setObjectName("snapShot3d_menuItem");

  // For the globe the holder is handed over, not the view in it, so going full screen works before
  // a globe has been made: showing the holder in the new window sets off its Show watcher. No
  // captureDisplay or releaseDisplays is set, so the switch goes ahead without asking for the
  // display.
  fullScreen = std::make_unique<FullScreenMap>(window.hostWindow(), mapTabs, FullScreenMap::MapPage{page2D, QPointer<QWidget>(mapScrollView.data())},
                                               FullScreenMap::MapPage{page3D, QPointer<QWidget>(globeHolder.data())});
  fullScreen->setActions(fullScreenAction, normalScreenAction);
  fullScreen->mapTab = [this] { return static_cast<long>(shell.app._mapTab); };
  fullScreen->darkWindows = [this] { return shell.settings.darkWindows(); };
}

// The follow view's preferences.
void MapsSubsystem::buildFollowPrefs(ui::WindowHost& window, MapController& ctl) {
  // Without a preferences host no page is built and followPrefs stays null, which connectControls
  // tests before it touches the fields.
  if (ui::PreferencesHost* prefs = window.preferencesHost()) {
    followPrefs = new QWidget;
    followPrefs->setObjectName("followViewPrefs");
    auto* form = new QFormLayout(followPrefs);
    ge_enabledCB = checkBox(followPrefs, QObject::tr("Follow the main satellite in an outside globe program"), "ge_enabledCB",
                            ctl.geEnabled());
    ge_distanceTF = new QLineEdit(numberText(ctl.geDistance()), followPrefs);
    ge_distanceTF->setObjectName("ge_distanceTF");
    ge_tiltTF = new QLineEdit(numberText(ctl.geTilt()), followPrefs);
    ge_tiltTF->setObjectName("ge_tiltTF");
    ge_update_secondsTF = new QLineEdit(numberText(ctl.geUpdateSeconds()), followPrefs);
    ge_update_secondsTF->setObjectName("ge_update_secondsTF");
    form->addRow(ge_enabledCB);
    form->addRow(QObject::tr("Distance (km)"), ge_distanceTF);
    form->addRow(QObject::tr("Tilt (degrees)"), ge_tiltTF);
    form->addRow(QObject::tr("Update every (s)"), ge_update_secondsTF);
    auto* note = new QLabel(QObject::tr("No outside globe program can be driven on this system; the settings are kept."),
                            followPrefs);
    note->setObjectName("followNote");
    note->setWordWrap(true);
    note->setVisible(!ctl.runFollowScript);
    form->addRow(note);
    prefs->addPreferencesPage(followPrefs, QObject::tr("Follow View"));
  }
}

// Controls to actions.
void MapsSubsystem::connectControls(ui::WindowHost& window, MapController& ctl) {
  QTabWidget* mapTabs = window.mapTabs();
  QSlider* distance = cameraZslider;
  QSlider* ambient = cameraAmbientSlider;
  // Choosing entry 3 in one pop-up moves the other to 3 and calls siteMapsChanged(3) once. The
  // pop-up that already shows the index is skipped, and the blocker keeps the other one's signals
  // quiet while it is moved.
  auto orbits = [this](int index) {
    for (QComboBox* box : {numOrbitsPopUp.data(), numOrbitsPopUp3D.data()}) {
      if (!box || box->currentIndex() == index) continue;
      const QSignalBlocker block(box);
      box->setCurrentIndex(index);
    }
    controller->siteMapsChanged(index);
  };
  QObject::connect(numOrbitsPopUp, qOverload<int>(&QComboBox::activated), numOrbitsPopUp, orbits);
  QObject::connect(numOrbitsPopUp3D, qOverload<int>(&QComboBox::activated), numOrbitsPopUp3D, orbits);
  QObject::connect(display2DTrackList, &QCheckBox::toggled, display2DTrackList,
                   [c = &ctl](bool on) { c->displayTrackListChanged(on); });
  QObject::connect(label2DFontPopup, qOverload<int>(&QComboBox::activated), label2DFontPopup,
                   [c = &ctl](int i) { c->fontSize2DChanged(i); });
  QObject::connect(map2DBoundaries, &QCheckBox::toggled, map2DBoundaries, [c = &ctl](bool on) { c->boundaries2DChanged(on); });
  QObject::connect(mapSetPopup, qOverload<int>(&QComboBox::activated), mapSetPopup,
                   [c = &ctl, p = mapSetPopup](int i) { c->resolutionChanged2D(p->itemData(i).toInt()); });
  QObject::connect(zoomInButton, &QPushButton::clicked, zoomInButton, [c = &ctl] { c->zoomedin(); });
  QObject::connect(zoomOutButton, &QPushButton::clicked, zoomOutButton, [c = &ctl] { c->zoomedout(); });
  // The controller takes both options in one call, so whichever control changed, the other one's
  // present state goes along with it.
  auto mapOptions = [this] { controller->mapOptionsChanged(sun_3D_enabled->isChecked(), fontScaling->currentText()); };
  QObject::connect(sun_3D_enabled, &QCheckBox::toggled, sun_3D_enabled, mapOptions);
  QObject::connect(fontScaling, qOverload<int>(&QComboBox::activated), fontScaling, mapOptions);
  QObject::connect(resolutionPopUp, qOverload<int>(&QComboBox::activated), resolutionPopUp,
                   [c = &ctl, p = resolutionPopUp](int i) { c->resolutionChanged(p->itemData(i).toInt()); });
  QObject::connect(mipmaps_enabled, &QCheckBox::toggled, mipmaps_enabled, [c = &ctl](bool on) { c->mipMapsChanged(on); });
  // Unlike activated, which reports a user's choice, currentIndexChanged also reports a selection
  // made by code, so the control value follows the pop-up either way.
  QObject::connect(povPopUp, qOverload<int>(&QComboBox::currentIndexChanged), povPopUp,
                   [c = &ctl](int i) { c->controls().povIndex = i; });
  QObject::connect(label3DFontPopup, qOverload<int>(&QComboBox::currentIndexChanged), label3DFontPopup,
                   [c = &ctl](int i) { c->controls().label3DFontIndex = i; });
  QObject::connect(distance, &QSlider::valueChanged, distance, [c = &ctl](int v) { c->controls().cameraDistance = v / 10.0; });
  QObject::connect(ambient, &QSlider::valueChanged, ambient, [c = &ctl](int v) { c->controls().ambient = v / 100.0; });
  if (followPrefs) {
    // Distance or tilt text that is not a number is replaced by the value the controller holds;
    // with 500 held, "abc" sends 500. An unreadable interval is sent as 0, and the controller's
    // return value says which interval it kept.
    auto follow = [this] {
      bool okD = false, okT = false, okS = false;
      const double d = ge_distanceTF->text().toDouble(&okD);
      const double t = ge_tiltTF->text().toDouble(&okT);
      const double sec = ge_update_secondsTF->text().toDouble(&okS);
      const double kept = controller->gePrefsChanged(ge_enabledCB->isChecked(), okD ? d : controller->geDistance(),
                                                     okT ? t : controller->geTilt(), okS ? sec : 0.0);
      // The fields are rewritten from the controller, so they show what is in force and not what
      // was typed. setText does not emit editingFinished, so this starts no further round.
      ge_distanceTF->setText(numberText(controller->geDistance()));
      ge_tiltTF->setText(numberText(controller->geTilt()));
      ge_update_secondsTF->setText(numberText(kept));
    };
    QObject::connect(ge_enabledCB, &QCheckBox::toggled, ge_enabledCB, follow);
    for (QLineEdit* field : {ge_distanceTF.data(), ge_tiltTF.data(), ge_update_secondsTF.data()})
      QObject::connect(field, &QLineEdit::editingFinished, field, follow);
  }

  QObject::connect(mapTabs, &QTabWidget::currentChanged, mapTabs, [this, mapTabs](int index) {
    // tabView:didSelectTabViewItem: the selected map and its snapshot item.
    const QWidget* page = mapTabs->widget(index);
    // A page that is neither map gives -1, which turns both snapshot items off. The page is tested
    // for null first, because an emptied tab widget gives a null page, and that would equal the
    // pointer of a map page that has been deleted.
    const long tab = page && page == page2D ? 0 : page && page == page3D ? 1 : -1;
    shell.app._mapTab = tab;
    if (snapshot2DAction) snapshot2DAction->setEnabled(tab == 0);
    if (snapshot3DAction) snapshot3DAction->setEnabled(tab == 1);
  });
  // The connection above reports later changes only, so the tab already selected by now is
  // recorded here by hand.
  shell.app._mapTab = mapTabs->currentWidget() == page3D ? 1 : 0;
  snapshot2DAction->setEnabled(shell.app._mapTab == 0);
  snapshot3DAction->setEnabled(shell.app._mapTab == 1);
  QObject::connect(fullScreenAction, &QAction::triggered, fullScreenAction, [this] { wantsFullScreen(); });
  QObject::connect(normalScreenAction, &QAction::triggered, normalScreenAction, [this] { wantsNormalScreen(); });
  QObject::connect(snapshot2DAction, &QAction::triggered, snapshot2DAction, [this] {
    if (map2D) map2D->snapShot2d();
  });
  QObject::connect(snapshot3DAction, &QAction::triggered, snapshot3DAction, [this] {
    // A globe made just now shows its Earth once its images are read.
    controller->whenGlobePictureReady([](Quesa3DView* view) {
      if (view) view->snapShot3d();
    });
  });
}

// The controller's views.
void MapsSubsystem::zoomLimitsChanged(bool canZoomIn, bool canZoomOut) {
  if (zoomInButton) zoomInButton->setEnabled(canZoomIn);
  if (zoomOutButton) zoomOutButton->setEnabled(canZoomOut);
}

void MapsSubsystem::mapProgress(bool animate) {
  if (!map2D_progress) return;
  // A range of 0 to 0 turns the bar into Qt's busy indicator, as the call brings no amount of
  // progress to show. The range of 0 to 1 makes it an ordinary bar again before it is hidden.
  map2D_progress->setRange(0, animate ? 0 : 1);
  map2D_progress->setVisible(animate);
}

void MapsSubsystem::preCalcTextChanged(const QString& text) {
  if (preCalcLabel) preCalcLabel->setText(text);
}

// The factor follows the screen the map is on, so it can differ from call to call once a window
// moves to another display. Before the full-screen map exists, and after the destructor has reset
// it, the answer is 1.0.
double MapsSubsystem::backingScaleFactor() {
  QScreen* screen = fullScreen ? fullScreen->mapScreen() : nullptr;
  return screen ? screen->devicePixelRatio() : 1.0;
}

bool MapsSubsystem::mainWindowVisible() { return hostWindow_ && hostWindow_->isVisible(); }

// The window's resize runs the map task (the start-up's and the settings' steps reach the maps through
// the composition's hosts).
void MapsSubsystem::fillStartUpSlots(ui::WindowHost& window) {
  resizeWatcher = new ResizeWatcher(window.hostWindow(), [app = &shell.app, maps = &shell.ports.maps] {
    // windowDidResize: the map task at once, on its own queue, through the shell's place for the maps
    // (which no longer reaches them once they are going).
    app->queue(AppController::Queue::map).post([maps] { maps->mapTask(); });
  });
  window.hostWindow()->installEventFilter(resizeWatcher);
}

// The flag is cleared first, so steps still waiting in the main queue drop out when they run. The
// controller is a member and is destroyed only after this body, so the views deleted here can
// still read it. The tabs and menu entries sit in a window the subsystem does not own, which is
// why they are deleted one by one.
MapsSubsystem::~MapsSubsystem() {
  *alive_ = false;
  // If the map is full screen, this puts the moved view back into its page, so the pages must
  // still exist here; deleting them below then takes the view along.
  fullScreen.reset();
  // The views read the controller: they go first.
  delete passChart;
  delete page2D;
  delete page3D;
  delete followPrefs;
  delete fullScreenAction;
  delete normalScreenAction;
  delete snapshot2DAction;
  delete snapshot3DAction;
  delete mapMenu;
  delete resizeWatcher;
}

// The pop-ups do not send their starting value by themselves, so the stored orbit choice is passed
// to the controller here, before the maps start.
void MapsSubsystem::start() {
  SiteRec& site = controller->getSiteRec();
  controller->siteMapsChanged(site.orbitsIndex);  // the main satellite is known now
  controller->startMaps();
}

void MapsSubsystem::wantsFullScreen() {
  if (fullScreen) fullScreen->wantsFullScreen();
}

void MapsSubsystem::wantsNormalScreen() {
  if (fullScreen) fullScreen->wantsNormalScreen();
}

bool MapsSubsystem::fullScreenWindowVisible() const { return fullScreen && fullScreen->fullScreenWindowVisible(); }

void MapsSubsystem::mapTask() { controller->mapTask(); }

void MapsSubsystem::timeSlidingStarted() {
  if (map2D) map2D->timeSlidingStarted();
}

void MapsSubsystem::timeSlidingDone() {
  if (map2D) map2D->timeSlidingDone();
}

void MapsSubsystem::updateHorizonView() {
  // The refresh comes before the chart's update and is made even when there is no chart.
  controller->refreshTrackedSnapshot(QStringLiteral("updateHorizon"));
  if (passChart) passChart->updateHorizon();
}

void MapsSubsystem::sunCalculated() {
  if (map2D) map2D->sunCalculated();
}

// Widgets belong to the main thread, so a call from elsewhere posts itself there and returns at
// once. done receives the picture of the selected map, or an empty array if neither map is
// selected or its view is missing. When the subsystem goes before the posted step has run, done is
// not called.
void MapsSubsystem::gatewayPngData(double compression, std::function<void(const QByteArray& png)> done) {
  if (!mainQueue().isMainThread()) {
    mainQueue().post([this, alive = alive_, compression, done = std::move(done)]() mutable {
      if (*alive) gatewayPngData(compression, std::move(done));
    });
    return;
  }
  const long tab = shell.app._mapTab;
  if (tab == 0 && map2D) {
    // Snapping is on only while the picture is taken and is off again before done runs, so the
    // callback finds the view in its normal state.
    map2D->setSnapping(true);
    map2D->update();
    const QByteArray data = get2dPngData(map2D, compression);
    map2D->setSnapping(false);
    done(data);
    return;
  }
  if (tab == 1) {
    // The globe may first have to be made and its images read, so done can run after this call has
    // returned.
    controller->whenGlobePictureReady([compression, done = std::move(done)](Quesa3DView* view) {
      done(view ? view->get3dPngData(compression) : QByteArray());
    });
    return;
  }
  done({});
}

// The caller owns the result and has to keep the shell alive longer, since the subsystem and its
// callbacks go on using it.
std::unique_ptr<MapsSubsystem> attachMaps(AppShell& shell, ui::WindowHost& window) {
  return std::make_unique<MapsSubsystem>(shell, window);
}

}  // namespace zm
