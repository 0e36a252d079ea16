#pragma once
// What a subsystem's windows need of the program's own windows: places for their tabs, menus,
// status fields and preference pages, and a parent for their windows and dialogs. The main window
// and the preferences window offer these; the subsystems never see those windows themselves.

class QCheckBox;
class QMenu;
class QString;
class QTabWidget;
class QWidget;

namespace zm::ui {

// The preferences window, as the subsystems' pages see it.
class PreferencesHost {
 public:
  virtual ~PreferencesHost() = default;
  // The page as the last tab, under the title.
  virtual void addPreferencesPage(QWidget* page, const QString& title) = 0;
  // The window shown and raised at the page; at the page it showed last when page is null or not one
  // of its pages.
  virtual void showPreferencesPage(QWidget* page) = 0;
};

// The main window, as the subsystems' views see it.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // The window itself: the parent of the subsystems' windows and dialogs, watched for its size.
  virtual QWidget* hostWindow() = 0;
  // The menu bar's menu of that title (mnemonic ignored); when there is none, one added before Help,
  // which stays the last menu.
  virtual QMenu* topMenu(const QString& title) = 0;
  // "map2D_3D": the 2D map and the globe. "trackList_Horizon": the Track List and the pass chart.
  virtual QTabWidget* mapTabs() const = 0;
  virtual QTabWidget* trackListHorizonTabs() const = 0;
  // The Track List switch above the maps.
  virtual QCheckBox* trackListCheckBox() const = 0;
  // Null when the window has no preferences.
  virtual PreferencesHost* preferencesHost() = 0;
};

}  // namespace zm::ui
