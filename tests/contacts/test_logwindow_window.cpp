// The log window's widgets over its controller: what the operator types while a lookup is still
// answering stays typed, and the power field is kept between runs like the reports.

#include "tests/contacts/test_logwindow_support.h"
#include "tests/support/TempHome.h"

#include "contacts/control/LogWindowController.h"
#include "contacts/ui/LogWindow.h"
#include "platform/defaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/VirtualScheduler.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace zm {
namespace {

using test::LogWindowRig;

class LogWindowWidgets : public ::testing::Test {
 protected:
  LogWindowWidgets() { setScheduler(&clock); }
  ~LogWindowWidgets() override {
    mainQueue().pump();
    setScheduler(nullptr);
  }
  // Typed as the operator types: the field's own edit signals run; leaving the field ends the edit.
  static void type(QLineEdit* edit, const QString& text, bool leave = true) {
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
    if (leave) emit edit->editingFinished();
  }
  VirtualScheduler clock;
  LogWindowRig rig;
};

TEST_F(LogWindowWidgets, LateLookupResultsKeepWhatWasTypedMeanwhile) {
  struct Case {
    const char* name;
    bool loggerRunning;  // the cache retry a second later, else the web reply
  };
  for (const Case& c : {Case{"cache retry", true}, Case{"web reply", false}}) {
    SCOPED_TRACE(c.name);
    LogWindowRig rig;
    rig.lorvex->running = c.loggerRunning;
    // The logger fills its cache when asked; the web answers with the same station.
    rig.lorvex->onLookup = [&rig](const QString&) {
      QFile::copy(QString(ZM_FIXTURES_DIR) + "/contacts/callbook/qrz_k1abc.xml", rig.cachePath + "/Cached QRZ XML/N0NEW.xml");
    };
    QFile reply(QString(ZM_FIXTURES_DIR) + "/contacts/callbook/qk2q_w1aw.xml");
    ASSERT_TRUE(reply.open(QIODevice::ReadOnly));
    rig.webReply = {true, reply.readAll(), {}};
    LogWindowController controller = rig.controller();
    LogWindow window(controller);
    rig.view.wrap(&window);

    type(window.field("logWindow_call"), "n0new");
    window.lookupButton()->click();
    ASSERT_TRUE(window.field("logWindow_firstName")->text().isEmpty()) << "nothing found yet";
    // Still typing when the answer comes: no field has been left yet.
    type(window.field("logWindow_power"), "50", false);
    type(window.field("logWindow_rstr"), "57", false);
    type(window.field("logWindow_satellite"), "SO-50", false);

    if (c.loggerRunning) {
      clock.advance(1.1);
    } else {
      controller.waitForWebRequest();
    }
    mainQueue().pump();
    EXPECT_FALSE(window.field("logWindow_firstName")->text().isEmpty()) << "the late result arrived";
    EXPECT_EQ(window.field("logWindow_power")->text(), "50");
    EXPECT_EQ(window.field("logWindow_rstr")->text(), "57");
    EXPECT_EQ(window.field("logWindow_satellite")->text(), "SO-50");
    EXPECT_EQ(window.field("logWindow_call")->text(), "N0NEW");

    // And the contact logged from the window carries both.
    window.logButton()->click();
    const QString record = rig.ownLog();
    EXPECT_TRUE(record.contains("<TX_PWR:2>50")) << record.toStdString();
    EXPECT_TRUE(record.contains("<RST_RCVD:2>57"));
    EXPECT_TRUE(record.contains("<SAT_NAME:5>SO-50"));
    EXPECT_TRUE(record.contains("<NAME:"));
    rig.view.wrap(nullptr);  // the window goes first
  }
}

TEST_F(LogWindowWidgets, PowerAndReportsAreKeptForTheNextRun) {
  test::TempHome home;
  QString settingsFile;
  {
    Defaults defaults("com.brambleworks.ZelmoraLogWindowTest");
    settingsFile = defaults.filePath();
    LogWindowServices services = rig.services();
    services.defaults = &defaults;
    LogWindowController controller = rig.controller(std::move(services));
    LogWindow window(controller);
    type(window.field("logWindow_power"), "25");
    type(window.field("logWindow_rsts"), "59");
    type(window.field("logWindow_rstr"), "55");
    EXPECT_EQ(defaults.stringForKey("log_window_power"), "25");
  }
  Defaults again("com.brambleworks.ZelmoraLogWindowTest");
  LogWindowServices services = rig.services();
  services.defaults = &again;
  LogWindowController controller = rig.controller(std::move(services));
  LogWindow window(controller);
  EXPECT_EQ(window.field("logWindow_power")->text(), "25");
  EXPECT_EQ(window.field("logWindow_rsts")->text(), "59");
  EXPECT_EQ(window.field("logWindow_rstr")->text(), "55");
  // Logging keeps the fields too, also when nothing left the field first.
  window.field("logWindow_power")->setText("100");
  window.field("logWindow_call")->setText("K1ABC");
  window.logButton()->click();
  EXPECT_EQ(again.stringForKey("log_window_power"), "100");
  QFile::remove(settingsFile);
}

}  // namespace
}  // namespace zm
