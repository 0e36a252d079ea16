// The contacts attached to a real shell: reference data loaded from the shell's folders, and the
// log window's buttons driving a lookup and a logging end to end.

#include "tests/app/ShellFixture.h"
#include "tests/contacts/test_logwindow_support.h"

#include "contacts/ui/ContactsAttach.h"
#include "contacts/ui/LogWindow.h"
#include "station/radio/RadioModels.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace zm {
namespace {

class LogWindowAttach : public test::ShellTest {};

TEST_F(LogWindowAttach, ButtonsLookUpAndLogThroughTheShell) {
  test::LogWindowRig rig;
  ContactsOptions options;
  options.lorvex = rig.lorvex;
  options.fetch = [](const QString&, const std::atomic<bool>&) { return Qk2qReply{}; };
  options.lorvexCachePath = rig.cachePath;
  auto contacts = attachContacts(*shell, options);
  ASSERT_TRUE(contacts->window);
  contacts->dxcc->waitForLoads();
  EXPECT_TRUE(contacts->dxcc->dxccsLoaded()) << "the shipped prefix list loads from the shell's resources";
  ASSERT_TRUE(QDir().mkpath(shell->app.paths().logPath));

  LogWindow& window = *contacts->window;
  window.field("logWindow_call")->setText("k1abc");
  window.lookupButton()->click();
  EXPECT_EQ(window.field("logWindow_call")->text(), "K1ABC");
  EXPECT_EQ(window.field("logWindow_firstName")->text(), "Anna M");

  // With the radio in use, the contact names the radio model chosen in the settings as its rig.
  shell->state.getSiteRec().vfo_enabled = true;
  shell->state.setRadioDriver(3);
  const QString rig3 = radioModelTitle(3);
  ASSERT_FALSE(rig3.isEmpty());
  window.field("logWindow_rsts")->setText("59");
  window.logButton()->click();
  QFile log(shell->app.paths().logPath + "/Zelmora.ADI");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString record = QString::fromUtf8(log.readAll());
  EXPECT_EQ(record.count("<EOR>"), 1);
  EXPECT_TRUE(record.contains("<RST_SENT:2>59"));
  EXPECT_TRUE(record.contains(QStringLiteral("<MY_RIG:%1>%2").arg(rig3.size()).arg(rig3))) << record.toStdString();
  EXPECT_EQ(window.field("logWindow_status")->text(), "QSO with K1ABC logged");
  mainQueue().pump();  // the notification shows on the main queue
  ASSERT_FALSE(calls.calls().empty());
  EXPECT_EQ(calls.calls().back().rfind("notify:K1ABC Logged:QSO with K1ABC logged on ", 0), 0u) << calls.calls().back();

  // The check box is a setting.
  window.lookupInLorvexBox()->setChecked(true);
  EXPECT_TRUE(shell->app.defaults().boolForKey("lookup_in_lorvex", false));
}

}  // namespace
}  // namespace zm
