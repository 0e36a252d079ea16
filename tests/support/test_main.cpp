// Shared main for every test binary: a session bus and a home of the process's own (ProcessSession.h),
// an offscreen Qt application on the main thread, the C numeric locale, and the main queue bound to
// this thread (pumped by hand in tests).

#include "platform/dispatch/MainQueue.h"
#include "tests/support/ProcessSession.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace {
bool listsTestsOnly(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  // Before any Qt object: the bus address and the home are read once.
  zm::test::ProcessSession session(listsTestsOnly(argc, argv));
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int status = 0;
  {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    zm::mainQueue().bindToCurrentThread();
    ::testing::InitGoogleTest(&argc, argv);
    status = RUN_ALL_TESTS();
  }
  return status;
}
