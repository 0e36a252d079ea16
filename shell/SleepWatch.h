#pragma once
// System sleep and wake: logind's PrepareForSleep signal on the system bus. They are only logged:
// the timers wait on a clock that counts sleep, so nothing needs stopping or restarting.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

namespace zm {

class SleepWatch : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kLogindService = "org.freedesktop.login1";
  static constexpr const char* kLogindPath = "/org/freedesktop/login1";
  static constexpr const char* kManagerInterface = "org.freedesktop.login1.Manager";

  explicit SleepWatch(QObject* parent = nullptr);
  ~SleepWatch() override;

  // Observes PrepareForSleep on the bus from the service. False (logged) without the bus: the program
  // goes on without the notes.
  bool start(QDBusConnection bus = QDBusConnection::systemBus(), const QString& service = kLogindService);

  // receiveSleepNote: / receiveWakeNote:
  void receiveSleepNote(const QString& name);
  void receiveWakeNote(const QString& name);

 private slots:
  // logind's PrepareForSleep(b), read only once its signature is checked.
  void prepareForSleep(const QDBusMessage& message);

 private:
  QDBusConnection bus_{QString()};
  QString service_;
  bool connected_ = false;
};

}  // namespace zm
