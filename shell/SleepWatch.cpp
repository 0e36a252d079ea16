/*
 * Subscribes to a D-Bus signal and turns its boolean into a sleep or a wake log line. start must
 * succeed before any signal arrives; it keeps the bus and service so that the destructor can undo
 * the same subscription.
 */
#include "shell/SleepWatch.h"

#include "platform/BusMessage.h"
#include "platform/log.h"

namespace zm {

namespace {
const QString kNoteName = QStringLiteral("org.freedesktop.login1.Manager.PrepareForSleep");
}

SleepWatch::SleepWatch(QObject* parent) : QObject(parent) {}

SleepWatch::~SleepWatch() {
  // Disconnecting must repeat the arguments used to connect, hence the stored bus and service.
  if (connected_)
    bus_.disconnect(service_, kLogindPath, kManagerInterface, "PrepareForSleep", this, SLOT(prepareForSleep(QDBusMessage)));
}

bool SleepWatch::start(QDBusConnection bus, const QString& service) {
  bus_ = bus;
  service_ = service;
  if (!bus.isConnected()) {
    logLine("receiveSleepNote:no system bus, sleep and wake are not observed");
    return false;
  }
  connected_ = bus.connect(service, kLogindPath, kManagerInterface, "PrepareForSleep", this, SLOT(prepareForSleep(QDBusMessage)));
  if (!connected_) logLine("receiveSleepNote:could not observe PrepareForSleep, sleep and wake are not observed");
  return connected_;
}

void SleepWatch::prepareForSleep(const QDBusMessage& message) {
  // This guards the first() below, which needs an argument to be present.
  if (!bus::hasSignature(message, "b", "receiveSleepNote")) return;
  // logind sends true just before sleep and false after waking.
  if (message.arguments().first().toBool())
    receiveSleepNote(kNoteName);
  else
    receiveWakeNote(kNoteName);
}

void SleepWatch::receiveSleepNote(const QString& name) { logLine(QStringLiteral("receiveSleepNote: %1").arg(name)); }

void SleepWatch::receiveWakeNote(const QString& name) { logLine(QStringLiteral("receiveWakeNote: %1").arg(name)); }

}  // namespace zm
