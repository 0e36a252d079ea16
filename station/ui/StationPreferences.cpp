/*
 * Creates the radio and rotor pages, hands them to the preferences window and fills them from the
 * store. A watch object, made a child of the radio page, then refills their port menus on each
 * hot-plug and is found again by its name when the notifications have to stop. Restoring needs
 * both pages, while saving treats each one on its own.
 */
#include "station/ui/StationPreferences.h"

#include "shell/AppShell.h"
#include "foundation/ui/WindowHost.h"
#include "platform/log.h"
#include "station/control/StationController.h"
#include "station/serial/SerialDiscovery.h"
#include "station/ui/RadioPreferences.h"
#include "station/ui/RotorPreferences.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <memory>

namespace zm {

namespace {

// Set when the watch is created and used by stopSerialNotifications to find it.
constexpr const char* kPortWatchName = "serialPortWatch";

// Keeps the hot-plug notifications for as long as the radio page lives.
class PortWatch : public QObject {
 public:
  explicit PortWatch(QObject* parent) : QObject(parent) {}
  SerialDeviceNotification notification;
};

// Each page must load before it applies: setVarsFromUI reads the widgets, so the reverse order
// would push their former contents to the controller.
void restore(RadioPreferences* radio, RotorPreferences* rotor) {
  radio->setUIStateFromPrefs();
  radio->setVarsFromUI();
  radio->updateRadioPrefsPanel();
  rotor->setUIStateFromPrefs();
  rotor->setVarsFromUI();
}

}  // namespace

StationPreferencePages attachStationPreferences(AppShell& shell, StationController& station,
                                                ui::PreferencesHost& preferences) {
  auto* radio = new RadioPreferences(station, shell);
  auto* rotor = new RotorPreferences(station);
  preferences.addPreferencesPage(radio, QObject::tr("Radio"));
  preferences.addPreferencesPage(rotor, QObject::tr("Rotor"));
  restore(radio, rotor);

  // The notification may still call after the window and its pages are gone, so it holds pointers
  // that turn null.
  QPointer<RadioPreferences> radioPage(radio);
  QPointer<RotorPreferences> rotorPage(rotor);

  // With the rotor page as context the connection ends when the page does, which makes the plain
  // pointer in the lambda valid for as long as it can run.
  QObject::connect(radio->virtualPortTextField(), &QLineEdit::editingFinished, rotor,
                   [rotor] { rotor->refreshPorts(); });
  StationPreferencePages pages{radio, rotor};
  auto* watch = new PortWatch(radio);
  watch->setObjectName(kPortWatchName);
  // The notification has logged the device that came or went.
  watch->notification.startSerialDeviceNotification(
      [radioPage, rotorPage, gateway = pages.gatewayPortsChanged](bool, const QString&) {
        if (!radioPage || !rotorPage) return;
        radioPage->portsChanged();
        rotorPage->portsChanged();
        logLine(QString("portsChanged: Radio Port: %1 selected").arg(radioPage->radioPortPopUp()->currentText()));
        logLine(QString("portsChanged: RotorPort 1: %1 selected").arg(rotorPage->rotorPortPopUp()->currentText()));
        logLine(QString("portsChanged: RotorPort 2: %1 selected").arg(rotorPage->rotor2PortPopUp()->currentText()));
        // The function is shared with the returned pages, so one assigned to them later is seen
        // here; until then it is empty and skipped.
        if (*gateway) logLine(QString("portsChanged: Gateway Port: %1 selected").arg((*gateway)()));
      });
  return pages;
}

void stopSerialNotifications(RadioPreferences* radioPage) {
  if (!radioPage) return;
  // PortWatch has no Q_OBJECT, so it is looked up as a QObject by name and then checked with
  // dynamic_cast.
  auto* watch = dynamic_cast<PortWatch*>(radioPage->findChild<QObject*>(kPortWatchName, Qt::FindDirectChildrenOnly));
  if (watch) watch->notification.stopSerialDeviceNotification();
}

void restoreStationPreferences(const StationPreferencePages& pages) {
  if (pages.radio && pages.rotor) restore(pages.radio, pages.rotor);
}

void saveStationPreferences(const StationPreferencePages& pages) {
  if (pages.radio) pages.radio->savePrefs();
  if (pages.rotor) pages.rotor->savePrefs();
}

}  // namespace zm
