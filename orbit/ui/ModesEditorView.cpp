/*
 * Shows the modes tree in a QTreeView and turns edits, additions and removals into calls on
 * ModesTableController, which owns the nodes. ModesTreeModel keeps no copy: its indexes carry Node
 * pointers, and every read or write goes through to the node or the table. Such indexes are good
 * only while their nodes live, so a change of the tree has to be bracketed by treeAboutToChange
 * and treeChanged, which also carry the open satellites across by name. PopUpDelegate supplies the
 * editors for the two columns whose value is a position in a list of titles.
 */
#include "orbit/ui/ModesEditorView.h"

#include "orbit/control/ModesTableController.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace zm {

using modes::Node;

namespace {

// An identifier without an entry is shown as it is, so a new column still gets a heading.
QString headerTitle(const QString& id) {
  static const QHash<QString, QString> titles{
      {"satellitename", "Satellite"}, {"satenabled", "On"},          {"priority", "Priority"},
      {"trackhours", "Track Hours"},  {"speakname", "Speak Name"},   {"catalog_number", "Catalog #"},
      {"blat", "B Lat"},              {"blon", "B Lon"},             {"beamwidthup", "Beam Up"},
      {"beamwidthdown", "Beam Down"}, {"startma", "Start MA"},       {"endma", "End MA"},
      {"itemSum", "Channels"},        {"channelname", "Channel"},    {"comMode", "Mode"},
      {"uplink", "Uplink"},           {"downlink", "Downlink"},      {"beacon", "Beacon"},
      {"tone", "Tone"},               {"ctcss", "CTCSS"},            {"downconverter", "Down Converter"},
      {"txverter", "TX Verter"}};
  return titles.value(id, id);
}

// The priority and mode columns edit through a pop-up whose item index is the value.
class PopUpDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Only columns with a title list get a combo box; the others keep Qt's standard editor, and the
  // two methods below make the same split.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QStringList* titles = titlesFor(index);
    if (!titles) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* popUp = new QComboBox(parent);
    popUp->addItems(*titles);
    return popUp;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* popUp = qobject_cast<QComboBox*>(editor); popUp && titlesFor(index)) {
      popUp->setCurrentIndex(index.data(Qt::EditRole).toInt());
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* popUp = qobject_cast<QComboBox*>(editor); popUp && titlesFor(index)) {
      // The position is stored, not the text, so reordering a title list would change the meaning
      // of values already held by the nodes.
      model->setData(index, popUp->currentIndex(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  // A null result means an ordinary column. The pointer refers to the controller's own list, so
  // nothing is copied for each editor.
  static const QStringList* titlesFor(const QModelIndex& index) {
    const QString c = ModesTreeModel::column(index.column());
    if (c == QLatin1String("priority")) return &ModesTableController::priorityTitles();
    if (c == QLatin1String("comMode")) return &ModesTableController::modeTitles();
    return nullptr;
  }
};

}  // namespace

ModesTreeModel::ModesTreeModel(ModesTableController& table, QObject* parent) : QAbstractItemModel(parent), table_(table) {}

// A section out of range gives an empty identifier, which matches none of the column names
// compared in this file.
QString ModesTreeModel::column(int section) {
  const QStringList& ids = ModesTableController::columnIdentifiers();
  return section >= 0 && section < ids.size() ? ids[section] : QString();
}

int ModesTreeModel::columnOf(const QString& identifier) {
  return static_cast<int>(ModesTableController::columnIdentifiers().indexOf(identifier));
}

Node* ModesTreeModel::nodeAt(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

// The row is looked up in the parent's children each time, so it follows insertions and removals.
// The root has no parent to be looked up in and is therefore handled first, as row 0. A node that
// childIndex cannot place gives an invalid index.
QModelIndex ModesTreeModel::indexOf(const Node* node, int column) const {
  if (!node) return {};
  if (node == &table_.rootNode()) return createIndex(0, column, const_cast<Node*>(node));
  const int row = ModesTableController::childIndex(node);
  if (row < 0) return {};
  return createIndex(row, column, const_cast<Node*>(node));
}

// The root node is itself a visible row, the single one at top level. Satellites are its children
// and channels are theirs, so the invalid parent answers for row 0 only.
QModelIndex ModesTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column >= columnCount()) return {};
  if (!parent.isValid()) return row == 0 ? createIndex(0, column, &table_.rootNode()) : QModelIndex();
  Node* p = nodeAt(parent);
  Node* child = p ? p->childAtIndex(row) : nullptr;
  return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex ModesTreeModel::parent(const QModelIndex& child) const {
  Node* node = nodeAt(child);
  if (!node || !node->parent) return {};
  // Parents are given in column 0, the one column for which rowCount reports children.
  return indexOf(node->parent, 0);
}

int ModesTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return 1;
  if (parent.column() != 0) return 0;
  Node* node = nodeAt(parent);
  return node ? node->childrenCount() : 0;
}

int ModesTreeModel::columnCount(const QModelIndex&) const {
  return static_cast<int>(ModesTableController::columnIdentifiers().size());
}

// A hidden cell returns nothing for any role, so it shows neither text nor a check box.
QVariant ModesTreeModel::data(const QModelIndex& index, int role) const {
  const Node* node = nodeAt(index);
  if (!node) return {};
  const QString c = column(index.column());
  if (table_.isHidden(*node, c)) return {};
  if (c == QLatin1String("satenabled")) {
    if (role == Qt::CheckStateRole) return node->satenabled ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ToolTipRole) return QStringLiteral("Enable Satellite");
    return {};
  }
  if (c == QLatin1String("priority") || c == QLatin1String("comMode")) {
    const int value = c == QLatin1String("priority") ? node->priority : node->comMode;
    const QStringList& titles =
        c == QLatin1String("priority") ? ModesTableController::priorityTitles() : ModesTableController::modeTitles();
    if (role == Qt::EditRole) return value;
    // The editor needs the number and the display needs its title. A value outside the list is
    // shown as digits: with three titles, 2 shows the third and 3 shows "3".
    if (role == Qt::DisplayRole) return value >= 0 && value < titles.size() ? titles[value] : QString::number(value);
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::EditRole) return table_.displayText(*node, c);
  return {};
}

// The check box arrives under CheckStateRole and is passed on as a bool; the other columns accept
// EditRole only. No dataChanged is emitted here, as that is done by rowChanged.
bool ModesTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  Node* node = nodeAt(index);
  if (!node) return false;
  const QString c = column(index.column());
  if (c == QLatin1String("satenabled")) {
    if (role != Qt::CheckStateRole) return false;
    return table_.setObjectValue(*node, c, value.toInt() == Qt::Checked);
  }
  if (role != Qt::EditRole) return false;
  return table_.setObjectValue(*node, c, value);
}

// A cell that cannot be edited stays selectable, so its row can still be chosen for adding or
// removing. The enabled column is checkable rather than editable because a click toggles it
// without opening an editor.
Qt::ItemFlags ModesTreeModel::flags(const QModelIndex& index) const {
  const Node* node = nodeAt(index);
  if (!node) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const QString c = column(index.column());
  if (!table_.isEditable(*node, c)) return f;
  return c == QLatin1String("satenabled") ? f | Qt::ItemIsUserCheckable : f | Qt::ItemIsEditable;
}

QVariant ModesTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return headerTitle(column(section));
}

// The signal spans the row from first to last column, so the caller need not say which field
// changed. A node that has no place in the tree is ignored.
void ModesTreeModel::rowChanged(Node* node) {
  const QModelIndex first = indexOf(node, 0);
  if (!first.isValid()) return;
  emit dataChanged(first, indexOf(node, columnCount() - 1));
}

ModesEditorView::ModesEditorView(ModesTableController& table, QWidget* parent) : QWidget(parent), table_(table) {
  setObjectName("modesEditor");
  auto* layout = new QVBoxLayout(this);
  model_ = new ModesTreeModel(table_, this);
  outline_ = new QTreeView(this);
  outline_->setObjectName("outlineView");
  outline_->setModel(model_);
  // setItemDelegate does not take ownership, so the delegate is made a child of the view.
  outline_->setItemDelegate(new PopUpDelegate(outline_));
  outline_->setSelectionMode(QAbstractItemView::SingleSelection);
  outline_->setSelectionBehavior(QAbstractItemView::SelectRows);
  outline_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
  // With equal heights the view measures one row instead of all of them.
  outline_->setUniformRowHeights(true);
  outline_->header()->setStretchLastSection(false);
  layout->addWidget(outline_, 1);

  auto* buttons = new QHBoxLayout;
  add_ = new QPushButton(QStringLiteral("+"), this);
  add_->setObjectName("addMode");
  add_->setToolTip(tr("Add a channel"));
  remove_ = new QPushButton(QStringLiteral("-"), this);
  remove_->setObjectName("removeMode");
  remove_->setToolTip(tr("Delete the channel or the mode list"));
  buttons->addWidget(add_);
  buttons->addWidget(remove_);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  connect(add_, &QPushButton::clicked, this, [this] { addMode(); });
  connect(remove_, &QPushButton::clicked, this, [this] { removeMode(); });

  // The satellites sit below the root row, so without this the editor would open showing a single
  // closed line.
  outline_->expand(model_->index(0, 0));
}

ModesEditorView::~ModesEditorView() = default;

// The open rows have to be read before the reload begins, while the nodes behind their indexes
// still exist.
void ModesEditorView::treeAboutToChange() {
  rememberExpanded();
  model_->beginReload();
}

void ModesEditorView::treeChanged() {
  model_->endReload();
  restoreExpanded();
  // Columns fit their texts once there is something to show; the operator's widths stay after that.
  if (!sized_ && model_->rowCount(model_->index(0, 0)) > 0) {
    fitColumns();
    sized_ = true;
  }
}

void ModesEditorView::rowChanged(Node* node) { model_->rowChanged(node); }

void ModesEditorView::fitColumns() {
  // The channel rows are still closed: their columns get room for a typical value.
  static const QHash<QString, QString> samples{
      {"satellitename", "XXXXXXXXXXXXXXXX"}, {"channelname", "Mode V/U SSB"}, {"comMode", "SIMPLEX SSBD"},
      {"uplink", "1268.00000"}, {"downlink", "1268.00000"}, {"beacon", "1268.00000"}, {"tone", "100.0"},
      {"ctcss", "100.0"}, {"downconverter", "1268.00000"}, {"txverter", "1268.00000"}, {"beamwidthup", "100.000"},
      {"beamwidthdown", "100.000"}, {"trackhours", "111111111111111111111111"}};
  QHeaderView* header = outline_->header();
  // This resizes once to the contents and leaves the sections adjustable by hand. The loop below
  // then only widens: a column already wider than its sample keeps its width.
  header->resizeSections(QHeaderView::ResizeToContents);
  const QFontMetrics fm(outline_->font());
  for (int i = 0; i < model_->columnCount(); ++i) {
    const QString sample = samples.value(ModesTreeModel::column(i));
    if (sample.isEmpty()) continue;
    // Channels lie two levels below the root, so the first column needs two indents more. With an
    // indentation of 20 and a sample 120 wide it gets at least 120 + 16 + 40 = 176, where another
    // column would get 136.
    const int indent = i == 0 ? 2 * outline_->indentation() : 0;
    header->resizeSection(i, std::max(header->sectionSize(i), fm.horizontalAdvance(sample) + 16 + indent));
  }
}

// Satellites are remembered by name, as their nodes may be replaced during the change.
void ModesEditorView::rememberExpanded() {
  expanded_.clear();
  for (const auto& sat : table_.rootNode().children) {
    const QModelIndex i = model_->indexOf(sat.get());
    if (i.isValid() && outline_->isExpanded(i)) expanded_ << sat->satellitename;
  }
}

// The root is opened whether or not it was open before. A name that findSatNode no longer finds is
// skipped.
void ModesEditorView::restoreExpanded() {
  outline_->expand(model_->index(0, 0));
  for (const QString& name : expanded_)
    if (Node* sat = table_.findSatNode(name)) outline_->expand(model_->indexOf(sat));
}

Node* ModesEditorView::selectedNode() const {
  const QModelIndexList rows = outline_->selectionModel()->selectedRows();
  return rows.isEmpty() ? nullptr : model_->nodeAt(rows.first());
}

void ModesEditorView::addMode() {
  Node* selected = selectedNode();
  // The satellite is opened first, so that the new channel appears in an open list.
  if (selected && selected->nodeType == Node::kSatellite) {
    const QModelIndex i = model_->indexOf(selected);
    if (!outline_->isExpanded(i)) outline_->expand(i);
  }
  if (Node* row = table_.addMode(selected)) {
    // The index is made from the returned node after the addition, when its row is settled. A null
    // return leaves the selection as it was.
    const QModelIndex i = model_->indexOf(row);
    outline_->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    outline_->scrollTo(i);
  }
}

void ModesEditorView::removeMode() {
  Node* selected = selectedNode();
  // The selection is cleared while the channel still exists, so that it does not keep an index
  // whose node has been deleted. For a satellite it is left alone here.
  if (selected && selected->nodeType == Node::kChannel) outline_->selectionModel()->clearSelection();
  table_.removeMode(selected);
}

bool ModesEditorView::selectSatelliteInModeTable(const QString& name) {
  Node* sat = table_.findSatNode(name);
  if (!sat) return false;
  const QModelIndex i = model_->indexOf(sat);
  outline_->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Selection and current index are separate in Qt: this moves the keyboard position to the
  // satellite, and NoUpdate keeps the row selection just made.
  outline_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
  outline_->expand(i);
  outline_->scrollTo(i, QAbstractItemView::PositionAtCenter);
  outline_->setFocus();
  return true;
}

}  // namespace zm
