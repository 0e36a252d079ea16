// The contacts as the program builds them: the start-up loads the data folder's rejected callsign
// parts, and the Log menu opens the log window, whose Log button appends the contact to the own log.

#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "contacts/ui/LogWindow.h"
#include "foundation/Callsign.h"
#include "contacts/control/LogWindowController.h"
#include "contacts/reference/BWDXCCController.h"
#include "contacts/reference/ReferenceDataDelegate.h"
#include "platform/paths.h"
#include "tests/support/EventWaits.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace zm {
namespace {

QAction* findAction(QMenuBar* bar, const QString& name) {
  for (QAction* menu : bar->actions())
    if (menu->menu())
      for (QAction* a : menu->menu()->actions())
        if (a->objectName() == name) return a;
  return nullptr;
}

TEST(ContactsInProgram, StartUpLoadsRejectedPartsAndTheLogMenuLogsAContact) {
  test::TempHome home;
  Composition program;
  const QString data = program.shell().app.dataPath();
  ASSERT_TRUE(QDir().mkpath(data));
  QFile words(data + "/rejected_prefixes.dat");
  ASSERT_TRUE(words.open(QIODevice::WriteOnly));
  words.write("// parts that name no place\n\nAM\nlid\n");
  words.close();

  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  // The entries as written: "am" matches once upper-cased, "lid" never does, and the built-in words
  // are out of force while the file has entries.
  EXPECT_TRUE(nonIdentifyingPrefix("am"));
  EXPECT_FALSE(nonIdentifyingPrefix("LID"));
  EXPECT_FALSE(nonIdentifyingPrefix("P"));

  QAction* open = findAction(program.window()->menuBar(), "logWindowAction");
  ASSERT_NE(open, nullptr);
  open->trigger();
  ASSERT_NE(program.contacts(), nullptr);
  LogWindow* window = program.contacts()->window.get();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  // The prefill names the main satellite; the operator types the rest, and the time of the contact.
  const QString satellite = window->field("logWindow_satellite")->text();
  ASSERT_FALSE(satellite.isEmpty());
  window->field("logWindow_call")->setText("DL1ABC");
  window->field("logWindow_rsts")->setText("59");
  window->field("logWindow_utc")->setText("20270102 030405");
  window->logButton()->click();

  QFile log(program.shell().app.paths().logPath + "/Zelmora.ADI");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  const QString record = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(record.startsWith("<CALL:6>DL1ABC")) << record.toStdString();
  EXPECT_TRUE(record.contains("<QSO_DATE:8>20270102<TIME_ON:6>030405"));
  EXPECT_TRUE(record.contains("<RST_SENT:2>59"));
  if (satellite != "NoSat") {
    EXPECT_TRUE(record.contains(QStringLiteral("<SAT_NAME:%1>%2").arg(satellite.size()).arg(satellite)));
  }
  EXPECT_FALSE(record.contains("NOSAT")) << "placeholders are never logged";
  EXPECT_FALSE(record.contains("NOCHAN"));
  EXPECT_EQ(record.count("<EOR>"), 1);
  EXPECT_EQ(window->field("logWindow_status")->text(), "QSO with DL1ABC logged");
  // Done puts the window away; the Log menu brings it back.
  window->doneButton()->click();
  EXPECT_FALSE(window->isVisible());
  open->trigger();
  EXPECT_TRUE(window->isVisible());
  program.shutDown();
  setNonIdentifyingPrefixes({});
}

// The DXCC call cache is the logger's file in its "Cached Data" folder: the program reads it at the
// start, fills its cache in memory with the lookups, and leaves the file to the logger at the quit.
TEST(ContactsInProgram, TheCallCacheIsTheLoggersCachedDataFileReadAtTheStartAndNeverWritten) {
  test::TempHome home;
  const QString folder = paths::lorvexCacheFolder() + "/Cached Data/";
  const QString file = folder + "dxcc.plist";
  {
    ReferenceDataDelegate logger;  // the logger's own folders
    BWDXCCController writer(&logger);
    writer.cacheDXCCforPrefix("K1ABC", 291);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writer.writeDXCCCache());
  }
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray before = written.readAll();
  written.close();

  test::LogCapture log;
  auto program = std::make_unique<Composition>();
  EXPECT_EQ(program->shell().app.dataCachePath(), folder);
  ASSERT_TRUE(program->launch({}));
  program->openWindows();
  ASSERT_TRUE(test::waitFor([&] { return log.contains("loadDxccs:readDXCCCache:cache entries:"); }));
  EXPECT_TRUE(log.contains(("loadDxccs:readDXCCCache:cache entries:1 path:" + file).toStdString()));
  program->contacts()->dxcc->waitForLoads();
  // The log window's country lookups add calls to the cache in memory.
  LogWindowController& window = *program->contacts()->logWindow;
  window.dxccLookup("DL1ABC");
  EXPECT_EQ(window.fields().country, "Fed. Rep. of Germany");
  EXPECT_GT(program->contacts()->dxcc->callCacheCount(), 1);
  program->shutDown();
  program.reset();

  EXPECT_FALSE(log.contains("dxccController:DXCC shutDown"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), before);
  EXPECT_EQ(QDir(paths::lorvexCacheFolder()).entryList({"dxcc.plist"}, QDir::Files), QStringList())
      << "nothing written at the cache root";
}

}  // namespace
}  // namespace zm
