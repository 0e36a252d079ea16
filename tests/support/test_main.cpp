// Shared main for every test binary: an offscreen Qt application on the main thread, the C numeric
// locale, and the main queue bound to this thread (pumped by hand in tests).

#include "platform/dispatch/MainQueue.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  zm::mainQueue().bindToCurrentThread();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
