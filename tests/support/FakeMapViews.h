#pragma once
// The map controller's views as the tests see them: what it shows is written into its CallLog
// ("zoomLimits:YES:NO", "mapProgress:YES", "preCalcText:3D Not Available"), and what it reads of the
// windows are plain fields a test sets (by default no full-screen map, a scale of 1, the main window
// shown).

#include "maps/control/MapViews.h"
#include "tests/support/FakePorts.h"

#include <atomic>

namespace zm::test {

class RecordingMapViews final : public MapViews {
 public:
  CallLog calls;
  std::atomic<bool> fullScreen{false};
  std::atomic<double> scale{1.0};
  std::atomic<bool> mainWindowShown{true};

  void zoomLimitsChanged(bool canZoomIn, bool canZoomOut) override {
    calls.add("zoomLimits:" + recordedYesNo(canZoomIn) + ":" + recordedYesNo(canZoomOut));
  }
  void mapProgress(bool animate) override { calls.add("mapProgress:" + recordedYesNo(animate)); }
  void preCalcTextChanged(const QString& text) override { calls.add("preCalcText:" + text.toStdString()); }
  bool fullScreenVisible() override { return fullScreen; }
  double backingScaleFactor() override { return scale; }
  bool mainWindowVisible() override { return mainWindowShown; }
};

}  // namespace zm::test
