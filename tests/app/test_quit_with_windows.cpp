// The end of the program while one of its windows is open and a field in it is being edited: each
// termination signal takes the orderly quit (the edit finished while the program is whole), and no
// window reaches what the end has already taken down.

#include "app/Composition.h"
#include "app/ui/LocationsWindow.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "platform/log.h"
#include "platform/program.h"
#include "tests/support/EventWaits.h"
#include "tests/support/SelfProcess.h"
#include "tests/support/TempHome.h"
#include "tests/support/TerminationSignals.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zm::test {
namespace {

template <typename T>
T* findIn(QWidget* root, const char* name) {
  return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

QWidget* topLevel(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(name)) return w;
  return nullptr;
}

// What the child wrote: its standard error, then its debug log (which takes standard error over).
QByteArray everythingLogged(const TempHome& home, const ProcessResult& r) {
  QByteArray all = r.err;
  const QString logs = home.file(".local/state/brambleworks/Zelmora/debug_log_files");
  for (const QString& f : QDir(logs).entryList(QDir::Files)) {
    QFile file(logs + "/" + f);
    if (file.open(QIODevice::ReadOnly)) all += file.readAll();
  }
  return all;
}

void trigger(Composition& program, const char* action) {
  QAction* a = program.window()->findChild<QAction*>(QString::fromLatin1(action));
  ASSERT_NE(a, nullptr) << action;
  a->trigger();
}

// Opens the named window the way the operator does and returns the field to edit in it.
QWidget* openWindowWithField(Composition& program, const std::string& which) {
  if (which == "preferences") {
    trigger(program, "preferencesAction");
    return program.window()->preferences()->callSignField();
  }
  if (which == "preferences spin box") {
    trigger(program, "preferencesAction");
    return program.window()->preferences()->latitudeField();
  }
  if (which == "log window") {
    trigger(program, "logWindowAction");
    return findIn<QLineEdit>(topLevel("logWindow"), "logWindow_power");
  }
  if (which == "predictions") {
    trigger(program, "predictionsAction");
    return findIn<QAbstractSpinBox>(topLevel("predictionsWindow"), "predictWin_date");
  }
  if (which == "locations") {
    trigger(program, "preferencesAction");
    LocationsWindow* locations = nullptr;  // not a QObject type of its own: found by its C++ type
    for (QWidget* w : program.window()->preferences()->findChildren<QWidget*>())
      if (!locations) locations = dynamic_cast<LocationsWindow*>(w);
    if (!locations) return nullptr;
    locations->edit_location->click();
    return locations->editor.user_lat;
  }
  return nullptr;
}

// The program in a child, built and ended as main does: the window named by ZM_QUIT_WINDOW opened, its
// field being edited, then the signal ZM_QUIT_SIGNAL to itself.
TEST(QuitWithWindowChild, ProgramWithAFieldBeingEdited) {
  const char* which = std::getenv("ZM_QUIT_WINDOW");
  const char* signal = std::getenv("ZM_QUIT_SIGNAL");
  if (!which || !signal) GTEST_SKIP() << "runs as a child of QuitWithWindow.EachSignal...";
  program::initialiseAfterApplication();
  program::installTerminationHandler();
  {
    Composition program;
    ASSERT_TRUE(program.launch({}));
    program.openWindows();
    QWidget* field = openWindowWithField(program, which);
    ASSERT_NE(field, nullptr) << which;
    ASSERT_TRUE(waitUntil([&] { return field->window()->isActiveWindow(); })) << which;
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
      edit->selectAll();
      edit->insert("5");  // typed, not yet entered
    }
    ::kill(::getpid(), std::atoi(signal));
    EXPECT_EQ(program::exec(), 0);
    program.shutDown();
  }
  logLine("zelmora: quit");
}

TEST(QuitWithWindow, EachSignalWithAFieldBeingEditedTakesTheOrderlyQuit) {
  struct Case {
    const char* window;
    const char* key;  // the setting the finished edit is saved under, if any
  };
  for (const Case c : {Case{"preferences", "userCallSign"}, Case{"preferences spin box", nullptr},
                       Case{"log window", "log_window_power"}, Case{"predictions", nullptr},
                       Case{"locations", nullptr}}) {
    const char* window = c.window;
    for (const TerminationSignal& signal : kTerminationSignals) {
      SCOPED_TRACE(std::string(window) + " " + signal.name);
      TempHome home;
      const ProcessResult r =
          runSelf("QuitWithWindowChild.*", {{"ZM_QUIT_WINDOW", window}, {"ZM_QUIT_SIGNAL", std::to_string(signal.number)}}, 60);
      EXPECT_TRUE(r.succeeded()) << "signal " << r.signal << r.out.constData() << r.err.constData();
      EXPECT_TRUE(r.out.contains("[       OK ] QuitWithWindowChild.ProgramWithAFieldBeingEdited")) << r.out.constData();
      const QByteArray logged = everythingLogged(home, r);
      EXPECT_TRUE(logged.contains("termination signal received, quitting")) << logged.constData();
      EXPECT_TRUE(logged.contains("cleanUpAndGo"));
      EXPECT_TRUE(logged.contains("zelmora: quit"));
      // The edit was finished while the program was whole, and saved with the rest.
      if (c.key) {
        QSettings settings(home.file(".config/brambleworks/com.brambleworks.Zelmora.conf"), QSettings::IniFormat);
        EXPECT_EQ(settings.value(c.key).toString(), "5") << c.key;
      }
    }
  }
}

}  // namespace
}  // namespace zm::test
