#pragma once
// The modes editor: the outline of mode lists (satellite rows with their channel rows) over the
// ModesTableController, with the add and remove buttons below it.

#include <QAbstractItemModel>
#include <QWidget>

#include <functional>

class QPushButton;
class QTreeView;

namespace zm {

class ModesTableController;
namespace modes {
class Node;
}

class ModesTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit ModesTreeModel(ModesTableController& table, QObject* parent = nullptr);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  modes::Node* nodeAt(const QModelIndex& index) const;
  QModelIndex indexOf(const modes::Node* node, int column = 0) const;
  static QString column(int section);
  static int columnOf(const QString& identifier);

  void beginReload() { beginResetModel(); }
  void endReload() { endResetModel(); }
  void rowChanged(modes::Node* node);

 private:
  ModesTableController& table_;
};

class ModesEditorView : public QWidget {
  Q_OBJECT
 public:
  explicit ModesEditorView(ModesTableController& table, QWidget* parent = nullptr);
  ~ModesEditorView() override;

  // selectSatelliteInModeTable: selects the satellite's row alone, scrolls it to the middle,
  // expands it and takes the focus. False when no row has that name.
  bool selectSatelliteInModeTable(const QString& name);
  void addMode();
  void removeMode();
  // The table's tree: about to be replaced, replaced (the open rows stay open), a row changed.
  void treeAboutToChange();
  void treeChanged();
  void rowChanged(modes::Node* node);

  QTreeView* outlineView() const { return outline_; }
  ModesTreeModel* model() const { return model_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* removeButton() const { return remove_; }
  modes::Node* selectedNode() const;

 private:
  void fitColumns();
  void rememberExpanded();
  void restoreExpanded();

  ModesTableController& table_;
  ModesTreeModel* model_ = nullptr;
  QTreeView* outline_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QStringList expanded_;
  bool sized_ = false;
};

}  // namespace zm
