// The program as main builds it: every slot the shell calls through is filled, the main window
// opens with its menus and panels, and the shut-down runs once.

#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QAction>
#include <QCheckBox>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zm {
namespace {

TEST(CompositionTest, TheProgramFillsEveryShellAndStartUpSlot) {
  test::TempHome home;
  test::LogCapture log;
  Composition program;
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  EXPECT_FALSE(log.contains("composition: nothing fills"));
  EXPECT_EQ(program.emptySlots(), std::vector<std::string>{});
  ASSERT_NE(program.window(), nullptr);
  EXPECT_TRUE(program.window()->isVisible());
  QStringList menus;
  for (QAction* a : program.window()->menuBar()->actions()) menus << a->text().remove('&');
  EXPECT_TRUE(menus.contains("Station")) << menus.join(",").toStdString();
  EXPECT_TRUE(menus.contains("Log")) << menus.join(",").toStdString();
  program.shutDown();
  program.shutDown();
}

}  // namespace
}  // namespace zm

namespace zm {
namespace {

// The radio switch on the radio tab and its Station-menu item open and close the radio, and both
// show what the controller did.
TEST(CompositionTest, TheRadioSwitchAndItsMenuItemOpenAndCloseTheRadio) {
  test::TempHome home;
  Composition program;
  program.shell().defaults.setValue("radio_name", "UDP Radio");
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  QCheckBox* radio = program.vfoPanel()->radioSwitch();
  QAction* item = program.vfoPanel()->radioMenuItem();
  ASSERT_FALSE(radio->isChecked());
  // The opening and closing run on the radio queue; the panel shows their outcome afterwards.
  const auto switched = [&program] {
    program.shell().app.queue(AppController::Queue::tuneRadio).drain();
    mainQueue().pump();
  };
  item->trigger();
  switched();
  EXPECT_TRUE(program.shell().state.getSiteRec().vfo_enabled);
  EXPECT_TRUE(radio->isChecked());
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(program.shell().defaults.boolForKey("vfo_enabled"));
  radio->click();
  switched();
  EXPECT_FALSE(program.shell().state.getSiteRec().vfo_enabled);
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(program.shell().defaults.boolForKey("vfo_enabled"));
  program.shutDown();
}

}  // namespace
}  // namespace zm
