// The program as main builds it keeps the globe's 3D stack out of a start with the 2D map shown, and
// sets it up when the operator first selects the globe's tab.

#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "maps/ui/MapsAttach.h"
#include "maps/ui/Quesa3DView.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QTabWidget>
#include <gtest/gtest.h>

namespace zm {
namespace {

TEST(GlobeOnDemand, StartWithTheTwoDMapLeavesTheGlobeUnmadeUntilItsTabIsSelected) {
  test::TempHome home;
  test::LogCapture log;
  Composition program;
  program.shell().defaults.setValue("check_for_updates", false);
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  mainQueue().pump();
  MapsSubsystem* maps = program.maps();
  ASSERT_NE(maps, nullptr);
  ASSERT_EQ(program.window()->mapTabs()->currentWidget(), maps->page2D.data());
  EXPECT_EQ(maps->globe, nullptr);
  EXPECT_FALSE(log.contains("Quesa3DViewDelegate:assureQD3DInit"));
  EXPECT_FALSE(log.contains("setupQD3D"));

  program.window()->mapTabs()->setCurrentWidget(maps->page3D);
  mainQueue().pump();
  ASSERT_NE(maps->globe, nullptr) << "made once its tab is shown";
  EXPECT_TRUE(maps->globe->isVisible());
  EXPECT_EQ(log.count("Quesa3DViewDelegate:assureQD3DInit"), 1);
  if (maps->globe->quesaAvailable()) {
    EXPECT_TRUE(maps->globe->viewReady()) << "started with the maps";
  }
  program.shutDown();
}

}  // namespace
}  // namespace zm
