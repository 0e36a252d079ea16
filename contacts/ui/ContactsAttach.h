#pragma once
// Plugs the contacts work into the main program's shell: the DXCC and geolocation reference data
// (loaded in the background, answering from the shell's folders and settings), the log window's
// controller and, when windows are wanted, the log window itself.

#include "contacts/control/LogWindowController.h"
#include "contacts/reference/BWDXCCController.h"
#include "contacts/reference/BWGeolocController.h"
#include "contacts/reference/ReferenceDataDelegate.h"
#include "shell/SystemServices.h"

#include <memory>

namespace zm {

class AppShell;
class LogWindow;
class SerialQueue;

// Answers the reference data from the shell's folders and settings.
class ShellReferenceDelegate final : public ReferenceDataDelegate {
 public:
  explicit ShellReferenceDelegate(AppShell& shell);
  QString dataPath() const override;
  QString dataCachePath() const override;
  QString resourcesDataPath() const override;
  DxccRef getDXCCException(const QString& call) override;
  QString geolocKeyText() const override;

  BWDXCCController* dxcc = nullptr;

 private:
  QString dataPath_, dataCachePath_, resourcesPath_, keyText_;
};

struct ContactsSubsystem {
  std::unique_ptr<ShellReferenceDelegate> delegate;
  std::unique_ptr<BWDXCCController> dxcc;
  std::unique_ptr<BWGeolocController> geoloc;
  std::unique_ptr<LogWindowDesk> desk;  // the desktop's beep, keys and alerts; the station's radio
  LogWindowViewHost view;  // the log window once built; forgotten before it goes
  std::unique_ptr<LogWindowController> logWindow;
  std::unique_ptr<LogWindow> window;  // null without windows
  std::unique_ptr<SerialQueue> geolocQueue;  // the geolocation table's load
  ~ContactsSubsystem();
};

struct ContactsOptions {
  bool startLoads = true;     // queue the reference data loads now
  bool withWindow = true;     // build the log window (needs a QApplication)
  // Overrides for tests; the defaults are the program's own.
  std::shared_ptr<LorvexPeer> lorvex;
  Qk2qFetcher fetch;
  QString lorvexCachePath;
};

// Creates the reference-data controllers and the log window's controller over the shell, starts the
// loads, and builds the log window. The caller owns what comes back and keeps it while the shell runs.
std::unique_ptr<ContactsSubsystem> attachContacts(AppShell& shell, ContactsOptions options = {});

// The start-up step that loads the data folder's "rejected_prefixes.dat" into the callsign words that
// name no location; it runs before the reference data is created. A missing file is shown by runAlert.
void loadRejectedPrefixesAtStart(AppShell& shell, const AlertRunner& runAlert);

}  // namespace zm
