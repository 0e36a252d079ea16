#pragma once
// Whether the desktop prefers dark windows, for the "System" appearance choice: the desktop portal's
// "color-scheme" of "org.freedesktop.appearance", read over the session bus and followed through its
// SettingChanged signal; without a portal, the palette the program started with.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QDBusPendingCallWatcher;

namespace zm {

class SystemAppearance : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
  static constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
  static constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";

  explicit SystemAppearance(QObject* parent = nullptr);
  ~SystemAppearance() override;

  // Takes the palette's answer, asks the portal (the answer comes later through `changed`) and
  // follows its changes. False (logged) when the bus is not there: the palette's answer stands.
  bool start(QDBusConnection bus = QDBusConnection::sessionBus());

  // systemDarkStyle: the portal's answer once known, else the palette's.
  bool systemDarkStyle() const { return portalDark_.value_or(paletteDark_); }
  bool portalAnswered() const { return portalDark_.has_value(); }

  // interfaceModeChanged: the desktop's preference changed (or became known).
  std::function<void(bool dark)> changed;

  // color-scheme: 1 prefers dark; 0 (no preference) and 2 (light) do not. Nothing for a value that
  // is not a number. Nested variants are unwrapped.
  static std::optional<bool> darkFromColorScheme(const QVariant& value);
  // Dark when the window colour of the application's palette is dark.
  static bool paletteIsDark();

 private slots:
  // The portal's SettingChanged(s, s, v), read only once its signature is checked.
  void settingChanged(const QDBusMessage& message);

 private:
  void readReply(QDBusPendingCallWatcher* watcher);
  void setPortalDark(bool dark);

  bool paletteDark_ = false;
  std::optional<bool> portalDark_;
  bool connected_ = false;
  QDBusConnection bus_{QString()};
};

}  // namespace zm
