#pragma once
// The modes editor's data: every mode list as a satellite row with its channels as child rows, the
// texts each column shows, and the edits, additions and deletions written through to the ModeObject
// and ChannelObject a row shows. The outline view attaches to it; it needs no widget. Main thread.

#include "orbit/control/ModesTrackList.h"
#include "orbit/control/ModesTreeView.h"
#include "orbit/model/ModeObject.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace zm {

class AppController;

namespace modes {

// One row of the outline.
class Node {
 public:
  enum Type { kRoot = 1, kSatellite = 2, kChannel = 3 };

  std::vector<std::unique_ptr<Node>> children;
  QString satellitename;
  bool satenabled = false;
  int priority = 0;
  QString trackhours;
  QString speakname;
  int element_set = 0;
  int catalog_number = 0;
  double blat = 0, blon = 0;
  int startma = 0, endma = 0;
  QString channelname;
  int comMode = 0;
  double uplink = 0, downlink = 0, beacon = 0;
  double bwup = 0, bwdown = 0;
  double downconverter = 0, txverter = 0;
  double tone = 0, ctcss = 0;
  Node* parent = nullptr;
  int nodeType = kRoot;
  int mode_index = -1;

  Node* addChild(std::unique_ptr<Node> child);
  // The child taken out of the tree, or nullptr when it is not a child of this node.
  std::unique_ptr<Node> removeChild(const Node* child);
  // nullptr for a negative index or one past the end.
  Node* childAtIndex(int index) const;
  int childrenCount() const { return static_cast<int>(children.size()); }
  bool expandable() const { return !children.empty(); }
  int sum() const { return childrenCount(); }
};

}  // namespace modes

class ModesTableController {
 public:
  static constexpr int kMaxChannels = 128;

  ModesTableController(AppController& app, ModesTrackList& trackList, ModesTreeView& view);
  ~ModesTableController();
  ModesTableController(const ModesTableController&) = delete;
  ModesTableController& operator=(const ModesTableController&) = delete;

  // The column identifiers in outline order.
  static const QStringList& columnIdentifiers();
  // The pop-up titles: priority ("" then "1" to "9") and mode kind (the editor titles of 0 to 27).
  static const QStringList& priorityTitles();
  static const QStringList& modeTitles();

  modes::Node& rootNode() { return root_; }

  // Rebuilds the tree on the main queue.
  void updateModeList();
  // The rebuild itself (main thread).
  void rebuildModeList();
  // The satellite row of exactly this name, or nullptr.
  modes::Node* findSatNode(const QString& name) const;
  // The node's position among its parent's children; -1 when absent.
  static int childIndex(const modes::Node* node);

  // What a cell shows; empty for hidden cells.
  QString displayText(const modes::Node& node, const QString& column) const;
  bool isHidden(const modes::Node& node, const QString& column) const;
  bool isEditable(const modes::Node& node, const QString& column) const;
  // outlineView:setObjectValue:forTableColumn:byItem:. False when the edit was refused (the row
  // shows the stored value again).
  bool setObjectValue(modes::Node& node, const QString& column, const QVariant& value);

  // The buttons below the outline, with the selected row (nullptr for none). addMode returns the new
  // channel row, or nullptr after a beep.
  modes::Node* addMode(modes::Node* selected);
  bool removeMode(modes::Node* selected);

 private:
  ModePtr modeOfRow(const modes::Node& node) const;

  AppController& app_;
  ModesTrackList& trackList_;
  ModesTreeView& view_;
  modes::Node root_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for rebuilds still queued
};

}  // namespace zm
