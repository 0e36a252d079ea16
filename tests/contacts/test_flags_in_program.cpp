// The flags that ship, as the program shows them: a lookup in the log window shows the flag of the
// call's DXCC entity, and every entity of the shipped prefix list has its picture, or the stand-in
// where the flag table names none.

#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "contacts/control/LogWindowController.h"
#include "contacts/reference/BWDXCCController.h"
#include "contacts/ui/LogWindow.h"
#include "platform/dispatch.h"
#include "tests/support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>

namespace zm {
namespace {

QAction* findAction(QMenuBar* bar, const QString& name) {
  for (QAction* menu : bar->actions())
    if (menu->menu())
      for (QAction* a : menu->menu()->actions())
        if (a->objectName() == name) return a;
  return nullptr;
}

// Tab-separated lines of a text file, comment lines left out.
std::vector<QStringList> tabLines(const QString& path, const char* comment) {
  std::vector<QStringList> out;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return out;
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
    if (!line.isEmpty() && !line.startsWith(QLatin1String(comment))) out.push_back(line.split('\t'));
  return out;
}

TEST(FlagsInProgram, LookupShowsTheEntityFlagAndEveryShippedEntityHasItsPicture) {
  test::TempHome home;
  Composition program;
  // The lookup also asks the callbook on the web: here an address that fails at once on this machine,
  // and its alert is closed as it comes.
  program.shell().defaults.setValue(kQk2qBaseAddressKey, "http://127.0.0.1:0/");
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* alert = QApplication::activeModalWidget()) alert->close();
  });
  closer.start(50);
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  ContactsSubsystem* contacts = program.contacts();
  ASSERT_NE(contacts, nullptr);
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return contacts->dxcc->dxccsLoaded(); }, 20.0));
  QAction* open = findAction(program.window()->menuBar(), "logWindowAction");
  ASSERT_NE(open, nullptr);
  open->trigger();
  LogWindow* window = contacts->window.get();
  ASSERT_NE(window, nullptr);

  const QString resources = program.shell().app.paths().resourcesPath;
  const QImage standIn(resources + "/image_not_available.png");
  ASSERT_FALSE(standIn.isNull()) << "the stand-in ships";
  const QImage germany(resources + "/flags/Fed. Rep. Of Germany.png");
  ASSERT_FALSE(germany.isNull());

  window->field("logWindow_call")->setText("dl1abc");
  window->lookupButton()->click();
  LogWindowController& controller = *contacts->logWindow;
  EXPECT_EQ(controller.fields().country, "Fed. Rep. of Germany");
  EXPECT_EQ(controller.fields().picture, germany);
  ASSERT_FALSE(window->picture()->pixmap().isNull());

  // The table the pictures were made from against the list the program reads.
  std::map<QString, QString> codes;
  for (const QStringList& f : tabLines(QStringLiteral(ZM_SOURCE_DIR "/tools/flag_codes.tsv"), "#"))
    if (f.size() == 2) codes[f[0]] = f[1];
  int entities = 0;
  for (const QStringList& f : tabLines(resources + "/data_files/dxcclist.dat", "//")) {
    if (f.size() < 2 || f[1].isEmpty()) continue;
    ++entities;
    SCOPED_TRACE(f[1].toStdString());
    ASSERT_EQ(codes.count(f[1]), 1u) << "an entity without a line in the flag table";
    const QImage flag = controller.flagImage(f[1].toUpper());  // as the list's names may be cased
    if (codes[f[1]] == "-")
      EXPECT_EQ(flag, standIn);
    else
      EXPECT_NE(flag, standIn);
  }
  EXPECT_GT(entities, 100);
  program.shutDown();
}

}  // namespace
}  // namespace zm
