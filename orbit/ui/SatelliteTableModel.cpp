/*
 * Backs the Track List table with a vector of rows that Qt views read through the model interface.
 * One static column list fixes the order, and its string keys lead through two pointer-to-member
 * tables to the fields of a row's slot. Painting takes text from the slot, and colour from the
 * status values that loadLook copies beside it. The rows can be filled early, but rowCount reports
 * none until setStartUpComplete(true), so structural signals are sent only after that. Edits of
 * the box and the priority pass through setData, which changes the row first and then calls
 * cellEdited.
 */
#include "orbit/ui/SatelliteTableModel.h"

#include <QHash>

#include <unordered_map>

namespace zm {
namespace {

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;

// Members of the row by identifier.
using TextField = QString SatelliteSlot::*;
using IntField = int SatelliteSlot::*;

// Maps a column key to the string member that holds its text. The table is built on first use and
// shared afterwards. A column whose key is in neither this table nor intFields gets an invalid
// value from slotValue and so paints blank.
const QHash<QString, TextField>& textFields() {
  static const QHash<QString, TextField> fields{
      {"satelliteName", &SatelliteSlot::satelliteName},
      {"pass", &SatelliteSlot::pass},
      {"aostime", &SatelliteSlot::aostime},
      {"length", &SatelliteSlot::length},
      {"azimuth", &SatelliteSlot::azimuth},
      {"elevation", &SatelliteSlot::elevation},
      {"deltae", &SatelliteSlot::deltae},
      {"maxe", &SatelliteSlot::maxe},
      {"latitude", &SatelliteSlot::latitude},
      {"longitude", &SatelliteSlot::longitude},
      {"altitude", &SatelliteSlot::altitude},
      {"deltaa", &SatelliteSlot::deltaa},
      {"range", &SatelliteSlot::range},
      {"phase", &SatelliteSlot::phase},
      {"squint", &SatelliteSlot::squint},
      {"planarcr", &SatelliteSlot::planarcr},
      {"maxetime", &SatelliteSlot::maxetime},
      {"apogtime", &SatelliteSlot::apogtime},
      {"lostime", &SatelliteSlot::lostime},
      {"velocity", &SatelliteSlot::velocity},
      {"eclipse", &SatelliteSlot::eclipse},
      {"timetoe", &SatelliteSlot::timetoe},
      {"pathLoss", &SatelliteSlot::pathLoss},
      {"mode", &SatelliteSlot::mode},
      {"catalogNumber", &SatelliteSlot::catalogNumber},
  };
  return fields;
}

// The integer counterpart of textFields. Which table a key is in also decides its font: data()
// makes only string values bold for the main satellite, so these columns keep the regular font.
const QHash<QString, IntField>& intFields() {
  static const QHash<QString, IntField> fields{
      {"index", &SatelliteSlot::index}, {"checkbox", &SatelliteSlot::checkbox}, {"pri", &SatelliteSlot::pri},
      {"orbit", &SatelliteSlot::orbit}, {"modes", &SatelliteSlot::modes},
  };
  return fields;
}

}  // namespace

// A column's position in this list is its column number in the model. The code below finds columns
// by key, so reordering entries moves them on screen without breaking lookups, while a renamed key
// must also change in the field tables and in the literal comparisons for "checkbox" and "pri".
const std::vector<TrackListColumn>& trackListColumns() {
  static const std::vector<TrackListColumn> columns{
      {"checkbox", "On", "", kCentre, ""},
      {"pri", "Pri", "Satellite user assigned priority", kCentre, "9"},
      {"satelliteName", "Satellite", "Name of Satellite", kLeft, "NOAA 19 XXX"},
      {"pass", "Next Pass", "Time until next Satellite Rise", kRight, "48:00:00"},
      {"aostime", "AOS", "Time of next Satellite Rise", kRight, "00:00:00"},
      {"length", "Length", "Length of upcoming pass", kRight, "00:00:00"},
      {"azimuth", "Az", "Current satellite azimuth in degrees", kRight, "359.99"},
      {"elevation", "El", "Current satellite elevation in degrees", kRight, "-89.99"},
      {"deltae", "\u0394E", "Delta elevation: a + sign indicates that the satellite's elevation is increasing", kCentre, "+"},
      {"maxe", "Max El", "Upcoming maximum elevation during pass in degrees", kRight, "89.9"},
      {"latitude", "Lat", "Current sub-sat point latitude in degrees", kRight, "-89.99"},
      {"longitude", "Lon", "Current sub-sat point longitude in degrees", kRight, "-179.99"},
      {"altitude", "Altitude", "Current satellite altitude", kRight, "99999 km"},
      {"deltaa", "\u0394A", "Delta altitude: a + sign indicates that the satellite's altitude is increasing", kCentre, "+"},
      {"range", "Range", "Satellite range from tracking site", kRight, "99999 km"},
      {"phase", "Phase", "Satellite phase in ticks (0-255), specifies the mean angle of the satellite on an orbit ellipse",
       kRight, "255.99"},
      {"squint", "Squint",
       "Satellite squint angle: if BLat and BLon values are entered in modes preferences for this satellite, squint "
       "angle is the angle in degrees between the line from the satellite to your tracking site and the line from the "
       "satellite down the bore site of it's antenna",
       kRight, "179.99"},
      {"planarcr", "Planar Cr.", "Time till next planar crossing", kRight, "48:00:00"},
      {"maxetime", "Max El Time",
       "Time of satellite's maximum elevation and TCA (Time Of Closest Approach) with respect to your tracking site",
       kRight, "00:00:00"},
      {"apogtime", "Apogee",
       "Satellite apogee time or N/A if apogee does not occur while the satellite is visible from your tracking site",
       kRight, "00:00:00"},
      {"lostime", "LOS", "Satellite Set time", kRight, "00:00:00"},
      {"velocity", "Velocity", "Satellite velocity relative to the tracking site", kRight, "-7.12345"},
      {"eclipse", "Ecl", "Satellite eclipse: Sun if the satellite is illuminated by the sun, else Drk", kCentre, "Drk"},
      {"timetoe", "Time to Ecl", "Time to satellite change from Sun to Drk or Drk to Sun", kRight, "48:00:00"},
      {"pathLoss", "Path Loss", "Path Loss: Standard Friis equation for free space loss between isotropic radiators",
       kRight, "159.999"},
      {"mode", "Mode", "Selected mode or channel for satellite", kLeft, "Mode U/V FM"},
      {"modes", "Modes", "Number of modes or channels set up for satellite", kRight, "99"},
      {"orbit", "Orbit", "Orbit number of the Satellite", kRight, "999999"},
      {"index", "Index", "Satellite index in internal db", kRight, "9999"},
      {"catalogNumber", "Cat No", "", kRight, "99999"},
  };
  return columns;
}

QString trackListToolTip(const QString& key) {
  for (const TrackListColumn& c : trackListColumns())
    if (key == QLatin1String(c.key)) return QString::fromUtf8(c.toolTip);
  return {};
}

// The position in this list is the priority minus one: entry 0 is "1" and entry 8 is "9".
// objectValue and setData rely on that offset.
QStringList trackListPriorityChoices() {
  QStringList choices;
  for (int p = 1; p <= 9; ++p) choices << QString::number(p);
  return choices;
}

// Returns the raw field, so "pri" comes back as 1 to 9 here, whereas objectValue gives the
// zero-based choice. The last two keys have no column, but can be read by name as well.
QVariant slotValue(const SatelliteSlot& slot, const QString& key) {
  if (auto it = textFields().find(key); it != textFields().end()) return slot.*(it.value());
  if (auto it = intFields().find(key); it != intFields().end()) return slot.*(it.value());
  if (key == QLatin1String("nextPassSeconds")) return slot.nextPassSeconds;
  if (key == QLatin1String("mainSatellite")) return slot.mainSatellite;
  return {};
}

// Stores the value as it is, with no range check. Text that is not a number becomes 0 in an
// integer field, as QVariant::toInt does. An unknown key leaves the slot untouched and returns
// false.
bool setSlotValue(SatelliteSlot& slot, const QString& key, const QVariant& value) {
  if (auto it = textFields().find(key); it != textFields().end()) {
    slot.*(it.value()) = value.toString();
    return true;
  }
  if (auto it = intFields().find(key); it != intFields().end()) {
    slot.*(it.value()) = value.toInt();
    return true;
  }
  if (key == QLatin1String("nextPassSeconds")) {
    slot.nextPassSeconds = value.toDouble();
    return true;
  }
  if (key == QLatin1String("mainSatellite")) {
    slot.mainSatellite = value.toBool();
    return true;
  }
  return false;
}

// Copies what rowTint needs, so painting a cell does not go back to the satellite object. The copy
// goes stale until this is called again: a tick stored by setData changes the slot's checkbox, not
// the enabled flag that the tint reads.
void TrackListRow::loadLook(const SatelliteObject& sat) {
  activePass = sat.satActivePass;
  enabled = sat.enabled != 0;
  inPass = sat.aos;
  secondsToAOS = sat.secondsToAOS;
  elevationDegs = sat.elevationDegs;
}

// The first match wins, so the order is the priority of the states. A disabled satellite stays
// grey even during a pass, and the main satellite gets its own colour only when nothing more
// urgent applies. With 59 seconds to AOS a row is green; with 60 it is green only if its elevation
// is above the threshold.
RowTint rowTint(const TrackListRow& row, bool selected, double overHorizonDegrees) {
  if (selected) return RowTint::Selected;
  if (!row.activePass || !row.enabled) return RowTint::Grey;
  if (row.inPass) return RowTint::Red;
  if (row.secondsToAOS < 60) return RowTint::Green;
  if (row.elevationDegs > overHorizonDegrees) return RowTint::Green;
  if (row.slot.mainSatellite) return RowTint::MainSatellite;
  return RowTint::Standard;
}

// An invalid QColor means "no colour of our own". data() turns it into an empty QVariant, and the
// view then falls back to its palette.
QColor tintColour(RowTint tint, bool darkWindows) {
  switch (tint) {
    case RowTint::Selected:
      // With dark windows the view's own selected-text colour.
      return darkWindows ? QColor() : QColor(Qt::white);
    case RowTint::Grey:
      return QColor(Qt::gray);
    case RowTint::Red:
      return QColor(Qt::red);
    case RowTint::Green:
      return darkWindows ? QColor(0, 200, 0) : QColor(0, 160, 0);
    case RowTint::MainSatellite:
      return darkWindows ? QColor::fromRgbF(0.22f, 0.35f, 1.0f, 1.0f) : QColor(Qt::blue);
    case RowTint::Standard:
      break;
  }
  return {};
}

SatelliteTableModel::SatelliteTableModel(QObject* parent) : QAbstractTableModel(parent) {
  setTableFont(QFont());
}

int SatelliteTableModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent gives 0.
  if (parent.isValid() || !startUpComplete_) return 0;
  return static_cast<int>(rows_.size());
}

int SatelliteTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(trackListColumns().size());
}

int SatelliteTableModel::columnOf(const QString& key) const {
  const auto& columns = trackListColumns();
  for (size_t i = 0; i < columns.size(); ++i)
    if (key == QLatin1String(columns[i].key)) return static_cast<int>(i);
  return -1;
}

QString SatelliteTableModel::keyOf(int column) const {
  const auto& columns = trackListColumns();
  if (column < 0 || column >= static_cast<int>(columns.size())) return {};
  return QString::fromLatin1(columns[static_cast<size_t>(column)].key);
}

// Checks against the stored rows rather than rowCount(), so it also answers before start-up is
// complete.
QVariant SatelliteTableModel::objectValue(int row, const QString& key) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  const SatelliteSlot& slot = rows_[static_cast<size_t>(row)].slot;
  // The priority is handed out as an index into the choices: priority 3 gives 2.
  if (key == QLatin1String("pri")) return slot.pri - 1;
  return slotValue(slot, key);
}

QVariant SatelliteTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TrackListRow& row = rows_[static_cast<size_t>(index.row())];
  const QString key = keyOf(index.column());
  const auto& column = trackListColumns()[static_cast<size_t>(index.column())];
  const bool isCheckbox = key == QLatin1String("checkbox");
  switch (role) {
    case Qt::DisplayRole: {
      // No text beside the box; otherwise the stored 0 or 1 would be drawn next to it.
      if (isCheckbox) return {};
      if (key == QLatin1String("pri")) {
        const QStringList choices = trackListPriorityChoices();
        const int i = row.slot.pri - 1;
        // A priority outside 1 to 9 shows as an empty cell.
        return i >= 0 && i < choices.size() ? choices[i] : QString();
      }
      return slotValue(row.slot, key);
    }
    case Qt::EditRole:
      return objectValue(index.row(), key);
    case Qt::CheckStateRole:
      if (isCheckbox) return row.slot.checkbox ? Qt::Checked : Qt::Unchecked;
      // An invalid value here keeps the view from drawing a check box in the other columns.
      return {};
    case Qt::FontRole: {
      const QVariant value = slotValue(row.slot, key);
      const bool text = value.typeId() == QMetaType::QString;
      if (row.slot.mainSatellite && text && !value.toString().isEmpty()) return boldFont_;
      return font_;
    }
    case Qt::ForegroundRole: {
      // Always asks for the unselected tint, because the model does not know the selection.
      const QColor c = tintColour(rowTint(row, false, overHorizonDegrees_), darkWindows_);
      return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(column.alignment);
    case Qt::ToolTipRole: {
      const QString tip = QString::fromUtf8(column.toolTip);
      return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    default:
      return {};
  }
}

QVariant SatelliteTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const auto& column = trackListColumns()[static_cast<size_t>(section)];
  if (role == Qt::DisplayRole) return QString::fromUtf8(column.title);
  if (role == Qt::ToolTipRole) {
    const QString tip = QString::fromUtf8(column.toolTip);
    return tip.isEmpty() ? QVariant() : QVariant(tip);
  }
  return {};
}

Qt::ItemFlags SatelliteTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const QString key = keyOf(index.column());
  // Only the enable box and the priority are edited in the table.
  if (key == QLatin1String("checkbox")) f |= Qt::ItemIsUserCheckable;
  if (key == QLatin1String("pri")) f |= Qt::ItemIsEditable;
  return f;
}

// Accepts just two pairs of column and role, and refuses the rest without touching the row.
bool SatelliteTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rowCount()) return false;
  const QString key = keyOf(index.column());
  QVariant stored;
  if (key == QLatin1String("checkbox") && role == Qt::CheckStateRole) {
    // Qt::Checked is 2, but the slot keeps 1 or 0; a partial check counts as off.
    stored = value.toInt() == Qt::Checked ? 1 : 0;
  } else if (key == QLatin1String("pri") && role == Qt::EditRole) {
    bool ok = false;
    const int choice = value.toInt(&ok);
    // The editor hands over a choice index, so 0 to 8 are valid and 9 is refused.
    if (!ok || choice < 0 || choice >= trackListPriorityChoices().size()) return false;
    stored = choice;
  } else {
    return false;
  }
  const int row = index.row();
  SatelliteSlot& slot = rows_[static_cast<size_t>(row)].slot;
  // The row holds the priority the choice names, so the cell shows the choice at once.
  if (key == QLatin1String("pri")) slot.pri = stored.toInt() + 1;
  else setSlotValue(slot, key, stored);
  emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
  // Called last, so the callback finds the row already updated. For the priority it receives the
  // choice index, not the priority: picking "3" stores 3 in the slot and passes 2.
  if (cellEdited) cellEdited(row, key, stored);
  return true;
}

void SatelliteTableModel::setStartUpComplete(bool on) {
  if (on == startUpComplete_) return;
  // rowCount() jumps between 0 and the number of stored rows, so views must be told to start
  // afresh.
  beginResetModel();
  startUpComplete_ = on;
  endResetModel();
}

void SatelliteTableModel::setRows(std::vector<TrackListRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// Before start-up the row is stored silently, since announcing an insertion would contradict a
// rowCount() of 0.
void SatelliteTableModel::appendRow(TrackListRow row) {
  const int at = static_cast<int>(rows_.size());
  if (startUpComplete_) beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  if (startUpComplete_) endInsertRows();
}

// An out-of-range row, such as -1, is ignored.
void SatelliteTableModel::removeRowAt(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  if (startUpComplete_) beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  if (startUpComplete_) endRemoveRows();
}

// Replaces the contents while keeping selection and current cell on the same satellites, which a
// model reset would lose. That works only for an equal number of rows; otherwise it falls back to
// setRows.
void SatelliteTableModel::refreshRows(std::vector<TrackListRow> rows) {
  if (rows.size() != rows_.size() || !startUpComplete_) {
    setRows(std::move(rows));
    return;
  }
  // Must come before the persistent indexes are read, because selection models create theirs in
  // response to this signal.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Where each satellite moved, by name (a name has one row).
  std::unordered_map<std::u16string, int> newRowOf;
  for (size_t i = 0; i < rows.size(); ++i) newRowOf[rows[i].slot.satelliteName.toStdU16String()] = static_cast<int>(i);
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& old : before) {
    const auto it = old.row() < static_cast<int>(rows_.size())
                        ? newRowOf.find(rows_[static_cast<size_t>(old.row())].slot.satelliteName.toStdU16String())
                        : newRowOf.end();
    // With A, B, C re-sorted to B, C, A, an index on row 0 moves to row 2. A satellite no longer
    // present gets an invalid index, which drops it from the selection. The old names are needed
    // here, so rows_ is replaced only afterwards.
    after << (it == newRowOf.end() ? QModelIndex() : index(it->second, old.column()));
  }
  rows_ = std::move(rows);
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  // The layout signals cover only the moves; this one makes views fetch the new values too.
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void SatelliteTableModel::setTableFont(const QFont& font) {
  font_ = font;
  boldFont_ = font;
  boldFont_.setBold(true);
  // The constructor also comes through here, when there are no rows to announce.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::FontRole});
}

// Sends no signal, so the new threshold and colours appear when the cells are next painted.
void SatelliteTableModel::setLook(double overHorizonDegrees, bool darkWindows) {
  overHorizonDegrees_ = overHorizonDegrees;
  darkWindows_ = darkWindows;
}

}  // namespace zm
