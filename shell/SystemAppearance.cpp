/*
 * Answers whether the desktop prefers dark windows from two sources. start records the palette's
 * answer first, then subscribes to the portal's signal and sends one asynchronous read. The reply
 * and later signals both pass a signature check and darkFromColorScheme before setPortalDark
 * stores the value and calls the owner. Until a portal value has been stored, the palette's answer
 * stands.
 */
#include "shell/SystemAppearance.h"

#include "platform/BusMessage.h"
#include "platform/log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPalette>

namespace zm {

namespace {
constexpr const char* kNameSpace = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";

// Peels off D-Bus variant wrappers, which can arrive either as QDBusVariant or as a still
// undecoded QDBusArgument. At most four layers are removed, so the loop ends whatever the nesting.
QVariant unwrap(QVariant value) {
  for (int depth = 0; depth < 4; ++depth) {
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
      value = value.value<QDBusVariant>().variant();
    else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
      // Only a variant is read as one; a list or a map is no colour scheme.
      const QDBusArgument argument = value.value<QDBusArgument>();
      if (argument.currentType() != QDBusArgument::VariantType) return {};
      QDBusVariant inner;
      argument >> inner;
      value = inner.variant();
    } else {
      break;
    }
  }
  return value;
}
}  // namespace

SystemAppearance::SystemAppearance(QObject* parent) : QObject(parent) {}

SystemAppearance::~SystemAppearance() {
  // bus_ is the connection given to start, so the signal is removed from the same bus it was
  // connected on.
  if (connected_)
    bus_.disconnect(kPortalService, kPortalPath, kSettingsInterface, "SettingChanged", this,
                    SLOT(settingChanged(QDBusMessage)));
}

std::optional<bool> SystemAppearance::darkFromColorScheme(const QVariant& value) {
  const QVariant v = unwrap(value);
  bool ok = false;
  const uint scheme = v.toUInt(&ok);
  // An invalid QVariant, as unwrap returns for a list or a map, fails the conversion and ends here
  // too.
  if (!ok) return std::nullopt;
  return scheme == 1;
}

bool SystemAppearance::paletteIsDark() {
  if (!qGuiApp) return false;
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
  // Compares the two lightness values instead of using a fixed threshold: a window darker than its
  // text counts as dark.
  return window.lightness() < text.lightness();
}

bool SystemAppearance::start(QDBusConnection bus) {
  paletteDark_ = paletteIsDark();
  bus_ = bus;
  if (!bus.isConnected()) {
    logLine(QStringLiteral("systemDarkStyle:no session bus, the palette tells: Dark:[%1]")
                .arg(paletteDark_ ? "YES" : "NO"));
    return false;
  }
  // Connected before the read is sent, so a change made while the reply is on its way is not
  // missed. A failed connection is only logged; the read still goes out.
  connected_ = bus.connect(kPortalService, kPortalPath, kSettingsInterface, "SettingChanged", this,
                           SLOT(settingChanged(QDBusMessage)));
  if (!connected_) logLine("systemDarkStyle:cannot follow the portal's SettingChanged");
  // No activation: a desktop without the portal keeps the palette's answer at once.
  QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, "Read");
  read << QString(kNameSpace) << QString(kColorScheme);
  read.setAutoStartService(false);
  // The call gives up after 2000 ms, which also ends in readReply. The watcher is a child of this
  // object, so it goes with it if no reply has come by then.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) { readReply(w); });
  return true;
}

void SystemAppearance::readReply(QDBusPendingCallWatcher* watcher) {
  watcher->deleteLater();
  const QDBusMessage reply = watcher->reply();
  if (reply.type() != QDBusMessage::ReplyMessage) {
    logLine(QStringLiteral("systemDarkStyle:no desktop portal (%1), the palette tells: Dark:[%2]")
                .arg(watcher->error().name(), paletteDark_ ? "YES" : "NO"));
    return;
  }
  // The signature check also guarantees that there is a first argument to take.
  if (!bus::hasSignature(reply, "v", "systemDarkStyle")) return;
  const std::optional<bool> dark = darkFromColorScheme(reply.arguments().first());
  if (!dark) {
    logLine("systemDarkStyle:the portal's color-scheme is not a number");
    return;
  }
  setPortalDark(*dark);
}

void SystemAppearance::settingChanged(const QDBusMessage& message) {
  if (!bus::hasSignature(message, "ssv", "interfaceModeChanged")) return;
  const QVariantList args = message.arguments();
  // The signal is sent for other settings as well; only this one pair of name space and key
  // matters here.
  if (args.at(0).toString() != QLatin1String(kNameSpace) || args.at(1).toString() != QLatin1String(kColorScheme)) return;
  const std::optional<bool> dark = darkFromColorScheme(args.at(2));
  if (dark) setPortalDark(*dark);
}

// Calls the owner for each value received, even when it equals the one already known.
void SystemAppearance::setPortalDark(bool dark) {
  portalDark_ = dark;
  if (changed) changed(dark);
}

}  // namespace zm
