#pragma once
// What the element downloads ask of the program: the automatic update's switch stored through the
// shell's settings and the midnight update armed in its loop once the shell is built, the beep, and
// the element legend's field and the preferences' update field as the composition places them (and
// forgets them at shut-down). Built before the downloads; until a part is placed a call to it has
// nothing to do.

#include "orbit/control/AutoUpdateSettings.h"
#include "orbit/control/ElementDownloadViews.h"

#include <QPointer>

class QLabel;

namespace zm {

class AppShell;
class PreferencesWindow;

class ElementDownloadsHost final : public AutoUpdateSettings, public ElementDownloadViews {
 public:
  void storeAutoUpdateKeps(bool on) override;
  void scheduleMidnightAction() override;

  void beep() override;
  void showKepsDate(const QString& text) override;
  void showAutoUpdateText(const QString& text) override;

  // Placed by the composition.
  AppShell* shell = nullptr;
  QPointer<QLabel> kepsDate;
  QPointer<PreferencesWindow> preferences;
};

}  // namespace zm
