#pragma once
// What every program does around its Qt application: a display check before Qt starts, the C
// numeric locale, the main queue on the Qt event loop, and an orderly quit on SIGTERM, SIGINT and
// SIGHUP.

#include <QString>

namespace zm::program {

// True when Qt can open windows here (a display, or a platform plugin named in QT_QPA_PLATFORM).
// Logs one line naming the program when it cannot.
bool displayAvailable(const char* programName);

// After the application object exists: numeric locale "C", main queue bound to this thread and
// pumped by the event loop, and Qt's own messages written as log lines (escaped, one line each), so
// that every line of the debug log starts with its time.
void initialiseAfterApplication();

// SIGTERM, SIGINT and SIGHUP end every running event loop from the main thread, modal ones included (a
// plain quit request is refused while a window will not close, such as an alert waiting for its
// answer), so the program goes on to its orderly exit.
void installTerminationHandler();

// True once a termination signal has arrived; modal alerts then end without an answer.
bool terminationRequested();

// The application's event loop. A termination signal that arrived before it started (taken by an
// earlier loop, such as a start-up alert's) ends the run at once instead of being lost.
int exec();

}  // namespace zm::program
