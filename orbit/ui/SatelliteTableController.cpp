/*
 * Runs the Track List: a table of satellites ordered by next pass, shown in the first tab or in a
 * window of its own. Rows live in the SatelliteTableModel; updateTrackList copies them, refills
 * them from the catalogue, sorts them and hands them back. Cell edits return through the model's
 * cellEdited hook to setObjectValue, which changes the mode entry and the satellite together.
 * Adding and deleting keep the satellite's tracked flag, the selection's tracked array, the
 * pop-up's colours and the saved names in step. One view widget moves between tab and window, and
 * the window's visibility decides which state applies.
 */
#include "orbit/ui/SatelliteTableController.h"

#include "shell/AppShell.h"
#include "foundation/ui/Alerts.h"
#include "foundation/ui/TableViewAdditions.h"
#include "orbit/control/OrbitController.h"
#include "platform/defaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/log.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zm {
namespace {

// setupFonts uses a stored font only when both keys are present.
constexpr const char* kFontName = "sat_table_font_name";
constexpr const char* kFontSize = "sat_table_font_size";

// The pri cell offers its choices in a pop-up that opens at once; selected rows keep white text
// unless dark windows use their own selected-text colour.
class TrackListDelegate : public QStyledItemDelegate {
 public:
  TrackListDelegate(SatelliteTableModel* model, std::function<bool()> darkWindows, QObject* parent)
      : QStyledItemDelegate(parent), model_(model), darkWindows_(std::move(darkWindows)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (model_->keyOf(index.column()) != QLatin1String("pri")) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->setObjectName("priorityPopUp");
    combo->addItems(trackListPriorityChoices());
    // createEditor is const but the two signals are not, hence the cast. The commit has to come
    // before the close, because the value is read from the combo, which the view discards on
    // closing.
    auto* self = const_cast<TrackListDelegate*>(this);
    connect(combo, qOverload<int>(&QComboBox::activated), self, [self, combo] {
      emit self->commitData(combo);
      emit self->closeEditor(combo);
    });
    // The view places the editor only after this function returns, so the pop-up is opened from
    // the next turn of the event loop. With the combo as context, nothing fires if it has been
    // deleted by then.
    QTimer::singleShot(0, combo, &QComboBox::showPopup);
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // The edit value is used as a position in the choices, counted from 0, while the stored
      // priority counts from 1.
      combo->setCurrentIndex(index.data(Qt::EditRole).toInt());
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // An index of -1 means nothing is chosen, and the row keeps its priority.
      if (combo->currentIndex() >= 0) model->setData(index, combo->currentIndex(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->state & QStyle::State_Selected) {
      // The dark setting is asked for at each paint, so a change needs no new delegate. An invalid
      // colour leaves the style's own text colour in place.
      const QColor c = tintColour(RowTint::Selected, darkWindows_ && darkWindows_());
      if (c.isValid()) option->palette.setColor(QPalette::HighlightedText, c);
    }
  }

 private:
  SatelliteTableModel* model_;
  std::function<bool()> darkWindows_;
};

bool isEditedColumn(const QString& key) { return key == QLatin1String("checkbox") || key == QLatin1String("pri"); }

}  // namespace

SatelliteTableController::SatelliteTableController(AppShell& shell, OrbitController& orbit, QTabWidget* tabs,
                                                   QCheckBox* tracklistCB, QWidget* windowParent)
    : QObject(nullptr), shell_(shell), orbit_(orbit), tabs_(tabs), tracklistCB_(tracklistCB) {
  model_ = new SatelliteTableModel(this);
  model_->cellEdited = [this](int row, const QString& key, const QVariant& value) { setObjectValue(row, key, value); };
  buildViews(windowParent);
  buildContextMenu();
  Defaults& defaults = shell_.defaults;
  {
    // Restoring the box must not run trackListFloatCBChanged, which would write the setting back
    // and change the window's level.
    const QSignalBlocker quiet(floatCB_);
    floatCB_->setChecked(defaults.boolForKey("floating_track_list", false));
  }
  setupFonts();
  deleteButton_->setEnabled(false);
  if (tracklistCB_) {
    // Other code may already listen to this box, so it is restored silently, and this class
    // connects its own handler only afterwards.
    const QSignalBlocker quiet(tracklistCB_);
    tracklistCB_->setChecked(defaults.boolForKey("trackListEnabled", false));
    connect(tracklistCB_, &QCheckBox::toggled, this, &SatelliteTableController::toggleTrackList);
  }
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { appActive(state == Qt::ApplicationActive); });
  fillSatellitePopUp();
  updateTrackListCB();
}

SatelliteTableController::~SatelliteTableController() {
  // The views belong to the main window's tab while attached; take them along either way.
  delete trackListView_.data();
  delete detachedWindow_.data();
  if (tabs_ && tabPage_) {
    const int at = tabs_->indexOf(tabPage_);
    // removeTab only takes the page out of the tab bar; the page itself is deleted below.
    if (at >= 0) tabs_->removeTab(at);
  }
  delete tabPage_.data();
  delete theFontPanel_.data();
}

void SatelliteTableController::buildViews(QWidget* windowParent) {
  trackListView_ = new QWidget;
  trackListView_->setObjectName("trackListView");
  auto* column = new QVBoxLayout(trackListView_);
  column->setContentsMargins(2, 2, 2, 2);
  table_ = new QTableView(trackListView_);
  table_->setObjectName("satelliteTable");
  table_->setModel(model_);
  // The table owns the delegate as its parent, so the delegate goes with it.
  table_->setItemDelegate(new TrackListDelegate(
      model_, [this] { return shell_.settings.darkWindows(); }, table_));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The table never opens an editor by itself. The click handler below starts one for the priority
  // cell alone, and a check box needs none.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSortingEnabled(false);  // the list keeps its own order: soonest rise first
  table_->setAlternatingRowColors(true);
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionsMovable(true);  // the operator may reorder columns
  table_->horizontalHeader()->setHighlightSections(false);
  column->addWidget(table_, 1);

  auto* bar = new QHBoxLayout;
  popUp_ = new QComboBox(trackListView_);
  popUp_->setObjectName("satellitePopUp");
  popUp_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  deleteButton_ = new QPushButton(tr("Delete"), trackListView_);
  deleteButton_->setObjectName("deleteButton");
  floatCB_ = new QCheckBox(tr("Float"), trackListView_);
  floatCB_->setObjectName("trackListFloatCB");
  floatCB_->setToolTip(tr("Keep the Track List window above other windows"));
  // Floating only concerns the separate window, so the box is shown by detachTrackList and hidden
  // again by trackListAttached.
  floatCB_->hide();
  bar->addWidget(popUp_);
  bar->addWidget(deleteButton_);
  bar->addStretch(1);
  bar->addWidget(floatCB_);
  column->addLayout(bar);

  tabPage_ = new QWidget;
  tabPage_->setObjectName("trackListTab");
  auto* pageLayout = new QVBoxLayout(tabPage_);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->addWidget(trackListView_);
  if (tabs_) {
    // Index 0 is relied on elsewhere: the handler below and changeFont take it for the Track List,
    // and detachTrackList switches to index 1 to leave it. Connecting after the page is in place
    // keeps the handler from running during construction.
    tabs_->insertTab(0, tabPage_, tr("Track List"));
    tabs_->setCurrentIndex(0);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
      if (index != 0) return;
      // Selecting the Track List tab brings a detached list home.
      if (detached()) {
        trackListAttached();
        shell_.defaults.setValue("detached_track_list", false);
      } else {
        placeViewInTab();
      }
    });
  }

  detachedWindow_ = new QWidget(windowParent, Qt::Window);
  detachedWindow_->setObjectName("detachedTrackListWindow");
  detachedWindow_->setWindowTitle(tr("Track List"));
  detachedWindow_->resize(900, 300);
  auto* windowLayout = new QVBoxLayout(detachedWindow_);
  windowLayout->setContentsMargins(0, 0, 0, 0);
  // The filter lets eventFilter see the window's close and bring the list home.
  detachedWindow_->installEventFilter(this);

  detachAction_ = new QAction(tr("Detach Track List"), this);
  detachAction_->setObjectName("viewMenuDetachTrackListMenuItem");
  connect(detachAction_, &QAction::triggered, this, &SatelliteTableController::detachTrackList);

  connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    const QString key = model_->keyOf(index.column());
    if (key == QLatin1String("pri")) {
      table_->edit(index);
      return;
    }
    // The enable box and the priority are edits of the row, not a choice of satellite.
    if (!isEditedColumn(key)) singleClick();
  });
  connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!isEditedColumn(model_->keyOf(index.column()))) doubleClick();
  });
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { deleteButton_->setEnabled(table_->selectionModel()->hasSelection()); });
  // A model reset clears the selection without emitting selectionChanged, so the button has to be
  // updated here as well.
  connect(model_, &QAbstractItemModel::modelReset, this,
          [this] { deleteButton_->setEnabled(table_->selectionModel()->hasSelection()); });
  connect(deleteButton_, &QPushButton::clicked, this, &SatelliteTableController::deleteRow);
  connect(popUp_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    // Entry 0 is the pop-up's title and not a satellite. After a choice the pop-up goes back to
    // it, so the same name can be picked again.
    if (fillingPopUp_ || index <= 0) return;
    const QString name = popUp_->itemText(index);
    popUp_->setCurrentIndex(0);
    addSatellite(name);
  });
  connect(floatCB_, &QCheckBox::toggled, this, &SatelliteTableController::trackListFloatCBChanged);
  connect(table_, &QWidget::customContextMenuRequested, this, &SatelliteTableController::showContextMenu);
  auto* del = new QAction(tr("Delete"), table_);
  del->setShortcut(QKeySequence::Delete);
  // The Delete key acts only while the table itself has the focus, so it cannot remove a row from
  // elsewhere in the window.
  del->setShortcutContext(Qt::WidgetShortcut);
  connect(del, &QAction::triggered, this, &SatelliteTableController::deleteRow);
  table_->addAction(del);
}

void SatelliteTableController::buildContextMenu() {
  contextMenu_ = new QMenu(table_);
  contextMenu_->setObjectName("trackListContextMenu");
}

void SatelliteTableController::showContextMenu(const QPoint& at) {
  const QModelIndex index = table_->indexAt(at);
  // A click on a row selects it first, so the menu's entries act on the row under the pointer. A
  // click on the empty area keeps the present selection, and the menu is built for that.
  if (index.isValid()) selectRow(index.row());
  const int row = selectedRow();
  // Clearing deletes the entries made for the last showing. The detach action survives because
  // this controller is its parent, so it can be added again below.
  contextMenu_->clear();
  if (const TrackListRow* r = safeSatelliteSlotForRowIndex(row)) {
    QAction* enabled = contextMenu_->addAction(tr("Enabled"));
    enabled->setCheckable(true);
    enabled->setChecked(r->slot.checkbox != 0);
    connect(enabled, &QAction::toggled, this, [this, row](bool on) { setRowEnabled(row, on); });
    QMenu* priority = contextMenu_->addMenu(tr("Priority"));
    auto* group = new QActionGroup(priority);
    const QStringList choices = trackListPriorityChoices();
    for (int i = 0; i < choices.size(); ++i) {
      QAction* choice = priority->addAction(choices[i]);
      choice->setCheckable(true);
      // Choices count from 0 and priorities from 1, so the first choice is checked for priority 1.
      choice->setChecked(r->slot.pri == i + 1);
      group->addAction(choice);
      connect(choice, &QAction::triggered, this, [this, row, i] { setRowPriority(row, i + 1); });
    }
    connect(contextMenu_->addAction(tr("Edit Modes…")), &QAction::triggered, this, &SatelliteTableController::doubleClick);
    contextMenu_->addSeparator();
    connect(contextMenu_->addAction(tr("Delete from Track List…")), &QAction::triggered, this,
            &SatelliteTableController::deleteRow);
    contextMenu_->addSeparator();
  }
  connect(contextMenu_->addAction(tr("Table Font…")), &QAction::triggered, this, [this] {
    // The panel is made at the first request and then reused, which is why closing must not delete
    // it. Each opening starts from the font now in use.
    if (!theFontPanel_) {
      theFontPanel_ = new QFontDialog(satTableFont_, trackListView_ ? trackListView_->window() : nullptr);
      theFontPanel_->setObjectName("theFontPanel");
      theFontPanel_->setAttribute(Qt::WA_DeleteOnClose, false);
      connect(theFontPanel_, &QFontDialog::fontSelected, this, &SatelliteTableController::changeFont);
    }
    theFontPanel_->setCurrentFont(satTableFont_);
    theFontPanel_->open();
  });
  if (!detached()) contextMenu_->addAction(detachAction_);
  contextMenu_->popup(table_->viewport()->mapToGlobal(at));
}

// Ends the start-up phase: in track-list mode the table gives up its selection, then the model is
// told before the first full refresh.
void SatelliteTableController::startUp() {
  if (shell_.state.useTrackList()) deselectAll();
  startUpComplete_ = true;
  model_->setStartUpComplete(true);
  updateTrackList();
}

void SatelliteTableController::setupFonts() {
  Defaults& defaults = shell_.defaults;
  QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  system.setPointSizeF(12.0);
  // There are three outcomes. A stored font whose family is installed and whose size is positive
  // is used. A stored font that fails those tests is replaced by the 12-point system font, which
  // is also written over the stored values. With either key missing, the system font is used and
  // nothing is written.
  if (defaults.contains(kFontName) && defaults.contains(kFontSize)) {
    const QString name = defaults.stringForKey(kFontName);
    const double size = defaults.doubleForKey(kFontSize);
    if (!name.isEmpty() && size > 0 && QFontDatabase::hasFamily(name)) {
      satTableFont_ = QFont(name);
      satTableFont_.setPointSizeF(size);
    } else {
      logLine(QString::asprintf("setupFonts:font: %s size: %f not found", qPrintable(name), size));
      satTableFont_ = system;
      defaults.setValue(kFontName, satTableFont_.family());
      defaults.setValue(kFontSize, satTableFont_.pointSizeF());
    }
  } else {
    satTableFont_ = system;
  }
  applyTableFont();
  if (theFontPanel_) theFontPanel_->setCurrentFont(satTableFont_);
}

// The table and the model both get the font before the columns are measured, so that the widths
// suit the new size.
void SatelliteTableController::applyTableFont() {
  ui::setTableFont(table_, &satTableFont_);
  model_->setTableFont(satTableFont_);
  fitColumns();
}

void SatelliteTableController::changeFont(const QFont& font) {
  // Brings an attached list to the front so that the operator sees the change; a detached list is
  // already in its own window.
  if (tabs_ && !detached() && tabs_->currentIndex() != 0) tabs_->setCurrentIndex(0);
  satTableFont_ = font;
  logLine(QString::asprintf("SatelliteTableController:changeFont:satTableFont:[%s] size:[%f]", qPrintable(font.family()),
                            font.pointSizeF()));
  applyTableFont();
  shell_.defaults.setValue(kFontName, font.family());
  shell_.defaults.setValue(kFontSize, font.pointSizeF());
}

void SatelliteTableController::refreshLook() {
  model_->setLook(shell_.state.getSiteRec().overHorizonDegrees, shell_.settings.darkWindows());
}

bool SatelliteTableController::fillRow(TrackListRow& row, const SatellitePtr& sat) {
  const SiteRec& site = shell_.state.getSiteRec();
  // When the slot cannot be loaded, the look is left alone too, so a row's texts and its look come
  // from the same refresh.
  if (!row.slot.loadWithSatObject(sat.get(), site.displayUTC, site.displayKM)) return false;
  row.loadLook(*sat);
  return true;
}

// Rebuilds the rows from the saved names. Without a catalogue the table is emptied, but the saved
// list is not touched, so a later call can still restore it.
void SatelliteTableController::loadTableTracklist() {
  std::vector<TrackListRow> rows;
  const auto catalogue = shell_.state.allSatellitesArray(QStringLiteral("loadTableTracklist"));
  if (!catalogue || catalogue->empty()) {
    logLine("loadTableTracklist:sats not loaded from keps yet");
  } else {
    const QStringList names = loadSavedTrackList(shell_.defaults);
    if (names.isEmpty()) {
      logLine(QStringLiteral("loadTableTracklist:No tracklist listItems count:[%1] key:[%2]")
                  .arg(names.size())
                  .arg("trackList_string_new_03"));
    }
    for (const QString& name : names) {
      if (name.isEmpty()) continue;
      const SatellitePtr sat = shell_.state.findSatellite(name.toUpper());
      // A saved name that the catalogue does not know gets no row.
      if (!sat) continue;
      const QString satName = sat->name();
      // Compares the catalogue's own spelling without regard to case, so a name saved twice gives
      // one row.
      const bool listed = std::any_of(rows.begin(), rows.end(), [&](const TrackListRow& r) {
        return r.slot.satelliteName.compare(satName, Qt::CaseInsensitive) == 0;
      });
      if (listed) continue;
      sat->tracked = true;
      TrackListRow row;
      row.slot = SatelliteSlot(satName, sat->satKep.catalogNumber);
      // A failed fill is accepted here: the row still shows its name and catalogue number, and a
      // later updateTrackList tries again.
      fillRow(row, sat);
      rows.push_back(std::move(row));
    }
  }
  // The look is set before the rows so that their first paint already uses it.
  refreshLook();
  model_->setRows(std::move(rows));
  updateSatellitePopupColor();
  if (!model_->rows().empty())
    logLine(QStringLiteral("loadTableTracklist:[%1] sats loaded from prefs").arg(model_->rows().size()));
  updateTrackListCB();
}

QStringList SatelliteTableController::rowNames() const {
  QStringList names;
  for (const TrackListRow& r : model_->rows()) names << r.slot.satelliteName;
  return names;
}

// The zm:: is needed because this member hides the free function of the same name.
void SatelliteTableController::saveTrackList() { zm::saveTrackList(shell_.defaults, rowNames()); }

void SatelliteTableController::updateTrackList() {
  // The work is done on a copy, so the model keeps its present rows and order until the finished
  // set is handed over.
  std::vector<TrackListRow> rows = model_->rows();
  for (TrackListRow& row : rows) {
    // A satellite gone from the catalogue keeps its last texts until the list is rebuilt.
    const SatellitePtr sat = shell_.state.findSatellite(row.slot.satelliteName);
    if (!sat) continue;
    sat->tracked = true;
    fillRow(row, sat);
  }
  // A stable sort keeps rows with equal time and priority in their present order, so they do not
  // trade places from one refresh to the next.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TrackListRow& a, const TrackListRow& b) { return a.slot.comparePassSeconds(b.slot); });
  refreshLook();
  model_->refreshRows(std::move(rows));
  updateSatellitePopupColor();
  updateTrackListCB();
}

void SatelliteTableController::fitColumns() {
  // Wide enough for a typical value in bold (the main satellite's row) and the title; after that
  // the widths are the operator's until the font changes.
  QFont bold = satTableFont_;
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  QHeaderView* header = table_->horizontalHeader();
  const auto& columns = trackListColumns();
  for (size_t i = 0; i < columns.size(); ++i) {
    const int column = static_cast<int>(i);
    int width = metrics.horizontalAdvance(QString::fromUtf8(columns[i].sample)) + 16;
    // The check-box column has no text to measure, so the line height stands for the size of the
    // box.
    if (model_->keyOf(column) == QLatin1String("checkbox")) width = metrics.height() + 16;
    // The title can be wider than the sample: a sample of 60 pixels asks for 76, but a title that
    // needs 90 makes the column 90.
    width = std::max(width, header->sectionSizeHint(column));
    header->resizeSection(column, width);
  }
}

void SatelliteTableController::updateTrackListCB() {
  if (!tracklistCB_) return;
  const int n = static_cast<int>(model_->rows().size());
  tracklistCB_->setText(n == 0 ? QStringLiteral("Track List") : QString::asprintf("Track List (%d)", n));
}

void SatelliteTableController::fillSatellitePopUp() {
  const OrbitController& orbit = orbit_;
  const QStringList items = orbit.satellitePopUpItems();
  const QString title = orbit.satellitePopUpTitle();
  // Clearing and refilling must not look like a choice by the operator, so the activated handler
  // ignores events while this is set.
  fillingPopUp_ = true;
  popUp_->clear();
  popUp_->addItem(title.isEmpty() ? QStringLiteral("Add Satellite") : title);
  // The loop starts at 1 because the title added above takes the place of the first item.
  for (int i = 1; i < items.size(); ++i) popUp_->addItem(items[i]);
  popUp_->setCurrentIndex(0);
  fillingPopUp_ = false;
  // New entries have no tint yet. Forgetting the old marks forces a full pass even when the
  // tracked set and the number of entries are the same as before.
  popUpTrackedMarks_.clear();
  updateSatellitePopupColor();
}

void SatelliteTableController::updateSatellitePopupColor() {
  // Widgets may be touched only on the main thread, so a call from another thread posts itself
  // there. The guarded pointer drops the call if the controller has gone in the meantime.
  if (!mainQueue().isMainThread()) {
    QPointer<SatelliteTableController> self(this);
    mainQueue().post([self] {
      if (self) self->updateSatellitePopupColor();
    });
    return;
  }
  const auto catalogue = shell_.state.allSatellitesArray(QStringLiteral("updateSatellitePopupColor"));
  if (!catalogue) return;
  QHash<QString, bool> trackedByName;
  QStringList marks;
  for (const SatellitePtr& sat : *catalogue) {
    const QString name = sat->name();
    // Names are keyed in upper case because the pop-up's spelling may differ in case from the
    // catalogue's.
    trackedByName.insert(name.toUpper(), sat->tracked);
    if (sat->tracked) marks << name;
  }
  // Once a second: re-tint only when the set of tracked satellites changed.
  marks << QString::number(popUp_->count());
  // The number of entries is part of the marks: two tracked satellites in a pop-up of 30 entries
  // give their two names and "30". A pop-up of another length is therefore tinted again even if
  // the tracked names are the same.
  if (marks == popUpTrackedMarks_) return;
  popUpTrackedMarks_ = marks;
  QFont regular = QApplication::font(popUp_);
  QFont bold = regular;
  bold.setBold(true);
  for (int i = 0; i < popUp_->count(); ++i) {
    const QString title = popUp_->itemText(i);
    if (title.isEmpty()) continue;
    const auto it = trackedByName.constFind(title.toUpper());
    // Entries that are not catalogue names, such as the title, keep their look.
    if (it == trackedByName.constEnd()) continue;
    if (it.value()) {
      popUp_->setItemData(i, QColor(0, 160, 0), Qt::ForegroundRole);
      popUp_->setItemData(i, bold, Qt::FontRole);
    } else {
      // An empty variant removes the colour, so the entry falls back to the palette.
      popUp_->setItemData(i, QVariant(), Qt::ForegroundRole);
      popUp_->setItemData(i, regular, Qt::FontRole);
    }
  }
}

SatellitePtr SatelliteTableController::getSatelliteObjectFromListByRow(int row) {
  const TrackListRow* r = safeSatelliteSlotForRowIndex(row);
  // Looks the satellite up by name each time. The result is null both for a row out of range and
  // for a satellite that has left the catalogue.
  return r ? shell_.state.findSatellite(r->slot.satelliteName) : nullptr;
}

// The pointer leads into the model's own rows and holds only until they next change, so copy what
// is needed before anything that can refresh the list.
const TrackListRow* SatelliteTableController::safeSatelliteSlotForRowIndex(int row) const {
  const auto& rows = model_->rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
  return &rows[static_cast<size_t>(row)];
}

int SatelliteTableController::numberOfRows() const { return model_->rowCount(); }

int SatelliteTableController::selectedRow() const {
  const QModelIndexList rows = table_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

void SatelliteTableController::selectRow(int row) {
  // Any row out of range clears the selection; deleteRow passes -1 for that purpose.
  if (row < 0 || row >= model_->rowCount()) {
    table_->clearSelection();
    return;
  }
  table_->selectRow(row);
}

void SatelliteTableController::doBeep() {
  if (beep) beep();
  else QApplication::beep();
}

void SatelliteTableController::toggleTrackList(bool on) {
  // The main window's switch sets the mode and stores it; the list only lets go of its selection.
  if (on) deselectAll();
}

bool SatelliteTableController::addSatellite(const QString& name) {
  const SatellitePtr sat = shell_.state.findSatellite(name);
  const bool listed = sat && rowNames().contains(sat->name(), Qt::CaseInsensitive);
  // The row names are checked besides the tracked flag, so a satellite that already has a row is
  // refused even if its flag is not set.
  if (!sat || sat->tracked || listed) {
    doBeep();
    return false;
  }
  TrackListRow row;
  row.slot = SatelliteSlot(sat->name(), sat->satKep.catalogNumber);
  fillRow(row, sat);
  refreshLook();
  // The new row goes to the end and moves to its place by next pass at the next updateTrackList.
  model_->appendRow(std::move(row));
  const bool useTrackList = shell_.state.useTrackList();
  if (!useTrackList) deselectAll();
  // The flag is set before the selection is updated, so that the update sees the new satellite as
  // tracked. Outside track-list mode the satellite also becomes the selected one.
  sat->tracked = true;
  shell_.selection.updateTrackedArray();
  if (!useTrackList) shell_.selection.selectSatelliteWithName(sat->name());
  updateSatellitePopupColor();
  // Saving reads the names from the model, so it has to follow the append.
  saveTrackList();
  updateTrackListCB();
  return true;
}

void SatelliteTableController::deleteRow() {
  const int row = selectedRow();
  if (row < 0) {
    doBeep();
    return;
  }
  const SatellitePtr sat = getSatelliteObjectFromListByRow(row);
  if (!sat) return;
  // The name is copied before the alert, because the row may have moved or gone when the operator
  // answers.
  const QString name = safeSatelliteSlotForRowIndex(row)->slot.satelliteName;
  const int answer = ui::runAlert(QStringLiteral("Are you sure you want to delete %1 from the Track List ?").arg(name),
                                  QStringLiteral("This action cannot be undone."),
                                  {QStringLiteral("Delete"), QStringLiteral("Cancel")}, table_);
  // Answers follow the order of the buttons, so 0 is Delete.
  if (answer != 0) return;
  // The list re-sorts while the alert is up: remove the row of this satellite, wherever it is now.
  const int at = static_cast<int>(rowNames().indexOf(name));
  // The row may have disappeared while the alert was up, and then nothing is changed.
  if (at < 0) return;
  model_->removeRowAt(at);
  sat->tracked = false;
  shell_.selection.updateTrackedArray();
  // As a table that keeps its selected index: the row that moved up is now the selected one.
  selectRow(at < model_->rowCount() ? at : -1);
  updateSatellitePopupColor();
  // Outside track-list mode this makes the row that moved up the selected satellite. With no row
  // left it does nothing.
  singleClick();
  saveTrackList();
  updateTrackListCB();
}

void SatelliteTableController::singleClick() {
  const int row = selectedRow();
  const TrackListRow* r = safeSatelliteSlotForRowIndex(row);
  if (!r) return;
  // In track-list mode a click only highlights the row; the program's selected satellite stays as
  // it is.
  if (!shell_.state.useTrackList()) shell_.selection.selectSatelliteWithName(r->slot.satelliteName);
}

void SatelliteTableController::doubleClick() {
  const int row = selectedRow();
  // Also reached from the context menu. A satellite missing from the catalogue is answered with a
  // beep, as is an empty selection.
  const SatellitePtr sat = row < 0 ? nullptr : getSatelliteObjectFromListByRow(row);
  if (!sat) {
    doBeep();
    return;
  }
  if (openModesEditorFor) openModesEditorFor(sat->name());
}

// The model calls this when a cell is edited. The value goes into both the mode entry and the live
// satellite, because updateTrackList refills the row from the satellite and would otherwise bring
// the old value back.
void SatelliteTableController::setObjectValue(int row, const QString& key, const QVariant& value) {
  const SatellitePtr sat = getSatelliteObjectFromListByRow(row);
  const ModePtr mode = sat ? orbit_.findSatMode(sat->name()) : nullptr;
  // Without a mode entry only the row changes, until its next refresh.
  if (!sat || !mode) return;
  if (key == QLatin1String("checkbox")) {
    const bool on = value.toInt() != 0;
    mode->enabled = on;
    sat->enabled = on ? 1 : 0;
  } else if (key == QLatin1String("pri")) {
    // The value is a position in the choices, so the first one, 0, is stored as priority 1.
    const int priority = value.toInt() + 1;
    mode->priority = priority;
    sat->priority = static_cast<short>(priority);
  } else {
    return;
  }
  if (modesUpdated) modesUpdated();
  if (modeFileChanged) modeFileChanged();
}

// The menu goes through the model's setData, as a click in the cell does, so both kinds of edit
// take the same path.
void SatelliteTableController::setRowEnabled(int row, bool on) {
  model_->setData(model_->index(row, model_->columnOf("checkbox")), on ? Qt::Checked : Qt::Unchecked,
                  Qt::CheckStateRole);
}

void SatelliteTableController::setRowPriority(int row, int priority) {
  // Priority 3 is passed as 2, the zero-based position that the cell's pop-up also sends.
  model_->setData(model_->index(row, model_->columnOf("pri")), priority - 1, Qt::EditRole);
}

// The window's visibility is the only record of the state, so showing or hiding the window is what
// switches it.
bool SatelliteTableController::detached() const { return detachedWindow_ && detachedWindow_->isVisible(); }

void SatelliteTableController::detachTrackList() {
  if (!detachedWindow_ || !trackListView_) return;
  floatCB_->show();
  detachAction_->setEnabled(false);
  // Adding the view to this layout takes it out of the tab page, since a widget has one parent.
  // The tab page stays behind empty.
  detachedWindow_->layout()->addWidget(trackListView_);
  trackListView_->show();
  // Show the window before the tab changes, so the tab's change sees the list as detached.
  detachedWindow_->show();
  // With a single tab there is nothing to switch to, and the empty page stays in view.
  if (tabs_ && tabs_->count() > 1) tabs_->setCurrentIndex(1);
  applyWindowLevel(floatCB_->isChecked() && appActive_);
  detachedWindow_->raise();
  detachedWindow_->activateWindow();
  shell_.defaults.setValue("detached_track_list", true);
}

void SatelliteTableController::placeViewInTab() {
  // Selecting the tab calls this each time, so a view that is already home is left alone.
  if (!tabPage_ || !trackListView_ || trackListView_->parentWidget() == tabPage_) return;
  tabPage_->layout()->addWidget(trackListView_);
  trackListView_->show();
}

// Undoes detachTrackList but does not touch the stored setting. Whether the list should count as
// attached next time is for the caller to decide.
void SatelliteTableController::trackListAttached() {
  floatCB_->hide();
  if (detachedWindow_) detachedWindow_->hide();
  detachAction_->setEnabled(true);
  placeViewInTab();
}

void SatelliteTableController::windowWillClose() { trackListAttached(); }

bool SatelliteTableController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == detachedWindow_ && event->type() == QEvent::Close) {
    // The operator closed it (a close from the window system), rather than the program at quit.
    if (event->spontaneous()) shell_.defaults.setValue("detached_track_list", false);
    // The event is not consumed, so the window still closes in the normal way after the view has
    // been moved out of it.
    windowWillClose();
  }
  return QObject::eventFilter(watched, event);
}

void SatelliteTableController::applyWindowLevel(bool floating) {
  if (!detachedWindow_) return;
  const bool onTop = detachedWindow_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  // Setting the same flag again would needlessly hide and reshow the window each time the
  // application gains or loses focus.
  if (onTop == floating) return;
  // Visibility has to be read before the flag changes, since the change itself hides the window.
  const bool visible = detachedWindow_->isVisible();
  detachedWindow_->setWindowFlag(Qt::WindowStaysOnTopHint, floating);
  if (visible) detachedWindow_->show();  // a change of flags hides the window
}

void SatelliteTableController::trackListFloatCBChanged(bool on) {
  shell_.defaults.setValue("floating_track_list", on);
  applyWindowLevel(on);
}

void SatelliteTableController::appActive(bool active) {
  appActive_ = active;
  // The window stays on top only while the application is active, so it does not cover other
  // programs. The box keeps its state, and the level returns on the next activation.
  applyWindowLevel(active && floatCB_->isChecked());
}

}  // namespace zm
