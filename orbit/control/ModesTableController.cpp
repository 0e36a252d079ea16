/*
 * Keeps an editable tree of satellite rows with channel rows beneath them, copied from the
 * application's mode lists. A rebuild fills the tree from those lists. An edit or a channel added
 * or removed finds the mode list by satellite name, changes row and mode list together, then has
 * the track list update that satellite; a whole satellite is deleted through the track list.
 * Channel rows and channels are matched by position, so both sides must keep the same order.
 * Changes to the tree's shape stand between treeAboutToChange and treeChanged, and a rebuild
 * destroys the old rows, so no Node pointer may be kept across it.
 */
#include "orbit/control/ModesTableController.h"

#include "shell/AppController.h"
#include "foundation/ContactFields.h"
#include "foundation/ui/Alerts.h"
#include "orbit/control/OrbitController.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/log.h"

#include <cmath>

namespace zm {

using modes::Node;

namespace modes {

// Takes ownership of the child. The parent is set before the move, because the pointer is empty
// afterwards. The returned raw pointer stays good when the vector grows, since only the owning
// pointers move, not the nodes.
Node* Node::addChild(std::unique_ptr<Node> child) {
  child->parent = this;
  children.push_back(std::move(child));
  return children.back().get();
}

// Hands ownership back to the caller: a caller that ignores the result destroys the node and its
// children at once. Null comes back when the node is not a direct child.
std::unique_ptr<Node> Node::removeChild(const Node* child) {
  for (auto it = children.begin(); it != children.end(); ++it) {
    if (it->get() != child) continue;
    std::unique_ptr<Node> out = std::move(*it);
    // The erase invalidates the iterator, so the node is moved out beforehand and the loop is left
    // straight after.
    children.erase(it);
    out->parent = nullptr;
    return out;
  }
  return nullptr;
}

Node* Node::childAtIndex(int index) const {
  if (index < 0 || index >= childrenCount()) return nullptr;
  return children[static_cast<size_t>(index)].get();
}

}  // namespace modes

namespace {

// Zero stands for "not set" and shows as an empty cell; numberValue turns an empty cell back into
// 0, so the two agree. With "%0.5f", 145.8 shows as 145.80000.
QString number(double value, const char* format) {
  return value == 0 ? QString() : QString::asprintf(format, value);
}

QString integer(int value) { return value == 0 ? QString() : QString::number(value); }

// A number typed into a cell: empty is 0; text that is not a finite number is refused.
bool numberValue(const QVariant& value, double* out) {
  bool ok = false;
  double v = 0;
  if (value.typeId() == QMetaType::QString) {
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) {
      *out = 0;
      return true;
    }
    v = text.toDouble(&ok);
  } else {
    v = value.toDouble(&ok);
  }
  if (!ok || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The whole-number counterpart of numberValue: an empty text gives 0, while "3.5" or "abc" is
// refused. On refusal the output is left as it was.
bool integerValue(const QVariant& value, int* out) {
  bool ok = false;
  int v = 0;
  if (value.typeId() == QMetaType::QString) {
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) {
      *out = 0;
      return true;
    }
    v = text.toInt(&ok);
  } else {
    v = value.toInt(&ok);
  }
  if (!ok) return false;
  *out = v;
  return true;
}

// These lists decide which row type may edit a column. A column in neither list, such as
// catalog_number or itemSum, is read-only on every row.
bool isSatelliteColumn(const QString& c) {
  static const QStringList cols{"satellitename", "satenabled", "priority", "trackhours", "speakname",
                                "blat",          "blon",       "startma",  "endma"};
  return cols.contains(c);
}

bool isChannelColumn(const QString& c) {
  static const QStringList cols{"channelname", "comMode", "uplink", "downlink", "beacon", "tone",
                                "ctcss", "downconverter", "txverter", "beamwidthup", "beamwidthdown"};
  return cols.contains(c);
}

// Copies the channel's values into a new row, so later changes to the channel do not show until
// the row is set again or rebuilt. The index must be the row's place under its satellite.
std::unique_ptr<Node> channelRow(const ChannelObject& channel, int index) {
  auto row = std::make_unique<Node>();
  row->nodeType = Node::kChannel;
  row->mode_index = index;
  row->channelname = channel.channelName.get();
  row->comMode = channel.cModeInt();
  row->uplink = channel.uplink;
  row->downlink = channel.downlink;
  row->beacon = channel.beacon;
  row->bwup = channel.beamUp;
  row->bwdown = channel.beamDwn;
  row->tone = channel.tone;
  row->ctcss = channel.cTone;
  row->downconverter = channel.txVrtrDn;
  row->txverter = channel.txVrtrUp;
  return row;
}

}  // namespace

ModesTableController::ModesTableController(AppController& app, ModesTrackList& trackList, ModesTreeView& view)
    : app_(app), trackList_(trackList), view_(view) {
  root_.nodeType = Node::kRoot;
  root_.mode_index = -1;
}

// Tasks still waiting on the main queue share this flag and test it before they touch the
// controller.
ModesTableController::~ModesTableController() { *alive_ = false; }

const QStringList& ModesTableController::columnIdentifiers() {
  // The channel columns come right after the name, so a channel row reads from the left.
  static const QStringList ids{"satellitename", "channelname", "comMode",    "uplink",     "downlink",
                               "beacon",        "tone",        "ctcss",      "downconverter", "txverter",
                               "beamwidthup",   "beamwidthdown", "satenabled", "priority",   "trackhours",
                               "speakname",     "catalog_number", "blat",      "blon",       "startma",
                               "endma",         "itemSum"};
  return ids;
}

// The position in the list is the priority itself: 0 is the blank title, and 7 is found at index
// 7.
const QStringList& ModesTableController::priorityTitles() {
  static const QStringList titles{"", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  return titles;
}

const QStringList& ModesTableController::modeTitles() {
  // Built once, at the first call. The index of a title equals its mode kind, so a chosen index
  // can be stored directly as comMode.
  static const QStringList titles = [] {
    QStringList t;
    for (int kind = 0; kind <= kModeKindMax; ++kind) t << modeKindTitle(kind);
    return t;
  }();
  return titles;
}

// Returns before the tree has changed: the rebuild runs later from the main queue. The task holds
// its own copy of the flag, so it can still read it when the controller has gone.
void ModesTableController::updateModeList() {
  mainQueue().post([this, alive = alive_] {
    if (*alive) rebuildModeList();
  });
}

void ModesTableController::rebuildModeList() {
  // The view is told before the old rows are destroyed, as it may still be pointing at them.
  view_.treeAboutToChange();
  for (auto& sat : root_.children) sat->children.clear();
  root_.children.clear();
  const std::vector<ModePtr>& list = app_.satelliteModes().satelliteModes();
  for (const ModePtr& mode : list) {
    if (!mode) continue;
    auto sat = std::make_unique<Node>();
    sat->nodeType = Node::kSatellite;
    sat->mode_index = -1;
    sat->satellitename = mode->satellite_name;
    sat->satenabled = mode->enabled;
    sat->priority = mode->priority;
    sat->trackhours = mode->trackHours;
    sat->speakname = mode->speakName;
    sat->blat = mode->blat;
    sat->blon = mode->blon;
    sat->startma = mode->startMA;
    sat->endma = mode->endMA;
    // Element set and catalogue number come from the satellite catalogue, not from the mode list.
    // A satellite without an entry there keeps the row's initial values; displayText shows a
    // catalogue number of 0 as "No Keps".
    if (const SatellitePtr inCatalogue = app_.findSatellite(mode->satellite_name)) {
      sat->element_set = inCatalogue->satKep.elementSet;
      sat->catalog_number = inCatalogue->satKep.catalogNumber;
    }
    for (size_t i = 0; i < mode->channels.size(); ++i)
      if (mode->channels[i]) sat->addChild(channelRow(*mode->channels[i], static_cast<int>(i)));
    root_.addChild(std::move(sat));
  }
  view_.treeChanged();
}

Node* ModesTableController::findSatNode(const QString& name) const {
  for (const auto& sat : root_.children)
    if (sat->nodeType == Node::kSatellite && sat->satellitename == name) return sat.get();
  return nullptr;
}

// Gives the row's present place among its siblings by searching for it, rather than trusting
// mode_index. A null node or one without a parent, such as the root, gives -1.
int ModesTableController::childIndex(const Node* node) {
  if (!node || !node->parent) return -1;
  const auto& siblings = node->parent->children;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == node) return static_cast<int>(i);
  return -1;
}

// Hidden cells are those whose value has no meaning for the row type but would otherwise show as
// "0", since these columns do not blank a zero.
bool ModesTableController::isHidden(const Node& node, const QString& column) const {
  if (column == QLatin1String("satenabled") || column == QLatin1String("priority"))
    return node.nodeType != Node::kSatellite;
  if (column == QLatin1String("comMode")) return node.nodeType != Node::kChannel;
  return false;
}

bool ModesTableController::isEditable(const Node& node, const QString& column) const {
  // A renamed row would no longer name its mode list: the name is not edited here.
  if (column == QLatin1String("satellitename")) return false;
  if (node.nodeType == Node::kSatellite) return isSatelliteColumn(column);
  if (node.nodeType == Node::kChannel) return isChannelColumn(column);
  return false;
}

// Gives the cell's text from the row's own copy, without looking into the mode list. An unknown
// column gives an empty text.
QString ModesTableController::displayText(const Node& node, const QString& c) const {
  if (isHidden(node, c)) return {};
  const bool sat = node.nodeType == Node::kSatellite;
  if (c == QLatin1String("satellitename")) return node.satellitename;
  if (c == QLatin1String("satenabled")) return QString::number(node.satenabled ? 1 : 0);
  if (c == QLatin1String("priority")) return QString::number(node.priority);
  if (c == QLatin1String("trackhours")) return node.trackhours;
  if (c == QLatin1String("speakname")) return node.speakname;
  if (c == QLatin1String("catalog_number"))
    return sat ? (node.catalog_number == 0 ? QStringLiteral("No Keps") : QString::number(node.catalog_number)) : QString();
  if (c == QLatin1String("blat")) return number(node.blat, "%0.3f");
  if (c == QLatin1String("blon")) return number(node.blon, "%0.3f");
  if (c == QLatin1String("beamwidthup")) return number(node.bwup, "%0.3f");
  if (c == QLatin1String("beamwidthdown")) return number(node.bwdown, "%0.3f");
  if (c == QLatin1String("startma")) return integer(node.startma);
  if (c == QLatin1String("endma")) return integer(node.endma);
  if (c == QLatin1String("itemSum")) return sat ? QString::number(node.sum()) : QString();
  if (c == QLatin1String("channelname")) return node.channelname;
  if (c == QLatin1String("comMode")) return QString::number(node.comMode);
  if (c == QLatin1String("uplink")) return number(node.uplink, "%0.5f");
  if (c == QLatin1String("downlink")) return number(node.downlink, "%0.5f");
  if (c == QLatin1String("beacon")) return number(node.beacon, "%0.5f");
  if (c == QLatin1String("tone")) return number(node.tone, "%0.1f");
  if (c == QLatin1String("ctcss")) return number(node.ctcss, "%0.1f");
  if (c == QLatin1String("downconverter")) return number(node.downconverter, "%0.5f");
  if (c == QLatin1String("txverter")) return number(node.txverter, "%0.5f");
  return {};
}

// A channel row is resolved through its parent satellite. The mode list is looked up by name at
// each call, so rows hold no pointer to it; the root gives null.
ModePtr ModesTableController::modeOfRow(const Node& node) const {
  const Node* satRow = node.nodeType == Node::kChannel ? node.parent : &node;
  if (!satRow || satRow->nodeType != Node::kSatellite) return nullptr;
  return app_.satelliteModes().findSatMode(satRow->satellitename);
}

// Writes one cell to the row and to its mode list or channel. The value is checked before either
// is written, so a refused number leaves both unchanged. True means that both were set, the row
// was redrawn and the track list was told.
bool ModesTableController::setObjectValue(Node& node, const QString& c, const QVariant& value) {
  if (!isEditable(node, c)) return false;
  const ModePtr mode = modeOfRow(node);
  if (!mode) {
    logLine(QStringLiteral("modes editor:no mode list for %1").arg(node.satellitename));
    view_.beep();
    return false;
  }
  // The channel of a channel row is the one at the row's position in its mode list.
  ChannelPtr channel;
  // For a satellite row the channel stays unset. That is enough because isEditable has already
  // refused channel columns on such a row.
  if (node.nodeType == Node::kChannel) {
    const int i = childIndex(&node);
    if (i < 0 || i >= static_cast<int>(mode->channels.size())) {
      logLine(QStringLiteral("modes editor:no channel %1 in %2").arg(i).arg(mode->satellite_name));
      view_.beep();
      return false;
    }
    channel = mode->channels[static_cast<size_t>(i)];
  }

  double d = 0;
  int n = 0;
  if (c == QLatin1String("satenabled")) {
    node.satenabled = value.toBool();
    mode->enabled = node.satenabled;
  } else if (c == QLatin1String("priority")) {
    if (!integerValue(value, &n)) return false;
    node.priority = n;
    mode->priority = n;
  } else if (c == QLatin1String("speakname")) {
    node.speakname = value.toString();
    mode->speakName = node.speakname;
  } else if (c == QLatin1String("blat") || c == QLatin1String("blon")) {
    if (!numberValue(value, &d)) return false;
    (c == QLatin1String("blat") ? node.blat : node.blon) = d;
    (c == QLatin1String("blat") ? mode->blat : mode->blon) = d;
  } else if (c == QLatin1String("startma") || c == QLatin1String("endma")) {
    if (!integerValue(value, &n)) return false;
    (c == QLatin1String("startma") ? node.startma : node.endma) = n;
    (c == QLatin1String("startma") ? mode->startMA : mode->endMA) = n;
  } else if (c == QLatin1String("trackhours")) {
    const QString flags = value.toString();
    // The flags must be exactly 24 characters long as well as valid. On refusal the row is set
    // back from the mode list and redrawn, so the cell does not go on showing the rejected text.
    if (flags.size() != 24 || !validTrackHoursFlags(flags)) {
      node.trackhours = mode->trackHours;
      view_.rowChanged(&node);
      view_.beep();
      return false;
    }
    node.trackhours = flags;
    mode->trackHours = flags;
  } else if (c == QLatin1String("channelname")) {
    node.channelname = value.toString();
    channel->channelName.set(node.channelname);
  } else if (c == QLatin1String("comMode")) {
    if (!integerValue(value, &n)) return false;
    node.comMode = n;
    channel->setCModeWithInt(n);
  } else {
    // The remaining columns are all decimal numbers, so they share one conversion before the
    // column is chosen.
    if (!numberValue(value, &d)) return false;
    if (c == QLatin1String("uplink")) {
      node.uplink = d;
      channel->uplink = d;
    } else if (c == QLatin1String("downlink")) {
      node.downlink = d;
      channel->downlink = d;
    } else if (c == QLatin1String("beacon")) {
      node.beacon = d;
      channel->beacon = d;
    } else if (c == QLatin1String("tone")) {
      node.tone = d;
      channel->tone = d;
    } else if (c == QLatin1String("beamwidthup")) {
      node.bwup = d;
      channel->beamUp = d;
    } else if (c == QLatin1String("beamwidthdown")) {
      node.bwdown = d;
      channel->beamDwn = d;
    } else if (c == QLatin1String("ctcss")) {
      node.ctcss = d;
      channel->cTone = d;
    } else if (c == QLatin1String("downconverter")) {
      node.downconverter = d;
      channel->txVrtrDn = d;
    } else if (c == QLatin1String("txverter")) {
      node.txverter = d;
      channel->txVrtrUp = d;
    } else {
      // A column added to the editable lists without a branch of its own ends here, and nothing is
      // stored for it.
      return false;
    }
  }
  view_.rowChanged(&node);
  trackList_.updateSatelliteRecord(mode->satellite_name);
  return true;
}

// Adds a channel named "New" at the end of the selected satellite; a selected channel row stands
// for its satellite. Returns the new row, or null after a beep when nothing fits the selection or
// the list already holds kMaxChannels.
Node* ModesTableController::addMode(Node* selected) {
  if (!selected || selected == &root_ || selected->nodeType == Node::kRoot) {
    view_.beep();
    return nullptr;
  }
  Node* target = selected->nodeType == Node::kSatellite ? selected : selected->parent;
  const ModePtr mode = target ? app_.satelliteModes().findSatMode(target->satellitename) : nullptr;
  if (!mode) {
    view_.beep();
    return nullptr;
  }
  if (mode->channels.size() >= static_cast<size_t>(kMaxChannels)) {
    view_.beep();
    return nullptr;
  }
  auto channel = std::make_shared<ChannelObject>(QStringLiteral("New"));
  mode->channels.push_back(channel);
  view_.treeAboutToChange();
  // The count is taken before the row is added, so it is the new row's index: with three channels
  // present the new one gets 3, matching its place at the end of the mode list.
  Node* row = target->addChild(channelRow(*channel, target->childrenCount()));
  view_.treeChanged();
  trackList_.updateSatelliteRecord(mode->satellite_name);
  return row;
}

bool ModesTableController::removeMode(Node* selected) {
  if (!selected || selected == &root_ || selected->nodeType == Node::kRoot) {
    view_.beep();
    return false;
  }
  if (selected->nodeType == Node::kChannel) {
    Node* satRow = selected->parent;
    const ModePtr mode = satRow ? app_.satelliteModes().findSatMode(satRow->satellitename) : nullptr;
    // The position is read while the row is still in the tree, because removeChild clears its
    // parent and the row is destroyed with the ignored result. After that call the selected
    // pointer must not be used.
    const int i = childIndex(selected);
    if (!mode || i < 0 || i >= static_cast<int>(mode->channels.size())) {
      view_.beep();
      return false;
    }
    view_.treeAboutToChange();
    satRow->removeChild(selected);
    // The rows after it move up one place.
    for (int k = 0; k < satRow->childrenCount(); ++k) satRow->childAtIndex(k)->mode_index = k;
    view_.treeChanged();
    // The same position is erased from the mode list, which keeps rows and channels in step: when
    // row 1 of four goes, the former rows 2 and 3 become 1 and 2 on both sides.
    mode->channels.erase(mode->channels.begin() + i);
    trackList_.updateSatelliteRecord(mode->satellite_name);
    return true;
  }
  if (selected->nodeType == Node::kSatellite) {
    const QString name = selected->satellitename;
    // Only a satellite present in the catalogue needs the operator's confirmation; a mode list
    // without one is deleted without a question.
    if (app_.findSatellite(name)) {
      const int answer = ui::runAlert(
          QStringLiteral("Are you sure you want to delete %1's mode list ? It's in your current keps.").arg(name),
          QStringLiteral("This action cannot be undone without returning to Defaults and discarding all your Mode edits"),
          {QStringLiteral("Delete"), QStringLiteral("Cancel")});
      // The answer is the index of the button, so 0 is Delete, and any other result leaves
      // everything as it is.
      if (answer != 0) return false;
    }
    if (trackList_.deleteSatelliteMode(name)) return true;
    view_.beep();
    return false;
  }
  view_.beep();
  return false;
}

}  // namespace zm
