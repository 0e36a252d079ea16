#pragma once
// The full-screen map: the current map view (2D or 3D) moves into a frameless window that covers
// the main window's screen above everything; Escape or the normal-screen menu item puts it back
// into its tab. Main thread only.

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QScreen;
class QTabWidget;
class QVBoxLayout;

namespace zm {

// The frameless window; Escape asks for the normal screen.
class FullScreenWindow : public QWidget {
  Q_OBJECT
 public:
  explicit FullScreenWindow(std::function<void()> escape);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> escape_;
};

class FullScreenMap {
 public:
  // One map view and the tab page it lives in.
  struct MapPage {
    QPointer<QWidget> page;  // the tab's content (its layout holds the view)
    QPointer<QWidget> view;  // what moves into the full-screen window
  };

  FullScreenMap(QWidget* mainWindow, QTabWidget* tabs, MapPage page2D, MapPage page3D);
  ~FullScreenMap();
  FullScreenMap(const FullScreenMap&) = delete;
  FullScreenMap& operator=(const FullScreenMap&) = delete;

  // wantsFullScreen: / wantsNormalScreen:
  void wantsFullScreen();
  void wantsNormalScreen();

  bool fullScreenWindowVisible() const;
  QWidget* fullScreenWindow() const { return window_; }
  // The screen the map is shown on: the full-screen window's while it is visible.
  QScreen* mapScreen() const;

  void setActions(QAction* fullScreenItem, QAction* normalScreenItem);

  // The selected map tab (0 the 2D map, 1 the globe).
  std::function<long()> mapTab;
  std::function<bool()> darkWindows;
  // Taking and giving back the display. Nothing needs capturing here: the window covers the screen
  // and stays on top; a refusal leaves everything as it was.
  std::function<bool(QScreen* screen)> captureDisplay;
  std::function<bool()> releaseDisplays;

 private:
  static void moveInto(QWidget* view, QWidget* container);

  QPointer<QWidget> mainWindow_;
  QPointer<QTabWidget> tabs_;
  MapPage page2D_, page3D_;
  QPointer<FullScreenWindow> window_;
  QPointer<QWidget> shown_;  // the view now in the full-screen window
  QPointer<QAction> fullScreenItem_, normalScreenItem_;
};

}  // namespace zm
