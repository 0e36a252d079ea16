#pragma once
// The Track List's table: its columns (each named by the row field it shows), the rows with what
// their text colour depends on, and the cell values. The table never computes: every cell reads a
// preformatted text of its row, refilled once a second.

#include "orbit/ui/SatelliteSlot.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace zm {

struct TrackListColumn {
  const char* key;      // the row field, also the column's identifier
  const char* title;
  const char* toolTip;  // empty: none
  Qt::Alignment alignment;
  const char* sample;   // a wide typical value, for the column's first width
};

// Every column in its initial order.
const std::vector<TrackListColumn>& trackListColumns();
// The fixed tool tip of a column identifier; empty for any other identifier.
QString trackListToolTip(const QString& key);
// The priority choices offered by the pri cell (index i is priority i + 1).
QStringList trackListPriorityChoices();

// The row's field under the column identifier (the key-value read of the row); invalid for an
// unknown key.
QVariant slotValue(const SatelliteSlot& slot, const QString& key);
// Stores a value in the row under the column identifier; false for an unknown key.
bool setSlotValue(SatelliteSlot& slot, const QString& key, const QVariant& value);

// One row with the satellite state its text colour depends on, copied at the same refresh.
struct TrackListRow {
  SatelliteSlot slot;
  bool activePass = false;
  bool enabled = false;
  bool inPass = false;
  double secondsToAOS = kNoPassSeconds;
  double elevationDegs = kNoPassElevation;

  // Copies the colour state from the satellite (single fields, read whole).
  void loadLook(const SatelliteObject& sat);
};

enum class RowTint { Standard, Selected, Grey, Red, Green, MainSatellite };

// The text colour of a row; the first rule that applies wins.
RowTint rowTint(const TrackListRow& row, bool selected, double overHorizonDegrees);
// The colour of a tint; invalid for the standard text colour (the view's own).
QColor tintColour(RowTint tint, bool darkWindows);

class SatelliteTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit SatelliteTableModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // tableView:objectValueForTableColumn:row: the pri cell is the zero-based choice index.
  QVariant objectValue(int row, const QString& key) const;

  // The rows are not shown until start-up completes.
  void setStartUpComplete(bool on);
  bool startUpComplete() const { return startUpComplete_; }

  const std::vector<TrackListRow>& rows() const { return rows_; }
  std::vector<TrackListRow>& mutableRows() { return rows_; }
  // A new set of rows (the view's selection is cleared).
  void setRows(std::vector<TrackListRow> rows);
  void appendRow(TrackListRow row);
  void removeRowAt(int row);
  // The same rows refilled and reordered: selections and open editors follow their satellite.
  void refreshRows(std::vector<TrackListRow> rows);

  int columnOf(const QString& key) const;
  QString keyOf(int column) const;

  void setTableFont(const QFont& font);
  const QFont& tableFont() const { return font_; }
  void setLook(double overHorizonDegrees, bool darkWindows);

  // tableView:setObjectValue:forTableColumn:row:, after the value was stored in the row.
  std::function<void(int row, const QString& key, const QVariant& value)> cellEdited;

 private:
  std::vector<TrackListRow> rows_;
  bool startUpComplete_ = false;
  QFont font_;
  QFont boldFont_;
  double overHorizonDegrees_ = -5.0;
  bool darkWindows_ = false;
};

}  // namespace zm
