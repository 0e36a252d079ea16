#pragma once
// The pass chart of the Track List tab: each Track List satellite's next pass as an elevation profile
// against time from now, over a 5/10/30-minute and 10/30-degree grid, with the minimum elevation in
// green and the name above the highest point.

#include "maps/MapDataSource.h"
#include "maps/MapPath.h"
#include "maps/MapRecords.h"
#include "maps/ui/map_2D_view.h"

#include <QWidget>

#include <memory>

namespace zm {

class horizon_view : public QWidget {
  Q_OBJECT

 public:
  explicit horizon_view(MapDataSource* appController, QWidget* parent = nullptr);

  // "ZMFC_UPDATE_HORIZON_VIEW": may be called from any queue; the chart redraws on the main queue.
  void updateHorizon();

  const MapTextStyle& blackFontAttrDictionary() const { return _blackFontAttrDictionary; }
  const MapTextStyle& lightGrayFontAttrDictionary() const { return _lightGrayFontAttrDictionary; }
  const MapTextStyle& blueFontAttrDictionary() const { return _blueFontAttrDictionary; }
  const MapTextStyle& orangeFontAttrDictionary() const { return _orangeFontAttrDictionary; }
  double minElevDegs() const { return _minElevDegs; }
  // The labels of the last draw (satellites, then the time marks).
  const std::vector<ZMLabel>& lastLabels() const { return lastLabels_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class Canvas;
  void drawGrid(Canvas& canvas);
  void drawHorizonSats();
  void drawSat(const SatelliteObject& sat);
  void drawLabels(Canvas& canvas, std::vector<ZMLabel>& labels);
  MapRect bounds() const { return {0, 0, double(width()), double(height())}; }

  MapDataSource* appController;
  MapPath graySat, lightgraySat, blueSat, orangeSat;
  std::vector<ZMLabel> sat_labels;
  MapTextStyle _blackFontAttrDictionary, _lightGrayFontAttrDictionary, _blueFontAttrDictionary,
      _orangeFontAttrDictionary;
  double _minElevDegs = 0;
  std::vector<ZMLabel> lastLabels_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace zm
