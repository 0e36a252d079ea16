// The QK2Q callbook lookup of the program's log window against a loopback server that hangs on some
// calls: a new lookup supersedes the hung one at once, only the current call's answer is shown, the
// spinner follows the current lookup, and the quit does not wait for a request in flight.

#include "app/Composition.h"
#include "contacts/control/LogWindowController.h"
#include "contacts/ui/LogWindow.h"
#include "foundation/ui/Alerts.h"
#include "platform/paths.h"
#include "tests/support/EventWaits.h"
#include "tests/support/StallingHttpServer.h"
#include "tests/support/TempHome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>

namespace zm {
namespace {

using namespace std::chrono_literals;

std::string fixture(const char* name) {
  QFile f(QString(ZM_FIXTURES_DIR) + "/contacts/callbook/" + name);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

bool spinning(LogWindow* w) { return w->progress()->maximum() == 0; }

TEST(LogWindowWebInProgram, AHungCallbookHoldsNeitherTheNextLookupNorTheQuit) {
  test::TempHome home;
  test::StallingHttpServer server({"N0HANG"}, fixture("qk2q_w1aw.xml"));
  ASSERT_GT(server.port(), 0);
  QStringList alerts;
  ui::setAlertResponder([&](const QString& m, const QString& i) {
    alerts << m + "|" + i;
    return 0;
  });

  auto program = std::make_unique<Composition>();
  program->shell().app.defaults().setValue(kQk2qBaseAddressKey, QString::fromStdString(server.base()));
  ASSERT_TRUE(program->launch({}));
  program->openWindows();
  ASSERT_NE(program->contacts(), nullptr);
  program->contacts()->logWindow->logWindow_activate();
  LogWindow* window = program->contacts()->window.get();
  ASSERT_NE(window, nullptr);
  auto lookUp = [&](const char* call) {
    window->field("logWindow_call")->setText(call);
    window->lookupButton()->click();
  };

  lookUp("N0HANG");
  ASSERT_TRUE(test::waitFor([&] { return server.targets().size() == 1; }, 5s));
  EXPECT_TRUE(spinning(window));

  // The next call goes out at once, not after the hung request's time-out, and its answer is shown.
  lookUp("W1AW");
  ASSERT_TRUE(test::waitFor([&] { return window->field("logWindow_firstName")->text() == "Hiram"; }, 5s))
      << "requests seen: " << server.targets().size();
  const auto targets = server.targets();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_NE(targets[0].find("callsign=N0HANG"), std::string::npos);
  EXPECT_NE(targets[1].find("callsign=W1AW"), std::string::npos);
  EXPECT_FALSE(spinning(window));
  // The superseded request ends without a word: no alert over the second call's data.
  test::waitFor([] { return false; }, 1500ms);
  EXPECT_TRUE(alerts.isEmpty()) << alerts.join("; ").toStdString();
  EXPECT_EQ(window->field("logWindow_call")->text(), "W1AW");
  EXPECT_EQ(window->field("logWindow_city")->text(), "Newington");

  // A call found in the logger's cache supersedes a hung request too, and stops its spinner.
  lookUp("N0HANG");
  ASSERT_TRUE(test::waitFor([&] { return server.targets().size() == 3; }, 5s));
  EXPECT_TRUE(spinning(window));
  const QString cached = paths::lorvexCacheFolder() + "/Cached QK2Q XML/K2CACHE.xml";
  ASSERT_TRUE(QFile::copy(QString(ZM_FIXTURES_DIR) + "/contacts/callbook/qk2q_w1aw.xml", cached));
  lookUp("K2CACHE");
  EXPECT_FALSE(spinning(window));
  EXPECT_EQ(window->field("logWindow_firstName")->text(), "Hiram");
  test::waitFor([] { return false; }, 1500ms);
  EXPECT_EQ(server.targets().size(), 3u);
  EXPECT_TRUE(alerts.isEmpty()) << alerts.join("; ").toStdString();

  lookUp("N0HANG");
  ASSERT_TRUE(test::waitFor([&] { return server.targets().size() == 4; }, 5s));
  EXPECT_TRUE(spinning(window));

  // Quit with the request still hanging: the program ends within the exit bound.
  QElapsedTimer quit;
  quit.start();
  program->shutDown();
  program.reset();
  EXPECT_LT(quit.elapsed(), 5000);
  EXPECT_TRUE(alerts.isEmpty()) << alerts.join("; ").toStdString();
  ui::setAlertResponder(nullptr);
}

}  // namespace
}  // namespace zm
