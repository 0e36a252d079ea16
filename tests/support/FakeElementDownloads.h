#pragma once
// Recorders of what the element downloads ask of the shell and show, shared by the tests: each call
// is written into a CallLog (when one is given).

#include "orbit/control/AutoUpdateSettings.h"
#include "orbit/control/ElementDownloadViews.h"
#include "tests/support/FakePorts.h"

namespace zm::test {

class FakeAutoUpdateSettings : public AutoUpdateSettings, FakePortLog {
 public:
  explicit FakeAutoUpdateSettings(CallLog* log = nullptr) : FakePortLog(log) {}

  void storeAutoUpdateKeps(bool on) override { add("storeAutoUpdateKeps:" + recordedYesNo(on)); }
  void scheduleMidnightAction() override { add("scheduleMidnightAction"); }
};

class FakeElementDownloadViews : public ElementDownloadViews, FakePortLog {
 public:
  explicit FakeElementDownloadViews(CallLog* log = nullptr) : FakePortLog(log) {}

  void beep() override { add("beep"); }
  void showKepsDate(const QString& text) override { add("showKepsDate:" + text.toStdString()); }
  void showAutoUpdateText(const QString& text) override { add("showAutoUpdateText:" + text.toStdString()); }
};

}  // namespace zm::test
