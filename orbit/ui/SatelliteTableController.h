#pragma once
// The Track List table: the operator's short list of satellites, one preformatted row each, sorted
// by the soonest rise. It lives in tab 0 of the main window's Track List / pass chart tab view and
// can be detached into a window of its own. Rows are added from the satellite pop-up and deleted with
// the delete button or the context menu; with the Track List off a click on a row makes its satellite
// the main satellite. Main thread only.

#include "orbit/ui/SatelliteTableModel.h"

#include <QCheckBox>
#include <QFont>
#include <QFontDialog>
#include <QObject>
#include <QPointer>
#include <QTabWidget>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QTableView;

namespace zm {

class AppShell;
class OrbitController;

class SatelliteTableController : public QObject {
  Q_OBJECT
 public:
  // awakeFromNib: tabs is the "trackList_Horizon" tab view (the Track List goes in as tab 0),
  // tracklistCB the Track List switch, windowParent the main window (the detached window belongs to
  // it). Shows no rows until startUp.
  SatelliteTableController(AppShell& shell, OrbitController& orbit, QTabWidget* tabs, QCheckBox* tracklistCB, QWidget* windowParent);
  ~SatelliteTableController() override;

  // Called at the end of start-up.
  void startUp();
  void setupFonts();
  // loadTableTracklist: the rows rebuilt from the saved names (not followed by updateTrackedArray).
  void loadTableTracklist();
  void saveTrackList();
  // Refreshes and re-sorts every row.
  void updateTrackList();
  void updateTrackListCB();
  void updateSatellitePopupColor();
  // The satellite pop-up's items from the catalogue (title first).
  void fillSatellitePopUp();

  SatellitePtr getSatelliteObjectFromListByRow(int row);
  const TrackListRow* safeSatelliteSlotForRowIndex(int row) const;
  int numberOfRows() const;  // numberOfRowsInTableView:
  QStringList rowNames() const;

  // Actions.
  void toggleTrackList(bool on);
  // addSatellite: the satellite the pop-up names; false (after a beep) when it is not in the
  // catalogue or already in the list.
  bool addSatellite(const QString& name);
  void deleteRow();
  void singleClick();
  void doubleClick();
  void changeFont(const QFont& font);
  void detachTrackList();
  void trackListFloatCBChanged(bool on);
  void trackListAttached();
  void appActive(bool active);
  void windowWillClose();
  // tableView:setObjectValue:forTableColumn:row: for the edited columns, after the row took the value.
  void setObjectValue(int row, const QString& key, const QVariant& value);
  // The satellite of the row enabled or not, and its priority (1 to 9), as the cells would set them.
  void setRowEnabled(int row, bool on);
  void setRowPriority(int row, int priority);

  int selectedRow() const;
  void selectRow(int row);  // -1 deselects all
  void deselectAll() { selectRow(-1); }
  bool detached() const;

  // What the operations need from others; empty ones are skipped.
  std::function<void()> beep;                                      // the system beep
  std::function<void()> modesUpdated;                              // the modes editor reloads
  std::function<void()> modeFileChanged;                           // the modes file is rewritten
  std::function<void(const QString& name)> openModesEditorFor;     // preferences tab 3 with the satellite

  SatelliteTableModel* model() const { return model_; }
  QTableView* satelliteTable() const { return table_; }
  QComboBox* satellitePopUp() const { return popUp_; }
  QPushButton* deleteButton() const { return deleteButton_; }
  QCheckBox* trackListFloatCB() const { return floatCB_; }
  QCheckBox* tracklistCB() const { return tracklistCB_; }
  QWidget* detachedTrackListWindow() const { return detachedWindow_; }
  QWidget* trackListView() const { return trackListView_; }
  QAction* viewMenuDetachTrackListMenuItem() const { return detachAction_; }
  QMenu* contextMenu() const { return contextMenu_; }
  const QFont& satTableFont() const { return satTableFont_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildViews(QWidget* windowParent);
  void buildContextMenu();
  void showContextMenu(const QPoint& at);
  void applyTableFont();
  void applyWindowLevel(bool floating);
  void placeViewInTab();
  void refreshLook();
  void fitColumns();
  bool fillRow(TrackListRow& row, const SatellitePtr& sat);
  void doBeep();

  AppShell& shell_;
  OrbitController& orbit_;
  SatelliteTableModel* model_ = nullptr;
  QPointer<QTabWidget> tabs_;
  QPointer<QCheckBox> tracklistCB_;
  QPointer<QWidget> tabPage_;
  QPointer<QWidget> trackListView_;
  QPointer<QWidget> detachedWindow_;
  QTableView* table_ = nullptr;
  QComboBox* popUp_ = nullptr;
  QPushButton* deleteButton_ = nullptr;
  QCheckBox* floatCB_ = nullptr;
  QAction* detachAction_ = nullptr;
  QMenu* contextMenu_ = nullptr;
  QPointer<QFontDialog> theFontPanel_;
  QFont satTableFont_;
  bool startUpComplete_ = false;
  bool appActive_ = true;
  bool fillingPopUp_ = false;
  QStringList popUpTrackedMarks_;  // the tracked names the pop-up was last tinted for
};

}  // namespace zm
