// The flags that ship, as the program shows them: a lookup in the log window shows the flag of the
// call's DXCC entity, and every entity of the shipped prefix list has its picture, or the stand-in
// where the flag table names none; a logged contact's notification carries the flag.

#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "contacts/control/LogWindowController.h"
#include "contacts/reference/BWDXCCController.h"
#include "contacts/ui/LogWindow.h"
#include "platform/dispatch.h"
#include "tests/support/EventWaits.h"
#include "tests/support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QDir>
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

// The program with its log window open and the prefix list loaded.
class FlagsInProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lookup also asks the callbook on the web: here an address that fails at once on this
    // machine, and its alert is closed as it comes.
    program.shell().defaults.setValue(kQk2qBaseAddressKey, "http://127.0.0.1:0/");
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (QWidget* alert = QApplication::activeModalWidget()) alert->close();
    });
    closer.start(50);
    ASSERT_TRUE(program.launch({}));
    program.openWindows();
    contacts = program.contacts();
    ASSERT_NE(contacts, nullptr);
    ASSERT_TRUE(mainQueue().pumpUntil([&] { return contacts->dxcc->dxccsLoaded(); }, 20.0));
    QAction* open = findAction(program.window()->menuBar(), "logWindowAction");
    ASSERT_NE(open, nullptr);
    open->trigger();
    window = contacts->window.get();
    ASSERT_NE(window, nullptr);
    resources = program.shell().app.paths().resourcesPath;
    germany = QImage(resources + "/flags/Fed. Rep. Of Germany.png");
    ASSERT_FALSE(germany.isNull());
  }
  void TearDown() override { program.shutDown(); }

  test::TempHome home;
  Composition program;
  QTimer closer;
  ContactsSubsystem* contacts = nullptr;
  LogWindow* window = nullptr;
  QString resources;
  QImage germany;
};

TEST_F(FlagsInProgram, LookupShowsTheEntityFlagAndEveryShippedEntityHasItsPicture) {
  const QImage standIn(resources + "/image_not_available.png");
  ASSERT_FALSE(standIn.isNull()) << "the stand-in ships";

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
}

// The flag shown for a logged contact goes with the notification of its logging.
TEST_F(FlagsInProgram, TheLoggedContactsNotificationCarriesItsFlag) {
  // Read as it is posted: the next notification with a picture replaces the file.
  QStringList titles;
  QImage posted;
  program.shell().notifications.post = [&](const QString& title, const QString&, const QString& imagePath) {
    if (!title.startsWith("DL1ABC")) return;  // the start-up's own notices
    titles << title;
    posted = imagePath.isEmpty() ? QImage() : QImage(imagePath);
  };
  ASSERT_TRUE(QDir().mkpath(program.shell().app.paths().logPath));
  window->field("logWindow_call")->setText("dl1abc");
  window->lookupButton()->click();
  ASSERT_EQ(contacts->logWindow->fields().picture, germany);
  window->logButton()->click();
  ASSERT_TRUE(test::waitFor([&] { return !titles.isEmpty(); }, std::chrono::seconds(15)));
  EXPECT_EQ(titles, QStringList{"DL1ABC Logged"});
  ASSERT_FALSE(posted.isNull()) << "the notification came without its picture";
  EXPECT_EQ(posted.convertToFormat(QImage::Format_ARGB32), germany.convertToFormat(QImage::Format_ARGB32));
}

}  // namespace
}  // namespace zm
