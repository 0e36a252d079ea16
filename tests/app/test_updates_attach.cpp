// The shell's services attached to a shell: its speech and warning slots reach the announcement
// queue, and start-up's location load reads the list.

#include "app/ShellServices.h"
#include "tests/app/ShellFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace zm {
namespace {

class AttachTest : public test::ShellTest {};

TEST_F(AttachTest, SlotsReachTheServices) {
  QDir().mkpath(shell->app.dataPath());
  {
    QFile f(shell->app.dataPath() + "/cities.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Lima\t\tPeru\t-12.05\t-77.04\tHome\t150\n");
  }
  ShellServices services(*shell);
  attachShellServices(*shell, services);
  shell->state.setStartUpComplete(true);
  shell->state.getSiteRec().wants_speech = true;
  shell->state.getSiteRec().wants_sounds = false;

  auto sat = test::satWithChannel("AO-91");
  shell->hooks.visibleWarning(*sat);
  shell->hooks.announce("Elements loaded.");
  auto queued = services.announcements.announcements();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].text(), "AO-91 is visible.");
  EXPECT_EQ(queued[1].text(), "Elements loaded.");
  shell->hooks.dumpSpeechBuffer();
  EXPECT_TRUE(services.announcements.announcements().empty());

  shell->startUp.loadLocations();
  ASSERT_EQ(services.locations.mLocations().size(), 1u);
  EXPECT_EQ(services.locations.mLocations()[0].key, "Lima, Peru");
}

}  // namespace
}  // namespace zm
